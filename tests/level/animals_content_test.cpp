// The animals as the game builds them: attackers that chase and bite the player to a lost
// level, calm animals that turn, the spawner, and the birds and boats on their waypoints.
#include <gtest/gtest.h>

#include <cmath>

#include "content/animals/AttackerSpawner.h"
#include "content/animals/Attackers.h"
#include "content/animals/Birds.h"
#include "content/animals/LevelAttackers.h"
#include "content/animals/Boats.h"
#include "content/animals/Wanderers.h"
#include "level/ChangeAi.h"
#include "level/Enemy.h"
#include "level/PrisonDogcontroller.h"
#include "level/Waypoints.h"
#include "level/damageGiver.h"
#include "platform/ai/AnimalWander.h"
#include "platform/ai/FaceTravel.h"
#include "platform/shooting/HitReceiver.h"
#include "tests/level/animals_arena.h"

namespace {

using animals_test::Arena;

TEST(Attackers, AreBuiltReadyToChaseAndBite) {
  Arena a;
  AttackerLinks links;
  links.dogs = {{10, 0, 10}};
  links.wolves = {{-10, 0, 10}};
  links.bears = {{0, 0, -20}};
  links.punch_rate = 0.7f;
  AttackerSet set = add_attackers(a.scene(), links);
  ASSERT_EQ(set.all.size(), 3u);
  const char* names[] = {"GuardDog", "Wolf", "Bear"};
  // The set lists the animals by kind, dogs then wolves then bears, so the index picks the
  // expected name.
  for (size_t i = 0; i < 3; ++i) {
    tl::Object& o = *set.all[i];
    EXPECT_EQ(o.name, names[i]);
    EXPECT_EQ(o.tag, "Enemy");
    auto* dog = o.get<PrisonDogcontroller>();
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->punchRate, 0.7f);
    ASSERT_TRUE(dog->enemycol);
    EXPECT_TRUE(dog->enemycol->is_trigger);
    EXPECT_FALSE(dog->enemycol->enabled()) << "the bite is off between attacks";
    EXPECT_NE(dog->enemycol->object().get<damageGiver>(), nullptr);
    EXPECT_NE(o.get<tl::NavMeshAgent>(), nullptr);
    auto* hp = o.get<DamageCharacter>();
    ASSERT_NE(hp, nullptr);
    EXPECT_TRUE(hp->HealthBar);
    EXPECT_TRUE(hp->DeathObject);
  }
  // The agent and the blood image are checked after frames have run. The links above never mention
  // the blood image, so the bite has to come by the arena's own one itself.
  a.frames(2);
  EXPECT_EQ(set.all[0]->get<PrisonDogcontroller>()->navAgent.get(), set.all[0]->get<tl::NavMeshAgent>());
  EXPECT_EQ(set.all[0]->get_in_children<damageGiver>(true)->DamageImage.get(), a.blood);
}

TEST(Attackers, ADogChasesAndBitesThePlayerUntilTheLevelFailsOnce) {
  Arena a;
  AttackerLinks links;
  links.dogs = {{0, 0, 20}};
  links.punch_rate = 0.5f;
  tl::Object* dog = add_attackers(a.scene(), links).all[0];
  auto* ctl = dog->get<PrisonDogcontroller>();

  std::vector<float> health_at_bite;
  float last = a.health->currentHealth;
  // The lambda runs before every frame and once more at the end, so it records a drop in health
  // right after the frame that caused it. Two bites landing in one frame would merge into a single
  // entry and break the count of ten below.
  ASSERT_TRUE(a.run_until(
      [&] {
        if (a.health->currentHealth != last) health_at_bite.push_back(last = a.health->currentHealth);
        return a.failed->active_self();
      },
      60))
      << "health " << a.health->currentHealth << ", dog at " << ctl->distance << " m";
  ASSERT_EQ(health_at_bite.size(), 10u) << "ten bites of 10";
  // Index 0 expects 90 and index 9 expects 0, so the tenth bite is the one that empties the
  // starting 100.
  for (size_t i = 0; i < health_at_bite.size(); ++i) EXPECT_FLOAT_EQ(health_at_bite[i], 90 - 10.0f * i);
  EXPECT_TRUE(a.health->PlayerDied);
  EXPECT_FLOAT_EQ(a.e.time().time_scale, 0.0001f);
  EXPECT_EQ(a.failed_count->shown, 1);

  // The dog keeps biting a dead player; the level is not failed again.
  a.e.time().time_scale = 1;
  // The failed screen has slowed time to 0.0001, at which the six seconds below would last 0.0006
  // s of game time; hence the reset to 1. The panel is hidden again because the counter rises on
  // enabling: a second failure would show it anew and make the count 2.
  a.failed->set_active(false);
  a.frames(60 * 6);
  EXPECT_LT(a.health->currentHealth, 0) << "bites still land";
  EXPECT_EQ(a.failed_count->shown, 1);
}

