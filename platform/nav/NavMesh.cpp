/*
 * Answers snapping, path, reachability, random point and raycast queries on a Detour mesh, and
 * turns that mesh into bytes and back. A mesh becomes usable once its tiles are in and
 * Impl::finish has made the query object and the per-polygon tables; empty() tests for that query
 * object, and the public queries return early without it. World points pass through Impl::nearest
 * first, which gives the polygon reference the Detour calls start from. Loading works from the
 * outside in: checksum, header ranges, each tile, then finish.
 */
#include "platform/nav/NavMesh.h"

#include <cstring>
#include <numeric>

#include "platform/nav/NavMeshImpl.h"
#include "platform/nav/NavTileCheck.h"

namespace tl {

using namespace nav_detail;

namespace {

constexpr char kMagic[4] = {'T', 'L', 'N', 'V'};
constexpr uint32_t kFormatVersion = 1;
// Bounds a loaded file may ask for; our own bakes stay far below them.
constexpr int kMaxLoadTiles = 1 << 14;
constexpr int kMaxLoadPolys = 1 << 22;

// Smallest b with 2^b >= n, so 1 gives 0, 5 gives 3 and 1024 gives 10. Testing b < 31 first keeps
// the shift inside a signed int.
int bits_for(int n) {
  int b = 0;
  while (b < 31 && (1 << b) < n) ++b;
  return b;
}

float xz_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Detour's random point search takes a bare function pointer, so the caller's generator is
// reached through this for the duration of one call.
thread_local const std::function<float()>* t_random = nullptr;
float random_trampoline() {
  float v = (*t_random)();
  // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
  // with the negatives.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v >= 1.0f) v = std::nextafter(1.0f, 0.0f);
  return v;
}

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  template <class T>
  void put(const T& v) { bytes(&v, sizeof(v)); }

 private:
  std::vector<uint8_t>& out_;
};

// Cursor over bytes it does not own. pos_ never passes the end, so size() - pos_ cannot wrap, and
// comparing against the remainder avoids an overflowing pos_ + n. A failed read leaves both the
// position and the target as they were.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  template <class T>
  bool get(T& v) {
    if (in_.size() - pos_ < sizeof(T)) return false;
    // Copied rather than cast, because a field may start at an unaligned address.
    std::memcpy(&v, in_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  const uint8_t* take(size_t n) {
    if (in_.size() - pos_ < n) return nullptr;
    const uint8_t* p = in_.data() + pos_;
    pos_ += n;
    return p;
  }
  size_t left() const { return in_.size() - pos_; }

 private:
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
};

}  // namespace

// Call it after the last addTile: the tables are sized and filled from the tiles present now, and
// queries index them without checks.
bool NavMesh::Impl::finish(std::string* error) {
  query.reset(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(nav.get(), kQueryNodes))) {
    if (error) *error = "navmesh: out of memory for the query";
    // Dropping the query makes empty() report true for a half-built mesh.
    query.reset();
    return false;
  }
  filter.setIncludeFlags(kWalkFlag);
  filter.setExcludeFlags(0);

  const dtNavMesh* m = nav.get();
  const int max_tiles = m->getMaxTiles();
  tile_poly_base.assign(max_tiles, 0);
  uint32_t total = 0;
  tiles = 0;
  for (int i = 0; i < max_tiles; ++i) {
    const dtMeshTile* t = m->getTile(i);
    if (!t->header) continue;
    ++tiles;
    // Running sum that gives each polygon one flat index. Tiles of 3, 5 and 2 polygons get bases
    // 0, 3 and 8, so polygon 1 of the third tile is number 9.
    tile_poly_base[i] = total;
    total += t->header->polyCount;
  }
  polys = static_cast<int>(total);

