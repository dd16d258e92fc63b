// The in-hand rifles with their handling from the rifle table, and their display copies.
#include <string>

#include "content/shooting/PlayerRig.h"
#include "content/shooting/ShootingParts.h"
#include "platform/core/Audio.h"
#include "platform/core/Render.h"
#include "shooting/Gun.h"

namespace tl::shooting_parts {

namespace {

// The white material leaves the look to the colours stored in the mesh, so one helper serves wood,
// steel and glass alike. Shadows are off for every part built here.
Object& part(Scene& s, Object& parent, const char* name, art::MeshPtr mesh, Vec3 pos, int layer) {
  Object& o = s.create(name, &parent);
  o.local_position = pos;
  o.layer = layer;
  auto& r = o.add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.set_material(make_material(name, Color::white()));
  r.cast_shadows = false;
  return o;
}

// Offsets from the body's origin, used by the in-hand rifle, the merged display mesh and the
// dummy, so a change here moves the part in all three.
const Vec3 kBoltRest{0.035f, 0.015f, 0.0f};
const Vec3 kMagazineRest{0, -0.075f, 0.08f};
const Vec3 kScopeRest{0, 0.075f, 0.06f};

}  // namespace

// Builds the hierarchy first, then the sound and animation, and the Gun last, because the Gun is
// given references to the shell spawn, the sound source and the model's parts.
Object& rifle_model(Scene& s, Object& parent, int rifle) {
  const RifleStats& stats = rifle_stats(rifle);
  RifleArt art = rifle_art(rifle);
  const int layer = shooting_layers::kRifle;
  Object& r = s.create("Rifle" + std::to_string(rifle), &parent);
  r.layer = layer;
  r.local_position = {0.2f, -0.22f, 0.42f};
  Object& model = part(s, r, "Model", art.body, {}, layer);
  part(s, model, "Bolt", art.bolt, kBoltRest, layer);
  // The names "Magazine" and "Scope" are looked up again for gunHideParts below, so a rename must
  // be made in both places.
  part(s, model, "Magazine", art.magazine, kMagazineRest, layer);
  part(s, model, "Scope", art.scope, kScopeRest, layer);
  Object& spawn = s.create("ShellSpawn", &r);
  spawn.layer = layer;
  spawn.local_position = {0.05f, 0.02f, 0.03f};
  spawn.local_rotation = Quat::euler(0, 0, 30);  // its right axis throws up and out
  Object& sound = s.create("ShootSound", &r);
  auto& shoot_src = sound.add<AudioSource>();

  auto& anim = r.add<Animation>();
  for (auto& c : rifle_clips()) anim.add_clip(c);
  // The clips must be added before this lookup, and rifle_clips must include one named "Idle",
  // since the result is dereferenced unchecked.
  anim.clip = anim.state("Idle")->clip;
  auto& src = r.add<AudioSource>();
  src.volume = 0.9f;

  auto& gun = r.add<Gun>();
  gun.ZoomFOVLists = stats.zoom_list();
  gun.FireRate = stats.fire_rate;
  gun.SemiAuto = stats.semi_auto;
  // The rifle starts with a full clip. The pack below holds four more: a clip size of 5 gives an
  // AmmoPack of 20.
  gun.Clip = gun.ClipSize = stats.clip_size;
  gun.CooldownTime = stats.cooldown;
  gun.KickPower = stats.kick;
  gun.InfinityAmmo = true;
  gun.AmmoPack = stats.clip_size * 4;
  gun.Shell = shell_template(s).ref();
  gun.ShellSpawn = spawn.ref();
  gun.SoundGunFire = make_clip("shot", 0.4f);
  gun.SoundBoltStart = make_clip("bolt_start", 0.3f);
  gun.SoundBoltEnd = make_clip("bolt_end", 0.3f);
  gun.SoundReloadStart = make_clip("reload_start", 0.5f);
  gun.SoundReloadEnd = make_clip("reload_end", 0.4f);
  gun.ShootSound = &shoot_src;
  for (int v = 0; v < kBulletTemplatesPerRifle; ++v) gun.TotalBullets.push_back(bullet_template(s, rifle, v).ref());
  gun.gunHideParts = {model.find_child("Scope")->ref(), model.find_child("Magazine")->ref()};
  return r;
}

// Bakes the four parts and their offsets into a single mesh, so the bolt or scope cannot be moved
// or hidden separately afterwards.
art::MeshPtr rifle_display_mesh(int rifle) {
  RifleArt art = rifle_art(rifle);
  art::MeshBuilder b;
  b.append(*art.body, {}).append(*art.bolt, {kBoltRest, {}, Vec3::one()});
  b.append(*art.magazine, {kMagazineRest, {}, Vec3::one()}).append(*art.scope, {kScopeRest, {}, Vec3::one()});
  return b.build();
}

// Keeps the parts as separate objects but adds no Gun, animation or sound. Layer 0 keeps the copy
// off the layer reserved for the rifle camera.
Object& dummy_model(Scene& s, Object& parent, int rifle) {
  RifleArt art = rifle_art(rifle);
  Object& d = s.create("DummyGun" + std::to_string(rifle), &parent);
  part(s, d, "Body", art.body, {}, 0);
  part(s, d, "Bolt", art.bolt, kBoltRest, 0);
  part(s, d, "Scope", art.scope, kScopeRest, 0);
  part(s, d, "Magazine", art.magazine, kMagazineRest, 0);
  return d;
}

}  // namespace tl::shooting_parts
