/*
 * Turns pointer, wheel, text and key events into widget actions, and mirrors each pointer as a
 * touch in the engine's input. pointer_down hit-tests the widget tree and stores a Press under the
 * pointer's id; pointer_move feeds that press to a slider or scroll view, and pointer_up removes
 * it and decides whether it clicks. The focused field is shared state: a release on a field sets
 * it, and text and key act on it until end_edit clears it. begin_frame has to run once a frame,
 * since it delivers the touch ends that touch_up put off.
 */
#include "render/UiInput.h"

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

// How far a finger may wander before a press turns into a drag, in reference pixels.
constexpr float kDragThreshold = 10;

// Starts at the object itself, then climbs. A disabled component doesn't stop the search, so an
// enabled one further up can still be found; a null start gives null.
template <class T>
T* up_the_chain(Object* o) {
  for (; o; o = o->parent())
    if (auto* t = o->get<T>(); t && t->enabled()) return t;
  return nullptr;
}

Selectable* acting_selectable(Object* o) {
  for (; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled()) return s;
  return nullptr;
}

// Removes one whole character, not one byte. For C3 A9, A9 masks to 0x80 and the loop goes on,
// then C3 masks to 0xC0 and ends it. An empty string stays empty.
void pop_utf8(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;  // stop after the lead byte
  }
}

}  // namespace

UiRect UiInput::rect_of(const Object& o) const { return layout_rect(o, width_, height_); }

bool UiInput::pointer_on_ui(int pointer) const {
  auto it = presses_.find(pointer);
  return it != presses_.end() && it->second.on_ui;
}

const Object* UiInput::pressed_object() const {
  // The map is ordered by pointer id, so with several buttons held the lowest id is reported.
  for (auto& [id, p] : presses_)
    if (Selectable* s = p.target.get(); s && !p.dragging && dynamic_cast<Button*>(s)) return &s->object();
  return nullptr;
}

void UiInput::begin_frame(Engine& e) {
  // Moved out first because touch_up may append to pending_ends_ while this list is being walked:
  // a touch still in Began is queued again for the next call.
  auto ends = std::move(pending_ends_);
  pending_ends_.clear();
  for (auto& [pointer, p] : ends) touch_up(e, pointer, p);
}

bool UiInput::pointer_down(Engine& e, int pointer, Vec2 p) {
  touch_down(e, pointer, p);
  Press press;
  press.start = press.last = p;
  std::vector<UiNode> list = nodes(e);
  const UiNode* hit = ui_hit(list, p);
  Selectable* target = hit ? acting_selectable(hit->object) : nullptr;
  last_hit_ = hit ? hit->object : nullptr;
  last_hit_acts_ = target != nullptr || (hit && up_the_chain<ScrollRect>(hit->object));
  // A tap outside the focused field ends its edit, as on a phone.
  if (InputField* f = focused_.get(); f && target != f) end_edit(e);
  if (hit) {
    press.on_ui = true;
    // A widget that can't be used still claims the press through on_ui, but leaves target empty,
    // so the release clicks nothing.
    if (target && target->interactable && target->is_active_and_enabled()) press.target = target;
    press.scroll = up_the_chain<ScrollRect>(hit->object);
    if (auto* s = dynamic_cast<Slider*>(press.target.get())) drag_slider(*s, p);
  }
  bool on_ui = press.on_ui;
  presses_[pointer] = std::move(press);
  return on_ui;
}