  // Union-find over the flat indices: every polygon starts as its own root, and each link between
  // two polygons merges their sets, whichever way the link points.
  std::vector<uint32_t> parent(total);
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (int i = 0; i < max_tiles; ++i) {
    const dtMeshTile* t = m->getTile(i);
    if (!t->header) continue;
    for (int p = 0; p < t->header->polyCount; ++p) {
      for (unsigned k = t->polys[p].firstLink; k != DT_NULL_LINK; k = t->links[k].next) {
        unsigned salt = 0, it = 0, ip = 0;
        m->decodePolyId(t->links[k].ref, salt, it, ip);
        uint32_t a = find(tile_poly_base[i] + p), b = find(tile_poly_base[it] + ip);
        // The lower root wins, so parents never point upwards and each set ends up named by its
        // lowest polygon index.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  // Flattened to the final root, so island_of is a plain lookup and connected needs no search.
  island.resize(total);
  for (uint32_t x = 0; x < total; ++x) island[x] = find(x);
  return true;
}

// Returns 0 when nothing is found or the input is out of bounds, and then leaves on_mesh
// unwritten. Detour reports success even if no polygon lies in the box, hence the separate test of
// ref.
dtPolyRef NavMesh::Impl::nearest(Vec3 p, Vec3 half_extents, Vec3* on_mesh) const {
  if (!query || !bounded(p) || !bounded(half_extents)) return 0;
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(query->findNearestPoly(fp(p), fp(half_extents), &filter, &ref, pt)) || !ref) return 0;
  if (on_mesh) *on_mesh = vec(pt);
  return ref;
}

// The reference must be a non-zero one from this mesh; it is decoded and used as an index
// unchecked.
uint32_t NavMesh::Impl::island_of(dtPolyRef ref) const {
  unsigned salt = 0, it = 0, ip = 0;
  nav->decodePolyId(ref, salt, it, ip);
  return island[tile_poly_base[it] + ip];
}

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

bool NavMesh::empty() const { return !impl_ || !impl_->query; }
uint64_t NavMesh::input_hash() const { return impl_ ? impl_->input_hash : 0; }
int NavMesh::tile_count() const { return impl_ ? impl_->tiles : 0; }
int NavMesh::polygon_count() const { return impl_ ? impl_->polys : 0; }

std::optional<Vec3> NavMesh::nearest_point(Vec3 p, Vec3 half_extents) const {
  if (empty()) return std::nullopt;
  Vec3 out;
  if (!impl_->nearest(p, half_extents, &out)) return std::nullopt;
  return out;
}

// Finds a corridor of polygons first, then pulls a straight line through it to get the corners. A
// failure at any step returns the path without corners or a new status.
NavPath NavMesh::find_path(Vec3 from, Vec3 to, Vec3 half_extents) const {
  NavPath path;
  if (empty()) return path;
  Vec3 s, e;
  dtPolyRef sref = impl_->nearest(from, half_extents, &s);
  dtPolyRef eref = impl_->nearest(to, half_extents, &e);
  if (!sref || !eref) return path;

  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int npolys = 0;
  dtStatus st = impl_->query->findPath(sref, eref, fp(s), fp(e), &impl_->filter, polys.data(), &npolys, kMaxPathPolys);
  if (dtStatusFailed(st) || npolys == 0) return path;
  // Detour still succeeds when the goal is out of reach, handing back the corridor that came
  // closest, so the last polygon is compared with the goal too.
  const bool partial = (st & DT_PARTIAL_RESULT) || polys[npolys - 1] != eref;
  if (partial) {
    float c[3];
    if (dtStatusFailed(impl_->query->closestPointOnPoly(polys[npolys - 1], fp(e), c, nullptr))) return path;
    // The goal lies outside a partial corridor, so the end moves to the nearest point of the last
    // polygon reached.
    e = vec(c);
  }
  std::vector<float> corners(3 * kMaxPathPolys);
  int ncorners = 0;
  st = impl_->query->findStraightPath(fp(s), fp(e), polys.data(), npolys, corners.data(), nullptr, nullptr, &ncorners,
                                      kMaxPathPolys);
  if (dtStatusFailed(st) || ncorners == 0) return path;
  path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  path.corners.reserve(ncorners);
  for (int i = 0; i < ncorners; ++i) path.corners.push_back(vec(&corners[3 * i]));
  return path;
}

bool NavMesh::connected(Vec3 a, Vec3 b, Vec3 half_extents) const {
  if (empty()) return false;
  dtPolyRef ra = impl_->nearest(a, half_extents, nullptr);
  dtPolyRef rb = impl_->nearest(b, half_extents, nullptr);
  return ra && rb && impl_->island_of(ra) == impl_->island_of(rb);
}

std::optional<Vec3> NavMesh::random_point_around(Vec3 center, float radius,
                                                 const std::function<float()>& random01) const {
  if (empty() || !random01 || !std::isfinite(radius) || radius < 0) return std::nullopt;
  Vec3 start;
  dtPolyRef sref = impl_->nearest(center, kDefaultSearchExtents, &start);
  if (!sref) return std::nullopt;
  if (radius == 0) return start;

  // Clears the pointer on every way out, including an exception thrown by the caller's generator,
  // so it cannot outlive random01.
  struct Scope {
    explicit Scope(const std::function<float()>* f) { t_random = f; }
    ~Scope() { t_random = nullptr; }
  } scope(&random01);
  // Detour picks among polygons touching the circle, so a pick may lie a little beyond it.
  constexpr int kTries = 16;
  // Picks beyond the radius are thrown away and drawn again. If all 16 miss, or Detour fails, the
  // snapped start is returned, which is within any radius.
  for (int i = 0; i < kTries; ++i) {
    dtPolyRef ref = 0;
    float pt[3];
    dtStatus st = impl_->query->findRandomPointAroundCircle(sref, fp(start), radius, &impl_->filter,
                                                           random_trampoline, &ref, pt);
    if (dtStatusFailed(st) || !ref) break;
    if (xz_distance(vec(pt), start) <= radius) return vec(pt);
  }
  return start;
}

NavRaycastHit NavMesh::raycast(Vec3 from, Vec3 to) const {
  NavRaycastHit hit;
  if (empty() || !bounded(to)) return hit;
  Vec3 s;
  dtPolyRef sref = impl_->nearest(from, kDefaultSearchExtents, &s);
  if (!sref) return hit;
  float t = 0, normal[3] = {0, 0, 0};
  dtPolyRef visited[256];
  int nvisited = 0;
  if (dtStatusFailed(impl_->query->raycast(sref, fp(s), fp(to), &impl_->filter, &t, normal, visited, &nvisited, 256)))
    return hit;
  hit.valid = true;
  // Detour sets t to FLT_MAX when the ray arrives without meeting a wall, so anything over 1 is no
  // hit and the fraction becomes 1. With t = 0.25, a ray from x = 0 to x = 8 stops at x = 2.
  hit.hit = t <= 1.0f;
  hit.fraction = hit.hit ? t : 1.0f;
  hit.point = s + (to - s) * hit.fraction;
  hit.normal = vec(normal);
  // The interpolated point follows the straight line between the two heights, so y is replaced by
  // the surface height in the last polygon visited. If that lookup fails, the interpolated height
  // stays.
  float h = 0;
  if (nvisited > 0 && dtStatusSucceed(impl_->query->getPolyHeight(visited[nvisited - 1], fp(hit.point), &h)))
    hit.point.y = h;
  return hit;
}

// Field order and widths must match the reads in load; a change to either needs a new
// kFormatVersion. An empty mesh leaves an empty buffer.
void NavMesh::save(std::vector<uint8_t>& out) const {
  out.clear();
  if (empty()) return;
  Writer w(out);
  w.bytes(kMagic, sizeof(kMagic));
  w.put(kFormatVersion);
  w.put(impl_->input_hash);
  const dtNavMeshParams* p = impl_->nav->getParams();
  w.put(p->orig[0]);
  w.put(p->orig[1]);
  w.put(p->orig[2]);
  w.put(p->tileWidth);
  w.put(p->tileHeight);
  w.put(int32_t(p->maxTiles));
  w.put(int32_t(p->maxPolys));
  w.put(uint32_t(impl_->tiles));
  const dtNavMesh* m = impl_->nav.get();
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    if (!t->header || t->dataSize <= 0) continue;
    w.put(int32_t(t->dataSize));
    w.bytes(t->data, t->dataSize);
  }
  Hasher hs;
  // Taken before the hash itself is appended, so it covers every byte ahead of it, as load
  // expects.
  hs.bytes(out.data(), out.size());
  w.put(hs.get());
}

std::optional<NavMesh> NavMesh::load(std::span<const uint8_t> data, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<NavMesh> {
    if (error) *error = "navmesh cache: " + why;
    return std::nullopt;
  };
  // Guarantees that the magic can be compared and that the subtraction for body does not wrap.
  if (data.size() < sizeof(kMagic) + sizeof(uint64_t)) return fail("too short");
  if (std::memcmp(data.data(), kMagic, sizeof(kMagic)) != 0) return fail("not a navmesh cache");
  const size_t body = data.size() - sizeof(uint64_t);
  uint64_t stored = 0;
  std::memcpy(&stored, data.data() + body, sizeof(stored));
  Hasher hs;
  hs.bytes(data.data(), body);
  if (hs.get() != stored) return fail("damaged (checksum mismatch)");

  Reader r(data.subspan(0, body));
  r.take(sizeof(kMagic));
  uint32_t version = 0, tile_count = 0;
  uint64_t hash = 0;
  dtNavMeshParams params{};
  int32_t max_tiles = 0, max_polys = 0;
  if (!r.get(version)) return fail("truncated header");
  if (version != kFormatVersion) return fail("written by another version (" + std::to_string(version) + ")");
  if (!r.get(hash) || !r.get(params.orig[0]) || !r.get(params.orig[1]) || !r.get(params.orig[2]) ||
      !r.get(params.tileWidth) || !r.get(params.tileHeight) || !r.get(max_tiles) || !r.get(max_polys) ||
      !r.get(tile_count))
    return fail("truncated header");
  params.maxTiles = max_tiles;
  params.maxPolys = max_polys;
  // The !(x >= 1) form also turns away NaN. Tile and polygon bits share 22 bits of a reference:
  // 1024 tiles with 4096 polygons need 10 + 12 and pass, while 2048 tiles would need 23 and are
  // refused.
  if (!bounded3(params.orig) || !(params.tileWidth >= 1) || !(params.tileHeight >= 1) ||
      !bounded(params.tileWidth) || !bounded(params.tileHeight) || max_tiles < 1 ||
      max_tiles > kMaxLoadTiles || max_polys < 1 || max_polys > kMaxLoadPolys || tile_count > uint32_t(max_tiles) ||
      bits_for(max_tiles) + bits_for(max_polys) > 22)  // Detour's init lets an overflow through
    return fail("header values out of range");

  NavMesh mesh;
  mesh.impl_ = std::make_unique<Impl>();
  Impl& im = *mesh.impl_;
  im.input_hash = hash;
  im.nav.reset(dtAllocNavMesh());
  if (!im.nav || dtStatusFailed(im.nav->init(&params))) return fail("header values rejected");
  for (uint32_t i = 0; i < tile_count; ++i) {
    int32_t size = 0;
    // The size is held against the bytes left before anything is allocated, so a wrong length
    // cannot ask for more than the input holds.
    if (!r.get(size) || size <= 0 || size_t(size) > r.left()) return fail("truncated tile");
    const uint8_t* src = r.take(size);
    std::string why;
    // Comes from dtAlloc because DT_TILE_FREE_DATA makes the mesh release it with dtFree later.
    auto* buf = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!buf) return fail("out of memory");
    std::memcpy(buf, src, size);
    if (!check_tile(buf, size, params, why)) {
      dtFree(buf);
      return fail(why);
    }
    // On success the mesh owns buf; on failure it is still ours to free.
    if (dtStatusFailed(im.nav->addTile(buf, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(buf);
      return fail("tile rejected (duplicate position or no room)");
    }
  }
  if (r.left() != 0) return fail("unexpected bytes after the tiles");
  std::string why;
  if (!im.finish(&why)) return fail(why);
  return mesh;
}

}  // namespace tl
