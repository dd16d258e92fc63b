// Rifle, bullet and case art, the rifle's clips and the animator controllers of the rig.
#include <cmath>
#include <string>

#include "content/shooting/ShootingParts.h"

namespace tl::shooting_parts {

namespace {

Quat along_z() { return Quat::euler(90, 0, 0); }  // the unit cylinder's axis (Y) turned to Z

constexpr Color kBrass{0.85f, 0.65f, 0.25f, 1};

}  // namespace

// Builds each variant's round on first request and keeps it in the static cache, so copies share
// one mesh. The index wraps at eight: variant 9 gets the mesh of variant 1. The variant must not
// be negative, because % keeps the sign and would index before the array.
art::MeshPtr bullet_mesh(int variant) {
  static art::MeshPtr cache[kBulletTemplatesPerRifle];
  int v = variant % kBulletTemplatesPerRifle;
  if (cache[v]) return cache[v];
  Color tip = v % 2 ? Color{0.75f, 0.45f, 0.2f, 1} : Color{0.7f, 0.7f, 0.72f, 1};
  art::MeshBuilder b;
  // The cone sits at z 0.04, ahead of the case, so the round points along +Z.
  b.cylinder({{0, 0, 0}, along_z(), {0.02f, 0.05f, 0.02f}}, kBrass, 8).cone({{0, 0, 0.04f}, along_z(), {0.02f, 0.03f, 0.02f}}, tip, 8);
  return cache[v] = b.build();
}

// One fin is a pair of thin blades, above and below the axis. bullet_template turns its second fin
// by 90 degrees, so the two together make a cross.
art::MeshPtr fin_mesh() {
  static art::MeshPtr m = [] {
    art::MeshBuilder b;
    b.box({{0, 0.03f, -0.01f}, {}, {0.004f, 0.04f, 0.03f}}, {0.9f, 0.9f, 1, 1})
        .box({{0, -0.03f, -0.01f}, {}, {0.004f, 0.04f, 0.03f}}, {0.9f, 0.9f, 1, 1});
    return b.build();
  }();
  return m;
}

// shell_template gives its capsule collider half this width (0.007) and the same length (0.05), so
// change the sizes together.
art::MeshPtr shell_mesh() {
  static art::MeshPtr m = [] {
    art::MeshBuilder b;
    b.cylinder({{0, 0, 0}, along_z(), {0.014f, 0.05f, 0.014f}}, kBrass, 6);
    return b.build();
  }();
  return m;
}

std::vector<AnimationClipPtr> rifle_clips() {
  auto clip = [](const char* name, float len, WrapMode wrap) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = len;
    c->wrap = wrap;
    return c;
  };
  // Position keys are places, not offsets, so the bolt and magazine curves start from these rest
  // points and come back to them. Moving a part on the model means moving its rest point here too.
  const Vec3 bolt_rest{0.035f, 0.015f, 0.0f};
  const Vec3 mag_rest{0, -0.075f, 0.08f};
  auto idle = clip("Idle", 2, WrapMode::Loop);
  idle->curves.push_back({"Model", {{0, {0, 0, 0}}, {1, {0, 0.003f, 0}}, {2, {0, 0, 0}}}, {}});
  auto shoot = clip("Shoot", 0.3f, WrapMode::Once);
  // The kick peaks after 0.04 s, 0.07 back with 6 degrees of pitch, and the remaining 0.26 s bring
  // the rifle back to rest.
  shoot->curves.push_back({"Model",
                           {{0, {0, 0, 0}}, {0.04f, {0, 0.012f, -0.07f}}, {0.3f, {0, 0, 0}}},
                           {{0, Quat{}}, {0.04f, Quat::euler(-6, 0, 0)}, {0.3f, Quat{}}}});
  auto bolt = clip("Bolt", 1.0f, WrapMode::Once);
  // The bolt holds its place until 0.15 s while the handle turns 70 degrees, slides back 0.09 by
  // 0.4 s and is forward again at 0.75 s. Only then does the handle turn down, so the bolt never
  // slides while locked.
  bolt->curves.push_back({"Model/Bolt",
                          {{0, bolt_rest}, {0.15f, bolt_rest}, {0.4f, bolt_rest + Vec3{0, 0, -0.09f}},
                           {0.75f, bolt_rest}, {1.0f, bolt_rest}},
                          {{0, Quat{}}, {0.15f, Quat::euler(0, 0, 70)}, {0.75f, Quat::euler(0, 0, 70)}, {0.9f, Quat{}}}});
  bolt->curves.push_back({"Model", {{0, {0, 0, 0}}, {0.3f, {0.01f, -0.01f, 0}}, {1, {0, 0, 0}}},
                          {{0, Quat{}}, {0.3f, Quat::euler(0, 0, -8)}, {1, Quat{}}}});
  auto reload = clip("Reload", 2.0f, WrapMode::Once);
  // The magazine is out from 0.4 s to 1.3 s and seated at 1.7 s, the moment the rifle starts to
  // level out from its tilt.
  reload->curves.push_back({"Model/Magazine",
                            {{0, mag_rest}, {0.4f, mag_rest + Vec3{0, -0.25f, 0}}, {1.3f, mag_rest + Vec3{0, -0.25f, 0}},
                             {1.7f, mag_rest}, {2, mag_rest}},
                            {}});
  reload->curves.push_back({"Model", {{0, {0, 0, 0}}, {0.3f, {0, -0.05f, 0}}, {1.7f, {0, -0.05f, 0}}, {2, {0, 0, 0}}},
                            {{0, Quat{}}, {0.3f, Quat::euler(10, 0, -25)}, {1.7f, Quat::euler(10, 0, -25)}, {2, Quat{}}}});
  return {idle, shoot, bolt, reload};
}

