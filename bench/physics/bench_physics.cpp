// Physics world figures: ray casts through PhysicsWorld against raw Bullet on the same
// world, and one simulation step with 200 dynamic bodies on a terrain.
//
//   tl_bench_physics                      all of them, with the ratios and targets at the end
//   tl_bench_physics --benchmark_filter=Ray
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace tl;

// 257 samples a side make 256 cells of 2 m, so the ground is 512 m across.
constexpr int kColumns = 257;
constexpr float kCell = 2.0f;
constexpr float kHalf = (kColumns - 1) * kCell * 0.5f;  // terrain spans -256..256

// Stays within 20 plus or minus 11.6 m, the sum of the three wave heights. The heightfield samples
// this function at the grid points, and everything else is placed by calling it at its own x and
// z, so an object can sit slightly off the collider's surface between samples.
float terrain_height(float x, float z) {
  return 20 + 8 * std::sin(x * 0.013f) * std::cos(z * 0.017f) + 3 * std::sin(x * 0.051f + z * 0.037f) +
         0.6f * std::sin(x * 0.31f) * std::sin(z * 0.27f);
}

// A hunting ground: terrain, 950 trees, rocks and boulders, and 10 animals of 5 hit zones each.
struct Ground {
  PhysicsWorld world;
  // The fixed seed builds the same ground in each run. Everything placed draws from this one
  // sequence, so adding or removing a draw moves all that is placed after it.
  std::mt19937 rng{1234};

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

  Ground() {
    ColliderDesc t;
    t.shape = ShapeType::heightfield;
    t.columns = t.rows = kColumns;
    t.cell_size_x = t.cell_size_z = kCell;
    // Row by row along z, with x running fastest inside a row. The offset of -kHalf here matches
    // the pose below, so each sample stands where its height was computed.
    for (int r = 0; r < kColumns; ++r)
      for (int c = 0; c < kColumns; ++c) t.heights.push_back(terrain_height(c * kCell - kHalf, r * kCell - kHalf));
    // Heights are already world heights, hence 0 for y; only x and z are shifted to the corner.
    t.pose.position = {-kHalf, 0, -kHalf};
    world.add_collider(std::move(t));

    for (int i = 0; i < 950; ++i) {
      float x = uniform(-240, 240), z = uniform(-240, 240);
      ColliderDesc d;
      // 950 is 50 rounds of 19, and each round gives 10 capsules, 6 boxes and 3 spheres: 500, 300
      // and 150 in all.
      int kind = i % 19;
      if (kind < 10) {
        d.shape = ShapeType::capsule;
        d.radius = uniform(0.2f, 0.5f);
        d.height = uniform(5, 12);
        // The centre is 0.3 m lower than half the height, which sinks the foot so that it still
        // meets the ground on a slope.
        d.pose.position = {x, terrain_height(x, z) + d.height * 0.5f - 0.3f, z};
      } else if (kind < 16) {
        d.shape = ShapeType::box;
        d.half_extents = {uniform(0.4f, 2), uniform(0.3f, 1.5f), uniform(0.4f, 2)};
        // With a half height of 1 m the centre is 0.6 m up, leaving 0.4 m of the box below the
        // ground at its centre.
        d.pose = {{x, terrain_height(x, z) + d.half_extents.y * 0.6f, z}, Quat::euler(0, uniform(0, 360), 0)};
      } else {
        d.shape = ShapeType::sphere;
        d.radius = uniform(0.5f, 1.5f);
        d.pose.position = {x, terrain_height(x, z) + d.radius * 0.5f, z};
      }
      // 3 does not divide 19, so each kind of shape is spread over layers 0, 1 and 2.
      d.layer = i % 3;
      world.add_collider(std::move(d));
    }
    for (int i = 0; i < 10; ++i) {
      float x = uniform(-150, 150), z = uniform(-150, 150);
      Vec3 at{x, terrain_height(x, z) + 1.1f, z};
      BodyDesc b;
      b.pose = {at, Quat::euler(0, uniform(0, 360), 0)};
      // Kinematic, so gravity and contacts leave the animals in place while the step benchmarks
      // run in this same world.
      b.kinematic = true;
      BodyId animal = world.add_body(b);
      // Places one hit zone: the offset is given in the animal's own frame, turned by its rotation
      // and added to its position, because the collider's pose is in world space.
      auto zone = [&](ShapeType s, Vec3 local, Vec3 half, float radius) {
        ColliderDesc d;
        d.shape = s;
        d.half_extents = half;
        d.radius = radius;
        d.pose = {at + b.pose.rotation * local, b.pose.rotation};
        d.body = animal;
        d.layer = 9;
        world.add_collider(std::move(d));
      };
      // The three spheres lie wholly inside the two boxes. A closest-hit ray from outside meets a
      // box first, while an all-hits ray can pass through box and sphere alike.
      zone(ShapeType::box, {0, 0, 0}, {0.35f, 0.45f, 0.9f}, 0);
      zone(ShapeType::sphere, {0, 0.1f, 0.45f}, {}, 0.15f);
      zone(ShapeType::sphere, {0, 0.05f, 0.2f}, {}, 0.22f);
      zone(ShapeType::box, {0, 0.55f, 1.1f}, {0.15f, 0.2f, 0.25f}, 0);
      zone(ShapeType::sphere, {0, 0.6f, 1.25f}, {}, 0.08f);
    }
  }
};

