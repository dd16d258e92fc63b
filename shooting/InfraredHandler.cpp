/*
 * Swaps an animal's body material and extra parts as thermal vision starts and ends. The frame
 * check turns the glow on once, then near the end restores the standard look and starts a short
 * wait that resets both flags for the next period.
 */
#include "shooting/InfraredHandler.h"

void InfraredHandler::on_first_frame() { levelsContollerObject = scene().find_first<LevelsHandler>(true); }

void InfraredHandler::set_body(const tl::MaterialPtr& m, bool parts) {
  // The body is the skinned mesh on the first child; an animal without one keeps its look.
  if (object().child_count() > 0)
    if (auto* body = object().child(0)->get<tl::MeshRenderer>()) body->set_material(m);
  for (auto& p : InfraradParts)
    if (p) p->set_active(parts);
}

void InfraredHandler::on_frame() {
  if (LevelsHandler::isInfrared && !isInfrared) {
    isInfrared = true;
    IsStandred = false;
    set_body(InfraredMaterials, true);
    return;
  }
  // IsStandred keeps the wait from being started again each frame. isInfrared stays true through
  // the 0.5 s wait, so the branch above cannot relight the body during the last 0.2 s of the
  // period.
  if (levelsContollerObject && levelsContollerObject->infraTime < 0.2f && LevelsHandler::isInfrared && !IsStandred) {
    IsStandred = true;
    StandredMaterialController();
  }
}

void InfraredHandler::StandredMaterialController() {
  set_body(StandredMaterial, false);
  start_sequence(wait_satandard());
}

tl::Sequence InfraredHandler::wait_satandard() {
  co_await tl::wait_seconds(0.5);
  isInfrared = false;
  IsStandred = false;
}

TL_DESCRIBE(InfraredHandler) {
  t.field("isInfrared", &InfraredHandler::isInfrared)
      .field("IsStandred", &InfraredHandler::IsStandred)
      .op("StandredMaterialController", &InfraredHandler::StandredMaterialController);
}