TEST(Attackers, AnyAnimalCanBeArmedToBite) {
  Arena a;
  tl::Object& lion = a.scene().create("Lion");
  lion.set_position({0, 0, 12});
  AttackerArming arm;
  arm.reach = 2.5f;
  arm.damage = 25;
  arm.punch_rate = 0.2f;
  PrisonDogcontroller& ctl = arm_attacker(a.scene(), lion, arm);
  EXPECT_EQ(ctl.navstopdistance, 2.5f);
  // The run stops at the first loss of health, so exactly one bite of 25 has landed and 75 is
  // left. The distance checked afterwards is where the lion bites from, which is its reach.
  ASSERT_TRUE(a.run_until([&] { return a.health->currentHealth < 100; }, 10));
  EXPECT_FLOAT_EQ(a.health->currentHealth, 75);
  EXPECT_TRUE(a.blood->active_self());
  EXPECT_NEAR(ctl.distance, 2.5f, 0.3f);
}

TEST(Attackers, ThePlayerOutrunsAChaser) {
  // The player will run 8 m/s for 9 s, which is 72 m. The default arena ends 60 m from the centre,
  // so this one reaches 120 m.
  Arena a(120);
  AttackerLinks links;
  links.dogs = {{0, 0, 20}};
  tl::Object* dog = add_attackers(a.scene(), links).all[0];
  auto* ctl = dog->get<PrisonDogcontroller>();
  a.frames(30);  // the chase is on
  ASSERT_LT(dog->position().z, 19);
  // A sprint at 8 m/s away from a 6 m/s dog: out of its 25 m before it closes in.
  float farthest = 0;
  // The gap grows by about 2 m each second, so from just under 19 m it passes 25 m after some
  // three seconds. The remaining seconds carry the player far beyond the spot where the dog lost
  // sight.
  for (int i = 0; i < 60 * 9; ++i) {
    // The move is a distance for one frame, not a speed. Its small downward part keeps the capsule
    // pressed to the ground.
    a.body->move({0, -0.05f, -8.0f / 60});
    a.frames(1);
    farthest = std::max(farthest, ctl->distance);
  }
  // The dog may still be walking to the last place it saw the player, so it gets three seconds to
  // arrive before its path is checked.
  a.frames(60 * 3);  // the player stands, far off
  EXPECT_GT(farthest, 25);
  EXPECT_GT(ctl->distance, 35) << "it gave up";
  EXPECT_FALSE(dog->get<tl::NavMeshAgent>()->has_path()) << "stopped where it last saw the player";
  EXPECT_FLOAT_EQ(a.health->currentHealth, 100) << "never bitten";
}

TEST(Attackers, AShotDogDiesIntoItsBody) {
  Arena a;
  AttackerLinks links;
  links.dogs = {{0, 0, 40}};
  tl::Object* dog = add_attackers(a.scene(), links).all[0];
  // The Ref turns false once the dog is destroyed, whereas the raw pointer would dangle. After the
  // second shot only the Ref may be used.
  tl::Ref<tl::Object> alive(dog);
  a.frames(2);
  // What a bullet does: strike the collider on its line and send the damage upward.
  a.player->set_position({0, 0, 0});
  // The dog stands at ground height, so the direction is level and the ray stays 0.6 m up all the
  // way. It starts inside the player's own capsule, and masking out layer 2, the player's layer,
  // keeps it from striking that first.
  auto hit = tl::physics::raycast(a.scene(), {0, 0.6f, 0}, dog->position().normalized(), 100,
                                  tl::kDefaultRaycastLayers & ~(1u << 26) & ~(1u << 2));
  ASSERT_TRUE(hit);
  ASSERT_EQ(&hit->collider->object(), dog) << "the body collider, not the bite trigger";
  EXPECT_NE(dog->get<tl::HitReceiver>(), nullptr) << "bullets only damage what answers them";
  hit->collider->object().send_message_upwards("ApplyDamage", tl::Value(35.0f));
  // The dog must have started with 60: the first 35 leaves 25, and the second takes it below zero.
  EXPECT_FLOAT_EQ(dog->get<DamageCharacter>()->currentHealth, 25);
  hit->collider->object().send_message_upwards("ApplyDamage", tl::Value(35.0f));
  a.frames(1);
  EXPECT_FALSE(alive) << "the dog is gone";
  EXPECT_NE(a.scene().find("GuardDogDead(Clone)"), nullptr) << "its body lies there";
}

