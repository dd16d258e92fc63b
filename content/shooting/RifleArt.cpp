// The rifles' art from profiles: stocks and magazines extruded from side profiles, barrels,
// actions and scopes turned on a lathe. One description per rifle serves the rifle in the
// player's hands and its copy in the gun shop.
#include <cmath>

#include "content/shooting/ShootingParts.h"

namespace tl::shooting_parts {

namespace {

enum class Stock { Sporter, MonteCarlo, Thumbhole, Tactical, Chassis };
enum class Muzzle { Crown, Brake, Suppressor, Flash };
enum class Feed { Internal, Box, Tall };

struct RifleLook {
  Stock stock;
  Color wood;       // the stock's material: walnut, birch, laminate, polymer
  bool grain;       // wood shows its grain; polymer does not
  Color metal;      // blued, stainless or coated steel
  float barrel;     // length from the receiver's front, metres
  float bore;       // barrel radius at the muzzle
  bool heavy;       // a bull barrel: no taper
  Muzzle muzzle;
  Feed feed;
  float scope;      // tube length
  float objective;  // objective bell radius
  bool turrets;     // tall target turrets
};

constexpr Color kWalnut{0.36f, 0.21f, 0.11f, 1}, kBirch{0.62f, 0.45f, 0.26f, 1}, kDarkWalnut{0.26f, 0.14f, 0.08f, 1};
constexpr Color kLaminate{0.34f, 0.38f, 0.3f, 1}, kBlack{0.09f, 0.09f, 0.1f, 1}, kTan{0.55f, 0.47f, 0.33f, 1};
constexpr Color kGreyPolymer{0.25f, 0.27f, 0.28f, 1}, kOlive{0.27f, 0.3f, 0.2f, 1};
constexpr Color kBlued{0.1f, 0.11f, 0.15f, 1}, kStainless{0.55f, 0.56f, 0.58f, 1}, kCoated{0.16f, 0.16f, 0.15f, 1};

// clang-format off
const RifleLook kLooks[] = {
  // stock            material      grain  metal       barrel bore    heavy  muzzle              feed            scope  objective turrets
  {Stock::Sporter,    kBirch,       true,  kBlued,     0.42f, 0.010f, false, Muzzle::Crown,      Feed::Box,      0.24f, 0.026f, false},  // Ranger 22
  {Stock::Sporter,    kWalnut,      true,  kBlued,     0.50f, 0.011f, false, Muzzle::Crown,      Feed::Internal, 0.28f, 0.030f, false},  // Scout 243
  {Stock::MonteCarlo, kWalnut,      true,  kBlued,     0.55f, 0.012f, false, Muzzle::Crown,      Feed::Internal, 0.30f, 0.034f, false},  // Marksman 270
  {Stock::Tactical,   kBlack,       false, kCoated,    0.47f, 0.013f, false, Muzzle::Flash,      Feed::Box,      0.27f, 0.030f, false},  // Tracker 308
  {Stock::Sporter,    kDarkWalnut,  true,  kBlued,     0.60f, 0.012f, false, Muzzle::Crown,      Feed::Internal, 0.32f, 0.038f, false},  // Hunter 30-06
  {Stock::Thumbhole,  kLaminate,    true,  kStainless, 0.64f, 0.013f, false, Muzzle::Crown,      Feed::Internal, 0.34f, 0.040f, true},   // Longshot 7mm
  {Stock::Tactical,   kTan,         false, kCoated,    0.50f, 0.014f, false, Muzzle::Suppressor, Feed::Tall,     0.30f, 0.034f, true},   // Timber DMR
  {Stock::MonteCarlo, kDarkWalnut,  true,  kBlued,     0.66f, 0.016f, true,  Muzzle::Brake,      Feed::Internal, 0.36f, 0.044f, false},  // Magnum 300
  {Stock::Chassis,    kGreyPolymer, false, kCoated,    0.68f, 0.016f, true,  Muzzle::Brake,      Feed::Box,      0.38f, 0.046f, true},   // Lapua 338
  {Stock::Chassis,    kOlive,       false, kBlack,     0.78f, 0.020f, true,  Muzzle::Brake,      Feed::Tall,     0.40f, 0.050f, true},   // Thunder 50
};
// clang-format on

// Rifles beyond the described ones (a modder's new entry) take a described rifle's look.
const RifleLook& look_of(int rifle) {
  constexpr int n = static_cast<int>(sizeof kLooks / sizeof kLooks[0]);
  return kLooks[((rifle % n) + n) % n];
}

// Wood darkens and lightens along its grain; the pattern follows the stock's length.
void grain(MeshData& m, Color base) {
  for (size_t i = 0; i < m.positions.size(); ++i) {
    Vec3 p = m.positions[i];
    float g = 0.5f + 0.5f * std::sin(p.z * 70.0f + std::sin(p.y * 40.0f) * 2.0f);
    m.colors[i] = art::mix(Color{base.r * 0.78f, base.g * 0.75f, base.b * 0.72f, 1}, base, g);
  }
}

std::vector<Vec2> yz(std::initializer_list<std::pair<float, float>> pts) {
  std::vector<Vec2> v;
  for (auto& [y, z] : pts) v.push_back({y, z});
  return v;
}

// Side profiles (y, z) of the stock from butt to forend; the action sits at z 0 to 0.14.
std::vector<Vec2> stock_profile(Stock s) {
  switch (s) {
    case Stock::Sporter:
      return yz({{-0.085f, -0.42f}, {0.0f, -0.42f}, {0.012f, -0.36f}, {0.0f, -0.12f}, {-0.02f, -0.06f}, {-0.005f, 0.0f}, {-0.01f, 0.32f},
                 {-0.035f, 0.34f}, {-0.05f, 0.2f}, {-0.055f, 0.02f}, {-0.08f, -0.03f}, {-0.07f, -0.08f}, {-0.045f, -0.12f}});
    case Stock::MonteCarlo:
      return yz({{-0.095f, -0.43f}, {0.005f, -0.43f}, {0.025f, -0.38f}, {0.022f, -0.2f}, {0.0f, -0.13f}, {-0.02f, -0.06f},
                 {-0.005f, 0.0f}, {-0.01f, 0.34f}, {-0.04f, 0.36f}, {-0.055f, 0.2f}, {-0.058f, 0.02f}, {-0.09f, -0.035f},
                 {-0.075f, -0.09f}, {-0.05f, -0.13f}});
    case Stock::Thumbhole:
      // The thumb's opening shows as a deep notch behind a near-upright grip.
      return yz({{-0.1f, -0.44f}, {0.012f, -0.44f}, {0.022f, -0.38f}, {0.015f, -0.16f}, {-0.045f, -0.13f}, {-0.05f, -0.09f},
                 {0.0f, -0.07f}, {-0.005f, 0.0f}, {-0.012f, 0.36f}, {-0.045f, 0.38f}, {-0.06f, 0.2f}, {-0.06f, 0.02f},
                 {-0.1f, -0.03f}, {-0.1f, -0.07f}, {-0.075f, -0.16f}});
    case Stock::Tactical:
      // A slim butt on a buffer tube and a separate pistol grip.
      return yz({{0.02f, -0.4f}, {0.02f, -0.33f}, {0.005f, -0.3f}, {0.005f, 0.02f}, {-0.02f, 0.02f}, {-0.02f, -0.03f},
                 {-0.11f, -0.06f}, {-0.11f, -0.095f}, {-0.02f, -0.07f}, {-0.02f, -0.28f}, {-0.09f, -0.3f}, {-0.09f, -0.4f}});
    case Stock::Chassis:
      // Skeleton butt with a cheek riser, a vertical grip, a long flat forend.
      return yz({{0.03f, -0.46f}, {0.03f, -0.38f}, {0.0f, -0.36f}, {0.0f, 0.4f}, {-0.05f, 0.4f}, {-0.05f, 0.02f}, {-0.03f, -0.02f},
                 {-0.125f, -0.05f}, {-0.12f, -0.09f}, {-0.03f, -0.07f}, {-0.03f, -0.3f}, {-0.1f, -0.36f}, {-0.1f, -0.46f}});
  }
  return {};
}

art::Pose at(Vec3 p) { return {p, {}, Vec3::one()}; }

art::MeshPtr rifle_body(const RifleLook& l) {
  art::MeshBuilder b;
  bool synthetic = l.stock == Stock::Tactical || l.stock == Stock::Chassis;
  MeshData stock = art::extrude_profile(stock_profile(l.stock), synthetic ? 0.02f : 0.024f, l.wood);
  if (l.grain) grain(stock, l.wood);
  b.append(stock, {});
  if (l.stock == Stock::Tactical) {
    // Buffer tube and a round handguard.
    b.append(art::lathe_z({{-0.33f, 0.014f}, {-0.06f, 0.014f}}, 10, l.metal), {});
    b.append(art::lathe_z({{0.12f, 0.024f}, {0.36f, 0.024f}}, 10, l.wood), at({0, 0.012f, 0}));
  }
  // The action: round for the bolt rifles, squared for the others.
  if (synthetic)
    b.append(art::extrude_profile(yz({{-0.01f, -0.04f}, {0.03f, -0.04f}, {0.035f, 0.0f}, {0.035f, 0.14f}, {-0.01f, 0.14f}}), 0.019f,
                                  l.metal),
             {});
  else
    b.append(art::lathe_z({{-0.07f, 0.0f}, {-0.065f, 0.014f}, {-0.05f, 0.018f}, {0.13f, 0.018f}, {0.14f, 0.012f}}, 10, l.metal),
             at({0, 0.015f, 0}));
  // Trigger guard with the trigger inside it.
  b.append(art::extrude_profile(yz({{-0.03f, -0.02f}, {-0.06f, -0.02f}, {-0.065f, 0.0f}, {-0.06f, 0.04f}, {-0.03f, 0.05f},
                                    {-0.035f, 0.04f}, {-0.055f, 0.035f}, {-0.058f, 0.0f}, {-0.052f, -0.012f}, {-0.03f, -0.012f}}),
                                0.004f, l.metal),
           {});
  b.append(art::extrude_profile(yz({{-0.03f, 0.0f}, {-0.05f, 0.004f}, {-0.048f, 0.01f}, {-0.03f, 0.008f}}), 0.003f, l.metal), {});
  // Barrel from the action's front to the muzzle, tapering unless it is a bull barrel.
  float z0 = 0.14f, z1 = z0 + l.barrel, r0 = l.bore * (l.heavy ? 1.0f : 1.45f);
  b.append(art::lathe_z({{z0, r0 * 1.15f}, {z0 + 0.05f, r0}, {z1 - 0.01f, l.bore}, {z1, l.bore * 0.8f}}, 10, l.metal), at({0, 0.015f, 0}));
  switch (l.muzzle) {
    case Muzzle::Brake:
      b.append(art::lathe_z({{z1 - 0.005f, l.bore * 1.05f}, {z1 + 0.065f, l.bore * 1.05f}}, 8, l.metal), at({0, 0.015f, 0}));
      for (int i = 0; i < 3; ++i) {
        float z = z1 + 0.014f + 0.02f * static_cast<float>(i);
        b.append(art::lathe_z({{z - 0.006f, l.bore * 1.55f}, {z + 0.006f, l.bore * 1.55f}}, 8, l.metal), at({0, 0.015f, 0}));
      }
      break;
    case Muzzle::Suppressor:
      b.append(art::lathe_z({{z1 - 0.02f, l.bore * 1.2f}, {z1, l.bore * 2.4f}, {z1 + 0.16f, l.bore * 2.4f}, {z1 + 0.17f, l.bore * 1.6f}}, 12,
                            Color{0.2f, 0.2f, 0.19f, 1}),
               at({0, 0.015f, 0}));
      break;
    case Muzzle::Flash:
      b.append(art::lathe_z({{z1 - 0.005f, l.bore * 1.3f}, {z1 + 0.05f, l.bore * 1.3f}, {z1 + 0.055f, l.bore}}, 6, l.metal), at({0, 0.015f, 0}));
      break;
    case Muzzle::Crown: break;
  }
  if (l.stock == Stock::Chassis)  // a folded bipod under the forend
    for (float side : {-1.0f, 1.0f}) b.append(art::lathe_z({{0.2f, 0.006f}, {0.38f, 0.005f}}, 6, l.metal), at({side * 0.014f, -0.06f, 0}));
  // Sling swivels.
  b.sphere({{0, -0.085f, -0.3f}, {}, {0.012f, 0.012f, 0.012f}}, l.metal).sphere({{0, -0.045f, 0.28f}, {}, {0.012f, 0.012f, 0.012f}}, l.metal);
  return b.build();
}

art::MeshPtr rifle_bolt(const RifleLook& l) {
  art::MeshBuilder b;
  // The bolt's shroud at the back of the action, its handle turned down, and the knob.
  b.append(art::lathe_z({{-0.05f, 0.0f}, {-0.045f, 0.012f}, {0.02f, 0.012f}}, 8, l.metal), at({-0.035f, 0.0f, 0}));
  b.cylinder({{0.0f, -0.012f, -0.02f}, Quat::euler(0, 0, 60), {0.008f, 0.05f, 0.008f}}, l.metal, 6);
  b.sphere({{0.02f, -0.03f, -0.02f}, {}, {0.02f, 0.02f, 0.02f}}, l.metal, 4, 8);
  return b.build();
}

art::MeshPtr rifle_magazine(const RifleLook& l) {
  art::MeshBuilder b;
  Color c = l.grain ? l.metal : Color{l.metal.r * 1.3f, l.metal.g * 1.3f, l.metal.b * 1.3f, 1};
  switch (l.feed) {
    case Feed::Internal:  // only the hinged floorplate shows
      b.append(art::extrude_profile(yz({{0.01f, -0.04f}, {0.01f, 0.04f}, {-0.004f, 0.035f}, {-0.004f, -0.035f}}), 0.018f, l.metal), {});
      break;
    case Feed::Box:
      b.append(art::extrude_profile(yz({{0.03f, -0.035f}, {0.03f, 0.035f}, {-0.04f, 0.03f}, {-0.045f, -0.03f}}), 0.016f, c), {});
      break;
    case Feed::Tall:  // a long curved box
      b.append(art::extrude_profile(yz({{0.03f, -0.035f}, {0.03f, 0.035f}, {-0.06f, 0.05f}, {-0.11f, 0.07f}, {-0.12f, 0.01f},
                                        {-0.07f, -0.01f}}),
                                    0.016f, c),
               {});
      break;
  }
  return b.build();
}

art::MeshPtr rifle_scope(const RifleLook& l) {
  art::MeshBuilder b;
  const Color body{0.07f, 0.07f, 0.08f, 1}, glass{0.25f, 0.35f, 0.45f, 1};
  float half = l.scope * 0.5f, tube = 0.016f, ob = l.objective, eye = 0.021f;
  b.append(art::lathe_z({{-half - 0.02f, 0.0f}, {-half - 0.02f, eye * 0.8f}, {-half, eye}, {-half + 0.05f, eye}, {-half + 0.08f, tube},
                         {half - 0.09f, tube}, {half - 0.04f, ob}, {half, ob}, {half + 0.002f, ob * 0.85f}},
                        14, body),
           {});
  b.append(art::lathe_z({{half + 0.001f, ob * 0.82f}, {half + 0.003f, ob * 0.82f}, {half + 0.003f, 0.0f}}, 14, glass), {});
  // Turrets: elevation on top, windage on the right.
  float th = l.turrets ? 0.028f : 0.014f, tr = l.turrets ? 0.011f : 0.008f;
  b.cylinder({{0, tube + th * 0.5f, 0}, {}, {tr * 2, th, tr * 2}}, body, 10);
  b.cylinder({{tube + th * 0.5f, 0, 0}, Quat::euler(0, 0, 90), {tr * 2, th, tr * 2}}, body, 10);
  // Rings down to the action.
  for (float z : {-0.06f, 0.05f}) b.box({{0, -0.035f, z}, {}, {0.022f, 0.045f, 0.018f}}, body);
  return b.build();
}

}  // namespace

RifleArt rifle_art(int rifle) {
  const RifleLook& l = look_of(rifle);
  return {rifle_body(l), rifle_bolt(l), rifle_magazine(l), rifle_scope(l)};
}

}  // namespace tl::shooting_parts
