/*
 * Chases the player each frame and attacks on a timer while close. on_first_frame collects the
 * components; on_frame measures the distance, steers the agent, then decides canPunch and turns
 * the body before calling Attack. Attack swaps the looping bark for a bite and schedules
 * re_oncollider and re_offcollider, which open and close the bite collider. Setting dead ends all
 * of this on the next frame that finds a player.
 */
#include "level/PrisonDogcontroller.h"

#include "level/PlayerLookup.h"

#include <cmath>

namespace {
constexpr float kParkSlack = 2e-3f;
}  // namespace

TL_DESCRIBE(PrisonDogcontroller) {
  t.field("animator", &PrisonDogcontroller::animator)
      .field("navAgent", &PrisonDogcontroller::navAgent)
      .field("audio", &PrisonDogcontroller::audio)
      .field("distance", &PrisonDogcontroller::distance)
      .field("Target", &PrisonDogcontroller::Target)
      .field("dead", &PrisonDogcontroller::dead)
      .field("navstopdistance", &PrisonDogcontroller::navstopdistance)
      .field("canPunch", &PrisonDogcontroller::canPunch)
      .field("punchRate", &PrisonDogcontroller::punchRate)
      .field("rate", &PrisonDogcontroller::rate)
      .field("max_followdistance", &PrisonDogcontroller::max_followdistance)
      .field("enemycol", &PrisonDogcontroller::enemycol)
      .op("re_oncollider", &PrisonDogcontroller::re_oncollider)
      .op("re_offcollider", &PrisonDogcontroller::re_offcollider);
}

void PrisonDogcontroller::on_first_frame() {
  navAgent = get<tl::NavMeshAgent>();
  audio = get<tl::AudioSource>();
  animator = get<tl::Animator>();
}

void PrisonDogcontroller::on_frame() {
  tl::Object* player = find_player(engine(), Target);
  if (!player) return;
  const tl::Vec3 me = object().position();
  const tl::Vec3 them = player->position();
  distance = tl::distance(them, me);

  tl::NavMeshAgent* agent = navAgent.get();
  if (dead) {
    // The enabled test makes the shutdown happen once; later frames only return.
    if (agent && agent->enabled()) {
      agent->stop();
      agent->set_enabled(false);
    }
    return;
  }

  if (distance < max_followdistance) {
    if (agent && !agent->enabled()) agent->set_enabled(true);
    if (agent) {
      agent->stopping_distance = navstopdistance;
      agent->set_destination(them);
      // Speed is passed as a fraction of the agent's top speed, so 2 out of 4 gives 0.5; the test
      // avoids dividing by zero.
      if (animator) animator->set_float("speed", agent->speed > 0 ? agent->velocity().length() / agent->speed : 0.0f);
    }
  }

  // Judged the way the agent parks: along the ground, where it halts at its stopping
  // distance (to the millimetre), whatever height the navmesh puts it at.
  const float stop_at = agent ? agent->stopping_distance : navstopdistance;
  const float ground = tl::Vec3{them.x - me.x, 0, them.z - me.z}.length();
  // With a stopping distance of 2, a gap of 2.001 still counts as in reach and 2.003 does not.
  canPunch = ground <= stop_at + kParkSlack;
  const float dt = engine().time().delta_time;
  if (canPunch) {
    const tl::Vec3 to = them - me;
    if (to.x != 0 || to.z != 0) {
      const tl::Vec3 e = object().euler_angles();
      // The yaw is measured from the z axis towards x, so a player straight along x gives 90
      // degrees. A frame of 0.05 s turns with a factor of 0.3.
      const float yaw = std::atan2(to.x, to.z) * tl::kRad2Deg;
      object().set_rotation(tl::Quat::euler(e.x, tl::lerp_angle(e.y, yaw, dt * 6), e.z));
    }
    if (rate > punchRate) {
      rate = 0;
      Attack();
    } else {
      // Time builds up only while in reach and is kept when the player steps away, so a return can
      // bring a quicker bite.
      rate += dt;
    }
  }
}

void PrisonDogcontroller::Attack() {
  if (tl::AudioSource* src = audio.get()) {
    src->stop();
    src->clip = nullptr;
    src->loop = false;
  }
  if (animator) animator->set_trigger("Attack");
  invoke("re_offcollider", 1.5f);
  invoke("re_oncollider", 0.5f);
  if (audio && attacksound) audio->play_one_shot(attacksound, 0.6f);
}

void PrisonDogcontroller::re_oncollider() {
  if (enemycol) enemycol->set_enabled(true);
}

void PrisonDogcontroller::re_offcollider() {
  if (enemycol) enemycol->set_enabled(false);
  if (tl::AudioSource* src = audio.get()) {
    // Brings back the bark loop that Attack stopped.
    src->clip = barksound;
    src->loop = true;
    src->play();
  }
}