TEST(Wanderers, ACalmAnimalWandersThenTurnsAggressiveWhenThePlayerApproaches) {
  // The animal's home is at z = 50 and it may roam 10 m from there, which would touch the edge of
  // the default arena at 60.
  Arena a(80);
  WandererLinks links;
  links.calm = {{0, 0, 50}};
  links.wander_radius = 10;
  WandererSet set = add_wanderers(a.scene(), links);
  tl::Ref<tl::Object> calm(set.calm[0]);
  auto* wander = calm->get<tl::AnimalWander>();
  auto* anim = calm->get<tl::Animation>();
  bool walked = false, idled_after = false;
  float farthest = 0;
  // Thirty seconds are enough for several legs with rests between them. The clip is compared with
  // the gait on every frame, so a gait change that leaves the old clip playing fails here.
  for (int i = 0; i < 60 * 30; ++i) {
    a.frames(1);
    farthest = std::max(farthest, tl::distance(calm->position(), wander->home));
    if (wander->gait() != tl::WanderGait::Idle) {
      walked = true;
      EXPECT_EQ(anim->current(), wander->gait() == tl::WanderGait::Run ? "Run" : "Walk");
    } else if (walked) {
      idled_after = true;
      EXPECT_EQ(anim->current(), "Idle");
    }
  }
  EXPECT_TRUE(walked && idled_after);
  EXPECT_GT(wander->legs_started(), 1);
  EXPECT_GT(farthest, 1.0f);
  // The limit is the wander radius of 10 m plus half a metre for overshoot.
  EXPECT_LT(farthest, 10.5f) << "stays near home";
  ASSERT_TRUE(calm) << "still calm 50 m from the player";

  // The position is saved now because the calm animal no longer exists when its replacement is
  // compared with it. The 3 m allowed there covers what it wanders during the walk.
  const tl::Vec3 here = calm->position();
  // At 0.3 m a frame the player covers up to 60 m. The loop ends early, on the frame in which the
  // calm animal is replaced and its Ref turns false.
  for (int i = 0; i < 200 && calm; ++i) {
    a.body->move({0, -0.05f, 0.3f});
    a.frames(1);
  }
  ASSERT_FALSE(calm) << "replaced";
  auto wolves = a.e.find_all_with_tag("Enemy");
  ASSERT_EQ(wolves.size(), 1u);
  EXPECT_NE(wolves[0]->get<PrisonDogcontroller>(), nullptr);
  EXPECT_LT(tl::distance(wolves[0]->position(), here), 3.0f);
  a.frames(60);
  EXPECT_LT(wolves[0]->get<PrisonDogcontroller>()->distance, 20) << "and comes for the player";
}

TEST(Wanderers, RunnersUseTheCharacterController) {
  Arena a;
  WandererLinks links;
  links.runners = {{20, 0.1f, 20}};
  // The callback counts the animals it is handed, and one runner was asked for.
  int dressed = 0;
  links.dress = [&](tl::Object&) { ++dressed; };
  WandererSet set = add_wanderers(a.scene(), links);
  EXPECT_EQ(dressed, 1);
  tl::Object* boar = set.runners[0];
  auto* enemy = boar->get<Enemy>();
  // These frames let the boar make its own first decision, which could otherwise overwrite the
  // values set next. State 0 is running, and 1000 frames of thinking time outlast the 120 below,
  // so it cannot switch to idling midway.
  a.frames(2);
  enemy->state = 0;
  enemy->timethink = 1000;
  const tl::Vec3 start = boar->position();
  a.frames(120);
  EXPECT_GT(tl::distance(boar->position(), start), 3.0f);
  EXPECT_NEAR(boar->position().y, 0, 0.2f) << "on the ground";
}

