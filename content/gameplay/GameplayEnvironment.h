#pragma once
// One tree of the environment on its own, as the forest mesh is assembled from them.
#include "content/gameplay/GameplayTerrain.h"
#include "platform/core/MeshData.h"

namespace terrain {

// The tree standing at `t`, shaded, in forest or snow dress (world coordinates).
tl::MeshData tree_mesh(const Prop& t, bool snow);

}  // namespace terrain
