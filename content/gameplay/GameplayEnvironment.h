#pragma once
// One tree of the environment on its own, as the forest mesh is assembled from them, and
// the ground's mesh as tiles.
#include <functional>
#include <memory>
#include <vector>

#include "content/gameplay/GameplayTerrain.h"
#include "platform/core/MeshData.h"

namespace terrain {

using GroundColour = std::function<tl::Color(tl::Vec3 centre, tl::Vec3 normal)>;

// The height grid as square tiles (positions relative to its origin), each face coloured by
// `colour_at` at its centre. Each tile carries coarser copies as far_detail, taking over from
// far_from on; every copy keeps the tile's border at full detail, so tiles drawn at any mix
// of details meet without a crack.
std::vector<std::shared_ptr<const tl::MeshData>> ground_tiles(const art::Heightmap& hm, const GroundColour& colour_at);

// The tree standing at `t`, shaded, in forest or snow dress (world coordinates).
tl::MeshData tree_mesh(const Prop& t, bool snow);

}  // namespace terrain