void UiInput::pointer_move(Engine& e, int pointer, Vec2 p) {
  auto it = presses_.find(pointer);
  if (it == presses_.end()) return;
  touch_move(e, pointer, p);
  Press& press = it->second;
  Vec2 delta = p - press.last;
  press.last = p;
  // A slider follows the finger directly and returns, so it doesn't scroll a view it sits in.
  if (auto* s = dynamic_cast<Slider*>(press.target.get())) {
    drag_slider(*s, p);
    return;
  }
  if (!press.dragging) {
    // The threshold is in reference pixels, so it is scaled to the frame: at scale 2 the finger
    // has to move more than 20 frame pixels.
    float scale = 1;
    if (Selectable* t = press.target.get()) layout_rect(t->object(), width_, height_, &scale);
    else if (ScrollRect* sr = press.scroll.get()) layout_rect(sr->object(), width_, height_, &scale);
    Vec2 moved = p - press.start;
    if (press.scroll && std::sqrt(moved.x * moved.x + moved.y * moved.y) > kDragThreshold * scale) {
      press.dragging = true;
      // Moves of 6 and then 6 more pixels at scale 1 cross the threshold on the second; using the
      // whole 12 keeps the content under the finger.
      delta = moved;  // the view catches up with the finger
    }
  }
  if (press.dragging)
    if (ScrollRect* sr = press.scroll.get()) scroll_by(e, *sr, delta);
}

bool UiInput::pointer_up(Engine& e, int pointer, Vec2 p) {
  auto it = presses_.find(pointer);
  if (it == presses_.end()) {
    touch_up(e, pointer, p);
    return false;
  }
  // Taken out of the map before any callback runs, so a handler that asks about held pointers no
  // longer finds this one.
  Press press = std::move(it->second);
  presses_.erase(it);
  touch_up(e, pointer, p);
  Selectable* t = press.target.get();
  if (!t || press.dragging || dynamic_cast<Slider*>(t)) return press.on_ui;
  // Release outside the widget cancels, as a finger sliding off a button does.
  if (!ui_contains(rect_of(t->object()), p)) return press.on_ui;
  // Checked again at release, since the widget may have been disabled while it was held.
  if (!t->interactable || !t->is_active_and_enabled()) return press.on_ui;
  if (auto* b = dynamic_cast<Button*>(t)) {
    if (on_press) on_press(b->object());
    b->click();
  } else if (auto* tg = dynamic_cast<Toggle*>(t)) {
    if (on_press) on_press(tg->object());
    tg->set_is_on(!tg->is_on());
  } else if (auto* f = dynamic_cast<InputField*>(t)) {
    focus(e, f);
  }
  return press.on_ui;
}

bool UiInput::wheel(Engine& e, Vec2 p, float steps) {
  std::vector<UiNode> list = nodes(e);
  const UiNode* hit = ui_hit(list, p);
  ScrollRect* sr = hit ? up_the_chain<ScrollRect>(hit->object) : nullptr;
  if (!sr) return false;
  float scale = 1;
  layout_rect(sr->object(), width_, height_, &scale);
  // A wheel notch moves about a third of a list button.
  float d = steps * 60 * scale;
  // Positive steps push the content up, or to the right in a view that scrolls only horizontally.
  // A view with both axes takes the wheel vertically.
  scroll_by(e, *sr, sr->horizontal && !sr->vertical ? Vec2{d, 0} : Vec2{0, -d});
  return true;
}

void UiInput::cancel_all(Engine& e) {
  for (auto& [pointer, press] : presses_) touch_up(e, pointer, press.last);
  presses_.clear();
}

void UiInput::drag_slider(Slider& s, Vec2 p) const {
  UiRect r = rect_of(s.object());
  float t;
  // A slider taller than wide runs from bottom to top: with y 100, height 200 and the pointer at
  // 150, t is (300 - 150) / 200 = 0.75. A rect without size gives 0, the minimum.
  if (r.h > r.w) t = r.h > 0 ? (r.y + r.h - p.y) / r.h : 0;
  else t = r.w > 0 ? (p.x - r.x) / r.w : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  s.set_value(s.min_value + (s.max_value - s.min_value) * t);
}

