#pragma once
// The last shot, kept as the physics flew it: the bullet's position at every physics
// step from the muzzle to its first strike, what it struck in order, the animal the shot
// was aimed at (its zones as they stood when the bullet reached it) and how far the
// scope's sway had carried the aim in the moment before the shot. The shot card reads
// this afterwards; recording it only copies a position per step.
#include <string>
#include <vector>

#include "platform/Physics.h"
#include "platform/core/Engine.h"

#include "shooting/AS_Bullet.h"

namespace shot {

// A hit zone's collider as an oriented box in world space.
struct ZoneBox {
  std::string tag;
  tl::Vec3 centre;
  tl::Quat rotation;
  tl::Vec3 half;
  // Entry distance along the segment a..b, or a negative value when it misses.
  float segment_entry(tl::Vec3 a, tl::Vec3 b) const;
};

struct Strike {
  tl::Vec3 point;
  float time = 0;     // flight time at the strike, s
  std::string tag;    // the struck collider's tag
  std::string name;   // and its object's name
  bool on_target = false;  // it belongs to the animal the shot was aimed at
};

struct Target {
  std::string name;         // the animal's root object
  tl::Vec3 at_shot;         // its root as the shot left the muzzle
  tl::Vec3 at_crossing;     // its root when the bullet reached its range
  std::vector<ZoneBox> zones;  // as they stood at the crossing
  float range = 0;          // along the bore, from the muzzle, at the shot
};

struct Record {
  int serial = 0;                 // counts the shots of the scene; 0 = none yet
  tl::Vec3 muzzle;
  tl::Vec3 bore;                  // launch direction (unit)
  tl::Vec3 aim;                   // the sight's forward as the shot broke (unit)
  tl::Vec3 aim_without_sway;      // where it would have pointed had the sway been still
  float muzzle_velocity = 0;
  float mass = 1;                 // the bullet's rigid body
  bool drops = false;             // its rigid body uses gravity
  std::vector<tl::Vec3> points;   // one per physics step, the last is the first strike
  std::vector<float> times;       // flight time of each point, s
  std::vector<Strike> strikes;    // in the order the bullet made them
  bool has_target = false;
  Target target;
  bool finished = false;          // struck, or its life ran out

  float flight_time() const { return times.empty() ? 0 : times.back(); }
};

// Boxes of every hit zone under `root`.
std::vector<ZoneBox> zone_boxes(tl::Object& root);

}  // namespace shot

// One per gameplay scene. Watches the rifle's bullet and keeps the record of the last
// shot fired.
class ShotRecorder : public tl::Behaviour {
  TL_COMPONENT(ShotRecorder, tl::Behaviour)
 public:
  // Sway is measured over this much scaled time before the shot.
  static constexpr float kSwayWindow = 0.5f;
  static constexpr size_t kMaxPoints = 1 << 16;

  const shot::Record& last() const { return record_; }
  // Any shot fired in this scene yet.
  bool has_shot() const { return record_.serial > 0; }

  // Starts a record for a bullet about to fly (the rifle's current one is picked up by
  // itself; tests and the range call this directly).
  void begin(AS_Bullet& flight);
  // One sample of the bullet; runs every physics step while it flies.
  void sample();
  // The bullet struck `hit`; told by the flight before the strike lands.
  void strike(AS_Bullet& flight, const tl::RaycastHit& hit);

  void on_created() override;
  void on_frame() override;
  void on_physics_step() override;

 private:
  struct SwayStep {
    double time;
    float yaw, pitch;
  };
  void watch_rifle();
  void pick_target(tl::Scene& s);
  void snapshot_target();
  void finish();
  tl::Vec3 sway_free_aim(tl::Vec3 aim) const;

  shot::Record record_;
  tl::Ref<AS_Bullet> flight_;
  tl::Ref<tl::Object> watched_bullet_;
  tl::Ref<tl::Object> target_root_;
  bool target_snapped_ = false;
  float elapsed_ = 0;
  std::vector<SwayStep> sway_;  // ring of the last frames' sway
  size_t sway_head_ = 0;
};