// Built on first use and then shared by every benchmark, each of which calls it before its timed
// loop. Whatever a benchmark adds to this world it must take out again, or the later ones measure
// a different scene.
Ground& ground() {
  static Ground g;
  return g;
}

// The same ray in both forms, origin and direction for PhysicsWorld and end points for Bullet, so
// that no conversion is timed in the raw loops.
struct Ray {
  Vec3 origin, direction;
  btVector3 from, to;
};

// Aim rays: from eye height anywhere on the terrain, any heading, pitched a little down or up.
std::vector<Ray> aim_rays(float length) {
  std::vector<Ray> rays;
  // Seeded afresh on each call, so all ray benchmarks cast the same rays in the same order.
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> pos(-230, 230), yaw(0, 360), pitch(-8, 3);
  // The count must stay a power of two: the loops wrap their index with & 4095, and both numbers
  // have to change together.
  for (int i = 0; i < 4096; ++i) {
    float x = pos(rng), z = pos(rng);
    Vec3 o{x, terrain_height(x, z) + 1.7f, z};
    Vec3 d = Quat::euler(-pitch(rng), yaw(rng), 0) * Vec3::forward();
    Vec3 e = o + d * length;
    rays.push_back({o, d, btVector3(o.x, o.y, o.z), btVector3(e.x, e.y, e.z)});
  }
  return rays;
}

// Longer than the terrain's diagonal of about 724 m, so a ray that meets nothing runs right out of
// the scene.
constexpr float kAimLength = 2000;

