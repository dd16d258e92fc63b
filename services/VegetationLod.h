#pragma once
// Follows the engine's quality level (0 low, 1 medium, 2 high): thins the vegetation to a
// share of its plants and shortens its draw distance at lower levels. A renderer holding
// many plants merged into one mesh (a forest) draws a thinned copy of its mesh; renderers
// holding one plant each are switched off in turn.
#include <array>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/MeshData.h"

class VegetationLod : public tl::Behaviour {
  TL_COMPONENT(VegetationLod, tl::Behaviour)
 public:
  using MeshPtr = std::shared_ptr<const tl::MeshData>;

  std::vector<tl::Ref<tl::MeshRenderer>> renderers;
  std::array<float, 3> density{0.4f, 0.7f, 1.0f};   // share of plants kept
  std::array<float, 3> draw_distance{150, 300, 0};  // metres; 0: the camera's far plane
  int applied_level = -1;

  // Applies `level` at once (clamped to 0..2).
  void Apply(int level);
  // Whether item `index` of a list stays at `share`; the kept ones spread evenly through it.
  static bool keeps(int index, float share);
  // The plants of a merged mesh: pieces of touching triangles, and pieces standing on the
  // same spot (a trunk under its crown) belong to one plant. Triangle lists, in order of x.
  static std::vector<std::vector<uint32_t>> plants_of(const tl::MeshData& m);
  // A copy of `m` drawing only `share` of its plants.
  static MeshPtr thinned(const tl::MeshData& m, float share);
  static MeshPtr thinned(const tl::MeshData& m, const std::vector<std::vector<uint32_t>>& plants, float share);

  void on_first_frame() override;
  void on_frame() override;

 private:
  struct Slot {
    MeshPtr original;
    std::array<MeshPtr, 3> by_level;
    // Found the first time a level below high needs them.
    std::shared_ptr<const std::vector<std::vector<uint32_t>>> plants;
  };
  void remember_originals();
  std::vector<Slot> slots_;
};
