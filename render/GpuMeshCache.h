#pragma once
// What the GPU holds for each mesh the scene draws, keyed by the mesh. A new mesh may live
// where a freed one did, so an entry belongs to the mesh's owner, not its address; a mesh
// whose version moved on is uploaded again.
//
//   bool current = false;
//   Entry& g = cache.entry(mesh, current);
//   if (current) return g.valid ? &g : nullptr;
//   ... upload into g, set g.valid ...
//
// Entry needs `std::weak_ptr<const MeshData> source`, `version` and `bool valid`; its
// destructor frees the GPU side.
#include <memory>
#include <unordered_map>

#include "platform/core/MeshData.h"

namespace tl {

template <class Entry>
class GpuMeshCache {
 public:
  // The entry for `mesh`. When it is not `current` it has been reset to this mesh and its
  // version, not valid, for the caller to fill.
  Entry& entry(const std::shared_ptr<const MeshData>& mesh, bool& current) {
    auto& slot = entries_[mesh.get()];
    bool same_owner = slot && !slot->source.owner_before(mesh) && !mesh.owner_before(slot->source) && !slot->source.expired();
    current = slot && same_owner && slot->version == mesh->version;
    if (current) return *slot;
    if (!slot) slot = std::make_unique<Entry>();
    slot->source = mesh;
    slot->version = mesh->version;
    slot->valid = false;
    return *slot;
  }

  // Drops what the GPU holds for meshes that are gone.
  void sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second->source.expired()) it = entries_.erase(it);
      else ++it;
    }
  }

  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<const MeshData*, std::unique_ptr<Entry>> entries_;
};

}  // namespace tl
