/*
 * Swaps the flash for smoke and freezes the camera pivot's animator, then undoes the smoke and the
 * freeze through two delayed calls.
 */
#include "level/EndMesh.h"

TL_DESCRIBE(EndMesh) {
  t.field("BigSmoke", &EndMesh::BigSmoke)
      .field("Flash", &EndMesh::Flash)
      .field("CameraPivot", &EndMesh::CameraPivot)
      .op("activesmoke", &EndMesh::activesmoke)
      .op("endsmoke", &EndMesh::endsmoke)
      .op("endanimation", &EndMesh::endanimation);
}

void EndMesh::activesmoke() {
  if (BigSmoke) BigSmoke->set_active(true);
  if (Flash) Flash->set_active(false);
  if (CameraPivot) CameraPivot->set_enabled(false);
  invoke("endsmoke", 0.0125f);
  // Scheduled second but due first: the pivot moves again at 0.005 s, the smoke goes at 0.0125 s.
  invoke("endanimation", 0.005f);
}

void EndMesh::endsmoke() {
  if (BigSmoke) BigSmoke->set_active(false);
}

void EndMesh::endanimation() {
  if (CameraPivot) CameraPivot->set_enabled(true);
}