// bullet_template loads the spin and camera controllers by name, so call this before the first
// bullet template is built. Later calls return at once.
void register_controllers() {
  static bool done = false;
  if (done) return;
  done = true;
  {
    auto c = std::make_shared<AnimatorController>();
    c->name = "GunView";
    c->default_state = "Shown";
    c->states["Shown"] = nullptr;
    c->states["Zoomed"] = nullptr;
    AnimatorTransition to_zoom;
    to_zoom.to = "Zoomed";
    to_zoom.bool_param = "zoom";
    to_zoom.bool_value = true;
    AnimatorTransition to_shown;
    to_shown.to = "Shown";
    to_shown.bool_param = "zoom";
    to_shown.bool_value = false;
    c->transitions = {to_zoom, to_shown};
    AnimatorResources::add(kGunViewController, c);
  }
  {
    auto spin = std::make_shared<AnimationClip>();
    spin->name = "Spin";
    spin->length = 0.02f;
    spin->wrap = WrapMode::Loop;
    // One turn takes 0.02 s, which is 50 turns a second at speed 1. The keys are 120 degrees apart
    // because 0 and 360 degrees are the same orientation: with those two alone there would be
    // nothing to interpolate.
    spin->curves.push_back({"", {}, {{0, Quat{}}, {0.00667f, Quat::euler(0, 0, 120)}, {0.01333f, Quat::euler(0, 0, 240)},
                                     {0.02f, Quat::euler(0, 0, 360)}}});
    auto c = std::make_shared<AnimatorController>();
    c->name = "BulletSpin";
    c->default_state = "Spin";
    c->states["Spin"] = spin;
    AnimatorResources::add(kBulletSpinController, c);
  }
  {
    // The lens circles the bullet from behind to its side and ahead of it, facing it.
    auto orbit = std::make_shared<AnimationClip>();
    orbit->name = "Orbit";
    orbit->length = 0.2f;
    orbit->wrap = WrapMode::Loop;
    // The curve finds its target by name, so this must match the "Lens" child that bullet_template
    // creates under the camera rig.
    AnimationCurve lens{"Lens", {}, {}};
    const int n = 8;
    // Running to i == n repeats the first pose at the clip's end, so the loop closes without a
    // jump. With n = 8, i = 2 is a quarter circle: 0.05 s, at x 0.35, z 0.
    for (int i = 0; i <= n; ++i) {
      float t = orbit->length * static_cast<float>(i) / n;
      float a = 2 * kPi * static_cast<float>(i) / n;
      Vec3 p{0.35f * std::sin(a), 0.12f, -0.6f * std::cos(a)};
      lens.position.push_back({t, p});
      lens.rotation.push_back({t, Quat::look_rotation(Vec3{0, 0, 0.3f} - p)});
    }
    orbit->curves.push_back(lens);
    auto c = std::make_shared<AnimatorController>();
    c->name = "BulletCamera";
    c->default_state = "Orbit";
    c->states["Orbit"] = orbit;
    AnimatorResources::add(kBulletCameraController, c);
  }
}

}  // namespace tl::shooting_parts
