/*
 * Bakes navmeshes from generated triangles and boxes, then checks them by querying them, since
 * what counts is where points, paths and rays end up. The baking tests build their own scenes,
 * while the file and random-point fixtures bake once and share the result. The file tests save a
 * mesh to bytes, damage those bytes in chosen places and check that loading gives a reason for the
 * refusal. The cache tests rely on two things proved earlier: equal inputs bake to equal bytes,
 * and the input hash changes with whatever shapes the mesh.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/nav/NavMeshBuilder.h"
#include "tests/nav/NavTestGeometry.h"

namespace tl {
namespace {

using navtest::Soup;

float flat(float, float) { return 0.0f; }

// Tests 201 evenly spaced points on the ground plane, which for a 12 m segment lie 6 cm apart.
// Touching the edge does not count as crossing.
bool segment_crosses_rect(Vec3 a, Vec3 b, float minx, float maxx, float minz, float maxz) {
  for (int i = 0; i <= 200; ++i) {
    const Vec3 p = lerp(a, b, i / 200.0f);
    if (p.x > minx && p.x < maxx && p.z > minz && p.z < maxz) return true;
  }
  return false;
}

// Uses EXPECT because a fatal GoogleTest assertion needs a function returning void. After a
// failure the caller goes on with whatever mesh the result holds.
NavMesh bake_ok(const Soup& s, NavBuildSettings settings = {}) {
  NavBakeResult r = NavMeshBuilder::bake(s.geometry(), settings);
  EXPECT_TRUE(r.ok()) << r.error;
  return std::move(r.mesh);
}

// ---- baking ----

TEST(NavBake, HillyGridMeshFollowsTheGround) {
  Soup s;
  navtest::add_grid(s, -40, -40, 80, 80, 2, navtest::gentle_hills);
  // 80 m of ground in 24 m tiles needs about four tiles a side, so the long path below has to
  // cross tile borders.
  const NavMesh mesh = bake_ok(s, {.tile_size = 24});
  ASSERT_FALSE(mesh.empty());
  EXPECT_GT(mesh.tile_count(), 4);  // the area spans several tiles

  for (Vec3 q : {Vec3{-30, 0, -25}, Vec3{0, 0, 0}, Vec3{17.3f, 0, -8.1f}, Vec3{31, 0, 33}}) {
    const auto p = mesh.nearest_point({q.x, navtest::gentle_hills(q.x, q.z) + 1.0f, q.z});
    ASSERT_TRUE(p) << q.x << "," << q.z;
    // Compared with the hill height under the point that was found, not under the query, because
    // the nearest point may lie a little to the side.
    EXPECT_NEAR(p->y, navtest::gentle_hills(p->x, p->z), 0.4f);
  }
  const NavPath path = mesh.find_path({-35, navtest::gentle_hills(-35, -35) + 1, -35},
                                      {35, navtest::gentle_hills(35, 35) + 1, 35});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_NEAR(path.corners.front().x, -35, 0.5f);
  EXPECT_NEAR(path.corners.back().z, 35, 0.5f);
  for (const Vec3& c : path.corners) EXPECT_NEAR(c.y, navtest::gentle_hills(c.x, c.z), 0.4f);
}

// One ramp and whether the way up it should be walkable. The ledge filter is part of the case
// because it lowers the steepest slope that passes.
struct RampCase {
  float slope_degrees;
  bool filter_ledges;
  bool walkable;
};

class NavRamp : public ::testing::TestWithParam<RampCase> {};

// Flat ground, a ramp of the given slope up 3 m, then a plateau: the ramp is the only way up.
TEST_P(NavRamp, SlopeLimitDecidesWhetherThePlateauIsReachable) {
  // The rise stays at 3 m and the length follows from the slope: about 8.2 m at 20 degrees but
  // only 0.8 m at 75.
  const float h = 3.0f, run = h / std::tan(GetParam().slope_degrees * kDeg2Rad);
  Soup s;
  navtest::add_quad(s, {-10, 0, -20}, {10, 0, -20}, {10, 0, 0}, {-10, 0, 0});
  // Shares its lower edge with the ground and its upper edge with the plateau, so a gap cannot be
  // what breaks the connection.
  navtest::add_quad(s, {-10, 0, 0}, {10, 0, 0}, {10, h, run}, {-10, h, run});
  navtest::add_quad(s, {-10, h, run}, {10, h, run}, {10, h, run + 15}, {-10, h, run + 15});
  const NavMesh mesh = bake_ok(s, {.filter_ledges = GetParam().filter_ledges});
  const Vec3 low{0, 0, -10}, high{0, h, run + 8};
  // The plateau has mesh in every case, so a missing connection comes from the ramp and not from a
  // missing goal.
  ASSERT_TRUE(mesh.nearest_point(high));
  EXPECT_EQ(mesh.connected(low, high), GetParam().walkable);
  const NavPath path = mesh.find_path(low, high);
  // An unreachable goal gives a partial path, not an outright failure.
  EXPECT_EQ(path.status, GetParam().walkable ? NavPathStatus::Complete : NavPathStatus::Partial);
}

// 42 and 48 degrees close in on the default slope limit from both sides; 30 and 40 do the same for
// the limit with the ledge filter on.
INSTANTIATE_TEST_SUITE_P(Slopes, NavRamp,
                         ::testing::Values(RampCase{20, false, true}, RampCase{42, false, true},
                                           RampCase{48, false, false}, RampCase{75, false, false},
                                           // the ledge filter caps slopes near 35 degrees
                                           RampCase{30, true, true}, RampCase{40, true, false}));

// Every point inside a box's footprint finds either no mesh or mesh outside the footprint.
void expect_no_mesh_inside(const NavMesh& mesh, const NavBox& box) {
  const Quat q = box.rotation.normalized();
  // Probes a 7 by 7 grid over the footprint, from -0.9 to 0.9 of each half extent. The bound of
  // 0.91 keeps the last row in spite of rounding as 0.3 is added up.
  for (float u = -0.9f; u <= 0.91f; u += 0.3f)
    for (float w = -0.9f; w <= 0.91f; w += 0.3f) {
      const Vec3 p = box.center + q * Vec3{u * box.half_extents.x, 0, w * box.half_extents.z};
      // Narrow sideways but taller than the box, so mesh on top of it is found as well as mesh at
      // its foot.
      const auto hit = mesh.nearest_point(p, {0.3f, box.half_extents.y + 1.0f, 0.3f});
      if (!hit) continue;
      // Turned back into the box's own axes, where a rotated footprint is a plain rectangle again.
      const Vec3 local = q.inverse() * (*hit - box.center);
      EXPECT_FALSE(std::fabs(local.x) < box.half_extents.x && std::fabs(local.z) < box.half_extents.z)
          << "mesh at " << hit->x << "," << hit->y << "," << hit->z;
    }
}

TEST(NavBake, BoxesAreCarvedOutTopsIncluded) {
  Soup s;
  navtest::add_grid(s, -20, -20, 40, 40, 4, flat);
  const NavBox crate{{-8, 1, 0}, {1, 1, 1}, {}};
  const NavBox log{{8, 0.5f, 0}, {2.5f, 0.5f, 0.6f}, Quat::angle_axis(45, Vec3::up())};
  // The top is at 0.4 + 0.8 = 1.2 m.
  const NavBox block{{0, 0.4f, 10}, {4, 0.8f, 4}, {}};      // wide and low, still too high to climb
  // The underside is at 3.5 m and the top at 4.5 m, which is where the two checks on it look.
  const NavBox overhang{{0, 4, -10}, {3, 0.5f, 3}, {}};     // well above head height
  s.boxes = {crate, log, block, overhang};
  const NavMesh mesh = bake_ok(s);
  // Almost no sideways reach, so a hit means there is mesh at this very spot and not merely near
  // it.
  const Vec3 probe{0.05f, 1.5f, 0.05f};

  for (const NavBox& b : {crate, log, block}) expect_no_mesh_inside(mesh, b);
  EXPECT_FALSE(mesh.nearest_point({0, 4.6f, -10}, {0.3f, 0.5f, 0.3f})) << "top of the overhang";
  // Beside the rotated log, off its long axis, the ground stays.
  EXPECT_TRUE(mesh.nearest_point(log.center + log.rotation * Vec3{0, 0, 2.0f}, probe));
  // Under the overhang there is head room, so the ground stays.
  const auto under = mesh.nearest_point({0, 0.5f, -10}, probe);
  ASSERT_TRUE(under);
  EXPECT_NEAR(under->y, 0, 0.3f);

  // A path across the crate goes round it.
  const NavPath path = mesh.find_path({-14, 0, 0}, {-2, 0, 0});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  // Start and goal alone would be a straight line, so a third corner proves a bend.
  EXPECT_GT(path.corners.size(), 2u);
  // The rectangle is the crate's footprint, x -9 to -7 and z -1 to 1, grown by 0.15 m, so the path
  // must keep some clearance and not just miss the box.
  for (size_t i = 1; i < path.corners.size(); ++i)
    EXPECT_FALSE(segment_crosses_rect(path.corners[i - 1], path.corners[i], -9.15f, -6.85f, -1.15f, 1.15f));

  const NavRaycastHit blocked = mesh.raycast({-14, 0, 0}, {-2, 0, 0});
  EXPECT_TRUE(blocked.valid && blocked.hit);
  // The crate's face is at x -9. The ray stops short of it because the mesh edge is held back from
  // obstacles by the agent's radius.
  EXPECT_LT(blocked.point.x, -9.0f);
  EXPECT_GT(blocked.point.x, -10.0f);
  const NavRaycastHit open = mesh.raycast({-14, 0, -5}, {-2, 0, -5});
  EXPECT_TRUE(open.valid && !open.hit);
  // A start off the mesh makes the cast invalid, which is not the same as a valid cast that hits
  // nothing.
  EXPECT_FALSE(mesh.raycast({100, 0, 100}, {0, 0, 0}).valid);
}

// Takes a scene and settings that would bake and spoils them in one way; the message is a part of
// the error expected in return.
struct BadInput {
  const char* name;
  std::function<void(Soup&, NavBuildSettings&)> spoil;
  const char* message;
};

class NavBakeRejects : public ::testing::TestWithParam<BadInput> {};

TEST_P(NavBakeRejects, WithAClearMessage) {
  Soup s;
  navtest::add_grid(s, -10, -10, 20, 20, 5, flat);
  NavBuildSettings settings;
  GetParam().spoil(s, settings);
  const NavBakeResult r = NavMeshBuilder::bake(s.geometry(), settings);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.mesh.empty());
  EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << r.error;
  // The empty mesh left by a failed bake can still be queried and gives a path without corners.
  EXPECT_FALSE(r.mesh.find_path({0, 0, 0}, {1, 0, 1}).corners.size());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NavBakeRejects,
    ::testing::Values(
        BadInput{"Empty", [](Soup& s, NavBuildSettings&) { s = {}; }, "no geometry"},
        BadInput{"RaggedIndices", [](Soup& s, NavBuildSettings&) { s.indices.pop_back(); }, "multiple of 3"},
        BadInput{"IndexOutOfRange", [](Soup& s, NavBuildSettings&) { s.indices[4] = 999; }, "refers to vertex 999"},
        BadInput{"NanVertex", [](Soup& s, NavBuildSettings&) { s.vertices[2].y = NAN; }, "vertex 2 is not finite"},
        BadInput{"NegativeBox",
                 [](Soup& s, NavBuildSettings&) { s.boxes.push_back({{0, 0, 0}, {1, -1, 1}, {}}); }, "box 0"},
        BadInput{"ZeroCell", [](Soup&, NavBuildSettings& c) { c.cell_size = 0; }, "cell size"},
        BadInput{"VerticalSlope", [](Soup&, NavBuildSettings& c) { c.agent_max_slope = 90; }, "slope"},
        BadInput{"TinyTile", [](Soup&, NavBuildSettings& c) { c.tile_size = 1; }, "tile size"},
        BadInput{"NegativeThreads", [](Soup&, NavBuildSettings& c) { c.threads = -2; }, "thread"},
        BadInput{"TooManyTiles",
                 [](Soup& s, NavBuildSettings& c) {
                   s = {};
                   navtest::add_quad(s, {0, 0, 0}, {1000, 0, 0}, {1000, 0, 1000}, {0, 0, 1000});
                   // 1000 m in 4.8 m tiles is about 209 a side, over 43,000 in all. The size
                   // itself has to pass the tile size check, or the count would not be reached.
                   c.tile_size = 4.8f;
                 },
                 "use larger tiles"},
        BadInput{"OnlyAWall",
                 [](Soup& s, NavBuildSettings&) {
                   s = {};
                   // An upright triangle in the z = 0 plane. Its indices and vertices are valid,
                   // so the bake is refused only for having nothing flat enough to stand on.
                   s.vertices = {{0, 0, 0}, {0, 5, 0}, {5, 0, 0}};
                   s.indices = {0, 1, 2};
                 },
                 "no walkable surface"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the saved bytes, so the order of the tiles counts as well as their content: it must not
// follow which thread finished first.
TEST(NavBake, ResultDoesNotDependOnThreadCount) {
  const Soup s = navtest::big_terrain(120, 2, 40);
  std::vector<uint8_t> one, many;
  bake_ok(s, {.threads = 1}).save(one);
  bake_ok(s, {.threads = 6}).save(many);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, many);
}

TEST(NavBake, InputHashTracksEverythingThatShapesTheMesh) {
  const Soup base = navtest::big_terrain(40, 4, 3);
  const NavBuildSettings settings;
  const uint64_t h = NavMeshBuilder::input_hash(base.geometry(), settings);
  // The same terrain built afresh sits in other buffers, so the hash must come from the contents
  // and not from addresses.
  EXPECT_EQ(h, NavMeshBuilder::input_hash(navtest::big_terrain(40, 4, 3).geometry(), settings));
  // The thread count is left out of the hash, since it does not change the mesh. Otherwise a cache
  // would be baked again whenever the count differed.
  EXPECT_EQ(h, NavMeshBuilder::input_hash(base.geometry(), {.threads = 3}));

  struct Change {
    const char* what;
    std::function<void(Soup&, NavBuildSettings&)> apply;
  };
  // Each change is small and touches one input. Swapping two indices keeps the same vertices but
  // turns the triangle over, so the order has to be hashed too.
  const Change changes[] = {
      {"vertex moved", [](Soup& s, NavBuildSettings&) { s.vertices[7].y += 0.01f; }},
      {"triangle turned", [](Soup& s, NavBuildSettings&) { std::swap(s.indices[0], s.indices[1]); }},
      {"box rotated", [](Soup& s, NavBuildSettings&) { s.boxes[1].rotation = Quat::angle_axis(3, Vec3::up()); }},
      {"box added", [](Soup& s, NavBuildSettings&) { s.boxes.push_back({}); }},
      {"agent radius", [](Soup&, NavBuildSettings& c) { c.agent_radius = 0.6f; }},
      {"tile size", [](Soup&, NavBuildSettings& c) { c.tile_size = 32; }},
      {"ledge filter", [](Soup&, NavBuildSettings& c) { c.filter_ledges = true; }},
  };
  for (const Change& c : changes) {
    // Starts from fresh copies, so changes do not pile up and one missed by the hash cannot hide
    // behind an earlier one.
    Soup s = base;
    NavBuildSettings st = settings;
    c.apply(s, st);
    EXPECT_NE(h, NavMeshBuilder::input_hash(s.geometry(), st)) << c.what;
  }
}

// ---- saving and loading ----

class NavMeshFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    soup_ = new Soup(navtest::big_terrain(100, 2, 25, 3));
    // LoadOrBakeUsesTheCacheOnlyForTheSameInputs repeats this tile size, and its first call finds
    // a match only while the two agree.
    NavBakeResult r = NavMeshBuilder::bake(soup_->geometry(), {.tile_size = 32});
    ASSERT_TRUE(r.ok()) << r.error;
    mesh_ = new NavMesh(std::move(r.mesh));
    bytes_ = new std::vector<uint8_t>();
    mesh_->save(*bytes_);
  }
  static void TearDownTestSuite() {
    delete soup_;
    delete mesh_;
    delete bytes_;
  }
  // 64-bit FNV-1a, which has to match the file's own checksum. If the two drift apart, the
  // resealed cases stop at the checksum and never reach the checks they are meant for.
  static uint64_t fnv(const uint8_t* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
  }
  // Re-seals the trailing checksum so a change reaches the structural checks.
  static void reseal(std::vector<uint8_t>& b) {
    // The last 8 bytes hold the checksum and are not part of what it covers, so the buffer must be
    // at least that long.
    const uint64_t h = fnv(b.data(), b.size() - 8);
    std::memcpy(b.data() + b.size() - 8, &h, 8);
  }
  static inline Soup* soup_ = nullptr;
  static inline NavMesh* mesh_ = nullptr;
  static inline std::vector<uint8_t>* bytes_ = nullptr;
};

TEST_F(NavMeshFile, RoundTripGivesTheSamePaths) {
  std::string error;
  auto loaded = NavMesh::load(*bytes_, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->input_hash(), mesh_->input_hash());
  EXPECT_EQ(loaded->polygon_count(), mesh_->polygon_count());
  std::vector<uint8_t> again;
  loaded->save(again);
  // Saving the loaded mesh gives the same bytes, so nothing is lost or reordered on the way
  // through.
  EXPECT_EQ(again, *bytes_);

  navtest::Lcg rng(11);
  for (int i = 0; i < 20; ++i) {
    const Vec3 a{rng.range(-45, 45), 10, rng.range(-45, 45)}, b{rng.range(-45, 45), 10, rng.range(-45, 45)};
    // Points are drawn at a height of 10 without knowing the ground there, and the tall search box
    // makes up for it. Where nothing is found, both meshes must still agree.
    const Vec3 ext{2, 20, 2};
    const NavPath p1 = mesh_->find_path(a, b, ext), p2 = loaded->find_path(a, b, ext);
    EXPECT_EQ(p1.status, p2.status);
    EXPECT_EQ(p1.corners, p2.corners);
  }
}

// Where the sections of the first tile sit, following Detour's tile layout.
struct FirstTile {
  static constexpr size_t kStart = 52;  // file header (48) + the tile's size (4)
  static constexpr size_t kPolyCount = kStart + 24;
  size_t verts, polys, detail_tris;
  int detail_tri_count;
  explicit FirstTile(const std::vector<uint8_t>& b) {
    // Reads a 32-bit header value at a byte offset from the tile's start. It is copied out because
    // the bytes need not be aligned for an int.
    auto field = [&](size_t at) {
      int32_t v;
      std::memcpy(&v, &b[kStart + at], 4);
      return static_cast<size_t>(v);
    };
    // Sections are padded to a multiple of 4: 13 becomes 16 and 12 stays 12.
    auto align4 = [](size_t n) { return (n + 3) & ~size_t(3); };
    const size_t npolys = field(24), nverts = field(28), nlinks = field(32), ndmeshes = field(36),
                 ndverts = field(40);
    detail_tri_count = static_cast<int>(field(44));
    verts = kStart + 100;  // header size
    // A vertex is three floats, 12 bytes. With 5 vertices the polygons start at 52 + 100 + 60 =
    // 212.
    polys = verts + align4(12 * nverts);
    // Skips polygons, links, detail meshes and detail vertices in the order Detour stores them. A
    // change to that order or to the record sizes moves this offset.
    detail_tris = polys + align4(32 * npolys) + align4(12 * nlinks) + align4(12 * ndmeshes) + align4(12 * ndverts);
  }
};

TEST_F(NavMeshFile, DamagedBytesAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* message;
  };
  // Cases that do not reseal test the early checks, up to the checksum. Those that do get past it
  // and reach the checks on the contents. With one tile fewer in the count, for example, the last
  // tile's bytes are left over and reported.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "too short"},
      {"not ours", [](auto& b) { b[0] = 'X'; }, "not a navmesh cache"},
      {"half", [](auto& b) { b.resize(b.size() / 2); }, "checksum"},
      {"flipped bit", [](auto& b) { b[b.size() / 3] ^= 0x10; }, "checksum"},
      {"other version", [](auto& b) { b[4] = 99; reseal(b); }, "another version"},
      {"tile count", [](auto& b) { b[44] -= 1; reseal(b); }, "unexpected bytes"},
      {"tile size", [](auto& b) { b[48] ^= 0x7f; reseal(b); }, ""},
      {"too many reference bits",
       [](auto& b) { int32_t v = 1 << 22; std::memcpy(&b[40], &v, 4); reseal(b); }, "header values out of range"},
      {"polygon count",
       [](auto& b) { int32_t v = 1 << 28; std::memcpy(&b[FirstTile::kPolyCount], &v, 4); reseal(b); },
       "out of range"},
      {"polygon vertex",
       [](auto& b) {
         // 65520 as a vertex index, far beyond what the tile holds.
         const uint16_t bad = 0xfff0;
         std::memcpy(&b[FirstTile(b).polys + 4], &bad, 2);  // after the polygon's first-link field
         reseal(b);
       },
       "vertex out of range"},
      {"far-flung vertex",
       [](auto& b) { const float far = 1e20f; std::memcpy(&b[FirstTile(b).verts], &far, 4); reseal(b); },
       "outside the tile"},
      {"detail mesh without outline",
       [](auto& b) {
         const FirstTile t(b);
         // A detail triangle takes four bytes, three vertex indices and then edge flags. Clearing
         // the flags leaves no edge marked as part of the polygon's outline.
         for (int i = 0; i < t.detail_tri_count; ++i) b[t.detail_tris + 4 * i + 3] = 0;
         reseal(b);
       },
       "no outline"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = *bytes_;
    c.spoil(b);
    std::string error;
    EXPECT_FALSE(NavMesh::load(b, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    // The tile size case expects an empty message, which find matches in any text, so this is the
    // check that makes it give a reason.
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 gen(5);
  std::vector<uint8_t> noise(4096);
  for (auto& x : noise) x = static_cast<uint8_t>(gen());
  EXPECT_FALSE(NavMesh::load(noise));
}

TEST_F(NavMeshFile, LoadOrBakeUsesTheCacheOnlyForTheSameInputs) {
  const NavBuildSettings settings{.tile_size = 32};
  std::vector<uint8_t> cache = *bytes_;
  NavBakeResult r = NavMeshBuilder::load_or_bake(soup_->geometry(), settings, cache);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.from_cache);
  // A hit leaves the cache bytes untouched.
  EXPECT_EQ(cache, *bytes_);

  const NavBuildSettings wider{.agent_radius = 0.8f, .tile_size = 32};
  r = NavMeshBuilder::load_or_bake(soup_->geometry(), wider, cache);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.from_cache);
  EXPECT_NE(cache, *bytes_);
  // The new cache carries the hash of the wider settings, so the next call with them would find a
  // match.
  EXPECT_EQ(NavMesh::load(cache)->input_hash(), NavMeshBuilder::input_hash(soup_->geometry(), wider));

  std::vector<uint8_t> damaged = *bytes_;
  damaged[damaged.size() / 2] ^= 1;
  r = NavMeshBuilder::load_or_bake(soup_->geometry(), settings, damaged);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.from_cache);
  // A damaged cache counts as a miss and is replaced. The new bytes equal the undamaged ones
  // because the bake gives the same result for the same inputs.
  EXPECT_EQ(damaged, *bytes_);

  // A failed bake leaves the cache as it was.
  Soup broken = *soup_;
  // One index too many is no longer a multiple of 3, and it also changes the hash, so the cached
  // mesh cannot be used to answer.
  broken.indices.push_back(0);
  std::vector<uint8_t> kept = *bytes_;
  r = NavMeshBuilder::load_or_bake(broken.geometry(), settings, kept);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(kept, *bytes_);
}

// ---- random points ----

class NavRandom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Soup s;
    navtest::add_grid(s, -20, -20, 40, 40, 4, flat);
    s.boxes.push_back({{0, 1, 0}, {1, 1, 5}, {}});
    navtest::add_quad(s, {12, 5, 12}, {18, 5, 12}, {18, 5, 18}, {12, 5, 18});  // unreachable platform
    NavBakeResult r = NavMeshBuilder::bake(s.geometry());
    ASSERT_TRUE(r.ok()) << r.error;
    mesh_ = new NavMesh(std::move(r.mesh));
  }
  static void TearDownTestSuite() { delete mesh_; }
  // Starts a new generator on every call, so equal arguments give equal points whatever was drawn
  // before. A failed draw is reported and left out of the result.
  static std::vector<Vec3> draw(uint32_t seed, Vec3 center, float radius, int n) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::function<float()> r01 = [&] { return u(gen); };
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i) {
      auto p = mesh_->random_point_around(center, radius, r01);
      EXPECT_TRUE(p);
      if (p) out.push_back(*p);
    }
    return out;
  }
  static inline NavMesh* mesh_ = nullptr;
};

TEST_F(NavRandom, PointsAreReachableWithinRadiusAndRepeatable) {
  // With a radius of 12 the circle takes in the end of the wall, about 10 m away, and passes under
  // the platform, so points could go wrong in both places.
  const Vec3 center{10, 0, 10};
  const std::vector<Vec3> a = draw(42, center, 12, 200);
  EXPECT_EQ(a, draw(42, center, 12, 200));
  EXPECT_NE(a, draw(43, center, 12, 200));
  float spread = 0;
  for (const Vec3& p : a) {
    EXPECT_LE(std::hypot(p.x - center.x, p.z - center.z), 12.0f + 1e-4f);
    EXPECT_NEAR(p.y, 0, 0.3f) << "landed on the unreachable platform";
    EXPECT_TRUE(mesh_->connected(center, p));
    EXPECT_FALSE(std::fabs(p.x) < 1.0f && std::fabs(p.z) < 5.0f) << "inside the wall";
    spread = std::max(spread, std::hypot(p.x - center.x, p.z - center.z));
  }
  // Points bunched around the centre would pass the checks above, so at least one has to lie more
  // than 8 m out.
  EXPECT_GT(spread, 8.0f);
}

TEST_F(NavRandom, EdgeCases) {
  std::function<float()> half = [] { return 0.5f; };
  // A radius of zero is allowed and gives the centre itself, lowered from 0.7 onto the mesh.
  const auto same = mesh_->random_point_around({5, 0.7f, 5}, 0, half);
  ASSERT_TRUE(same);
  EXPECT_NEAR(same->x, 5, 1e-3f);
  EXPECT_NEAR(same->y, 0, 0.3f);
  EXPECT_FALSE(mesh_->random_point_around({5, 0, 5}, -1, half));
  EXPECT_FALSE(mesh_->random_point_around({5, 0, 5}, NAN, half));
  // An empty std::function throws when it is called, so it has to be noticed before the first
  // draw.
  EXPECT_FALSE(mesh_->random_point_around({5, 0, 5}, 3, {}));
  EXPECT_FALSE(mesh_->random_point_around({500, 0, 5}, 3, half));
  // A generator straying out of [0, 1) is tolerated.
  std::function<float()> wild = [] { return 7.0f; };
  EXPECT_TRUE(mesh_->random_point_around({-10, 0, -10}, 4, wild));
}

}  // namespace
}  // namespace tl