TEST(Spawner, ReleasesAnimalsInFrontOfThePlayerFacingThem) {
  Arena a;
  a.player->set_rotation(tl::Quat::euler(0, 90, 0));  // looking along +x
  auto& sp = a.scene().create("Spawner").add<AttackerSpawner>();
  a.frames(1);
  // This release goes through the call by method name, while the ones below call the methods
  // directly; both must work.
  ASSERT_TRUE(sp.call("SpawnDog", 20.0f));
  tl::Object* dog = a.scene().find("GuardDog");
  ASSERT_NE(dog, nullptr);
  EXPECT_NEAR(dog->position().x, 20, 0.3f);
  EXPECT_NEAR(dog->position().z, 0, 0.3f);
  EXPECT_GT(tl::dot(dog->forward(), {-1, 0, 0}), 0.99f);
  EXPECT_EQ(dog->get<PrisonDogcontroller>()->max_followdistance, 25) << "released within its chase radius";
  sp.SpawnWolf(60);
  tl::Object* wolf = a.scene().find("Wolf");
  ASSERT_NE(wolf, nullptr);
  EXPECT_EQ(wolf->get<PrisonDogcontroller>()->max_followdistance, 70) << "set on the player from afar";
  // The bearing is added to the player's heading. Looking along +x with 90 degrees more to the
  // right gives -z, so 15 m away means z = -15.
  sp.SetBearing(90);  // to the player's right: -z
  sp.SpawnCalmWolf(15);
  tl::Object* calm = a.scene().find("CalmWolf");
  ASSERT_NE(calm, nullptr);
  EXPECT_NEAR(calm->position().z, -15, 0.3f);
  EXPECT_EQ(sp.spawned, 3);
  // A negative distance releases nothing: the count stays at three and a line is logged instead.
  sp.SpawnBear(-3);
  EXPECT_EQ(sp.spawned, 3);
  EXPECT_TRUE(a.logged("AttackerSpawner: a distance must be a positive number of metres"));
}

// A level's attackers come at their times once play starts, on the ground, facing the
// player and set on them however far away they start; calm ones can be shot before they
// turn; nothing more comes once the level is decided.
TEST(LevelAttackers, ComeAtTheirTimesUntilTheLevelIsDecided) {
  // The dog starts at z = 60, which would be the very edge of the default arena.
  Arena a(80);
  tl::Object& group = a.scene().create("Level7");
  group.set_active(false);
  auto& la = group.add<LevelAttackers>();
  // Each placement gives the kind, whether it is calm, its x and z on the ground, and its release
  // time in seconds. The height is left to the release, which finds the ground.
  la.placements = {{AttackerKind::GuardDog, false, {0, 60}, 0},
                   {AttackerKind::Wolf, true, {-30, 30}, 2},
                   {AttackerKind::Bear, false, {40, 0}, 6}};
  // Half a second passes with the group inactive. It must not count toward the release times,
  // which run from activation.
  a.frames(30);
  EXPECT_EQ(la.released, 0) << "nothing before play starts";
  group.set_active(true);
  a.frames(1);
  EXPECT_EQ(la.released, 1);
  tl::Object* dog = a.scene().find("GuardDog");
  ASSERT_NE(dog, nullptr);
  // The animal stands at the top of the scene rather than under the level's group.
  EXPECT_EQ(dog->parent(), nullptr);
  EXPECT_NEAR(dog->position().z, 60, 0.3f);
  EXPECT_NEAR(dog->position().y, 0, 0.25f) << "on the navmesh over the ground";
  EXPECT_GT(tl::dot(dog->forward(), {0, 0, -1}), 0.99f) << "faces the player";
  EXPECT_GE(dog->get<PrisonDogcontroller>()->max_followdistance, 60) << "set on the player from 60 m";
  EXPECT_NE(dog->get<tl::ThermalSignature>(), nullptr) << "warm in thermal vision";
  // With the frame above this makes 115 frames, or 1.92 s, just short of the wolf's 2 s. Twelve
  // more make 127 frames, or 2.12 s, just past it.
  a.frames(114);
  EXPECT_EQ(la.released, 1);
  a.frames(12);
  EXPECT_EQ(la.released, 2);
  tl::Object* calm = a.scene().find("CalmWolf");
  ASSERT_NE(calm, nullptr);
  EXPECT_NE(calm->get<ChangeAi>(), nullptr);
  EXPECT_EQ(calm->tag, "Enemy");
  auto* hp = calm->get<DamageCharacter>();
  ASSERT_NE(hp, nullptr);
  // One hit worth its whole health kills it. At (-30, 30) it is about 42 m from the player, so it
  // has had no reason to turn yet.
  calm->send_message_upwards("ApplyDamage", tl::Value(hp->TotalHealth));
  a.frames(2);
  EXPECT_EQ(a.scene().find("CalmWolf"), nullptr) << "shot dead before it turned";
  EXPECT_TRUE(a.logged("LevelAttackers: calm CalmWolf at"));

  Global_Scripts::timeOver = true;  // the level is won
  // Six more seconds bring the clock past 8 s, well beyond the bear's 6 s, so its absence is due
  // to the flag and not to the time.
  a.frames(360);
  EXPECT_EQ(la.released, 2);
  EXPECT_EQ(a.scene().find("Bear"), nullptr);
}

