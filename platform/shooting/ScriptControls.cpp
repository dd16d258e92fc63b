/*
 * Every request looks up its target in the engine afresh, so nothing is held between calls or
 * across scene changes. Rifle actions go through the holder to its current rifle, aiming goes
 * straight to the look controller, and zoom steps go through the slider.
 */
#include "platform/shooting/ScriptControls.h"

#include "platform/shooting/LookReceiver.h"
#include "platform/shooting/RifleHolder.h"

namespace tl::shooting_controls {

namespace {

bool fail(std::string* why, const char* msg) {
  if (why) *why = msg;
  return false;
}

RifleHolder* holder(Engine& e, std::string* why) {
  RifleHolder* h = e.find_first<RifleHolder>();
  if (!h) fail(why, "no player rifle holder in the active scene");
  return h;
}

// Two things can be absent, the holder or its current rifle. Whichever lookup fails writes its own
// reason, so callers only pass the null on as false.
RifleSlot* rifle(Engine& e, std::string* why) {
  RifleHolder* h = holder(e, why);
  if (!h) return nullptr;
  RifleSlot* r = h->current_rifle();
  if (!r) fail(why, "the rifle holder carries no active rifle");
  return r;
}

}  // namespace

// True means a rifle was there to take the request; `fire` on the slot returns nothing, so the
// outcome of the shot is not reported.
bool fire(Engine& e, std::string* why) {
  RifleSlot* r = rifle(e, why);
  if (r) r->fire();
  return r != nullptr;
}

bool aim_at(Engine& e, Vec3 world_point, std::string* why) {
  auto* look = e.find_first<LookReceiver>();
  if (!look) return fail(why, "no player look controller in the active scene");
  look->turn_to(world_point);
  return true;
}

bool zoom(Engine& e, std::string* why) {
  RifleSlot* r = rifle(e, why);
  if (r) r->zoom();
  return r != nullptr;
}

bool zoom_toggle(Engine& e, std::string* why) {
  RifleSlot* r = rifle(e, why);
  if (r) r->zoom_toggle();
  return r != nullptr;
}

bool reload(Engine& e, std::string* why) {
  RifleSlot* r = rifle(e, why);
  if (r) r->reload();
  return r != nullptr;
}

bool set_zoom_step(Engine& e, int step, std::string* why) {
  RifleHolder* h = holder(e, why);
  if (!h) return false;
  if (!h->zoom_slider) return fail(why, "the rifle holder has no zoom slider");
  // The limit is the maximum `switch_to` gave the slider for the chosen rifle: with a maximum of
  // 3, steps 0 to 3 pass and 4 is refused.
  if (step < 0 || static_cast<float>(step) > h->zoom_slider->max_value)
    return fail(why, "zoom step outside the rifle's zoom steps");
  h->zoom_slider->set_value(static_cast<float>(step));
  return true;
}

bool hold_breath(Engine& e, bool hold, std::string* why) {
  RifleHolder* h = holder(e, why);
  if (h) h->HoldBreath(hold);
  return h != nullptr;
}

}  // namespace tl::shooting_controls
