/*
 * Builds short looping clips in code and gives them to widgets through an Animator. The clips move
 * local positions while the interface is laid out by anchored ones, so UiAnimatorRest records both
 * on the first frame and carries the offset across in the late frames. The controller has to be
 * set before that first frame, because the parts to record are read from its clips.
 */
#include "effects/UiHints.h"

#include <memory>
#include <string>

#include "platform/store/Store.h"

TL_DESCRIBE(UiAnimatorRest) {}
TL_DESCRIBE(ThermalHintStart) {}

namespace {

struct TickPose {
  const char* name;
  tl::Vec2 at, out, size;  // rest offset and the way it moves, reference pixels
};

// Ticks sit just outside the 48-pixel ring and travel 7 pixels out.
constexpr TickPose kTicks[] = {
    {"TickUp", {0, 30}, {0, 7}, {3, 12}},
    {"TickDown", {0, -30}, {0, -7}, {3, 12}},
    {"TickLeft", {-30, 0}, {-7, 0}, {12, 3}},
    {"TickRight", {30, 0}, {7, 0}, {12, 3}},
};

// The name is the key of a shared cache: a second call with the same name returns the first
// controller and drops the new clip, so one name must stand for one motion.
tl::AnimatorControllerPtr one_state(const std::string& name, tl::AnimationClipPtr clip) {
  const std::string path = "Animation/" + name;
  if (auto c = tl::AnimatorResources::load(path)) return c;
  auto c = std::make_shared<tl::AnimatorController>();
  c->name = name;
  c->default_state = clip->name;
  c->states[clip->name] = std::move(clip);
  tl::AnimatorResources::add(path, c);
  return c;
}

tl::AnimatorControllerPtr crosshair_controller() {
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "Pulse";
  clip->length = 0.8f;
  clip->wrap = tl::WrapMode::Loop;
  for (const TickPose& t : kTicks) {
    // The ticks' own offsets are zero at rest: they are placed by their anchored position.
    const tl::Vec3 out{t.out.x, t.out.y, 0};
    // The path is the tick's object name. The last key equals the first, so the loop closes
    // without a jump: TickUp goes from y 0 to 7 at 0.4 s and is back at 0.8 s.
    clip->curves.push_back({t.name, {{0, {}}, {0.4f, out}, {0.8f, {}}}, {}});
  }
  return one_state("CrosshairPulse", clip);
}

tl::AnimatorControllerPtr nod_controller(const std::string& name, tl::Vec3 by) {
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "Hint";
  clip->length = 1.2f;
  clip->wrap = tl::WrapMode::Loop;
  // An empty path means the widget itself. The equal keys at 0.6 and 1.2 s leave a pause between
  // nods.
  clip->curves.push_back({"", {{0, {}}, {0.3f, by}, {0.6f, {}}, {1.2f, {}}}, {}});
  return one_state(name, clip);
}

tl::Animator& animator_on(tl::Object& o) {
  tl::Animator* a = o.get<tl::Animator>();
  if (!a) {
    a = &o.add<tl::Animator>();
    // A new Animator starts off so the widget rests until it is switched on; one already there
    // keeps its state.
    a->set_enabled(false);
  }
  return *a;
}

}  // namespace

void UiAnimatorRest::on_first_frame() {
  const tl::Animator* anim = get<tl::Animator>();
  if (!anim || !anim->controller) return;
  for (auto& [state, clip] : anim->controller->states) {
    if (!clip) continue;
    for (const tl::AnimationCurve& c : clip->curves) {
      tl::Object* part = c.path.empty() ? &object() : object().find_child(c.path);
      if (!part) continue;
      const auto* rt = part->get<tl::RectTransform>();
      rest_.push_back({part->ref(), part->local_position, part->local_rotation, rt ? rt->anchored_position : tl::Vec2{}});
    }
  }
}

void UiAnimatorRest::on_late_frame() {
  const tl::Animator* anim = get<tl::Animator>();
  const bool running = anim && anim->enabled();
  // resting_ lets one pass through after the Animator stops, which puts the parts back; later
  // frames return here until it runs again.
  if (!running && resting_) return;
  resting_ = !running;
  for (const Rest& r : rest_) {
    if (!r.part) continue;
    if (!running) {
      r.part->local_position = r.position;
      r.part->local_rotation = r.rotation;
    }
    if (auto* rt = r.part->get<tl::RectTransform>()) {
      // With the Animator off this is zero, as the local position was just restored. While it
      // runs, an anchored y of 30 with an offset of 7 shows at 37.
      const tl::Vec3 by = r.part->local_position - r.position;
      rt->anchored_position = r.anchored + tl::Vec2{by.x, by.y};
    }
  }
}

void ThermalHintStart::on_first_frame() {
  // With no store the button counts as not yet pressed, and the hint starts.
  if (engine().store && engine().store->get_int("Pressed", 0) != 0) return;
  if (auto* a = get<tl::Animator>()) a->set_enabled(true);
}

tl::Animator& add_crosshair_pulse(tl::Scene& s, tl::Image& crosshair) {
  tl::Object& c = crosshair.object();
  for (const TickPose& t : kTicks) {
    tl::Object& tick = s.create(t.name, &c);
    tick.add<tl::RectTransform>().place({0.5f, 0.5f}, t.at, t.size);
    auto& img = tick.add<tl::Image>();
    img.raycast_target = false;
    img.color = tl::Color::white();
  }
  tl::Animator& anim = animator_on(c);
  anim.set_controller(crosshair_controller());
  if (!c.get<UiAnimatorRest>()) c.add<UiAnimatorRest>();
  return anim;
}

void add_thermal_hints(tl::Scene&, tl::Object& button, tl::Object& gauge) {
  animator_on(button).set_controller(nod_controller("ThermalButtonHint", {0, 8, 0}));
  if (!button.get<UiAnimatorRest>()) button.add<UiAnimatorRest>();
  if (!button.get<ThermalHintStart>()) button.add<ThermalHintStart>();
  // The gauge gets no ThermalHintStart, so its Animator waits for other code to switch it on.
  animator_on(gauge).set_controller(nod_controller("ThermalGaugeHint", {6, 0, 0}));
  if (!gauge.get<UiAnimatorRest>()) gauge.add<UiAnimatorRest>();
}