TEST(LevelAttackers, TheWarningNamesWhatComes) {
  using K = AttackerKind;
  struct Case {
    std::vector<LevelAttacker> come;
    std::string line;
  };
  // Kinds are named in a fixed order whatever the order of release: a bear followed by two dogs
  // still reads "2 GUARD DOGS AND A BEAR". The closing sentence depends on the mix: all charging,
  // all grazing, or both, with singular and plural forms. An empty list gives an empty line.
  const Case cases[] = {
      {{}, ""},
      {{{K::GuardDog, false, {}, 0}}, "BEWARE: A GUARD DOG HUNTS HERE. SHOOT BEFORE IT REACHES YOU."},
      {{{K::Bear, false, {}, 0}, {K::GuardDog, false, {}, 5}, {K::GuardDog, false, {}, 9}},
       "BEWARE: 2 GUARD DOGS AND A BEAR HUNT HERE. SHOOT BEFORE THEY REACH YOU."},
      {{{K::Wolf, true, {}, 0}}, "BEWARE: A WOLF HUNTS HERE. IT GRAZES UNTIL YOU ARE WITHIN 25 M."},
      {{{K::Wolf, true, {}, 0}, {K::Wolf, true, {}, 0}}, "BEWARE: 2 WOLVES HUNT HERE. THEY GRAZE UNTIL YOU ARE WITHIN 25 M."},
      {{{K::GuardDog, false, {}, 0}, {K::Wolf, true, {}, 0}, {K::Bear, false, {}, 0}},
       "BEWARE: A GUARD DOG, A WOLF AND A BEAR HUNT HERE. GRAZING ONES ATTACK WITHIN 25 M."},
  };
  for (const Case& c : cases) EXPECT_EQ(attacker_warning(c.come), c.line);
}

TEST(BirdsAndBoats, FollowTheirWaypointsFacingWhereTheyGo) {
  Arena a;
  BirdLinks bl;
  bl.center = {0, 0, 0};
  bl.count = 3;
  auto birds = add_birds(a.scene(), bl);
  BoatLinks boats_at;
  boats_at.center = {30, 0, 30};
  boats_at.size = {40, 20};
  auto boats = add_boats(a.scene(), boats_at);
  ASSERT_EQ(birds.size(), 3u);
  ASSERT_EQ(boats.size(), 1u);
  for (auto* b : birds) EXPECT_EQ(b->get<Waypoints>()->waypoints.size(), 6u);
  // The size is the full extent of the water, so waypoints lie within half of it from the centre:
  // 20 m along x and 10 m along z.
  for (auto& wp : boats[0]->get<Waypoints>()->waypoints) {
    EXPECT_LE(std::fabs(wp->position().x - 30), 20);
    EXPECT_LE(std::fabs(wp->position().z - 30), 10);
  }
  std::vector<tl::Vec3> start;
  for (auto* o : {birds[0], boats[0]}) start.push_back(o->position());
  a.frames(120);
  for (size_t i = 0; i < 2; ++i) {
    tl::Object* o = i == 0 ? birds[0] : boats[0];
    EXPECT_GT(tl::distance(o->position(), start[i]), 1.0f) << o->name;
    EXPECT_NE(o->get<tl::FaceTravel>(), nullptr);
  }
  EXPECT_GT(birds[0]->position().y, 25) << "birds fly high";
  EXPECT_TRUE(birds[0]->get<tl::Animation>()->is_playing("Fly"));
}

TEST(FaceTravel, TurnsTowardTheWayItMovesAtItsTurnSpeed) {
  Arena a;
  tl::Object& o = a.scene().create("Boat");
  auto& face = o.add<tl::FaceTravel>();
  face.turn_speed = 90;
  a.frames(1);
  for (int i = 0; i < 30; ++i) {  // half a second along +x
    o.set_position(o.position() + tl::Vec3{0.1f, 0, 0});
    a.frames(1);
  }
  // Thirty frames at 90 degrees a second make 45 degrees. One frame turns 1.5 degrees, so a
  // tolerance of 1 notices a single frame too many or too few.
  EXPECT_NEAR(o.euler_angles().y, 45, 1.0f) << "90 degrees a second";
  // Another second could turn it 90 degrees further, to 135. It has to stop at 90, the heading of
  // +x, without overshooting.
  for (int i = 0; i < 60; ++i) {
    o.set_position(o.position() + tl::Vec3{0.1f, 0, 0});
    a.frames(1);
  }
  EXPECT_NEAR(o.euler_angles().y, 90, 1e-3);
  a.frames(30);  // standing still keeps the heading
  EXPECT_NEAR(o.euler_angles().y, 90, 1e-3);
}

}  // namespace
