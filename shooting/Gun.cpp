/*
 * Runs the rifle: sway, zoom, ammunition, firing, and the camera ride behind a bullet. on_frame
 * advances gunState through firing, bolt and reload, while Shoot and Reload act only in state 0.
 * Shoot spawns the bullet from the sight camera and either enables its flight shortly afterwards
 * or hands it to start_bullet_camera, whose sequences enable it. During the ride NormalCamera is
 * off; on_late_frame switches it back once the bullet is gone or follow::followChk is cleared, and
 * CamReset puts the follow camera back in place.
 */
#include "shooting/Gun.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/Physics.h"
#include "platform/core/Tween.h"
#include "platform/shooting/SmoothFollow.h"
#include "shooting/AS_Bullet.h"
#include "shooting/ShootingListener.h"
#include "shooting/bulletDetector.h"
#include "shooting/follow.h"

using tl::Quat;
using tl::Vec3;

namespace {
// The scene's parts are optional: an empty reference is skipped, so callers need no check of their
// own.
void show(const tl::Ref<tl::Image>& img, bool on) {
  if (img) img->object().set_active(on);
}
void show(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

// ---------------------------------------------------------------- set-up

void Gun::on_created() {
  // The resting pose has to be stored before the rifle is lowered, because on_physics_step eases
  // back to positionTemp.
  rotationTemp = object().local_rotation;
  positionTemp = object().local_position;
  // Lowered at first; the sway lifts it, which reads as raising the rifle.
  object().local_position = positionTemp - Vec3::up();
}

void Gun::on_first_frame() {
  currentbullet = engine().random().range(0, static_cast<int>(TotalBullets.size()));
  log("bullet is: " + std::to_string(currentbullet));
  instance = this;
  if (tl::Animation* anim = animation()) anim->animate_when_off_screen = true;
  FPSmotor = object().root()->get_in_children<FPSController>(true);
  Zooming = false;
  audiosource = get<tl::AudioSource>();
  if (NormalCamera) fovTemp = NormalCamera->field_of_view;
  // The chamber holds one round at most; the rest are counted in Clip and AmmoPack.
  AmmoIn = std::min(AmmoIn, 1);
}

// fovTemp is the view angle that on_frame eases back to when not zooming. If on_first_frame runs
// after this call, it reads fovTemp again from the camera.
void Gun::take_sight(tl::Camera* camera, float field_of_view) {
  NormalCamera = camera;
  fovTemp = field_of_view;
}

void Gun::SetActive(bool active) {
  Active = active;
  object().set_active(active);
  Zooming = false;
  IndexZoom = 0;
  // Lowered again, so that the rifle rises into place as it did after creation.
  object().local_position = positionTemp - Vec3::up();
  if (NormalCamera) NormalCamera->field_of_view = fovTemp;
}

// ---------------------------------------------------------------- per step

void Gun::on_physics_step() {
  if (!FPSmotor || !Active) return;
  float dt = engine().time().delta_time;
  // s is half the speed, so the bob grows at speeds of 2 and above 4. At rest b is 0: x stays 0
  // and y is a steady 0.05 * 0.3 = 0.015.
  float s = std::clamp(0.5f * FPSmotor->movement_velocity().length(), 0.0f, 10.0f);
  float a = 0.05f, b = 0;
  if (s > 2) {
    a = 0.2f;
    b = 1.4f;
  } else if (s >= 1) {
    a = 0.1f;
    b = 1;
  }
  float t = static_cast<float>(engine().time().time);
  float x = a * 0.2f * std::sin(b * 5 * t);
  float y = a * 0.3f * std::cos(b * 10 * t);
  tl::Object& o = object();
  o.local_position = tl::lerp(o.local_position, positionTemp + Vec3{x, y, 0}, 4 * dt);
  // The rifle leans with the camera's last turn and rolls with sideways movement, 7 degrees for a
  // full step to the side.
  Vec3 e = rotationTemp.euler_angles() + Vec3{FPSmotor->rotationDif.x, FPSmotor->rotationDif.y, 7 * FPSmotor->direction.x};
  o.local_rotation = Quat::slerp(o.local_rotation, Quat::euler(e), 3 * dt);
}

void Gun::on_frame() {
  tl::Time& t = engine().time();
  // Slow motion that outlives its bullet is brought back to normal speed here.
  if (!bullet && t.time_scale != 1 && time && time->slow_motion_active()) time->DoSlowotion(1, 1);
  if (!Zooming && mainSlider) mainSlider->set_value(0);
  // Skipped while the bullet camera has NormalCamera switched off, so the ride does not change the
  // gun view.
  if (HideGunWhileZooming && FPSmotor && NormalCamera && NormalCamera->enabled()) FPSmotor->HideGun(!Zooming);
  tl::Animation* anim = animation();
  if (!anim || !Active) return;
  run_gun_state(*anim);
  if (FPSmotor) {
    float sens = Zooming ? MouseSensitiveZoom : MouseSensitive;
    FPSmotor->sensitivityXMult = sens;
    FPSmotor->sensitivityYMult = sens;
    FPSmotor->Noise = Zooming;
  }
  if (NormalCamera) {
    float& fov = NormalCamera->field_of_view;
    if (Zooming && !ZoomFOVLists.empty()) {
      float z = ZoomFOVLists[static_cast<size_t>(std::clamp(IndexZoom, 0, zoom_step_count() - 1))];
      // A narrower view turns more slowly: with z 20 and MouseSensitive 10 this gives 20 * 0.16 =
      // 3.2. The value was already read above, so it takes effect on the next frame. The view
      // closes a tenth of the gap per frame, as from 60 to 56.
      MouseSensitiveZoom = z * (MouseSensitive * 0.16f / 10);
      fov += (z - fov) / 10;
    } else if (!Zooming) {
      fov += (fovTemp - fov) / 10;
    }
  }
  // Sound deepens with slow motion, but the floor of 0.5 keeps the pitch from sinking further.
  if (audiosource) audiosource->set_pitch(std::max(t.time_scale, 0.5f));
}

void Gun::make_current_and_fade(tl::Animation& anim, const std::string& pose) {
  if (tl::AnimationState* s = anim.state(pose)) anim.clip = s->clip;
  anim.cross_fade(pose, 0.5f, tl::PlayMode::StopAll);
}

void Gun::play(const tl::AudioClipPtr& clip) {
  if (audiosource && clip) audiosource->play_one_shot(clip);
}

// State 0 is ready, 1 waits after a shot, 2 works the bolt, 3 starts a reload and 4 waits for it
// to finish. A reload fills Clip but leaves AmmoIn as it was, so an empty chamber then goes
// through the bolt: a Clip of 5 becomes 4 with AmmoIn 1. With no round to load, state 3 falls back
// to 0.
void Gun::run_gun_state(tl::Animation& anim) {
  switch (gunState) {
    case 0:
      if (AmmoIn <= 0) {
        if (Clip <= 0) {
          gunState = 3;
          break;
        }
        make_current_and_fade(anim, BoltPose);
        gunState = 2;
        if (Zooming && FPSmotor) {
          FPSmotor->CameraForceRotation({0, 0, 20});
          FPSmotor->Stun(0.2f);
        }
        play(SoundBoltStart);
        // The round leaves Clip when the bolt starts, but AmmoIn becomes 1 only when the bolt is
        // done.
        Clip -= 1;
      }
      break;
    case 1:
      if (now() >= cooldowntime + CooldownTime) gunState = 0;
      break;
    case 2: {
      tl::AnimationState* bolt = anim.state(BoltPose);
      float nt = bolt ? bolt->normalized_time() : 1;
      // Something else stopped the bolt clip before it was done: run it again.
      if (bolt && !anim.is_playing(BoltPose) && nt < 0.9f) make_current_and_fade(anim, BoltPose);
      // boltout lets one case out per bolt stroke, as this test stays true on the frames that
      // follow. Shoot clears it for the next round.
      if (nt > BoltTime && Shell && ShellSpawn && !boltout) {
        throw_case();
        boltout = true;
        if (Zooming && FPSmotor) {
          FPSmotor->CameraForceRotation({0, 0, -5});
          FPSmotor->Stun(0.1f);
        }
      }
      if (nt > 0.9f) {
        gunState = 0;
        AmmoIn = 1;
        anim.cross_fade(IdlePose);
        play(SoundBoltEnd);
      }
      break;
    }
    case 3:
      if (!anim.has_clip(ReloadPose) || (AmmoPack <= 0 && !InfinityAmmo)) {
        gunState = 0;
        break;
      }
      make_current_and_fade(anim, ReloadPose);
      gunState = 4;
      Zooming = false;
      play(SoundReloadStart);
      break;
    case 4: {
      if (!anim.has_clip(ReloadPose)) {
        gunState = 0;
        break;
      }
      // Starts the reload clip again if another clip has taken its place, since the state waits
      // for this clip's progress.
      if (anim.current() != ReloadPose) make_current_and_fade(anim, ReloadPose);
      tl::AnimationState* rs = anim.state(ReloadPose);
      if (rs && rs->normalized_time() > 0.8f) {
        gunState = 0;
        if (InfinityAmmo) {
          Clip = ClipSize;
        } else {
          // Takes what the pack can give: with 3 rounds left and a ClipSize of 5, Clip becomes 3
          // and AmmoPack 0.
          Clip = std::min(AmmoPack, ClipSize);
          AmmoPack = std::max(0, AmmoPack - ClipSize);
        }
        if (Clip > 0) {
          anim.cross_fade(IdlePose);
          play(SoundReloadEnd);
        }
      }
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- controls

void Gun::Zoom() {
  Zooming = !Zooming;
  if (mainSlider) mainSlider->object().set_active(Zooming);
  show(crossHairOwnUse, Zooming);
  show(simpleAim, !Zooming);
}

// Steps up through the zoom list and switches off after the last step. With three steps, calls
// from index 0 give 1, then 2, then zoom off at 0.
void Gun::ZoomToggle() {
  Zooming = true;
  if (IndexZoom < zoom_step_count() - 1) {
    ++IndexZoom;
  } else {
    Zooming = false;
    IndexZoom = 0;
  }
}

void Gun::ZoomDelta(int plus) {
  if (!Active) return;
  if (plus > 0) {
    if (IndexZoom < zoom_step_count() - 1) ++IndexZoom;
  } else if (IndexZoom > 0) {
    --IndexZoom;
  }
}

void Gun::OffsetAdjust(tl::Vec2 adj) { Offset += adj; }

// Works in state 0 alone, so it cannot cut into a bolt stroke or a running reload. Rounds still
// loaded are not returned to AmmoPack.
void Gun::Reload() {
  if (gunState != 0) return;
  AmmoIn = 0;
  Clip = 0;
  gunState = 3;
}

void Gun::sliderValue() {
  if (!mainSlider) return;
  float v = mainSlider->value();
  // The fraction is dropped, so 1.8 selects step 1. on_frame clamps the index before it reads the
  // list.
  if (IndexZoom <= zoom_step_count() - 1) IndexZoom = static_cast<int>(v);
  if (v > 0) {
    Zooming = true;
    show(simpleAim, false);
  }
  if (ShootingListener* hud = ShootingListener::current()) hud->show_zoom(std::to_string(std::lround(v * 5)) + "X");
}

void Gun::bulletOn() {
  if (!bullet) return;
  if (auto* flight = bullet->get<AS_Bullet>()) flight->set_enabled(true);
}

void Gun::throw_case() {
  if (!Shell || !ShellSpawn) return;
  tl::Object& c = scene().instantiate(*Shell, ShellSpawn->position(), ShellSpawn->rotation());
  if (auto* rb = c.get<tl::Rigidbody>()) {
    rb->add_force(ShellSpawn->right() * 2);
    rb->add_torque(engine().random().rotation().euler_angles() * 10);
  }
  // The case is left to fall for 5 seconds, so that spent cases do not pile up.
  scene().destroy(c, 5);
}

// Needs state 0 and more than FireRate seconds since the last shot. The empty-clip check at the
// end stands outside the AmmoIn test, so an empty rifle goes to reload on the trigger pull too.
void Gun::Shoot() {
  if (!Active || !(now() > timefire + FireRate) || gunState != 0) return;
  if (AmmoIn >= 1) {
    if (FPSmotor) FPSmotor->Stun(KickPower);
    play(SoundGunFire);
    if (ShootSound && SoundGunFire) ShootSound->play_one_shot(SoundGunFire);
    for (int i = 0; i < BulletNum; ++i) {
      if (currentbullet < 0 || currentbullet >= static_cast<int>(TotalBullets.size())) break;
      const tl::Ref<tl::Object>& tpl = TotalBullets[static_cast<size_t>(currentbullet)];
      if (!tpl) continue;
      LevelsHandler* level = LevelsHandler::instance.get();
      // The bullet is followed when the aim mark is green and one target is left to kill. The flag
      // is static, so on_late_frame sees the choice made for the latest bullet.
      follow::followChk = simpleAim && simpleAim->color == tl::Color::green() && level &&
                          DamageManager::KilledAnimal == level->Total_TargetCount - 1;
      if (!NormalCamera) break;
      const tl::ScreenState& sc = engine().screen;
      Vec3 spawn = NormalCamera->screen_to_world_point(
          {static_cast<float>(sc.width / 2), static_cast<float>(sc.height / 2), 0});
      tl::Object& b = scene().instantiate(*tpl, spawn, NormalCamera->object().rotation());
      bullet = b.ref();
      tl::Random& rnd = engine().random();
      float x = static_cast<float>(rnd.range(-Spread, Spread));
      float y = static_cast<float>(rnd.range(-Spread, Spread));
      float z = static_cast<float>(rnd.range(-Spread, Spread));
      // Offset and spread count in thousandths of the forward vector: an Offset.x of 5 adds 0.005.
      b.set_forward(NormalCamera->object().forward() + Vec3{Offset.x + x, Offset.y + y, z} * 0.001f);
      // Flight is enabled by one path or the other: GunParts does it after the camera has moved
      // in, bulletOn after 0.01 seconds.
      if (follow::followChk && bullet) {
        start_bullet_camera();
      } else {
        invoke("bulletOn", 0.01f);
      }
    }
    boltout = false;
    if (tl::Animation* anim = animation()) {
      anim->stop();
      anim->play(ShootPose, tl::PlayMode::StopAll);
    }
    // timefire holds back the next Shoot, while cooldowntime times the way out of state 1.
    timefire = cooldowntime = now();
    if (SemiAuto) {
      throw_case();
      if (Clip <= 0) {
        gunState = 3;
      } else {
        AmmoIn = 1;
        Clip -= 1;
      }
    } else {
      gunState = 1;
      AmmoIn -= 1;
    }
  }
  // Overrides state 1 after the last round, so the reload starts without waiting for the
  // cool-down.
  if (Clip <= 0) gunState = 3;
}

// ---------------------------------------------------------------- bullet camera

void Gun::start_bullet_camera() {
  if (followCam) {
    if (followInitialPosition) followCam->object().set_rotation(followInitialPosition->rotation());
    followCam->set_enabled(true);
  }
  if (fireGlow) fireGlow->play();
  if (!NormalCamera || !NormalCamera->enabled()) return;
  NormalCamera->set_enabled(false);
  if (gunCam) gunCam->set_enabled(false);
  show(firstGun, true);
  for (auto& p : gunHideParts) show(p, false);
  if (tl::Object* ac = engine().find_any("AnimalCamera"))
    if (auto* cam = ac->get<tl::Camera>()) cam->set_enabled(false);
  if (time) time->DoSlowotion(0.025f, 200);
  if (ShootingListener* hud = ShootingListener::current()) hud->show_camera_pad(false);
  show(crossHairOwnUse, false);
  show(simpleAim, false);
  start_sequence(GunParts());
}

// Moves the camera in, ties it to the bullet, then releases the bullet. The bullet can disappear
// during any wait, so it is tested again after each one before use.
tl::Sequence Gun::GunParts() {
  co_await tl::next_frame();
  // The bullet's index picks the camera sequence: 0 to 2 take one, 3 to 5 the other, and higher
  // ones neither.
  if (currentbullet >= 0 && currentbullet <= 2) start_sequence(ForBullet0());
  else if (currentbullet >= 3 && currentbullet <= 5) start_sequence(ForBullet1());
  tl::TweenSystem& tweens = scene().system<tl::TweenSystem>();
  if (followCam && followCamEndPosition) tweens.move(followCam->object(), followCamEndPosition->position(), 0.045f);
  // Slightly longer than the 0.045 move, so the move ends before the camera turns to the bullet.
  co_await tl::wait_seconds(0.0455);

  if (followCam && bullet) {
    tweens.look_at(followCam->object(), bullet->position(), 0.01f);
    // As a child of the bullet the camera travels with it, until on_late_frame or CamReset gives
    // it another parent.
    followCam->object().set_parent(bullet.get());
  }
  co_await tl::wait_seconds(0.0001);

  if (bullet)
    if (auto* flight = bullet->get<AS_Bullet>()) flight->set_enabled(true);
  if (bulletDetector* d = bulletDetector::instance.get()) d->slowMotionNow(0.00125f, 100);
  if (currentbullet <= 2) {
    co_await tl::wait_seconds(0.002);
    auto child_animator = [this](int i) -> tl::Animator* {
      // Bullets with fewer children skip the missing steps.
      if (!bullet || bullet->child_count() <= i) return nullptr;
      return bullet->child(i)->get<tl::Animator>();
    };
    if (tl::Animator* a = child_animator(0)) a->set_enabled(true);
    co_await tl::wait_seconds(0.008);
    if (tl::Animator* a = child_animator(1)) a->set_enabled(true);
    co_await tl::wait_seconds(0.008);
    for (int i = 0; i < 2; ++i)
      if (bullet && bullet->child_count() > i) bullet->child(i)->set_active(false);
  }

  // The ride along the bullet; nothing to ride once it is gone.
  if (bullet && followCam) {
    tl::Object& fc = followCam->object();
    if (auto* sf = fc.get<tl::SmoothFollow>()) sf->set_enabled(true);
    if (auto* trail = bullet->get<tl::TrailRenderer>()) trail->set_enabled(true);
    if (auto* blur = fc.get<tl::RadialBlurEffect>()) blur->set_enabled(true);
    if (auto* src = fc.get<tl::AudioSource>()) src->set_enabled(true);
  }
  co_await tl::wait_seconds(0.004);

  // Undoes the glow, pad and gun parts set by start_bullet_camera. The aim marks stay hidden until
  // CamReset.
  if (fireGlow) fireGlow->stop();
  if (ShootingListener* hud = ShootingListener::current()) hud->show_camera_pad(true);
  show(firstGun, false);
  for (auto& p : gunHideParts) show(p, true);
}

tl::Sequence Gun::ForBullet0() {
  co_await tl::wait_seconds(0.0001);
  if (followCam) followCam->set_enabled(false);
  if (AS_Bullet* b = AS_Bullet::instance.get())
    if (b->animatedcamera) b->animatedcamera->set_active(true);
}

tl::Sequence Gun::ForBullet1() {
  co_await tl::next_frame();
  if (AS_Bullet* b = AS_Bullet::instance.get())
    if (b->animatedcamera) b->animatedcamera->set_active(true);
  if (followCam) followCam->set_enabled(false);
}

// Detaches the follow camera on request, clearing camDetachChk so that it happens once. The second
// part hands the view back when there is no bullet to follow, and does nothing while NormalCamera
// is on.
void Gun::on_late_frame() {
  if (bullet && camDetachChk) {
    if (followCam) followCam->object().set_parent(nullptr);
    camDetachChk = false;
  }
  if (!follow::followChk || !bullet) {
    if (NormalCamera && !NormalCamera->enabled()) {
      NormalCamera->set_enabled(true);
      if (gunCam) gunCam->set_enabled(true);
      if (followCam) followCam->set_enabled(false);
    }
  }
}

// The new parent is set before the local pose, which is measured from that parent. SmoothFollow is
// switched off so that it does not pull the camera away again.
void Gun::CamReset() {
  Bullet_hitted = false;
  engine().time().time_scale = 1;
  if (followCam) {
    tl::Object& fc = followCam->object();
    if (NormalCamera) fc.set_parent(&NormalCamera->object());
    if (auto* sf = fc.get<tl::SmoothFollow>()) sf->set_enabled(false);
    fc.local_position = {-0.545f, 0.06999969f, -0.982f};
    fc.local_rotation = Quat::euler(0, 27.055f, 0);
  }
  show(simpleAim, true);
  if (Zooming) {
    show(crossHairOwnUse, true);
    show(simpleAim, false);
  }
}

// Shoot passes bulletOn to invoke by name, so that string and the one registered here must match.
TL_DESCRIBE(Gun) {
  t.field("Active", &Gun::Active)
      .field("currentbullet", &Gun::currentbullet)
      .field("FireRate", &Gun::FireRate)
      .field("KickPower", &Gun::KickPower)
      .field("ZoomFOVLists", &Gun::ZoomFOVLists)
      .field("IndexZoom", &Gun::IndexZoom)
      .field("Offset", &Gun::Offset)
      .field("CooldownTime", &Gun::CooldownTime)
      .field("BoltTime", &Gun::BoltTime)
      .field("HideGunWhileZooming", &Gun::HideGunWhileZooming)
      .field("MouseSensitive", &Gun::MouseSensitive)
      .field("Zooming", &Gun::Zooming)
      .field("SemiAuto", &Gun::SemiAuto)
      .field("InfinityAmmo", &Gun::InfinityAmmo)
      .field("BulletNum", &Gun::BulletNum)
      .field("Spread", &Gun::Spread)
      .field("Clip", &Gun::Clip)
      .field("ClipSize", &Gun::ClipSize)
      .field("AmmoIn", &Gun::AmmoIn)
      .field("AmmoPack", &Gun::AmmoPack)
      .field("MouseSensitiveZoom", &Gun::MouseSensitiveZoom)
      .field("boltout", &Gun::boltout)
      .field("timefire", &Gun::timefire)
      .field("gunState", &Gun::gunState)
      .field("fovTemp", &Gun::fovTemp)
      .field("cooldowntime", &Gun::cooldowntime)
      .field("IdlePose", &Gun::IdlePose)
      .field("ShootPose", &Gun::ShootPose)
      .field("ReloadPose", &Gun::ReloadPose)
      .field("BoltPose", &Gun::BoltPose)
      .field("bullet", &Gun::bullet)
      .static_field("camDetachChk", &Gun::camDetachChk)
      .op("SetActive", &Gun::SetActive)
      .op("Shoot", &Gun::Shoot)
      .op("Zoom", &Gun::Zoom)
      .op("ZoomToggle", &Gun::ZoomToggle)
      .op("ZoomDelta", &Gun::ZoomDelta)
      .op("OffsetAdjust", &Gun::OffsetAdjust)
      .op("Reload", &Gun::Reload)
      .op("sliderValue", &Gun::sliderValue)
      .op("bulletOn", &Gun::bulletOn)
      .op("CamReset", &Gun::CamReset);
}
