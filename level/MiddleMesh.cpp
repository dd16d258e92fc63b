/*
 * Shows the ring smoke and the bullet cone together and holds the camera pivot's animator still
 * until a delayed call releases it.
 */
#include "level/MiddleMesh.h"

TL_DESCRIBE(MiddleMesh) {
  t.field("BulletCone", &MiddleMesh::BulletCone)
      .field("RingSmoke", &MiddleMesh::RingSmoke)
      .field("CameraPivot", &MiddleMesh::CameraPivot)
      .op("activesmoke", &MiddleMesh::activesmoke)
      .op("ActiveCone", &MiddleMesh::ActiveCone)
      .op("endanimation", &MiddleMesh::endanimation);
}

void MiddleMesh::activesmoke() {
  if (RingSmoke) RingSmoke->set_active(true);
  if (CameraPivot) CameraPivot->set_enabled(false);
  ActiveCone();
  // The hold lasts 0.005 s; without this call the pivot's animator would stay disabled.
  invoke("endanimation", 0.005f);
}

void MiddleMesh::ActiveCone() {
  if (BulletCone) BulletCone->set_active(true);
}

void MiddleMesh::endanimation() {
  if (CameraPivot) CameraPivot->set_enabled(true);
}
