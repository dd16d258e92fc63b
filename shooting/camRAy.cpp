#include "shooting/camRAy.h"

#include <cmath>
#include <string>

#include "platform/Physics.h"
#include "platform/core/Animation.h"
#include "platform/core/Render.h"
#include "platform/device/Device.h"
#include "platform/shooting/HitReceiver.h"
#include "shooting/CollectedHits.h"
#include "shooting/ZoneRewards.h"
#include "shooting/follow.h"

namespace {
void show_text(const tl::Ref<tl::Text>& t, bool on) {
  if (t) t->object().set_active(on);
}
}  // namespace

void camRAy::on_first_frame() {
  ActionPreset::on_first_frame();
  ramCheck = engine().device ? engine().device->memory_mb() : 0;
}

void camRAy::set_outline(bool on) {
  if (ramCheck <= 2000 || !CurrentAnimal) return;
  if (auto* outline = CurrentAnimal->get_in_children<tl::OutlineEffect>(true)) outline->set_enabled(on);
}

void camRAy::set_crosshair_animator(bool on) {
  if (!simpleAim) return;
  if (auto* anim = simpleAim->object().get<tl::Animator>()) anim->set_enabled(on);
}

void camRAy::on_frame() {
  tl::Object& o = object();
  tl::Vec3 origin = o.position();
  tl::Vec3 dir = o.forward();
  auto hit = tl::physics::raycast(scene(), origin, dir, 2000, static_cast<uint32_t>(ignoreWalkThru));
  if (!hit) return;
  tl::Object& hit_object = hit->collider->object();
  if (!hit_object.get<tl::HitReceiver>()) {
    set_outline(false);
    if (simpleAim) simpleAim->color = kWhite;
    set_crosshair_animator(false);
    show_text(showDistance, false);
    show_text(BodyDetectiontext, false);
    return;
  }
  auto all = collect_hits(scene(), origin, dir, 2000);
  if (!all.empty() && all.back().collider) {
    tl::Object& last = all.back().collider->object();
    const ShotZone* zone = find_shot_zone(last.tag);
    if (zone) {
      show_text(BodyDetectiontext, true);
      if (BodyDetectiontext) BodyDetectiontext->text = std::string(zone->label);
      if (last.tag == "Body") {
        // The animal the zone belongs to (its receiver says), else the top of its tree.
        tl::Object* animal = last.root();
        if (auto* r = last.get<tl::HitReceiver>(); r && r->RootObject) animal = r->RootObject.get();
        // The outline goes with the crosshair: the animal it leaves is no longer lit.
        if (CurrentAnimal.get() != animal) set_outline(false);
        CurrentAnimal = animal->ref();
      }
    }
  }
  // Animals that are not the level's targets: a random animal, or one fighting back (whose
  // shot is no kill of the level and so is never followed by the bullet camera).
  if (hit_object.tag == "RandomAnimal" || hit_object.tag == "Enemy") {
    if (simpleAim) simpleAim->color = kYellow;
    follow::followChk = false;
  } else {
    set_outline(true);
    if (simpleAim) simpleAim->color = kGreen;
    follow::followChk = true;
  }
  set_crosshair_animator(true);
  show_text(showDistance, true);
  tl::Rigidbody* rb = hit->rigidbody();
  tl::Vec3 at = rb ? rb->object().position() : hit_object.position();
  if (showDistance) showDistance->text = std::to_string(std::lround(tl::distance(at, origin))) + "M";
}

TL_DESCRIBE(camRAy) { t.field("ramCheck", &camRAy::ramCheck).field("CurrentAnimal", &camRAy::CurrentAnimal); }