void UiInput::scroll_by(Engine& e, ScrollRect& s, Vec2 delta) const {
  Object* content = s.content.get();
  if (!content) return;
  auto* rt = content->get<RectTransform>();
  if (!rt) return;
  float scale = 1;
  UiRect view = layout_rect(s.object(), width_, height_, &scale);
  UiRect cr = layout_rect(*content, width_, height_);
  if (scale <= 0) return;
  // Keep the content covering the view (or inside it when it is the smaller of the two).
  auto clamp_move = [](float d, float c0, float cw, float v0, float vw) {
    // lo brings the far edges together, hi the near ones. With a view of 0 to 100 and content 300
    // wide at -20, the move may be from -180 to 20.
    float lo = v0 + vw - (c0 + cw), hi = v0 - c0;
    if (cw < vw) std::swap(lo, hi);
    return std::clamp(d, std::min(lo, hi), std::max(lo, hi));
  };
  if (s.horizontal) rt->anchored_position.x += clamp_move(delta.x, cr.x, cr.w, view.x, view.w) / scale;
  // Screen y grows downwards, anchored positions upwards.
  if (s.vertical) rt->anchored_position.y -= clamp_move(delta.y, cr.y, cr.h, view.y, view.h) / scale;
}

void UiInput::focus(Engine& e, InputField* f) {
  if (focused_.get() == f) return;
  // The old field has to end before focused_ is replaced, because end_edit works on whatever
  // focused_ holds.
  if (focused_) end_edit(e);
  focused_ = f;
  if (f) f->focused = true;
}

void UiInput::end_edit(Engine& e) {
  InputField* f = focused_.get();
  // Cleared before the event fires, so a handler already sees editing() as false.
  focused_ = nullptr;
  if (!f) return;
  f->focused = false;
  f->on_end_edit.fire(f->text);
}

bool UiInput::text(Engine& e, const std::string& utf8) {
  InputField* f = focused_.get();
  if (!f) return false;
  if (!f->is_active_and_enabled() || !f->interactable) {
    end_edit(e);
    return false;
  }
  std::string t = f->text;
  // The cast to unsigned keeps bytes from 0x80 up, which a signed char would make negative, so
  // multi-byte characters survive while control characters are dropped.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) t += c;
  f->set_text(t);
  return true;
}

bool UiInput::key(Engine& e, const std::string& k) {
  InputField* f = focused_.get();
  if (!f) return false;
  if (k == "backspace") {
    std::string t = f->text;
    pop_utf8(t);
    f->set_text(t);
  } else if (k == "return" || k == "enter" || k == "keypad enter" || k == "escape") {
    // Escape ends the edit just like Enter: the typed text stays and on_end_edit fires.
    end_edit(e);
  }
  // Every other key belongs to the field while it has focus (no reloading while typing "r").
  return true;
}

void UiInput::touch_down(Engine& e, int pointer, Vec2 p) {
  auto& touches = e.input().touches;
  for (Touch& t : touches)
    if (t.finger_id == pointer) {
      // A finger that lands again before its last lift was seen starts over.
      t.position = p;
      t.delta_position = {};
      t.phase = TouchPhase::Began;
      return;
    }
  touches.push_back({pointer, p, {}, TouchPhase::Began});
}

void UiInput::touch_move(Engine& e, int pointer, Vec2 p) {
  for (Touch& t : e.input().touches)
    if (t.finger_id == pointer) {
      // Adds up over several moves: from 10 to 14 and then to 20 gives 4 + 6 = 10.
      t.delta_position = t.delta_position + (p - t.position);
      t.position = p;
      // Began is left standing, so a move before the behaviours run doesn't hide the start of the
      // touch.
      if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
      return;
    }
}

void UiInput::touch_up(Engine& e, int pointer, Vec2 p) {
  for (Touch& t : e.input().touches)
    if (t.finger_id == pointer) {
      // Overwriting Began with Ended here would lose the start, so the lift waits in pending_ends_
      // for begin_frame.
      if (t.phase == TouchPhase::Began) {
        pending_ends_.push_back({pointer, p});
        return;
      }
      t.delta_position = t.delta_position + (p - t.position);
      t.position = p;
      t.phase = TouchPhase::Ended;
      return;
    }
}

}  // namespace tl
