/*
 * Answers a trigger entry by an object tagged Player with DamageHealth points of damage and an
 * overlay that a delayed HideImage removes.
 */
#include "level/damageGiver.h"

#include "level/DamageCharacter.h"
#include "level/LevelListener.h"

TL_DESCRIBE(damageGiver) {
  t.field("DamageImage", &damageGiver::DamageImage)
      .field("DamageHealth", &damageGiver::DamageHealth)
      .op("HideImage", &damageGiver::HideImage);
}

void damageGiver::on_first_frame() {
  // The overlay comes from the LevelListener on the GameController object; if either is absent,
  // DamageImage keeps the value it already had.
  if (tl::Object* gc = engine().find_with_tag("GameController"))
    if (auto* hud = gc->get<LevelListener>()) DamageImage = hud->blood_overlay();
}

void damageGiver::on_trigger_entered(tl::Collider& other) {
  tl::Object& body = other.object();
  if (body.tag != "Player") return;
  if (DamageImage) DamageImage->set_active(true);
  invoke("HideImage", 1.0f);
  // The body collider may sit on a child of the rig that carries the health.
  if (auto* health = body.get_in_parent<DamageCharacter>()) health->ApplyDamage(static_cast<float>(DamageHealth));
}

void damageGiver::HideImage() {
  if (DamageImage) DamageImage->set_active(false);
}
