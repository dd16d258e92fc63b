/*
 * Declares the state and entry points of the rifle; the method bodies shown here are short
 * forwards. The overrides inherited from tl::RifleSlot pass straight to the Gun methods, so a
 * caller holding a slot and a caller holding a Gun run the same code. The shot recorder, holdover
 * marks and range measurement reach the rifle through instance and read its public fields
 * directly, so a change to what those fields mean reaches beyond this class.
 */
#pragma once
// The rifle in the player's hands: scope and zoom, sway, recoil, the firing gate, the
// magazine with its bolt and reload cycle, the bullet it fires and, for the level's last
// kill, the switch to the bullet camera and back.
#include <string>
#include <vector>

#include "platform/core/Animation.h"
#include "platform/core/Audio.h"
#include "platform/core/Render.h"
#include "platform/core/Ui.h"
#include "platform/shooting/RifleSlot.h"
#include "shooting/FPSController.h"
#include "shooting/TimeManager.h"
#include "shooting/bulletRayHit.h"
#include "state/GameState.h"

class Gun : public bulletRayHit, public tl::RifleSlot {
  TL_COMPONENT(Gun, bulletRayHit)
 public:
  bool Active = true;
  std::vector<tl::Ref<tl::Object>> TotalBullets;
  // Index into TotalBullets. HoldoverMarks::chambered checks it against both ends of the list and
  // checks the entry for null before using it.
  int currentbullet = 0;
  tl::Ref<tl::Object> Shell;
  tl::Ref<tl::Object> ShellSpawn;
  // The holdover ticks are scaled by this camera's field of view, and the shot recorder takes its
  // forward direction as the player's aim.
  tl::Ref<tl::Camera> NormalCamera;
  float FireRate = 0.2f;
  float KickPower = 10;
  std::vector<float> ZoomFOVLists;
  int IndexZoom = 0;
  tl::Vec2 Offset;
  float CooldownTime = 0.8f;
  float BoltTime = 0.35f;
  bool HideGunWhileZooming = true;
  tl::AudioClipPtr SoundGunFire, SoundBoltEnd, SoundBoltStart, SoundReloadStart, SoundReloadEnd;
  float MouseSensitive = 1;
  bool Zooming = false;
  bool SemiAuto = false;
  bool InfinityAmmo = true;
  int BulletNum = 1;
  int Spread = 0;
  int Clip = 30;
  int ClipSize = 30;
  int AmmoIn = 1;
  int AmmoPack = 90;
  float MouseSensitiveZoom = 0.5f;
  bool boltout = false;
  float timefire = 0;
  int gunState = 0;
  tl::Ref<tl::AudioSource> audiosource;
  tl::Ref<tl::AudioSource> ShootSound;
  float fovTemp = 60;
  float cooldowntime = 0;
  tl::Quat rotationTemp;
  tl::Vec3 positionTemp;
  std::string IdlePose = "Idle";
  std::string ShootPose = "Shoot";
  std::string ReloadPose = "Reload";
  std::string BoltPose = "Bolt";
  tl::Ref<FPSController> FPSmotor;
  tl::Ref<tl::Image> crossHairOwnUse;
  tl::Ref<tl::Image> simpleAim;
  tl::Ref<tl::Slider> mainSlider;
  // ShotRecorder takes a different object here as a new shot, so each shot needs a newly assigned
  // bullet object to be recorded.
  tl::Ref<tl::Object> bullet;
  tl::Ref<TimeManager> time;

  // Bullet camera.
  tl::Ref<tl::Camera> followCam;
  tl::Ref<tl::Camera> gunCam;
  tl::Ref<tl::Object> firstGun;
  std::vector<tl::Ref<tl::Object>> gunHideParts;
  tl::Ref<tl::Object> followCamEndPosition;
  tl::Ref<tl::Object> followInitialPosition;
  tl::Ref<tl::ParticleSystem> fireGlow;

  // A reference bound to the field in game_run, not a copy: writing through either name changes
  // both.
  static inline bool& camDetachChk = game_run.camDetachChk;
  // Can be null, and can belong to another scene, so readers check both before use. The range
  // measurement clears it while its own bullets fly and then restores it.
  static inline tl::Ref<Gun>& instance = game_run.Gun_instance;

  void SetActive(bool active);
  void Shoot();
  void Zoom();
  void ZoomToggle();
  void ZoomDelta(int plus);
  void OffsetAdjust(tl::Vec2 adj);
  void Reload();
  void sliderValue();
  void bulletOn();
  void CamReset();
  tl::Sequence GunParts();
  tl::Sequence ForBullet0();
  tl::Sequence ForBullet1();

  // Rifle holder.
  void take_sight(tl::Camera* camera, float field_of_view) override;
  void set_rifle_active(bool active) override { SetActive(active); }
  // Follows the field-of-view list, so an empty list reports zero steps.
  int zoom_step_count() const override { return static_cast<int>(ZoomFOVLists.size()); }
  void fire() override { Shoot(); }
  void zoom() override { Zoom(); }
  void zoom_toggle() override { ZoomToggle(); }
  void zoom_delta(int plus) override { ZoomDelta(plus); }
  void offset_adjust(tl::Vec2 adjust) override { OffsetAdjust(adjust); }
  void reload() override { Reload(); }
  void zoom_slider_changed() override { sliderValue(); }

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;
  void on_physics_step() override;
  void on_late_frame() override;

 private:
  // Looked up on each call, so no pointer is kept that could outlive the component.
  tl::Animation* animation() const { return object().get<tl::Animation>(); }
  void run_gun_state(tl::Animation& anim);
  void throw_case();
  void start_bullet_camera();
  void play(const tl::AudioClipPtr& clip);
  void make_current_and_fade(tl::Animation& anim, const std::string& pose);
  // Narrowed to float, the type of the timers above; past 32768 seconds a float can no longer tell
  // apart times closer than about 0.004 s.
  float now() const { return static_cast<float>(engine().time().time); }
};
