#pragma once
// The scene side of skinned meshes: a mesh renderer whose mesh has a skeleton is drawn
// with the bones of the object tree it sits in, found by their paths below its parent.
#include "platform/core/Object.h"
#include "render/DrawList.h"

namespace tl {

// Adds `mi` (already filled from the renderer on `o`) as a skinned instance when its mesh
// is skinned, and says whether it did; other meshes are left to the caller.
bool add_skinned_instance(const Object& o, const MeshInstance& mi, DrawList& out);

}  // namespace tl
