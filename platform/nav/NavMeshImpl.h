#pragma once
// Internal to the navigation module: the Detour state behind NavMesh. Not for other modules.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"

namespace tl {

namespace nav_detail {

constexpr unsigned short kWalkFlag = 1;
constexpr int kQueryNodes = 8192;
constexpr int kMaxPathPolys = 2048;

struct NavMeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

inline const float* fp(const Vec3& v) { return &v.x; }
inline Vec3 vec(const float* f) { return {f[0], f[1], f[2]}; }
inline bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Coordinates are kept within this many metres: Detour squares them and casts them to tile
// numbers freely, and far larger values overflow. Nothing in a level comes near it.
constexpr float kMaxNavCoordinate = 1e5f;
inline bool bounded(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxNavCoordinate; }
inline bool bounded3(const float* f) { return bounded(f[0]) && bounded(f[1]) && bounded(f[2]); }
inline bool bounded(Vec3 v) { return bounded3(&v.x); }

// FNV-1a: stable across runs and builds, which a cache key needs.
class Hasher {
 public:
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ull;
    }
  }
  template <class T>
  void value(const T& v) { bytes(&v, sizeof(v)); }
  uint64_t get() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace nav_detail

struct NavMesh::Impl {
  std::unique_ptr<dtNavMesh, nav_detail::NavMeshDeleter> nav;
  std::unique_ptr<dtNavMeshQuery, nav_detail::NavQueryDeleter> query;
  dtQueryFilter filter;
  uint64_t input_hash = 0;
  int tiles = 0;
  int polys = 0;
  // Connected parts of the mesh: equal island ids mean one can walk from one to the other.
  std::vector<uint32_t> tile_poly_base;  // by tile index
  std::vector<uint32_t> island;          // by tile_poly_base + polygon index

  // Takes a dtNavMesh with its tiles added: sets up the query and the islands.
  bool finish(std::string* error);
  dtPolyRef nearest(Vec3 p, Vec3 half_extents, Vec3* on_mesh) const;
  uint32_t island_of(dtPolyRef ref) const;
};

}  // namespace tl