void BM_RayClosest_Ours(benchmark::State& state) {
  PhysicsWorld& w = ground().world;
  auto rays = aim_rays(kAimLength);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    auto h = w.ray_cast(r.origin, r.direction, kAimLength);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  // Both closest-hit benchmarks report this over the same rays, so the two figures can be held
  // against each other.
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  state.counters["rays_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RayClosest_RawBullet(benchmark::State& state) {
  btDiscreteDynamicsWorld* w = ground().world.bullet_world();
  auto rays = aim_rays(kAimLength);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    // A new callback for each ray: it remembers the closest fraction so far, and a reused one
    // would cut the next ray short at the last hit.
    btCollisionWorld::ClosestRayResultCallback cb(r.from, r.to);
    w->rayTest(r.from, r.to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  state.counters["rays_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RayAll_Ours(benchmark::State& state) {
  PhysicsWorld& w = ground().world;
  auto rays = aim_rays(kAimLength);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    auto h = w.ray_cast_all(r.origin, r.direction, kAimLength);
    hits += h.size();
    benchmark::DoNotOptimize(h.data());
  }
  state.counters["hits_per_ray"] = double(hits) / double(state.iterations());
  state.counters["rays_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RayAll_RawBullet(benchmark::State& state) {
  btDiscreteDynamicsWorld* w = ground().world.bullet_world();
  auto rays = aim_rays(kAimLength);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    // The callback gathers hits in arrays, so a new one per ray keeps the counts apart.
    btCollisionWorld::AllHitsRayResultCallback cb(r.from, r.to);
    w->rayTest(r.from, r.to, cb);
    hits += size_t(cb.m_hitFractions.size());
    benchmark::DoNotOptimize(cb.m_hitPointWorld.size());
  }
  state.counters["hits_per_ray"] = double(hits) / double(state.iterations());
  state.counters["rays_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The aim ray's own mask, with its walk-through layers skipped: for information.
void BM_RayClosest_OursAimMask(benchmark::State& state) {
  PhysicsWorld& w = ground().world;
  auto rays = aim_rays(kAimLength);
  size_t i = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    benchmark::DoNotOptimize(w.ray_cast(r.origin, r.direction, kAimLength, uint32_t(-738197525)));
  }
}

// Ours and raw Bullet in alternating batches of the same rays, so that a machine busy with
// other work slows both alike; the ratio counters are the figures held against the target.
template <bool kAll>
void BM_RayInterleaved(benchmark::State& state) {
  PhysicsWorld& w = ground().world;
  btDiscreteDynamicsWorld* raw = w.bullet_world();
  auto rays = aim_rays(kAimLength);
  using clock = std::chrono::steady_clock;
  double ours_ns = 0, raw_ns = 0;
  size_t i = 0;
  for (auto _ : state) {
    // Remembered so that the raw half can rewind and cast the same 32 rays. After both halves the
    // index is 32 further on, and the 4096 rays last 128 iterations before they repeat.
    size_t first = i;
    auto t0 = clock::now();
    for (int k = 0; k < 32; ++k) {
      const Ray& r = rays[i++ & 4095];
      if constexpr (kAll) {
        benchmark::DoNotOptimize(w.ray_cast_all(r.origin, r.direction, kAimLength).data());
      } else {
        benchmark::DoNotOptimize(w.ray_cast(r.origin, r.direction, kAimLength));
      }
    }
    auto t1 = clock::now();
    i = first;
    for (int k = 0; k < 32; ++k) {
      const Ray& r = rays[i++ & 4095];
      if constexpr (kAll) {
        btCollisionWorld::AllHitsRayResultCallback cb(r.from, r.to);
        raw->rayTest(r.from, r.to, cb);
        benchmark::DoNotOptimize(cb.m_hitPointWorld.size());
      } else {
        btCollisionWorld::ClosestRayResultCallback cb(r.from, r.to);
        raw->rayTest(r.from, r.to, cb);
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
      }
    }
    auto t2 = clock::now();
    ours_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    raw_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  // Each side casts 32 rays per iteration. The library's own time column covers both sides
  // together, so only these counters give the cost of one ray.
  double rays_done = double(state.iterations()) * 32;
  state.counters["ours_ns"] = ours_ns / rays_done;
  state.counters["raw_ns"] = raw_ns / rays_done;
  // Taken from the total times, not averaged over batches: 1.3 means ours took 30% longer.
  state.counters["ratio"] = ours_ns / raw_ns;
}
// These names replace the template ones and are the keys main() looks up; a change here must be
// made there too.
BENCHMARK(BM_RayInterleaved<false>)->Name("BM_RayClosest_Interleaved");
BENCHMARK(BM_RayInterleaved<true>)->Name("BM_RayAll_Interleaved");

BENCHMARK(BM_RayClosest_Ours);
BENCHMARK(BM_RayClosest_RawBullet);
BENCHMARK(BM_RayAll_Ours);
BENCHMARK(BM_RayAll_RawBullet);
BENCHMARK(BM_RayClosest_OursAimMask);

// 200 bodies of what a hunt leaves on the ground: 100 shell cases by the player (2 cm
// colliders, swept) and ten ragdolls of ten capsules and boxes each, dropped from up to 2 m.
struct Debris {
  PhysicsWorld& w;
  std::vector<BodyId> bodies;
  // Starting poses, index for index with bodies.
  std::vector<Pose> drops;

  explicit Debris(Ground& g) : w(g.world) {
    // Its own generator, not the ground's, so every Debris starts alike however many were built
    // before it.
    std::mt19937 rng(7);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    // Adds one body with a collider at the same pose. The continuous flag also chooses the mass:
    // 0.01 for a shell case, 4 for a ragdoll part.
    auto spawn = [&](Vec3 at, ColliderDesc shape, bool continuous) {
      BodyDesc b;
      b.pose = {at, Quat::euler(uniform(0, 360), uniform(0, 360), 0)};
      b.mass = continuous ? 0.01f : 4;
      b.continuous = continuous;
      BodyId id = w.add_body(b);
      shape.pose = b.pose;
      shape.body = id;
      w.add_collider(std::move(shape));
      bodies.push_back(id);
      drops.push_back(b.pose);
    };
    for (int i = 0; i < 100; ++i) {
      float x = 10 + uniform(-1.5f, 1.5f), z = 10 + uniform(-1.5f, 1.5f);
      ColliderDesc c;
      c.shape = ShapeType::box;
      c.half_extents = {0.01f, 0.01f, 0.03f};
      spawn({x, terrain_height(x, z) + uniform(0.3f, 1.5f), z}, c, true);
    }
    for (int doll = 0; doll < 10; ++doll) {
      float cx = uniform(-100, 100), cz = uniform(-100, 100);
      // The ten parts are separate bodies with no joints between them, five capsules and five
      // boxes within a 2 m square.
      for (int part = 0; part < 10; ++part) {
        float x = cx + uniform(-1, 1), z = cz + uniform(-1, 1);
        ColliderDesc c;
        if (part % 2 == 0) {
          c.shape = ShapeType::capsule;
          c.radius = uniform(0.08f, 0.15f);
          c.height = uniform(0.4f, 0.7f);
        } else {
          c.shape = ShapeType::box;
          c.half_extents = {uniform(0.1f, 0.25f), uniform(0.08f, 0.15f), uniform(0.1f, 0.3f)};
        }
        spawn({x, terrain_height(x, z) + uniform(0.3f, 2), z}, c, false);
      }
    }
  }
  // Puts every body back at its starting pose, at rest and awake, so that each fall begins as the
  // first one did.
  void drop() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      w.set_body_pose(bodies[i], drops[i]);
      w.set_velocity(bodies[i], {});
      w.set_angular_velocity(bodies[i], {});
      w.wake_up(bodies[i]);
    }
  }
  // The world outlives this object, so its bodies are removed here.
  ~Debris() {
    for (BodyId b : bodies) w.remove_body(b);
  }
};

// Dropped again every 2 s, before anything can fall asleep: falling, landing and resting awake.
void BM_Step200Bodies_Awake(benchmark::State& state) {
  Debris debris(ground());
  int n = 0;
  for (auto _ : state) {
    debris.w.step(0.02f);
    // 100 steps of 0.02 s are the 2 s. The reset is kept out of the timing.
    if (++n % 100 == 0) {
      state.PauseTiming();
      debris.drop();
      state.ResumeTiming();
    }
  }
}

// Everything has come to rest and fallen asleep.
void BM_Step200Bodies_Settled(benchmark::State& state) {
  Debris debris(ground());
  // 20 s of simulated time, spent before the timed loop starts.
  for (int i = 0; i < 1000; ++i) debris.w.step(0.02f);
  int asleep = 0;
  for (BodyId b : debris.bodies) asleep += debris.w.is_sleeping(b);
  for (auto _ : state) debris.w.step(0.02f);
  // Out of 200; a lower figure means that some bodies were still awake when timing began.
  state.counters["asleep"] = asleep;
}

// MinTime adds "/min_time:2.000" to the reported name, and main() looks it up in that form.
BENCHMARK(BM_Step200Bodies_Awake)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Step200Bodies_Settled)->Unit(benchmark::kMicrosecond);

// One frame's move of a character walking over the terrain.
void BM_CharacterMove(benchmark::State& state) {
  PhysicsWorld& w = ground().world;
  CharacterDesc d;
  d.position = {0, terrain_height(0, 0) + 0.05f, 0};
  d.center = {0, 0.9f, 0};
  d.radius = 0.4f;
  d.height = 1.8f;
  ControllerId c = w.add_character(d);
  float heading = 0;
  for (auto _ : state) {
    heading += 0.01f;
    // Moves 0.1 m and turns 0.01 rad each time, which makes a circle of about 10 m radius, so the
    // walk stays on the terrain however many iterations run. The downward 0.2 m holds the
    // character to the ground.
    w.move(c, {std::sin(heading) * 0.1f, -0.2f, std::cos(heading) * 0.1f}, 0.02f);
  }
  w.remove_character(c);
}
BENCHMARK(BM_CharacterMove);

// Keeps each benchmark's time per iteration (the median when repeated) for the ratios
// printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  std::map<std::string, std::map<std::string, double>> counters;
  // Stores single runs and medians and leaves out failed runs and the other aggregates, then hands
  // everything to the console reporter, which prints the usual table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      std::string name = r.run_name.str();
      // Once a median is stored, single repetitions no longer overwrite it. For repetitions of 10,
      // 30 and 12 the figure kept is 12.
      if (r.run_type == Run::RT_Iteration && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      // The time comes in the benchmark's own unit and is stored in nanoseconds: 250 us becomes
      // 250,000. Only microseconds are converted and anything else is taken as nanoseconds, so a
      // benchmark shown in milliseconds would need its own factor.
      ns[name] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
      for (const auto& [counter, value] : r.counters) counters[name][counter] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::set<std::string> medians_;
};

void ratio(const RatioReporter& r, const char* what, const char* interleaved, double target) {
  auto it = r.counters.find(interleaved);
  // A benchmark left out by the filter has no entry, and its line is not printed.
  if (it == r.counters.end()) return;
  // A copy, since operator[] cannot be used on a const map.
  auto c = it->second;
  double q = c["ratio"];
  std::printf("%-28s %8.0f ns vs raw %8.0f ns a ray: ratio %.3f (target <= %.2f) %s\n", what, c["ours_ns"],
              c["raw_ns"], q, target, q <= target ? "MET" : "MISSED");
}

void target(const RatioReporter& r, const char* what, const char* name, double target_ns) {
  auto a = r.ns.find(name);
  if (a == r.ns.end()) return;
  std::printf("%-28s %8.3f ms per step (target <= %.3f ms) %s\n", what, a->second / 1e6, target_ns / 1e6,
              a->second <= target_ns ? "MET" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  ratio(reporter, "closest-hit ray", "BM_RayClosest_Interleaved", 1.3);
  ratio(reporter, "all-hits ray", "BM_RayAll_Interleaved", 1.3);
  // Targets are in nanoseconds: 1e6 is 1 ms per step.
  target(reporter, "step, 200 bodies awake", "BM_Step200Bodies_Awake/min_time:2.000", 1e6);
  target(reporter, "step, 200 bodies asleep", "BM_Step200Bodies_Settled", 1e6);
  benchmark::Shutdown();
  // A missed target is only printed; the exit code stays 0.
  return 0;
}
