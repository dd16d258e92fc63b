// Animals that fight back: the calm animal's change, the attacker's chase, cadence and
// bite collider, and the bite trigger's damage.
#include <gtest/gtest.h>

#include "level/ChangeAi.h"
#include "level/PrisonDogcontroller.h"
#include "level/damageGiver.h"
#include "platform/core/Animation.h"
#include "tests/level/animals_arena.h"

namespace {

using animals_test::Arena;

// A bare attacker: agent, animator, audio and a disabled bite collider on a child.
struct Dog {
  tl::Object* root;
  PrisonDogcontroller* ctl;
  // Null when the dog is made without an agent. All these pointers refer to objects owned by the
  // scene, so a Dog must not outlive its Arena.
  tl::NavMeshAgent* agent;
  tl::Animator* animator;
  tl::AudioSource* audio;
  tl::Collider* bite;
};

// Without an agent the dog stays where it is put, which keeps distances exact and leaves range,
// timing and turning to be tested apart from movement. The controller's fields are filled in after
// it is added but before the first frame runs.
Dog make_dog(Arena& a, tl::Vec3 at, float punch_rate, bool with_agent = true) {
  tl::Scene& s = a.scene();
  Dog d{};
  d.root = &s.create("Dog");
  d.root->set_position(at);
  if (with_agent) {
    d.agent = &d.root->add<tl::NavMeshAgent>();
    d.agent->speed = 6;
  }
  d.animator = &d.root->add<tl::Animator>();
  d.audio = &d.root->add<tl::AudioSource>();
  tl::Object& bite = s.create("Bite", d.root);
  d.bite = &tl::add_sphere_collider(bite, 0.3f, {0, 0.5f, 0.8f}, true);
  // Starts off, as the attack is what switches it on.
  d.bite->set_enabled(false);
  d.ctl = &d.root->add<PrisonDogcontroller>();
  d.ctl->punchRate = punch_rate;
  d.ctl->enemycol = d.bite;
  d.ctl->barksound = tl::make_clip("bark", 0.6f);
  d.ctl->attacksound = tl::make_clip("growl", 0.8f);
  return d;
}

// One frame adds to the elapsed time and the next finds it above the limit, attacks and starts
// over. Even a limit of zero therefore takes two frames per attack, so eight frames give four
// attacks.
TEST(PrisonDog, WithPunchRateZeroAnInRangeDogAttacksEveryOtherFrame) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 0, false);
  a.player->set_position({0, 0, 1});
  std::vector<int> attacks;
  for (int f = 0; f < 8; ++f) {
    const int before = d.audio->one_shots_played();
    a.frames(1);
    attacks.push_back(d.audio->one_shots_played() - before);
    EXPECT_TRUE(d.ctl->canPunch);
  }
  EXPECT_EQ(attacks, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
}

// The limit of 2 m is inclusive: 2.0 counts as in range and 2.01 does not. The player is moved
// along a single axis so that the distance comes out without rounding and can be compared exactly.
TEST(PrisonDog, RangeIncludesExactlyTheStoppingDistance) {
  struct Case {
    float z;
    bool in_range;
  };
  for (Case c : {Case{2.0f, true}, Case{1.0f, true}, Case{2.01f, false}}) {
    Arena a;
    Dog d = make_dog(a, {0, 0, 0}, 1, false);
    a.player->set_position({0, 0, c.z});
    a.frames(1);
    EXPECT_EQ(d.ctl->distance, c.z);
    EXPECT_EQ(d.ctl->canPunch, c.in_range) << "player at " << c.z;
  }
}

// Once begun, an attack runs to its end whatever the player does. Measured from the attack, the
// bite collider comes on at 0.5 s and goes off at 1.5 s, when the bark also returns. Each time is
// allowed one frame of slack.
TEST(PrisonDog, AttackSwitchesTheBiteColliderOnAndOffEvenAfterThePlayerLeaves) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 0.2f, false);
  tl::AnimatorController ctl;
  a.player->set_position({0, 0, 1.5f});
  // A looping bark is started by hand so that the attack has something to interrupt and later
  // restore.
  d.audio->clip = d.ctl->barksound;
  d.audio->loop = true;
  d.audio->play();
  // rate passes 0.2 after 13 frames of 1/60 s; the attack comes on the frame after.
  ASSERT_TRUE(a.run_until([&] { return d.audio->one_shots_played() == 1; }, 1));
  EXPECT_FALSE(d.audio->is_playing()) << "the bark stops for the attack";
  EXPECT_EQ(d.audio->clip, nullptr);
  EXPECT_FALSE(d.audio->loop);
  const double attack_at = a.e.time().time;
  a.player->set_position({0, 0, 30});  // out of range mid-bite
  a.frames(1);
  EXPECT_FALSE(d.ctl->canPunch);
  // Taken after the frame in which the dog noticed that the player had left. From here on the
  // elapsed time must neither grow nor reset.
  const float rate_kept = d.ctl->rate;

  ASSERT_TRUE(a.run_until([&] { return d.bite->enabled(); }, 1));
  EXPECT_NEAR(a.e.time().time - attack_at, 0.5, 1.0 / 60 + 1e-6);
  ASSERT_TRUE(a.run_until([&] { return !d.bite->enabled(); }, 2));
  EXPECT_NEAR(a.e.time().time - attack_at, 1.5, 1.0 / 60 + 1e-6);
  EXPECT_EQ(d.audio->clip, d.ctl->barksound);
  EXPECT_TRUE(d.audio->loop);
  EXPECT_TRUE(d.audio->is_playing()) << "the bark resumes";
  EXPECT_EQ(d.audio->one_shots_played(), 1) << "no attack out of range";
  EXPECT_EQ(d.ctl->rate, rate_kept) << "the cadence holds while out of range";
}

// The states have no clips, as reaching "Attack" is all that matters. With a punch rate of zero
// the attack falls on the second frame, so four frames leave time for the transition.
TEST(PrisonDog, FiresTheAttackTriggerOnTheAnimator) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 0, false);
  auto ctl = std::make_shared<tl::AnimatorController>();
  ctl->default_state = "Idle";
  ctl->states["Idle"] = nullptr;
  ctl->states["Attack"] = nullptr;
  ctl->transitions.push_back({"", "Attack", "Attack", "", true, "", 0, true, false});
  d.animator->set_controller(ctl);
  a.player->set_position({0, 0, 1});
  a.frames(4);
  EXPECT_EQ(d.animator->current_state(), "Attack");
}

TEST(PrisonDog, TurnsToFaceThePlayerOnlyInRange) {
  Arena a;
  // A punch rate of 100 s keeps attacks out of the way while the turning is measured.
  Dog d = make_dog(a, {0, 0, 0}, 100, false);
  d.root->set_rotation(tl::Quat::euler(0, 0, 0));
  a.player->set_position({1.5f, 0, 0});  // due +x, yaw 90
  a.frames(1);
  const float dt = 1.0f / 60;
  // The turn closes a fixed share of the remaining angle each frame: 6 × 1/60 is a tenth, so the
  // first frame turns 9 of the 90 degrees. After 120 more frames the remainder is far below the
  // 0.1 degree allowed.
  EXPECT_NEAR(d.root->euler_angles().y, 90 * dt * 6, 1e-3);
  a.frames(120);
  EXPECT_NEAR(d.root->euler_angles().y, 90, 0.1f);
  EXPECT_NEAR(d.root->euler_angles().x, 0, 1e-3);
  a.player->set_position({-20, 0, 0});  // out of range: no turning
  a.frames(30);
  EXPECT_NEAR(d.root->euler_angles().y, 90, 0.1f);
}

// Three zones are crossed in turn: at 30 m the dog stands still, at 20 m it runs, and at 2 m it
// stops and attacks.
TEST(PrisonDog, ChasesWithinTheRadiusAndStopsAtTheStoppingDistance) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 0.5f);
  a.player->set_position({0, 0, 30});
  a.frames(30);
  EXPECT_FALSE(d.agent->has_path()) << "beyond 25 m it waits";
  EXPECT_NEAR(d.root->position().z, 0, 0.05f);

  a.player->set_position({0, 0, 20});
  a.frames(1);
  EXPECT_EQ(d.agent->stopping_distance, 2.0f);
  EXPECT_EQ(d.agent->destination(), a.player->position());
  a.frames(30);
  // The animator gets a share of the top speed and not metres per second, so the value stays near
  // or below 1 although the agent runs at 6.
  const float speed = d.animator->get_float("speed");
  EXPECT_GT(speed, 0.5f);
  EXPECT_LE(speed, 1.001f);
  ASSERT_TRUE(a.run_until([&] { return d.ctl->canPunch; }, 8)) << "reaches the player";
  a.frames(60);
  EXPECT_TRUE(d.ctl->canPunch) << "parked in range";
  EXPECT_NEAR(d.ctl->distance, 2.0f, 0.25f) << "stops at its stopping distance, not on the player";
  EXPECT_LT(d.animator->get_float("speed"), 0.2f);
  EXPECT_GT(d.audio->one_shots_played(), 0);
}

// Leaving the radius stops new destinations but does not cancel the last one. The dog heads for z
// = 20 and halts 2 m short, at 18. From there the player at 50 is still 32 m away, so the chase
// does not start again on arrival.
TEST(PrisonDog, KeepsGoingToTheLastDestinationWhenThePlayerGetsAway) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 1);
  a.player->set_position({0, 0, 20});
  a.frames(2);
  a.player->set_position({0, 0, 50});  // now 50 m away: out of the chase radius
  a.frames(240);
  EXPECT_NEAR(d.root->position().z, 18, 0.5f) << "arrives where the player was";
}

TEST(PrisonDog, ADeadDogStopsAndDisablesItsAgent) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 0);
  a.player->set_position({0, 0, 10});
  a.frames(20);
  // Set while the dog is running, so the next frame has to stop a real movement and not an idle
  // agent.
  d.ctl->dead = true;
  a.frames(1);
  EXPECT_FALSE(d.agent->enabled());
  const tl::Vec3 p = d.root->position();
  const int shots = d.audio->one_shots_played();
  // One metre is well within range, and with a punch rate of zero a living dog would attack every
  // second frame.
  a.player->set_position({0, 0, 1});
  a.frames(60);
  EXPECT_EQ(d.root->position(), p);
  EXPECT_EQ(d.audio->one_shots_played(), shots) << "the dead do not bite";
  EXPECT_FALSE(d.agent->enabled()) << "stays disabled";
}

// The player is looked up by its tag every frame; the one found is kept only while it is
// still the tagged, active player. A player that changes shows at once.
TEST(PrisonDog, FollowsWhicheverObjectIsThePlayerNow) {
  Arena a;
  Dog d = make_dog(a, {0, 0, 0}, 1, false);
  a.player->set_position({0, 0, 10});
  a.frames(1);
  EXPECT_EQ(d.ctl->Target.get(), a.player);
  EXPECT_NEAR(d.ctl->distance, 10, 0.05f);

  tl::Object& other = a.scene().create("OtherRig");
  other.set_position({0, 0, 4});
  // The old player stays active and merely loses its tag, so a reference kept because its object
  // still exists would go on following the wrong one.
  a.player->tag = "Untagged";
  other.tag = "Player";
  a.frames(1);
  EXPECT_EQ(d.ctl->Target.get(), &other);
  EXPECT_NEAR(d.ctl->distance, 4, 0.05f);

  a.player->tag = "Player";  // two tagged: the old rig is back, the new one hidden
  other.set_active(false);
  a.frames(1);
  EXPECT_EQ(d.ctl->Target.get(), a.player);
}

// The swap is a replacement, not a change in place: a copy of the template appears with the calm
// animal's position and heading, and the calm one is destroyed. From then on the change reference
// is no longer valid, so its fields are read before the player comes close.
TEST(ChangeAiTest, ACalmAnimalTurnsIntoItsAggressiveModelOnceThePlayerIsNear) {
  Arena a;
  tl::Object& tpl = a.scene().create_template("Wolf");
  tpl.tag = "Enemy";
  tl::Object& calm = a.scene().create("CalmWolf");
  calm.set_position({10, 0, 10});
  calm.set_rotation(tl::Quat::euler(0, 45, 0));
  calm.add<tl::NavMeshAgent>();
  auto& change = calm.add<ChangeAi>();
  change.AggrasiveModel = &tpl;
  // Goes null when the object is destroyed, which makes it usable for the check after the swap.
  tl::Ref<tl::Object> calm_ref(&calm);

  a.player->set_position({10, 0, 40});  // 30 m
  a.frames(10);
  ASSERT_TRUE(calm_ref);
  EXPECT_NEAR(change.distance, 30, 1e-4);
  EXPECT_EQ(change.Target.get(), a.player);
  // The template carries the tag as well but does not count as an object in the scene, so the list
  // is empty until the copy is made.
  EXPECT_TRUE(a.e.find_all_with_tag("Enemy").empty());

  a.player->set_position({10, 0, 34.99f});  // just inside 25 m
  a.frames(1);
  EXPECT_FALSE(calm_ref) << "the calm animal is gone at the end of the frame";
  a.frames(5);
  auto wolves = a.e.find_all_with_tag("Enemy");
  ASSERT_EQ(wolves.size(), 1u) << "replaced exactly once";
  EXPECT_NEAR(tl::distance(wolves[0]->position(), {10, 0, 10}), 0, 0.01f);
  EXPECT_NEAR(wolves[0]->euler_angles().y, 45, 1e-3);
}

// The change needs a distance below 25 m, so 25 itself leaves the animal calm and 24.99 in the
// test above does not. The dog's attack range, by contrast, includes its limit.
TEST(ChangeAiTest, ExactlyAtTheRadiusStaysCalm) {
  Arena a;
  tl::Object& calm = a.scene().create("Calm");
  calm.set_position({0, 0, 0});
  auto& change = calm.add<ChangeAi>();
  change.AggrasiveModel = &a.scene().create_template("Angry");
  a.player->set_position({0, 0, 25});
  a.frames(5);
  EXPECT_NE(a.scene().find("Calm"), nullptr);
  EXPECT_EQ(a.scene().find("Angry(Clone)"), nullptr);
}

// A one-metre trigger box sits at the origin and the player waits 10 m in front of it, so no test
// begins with a bite. The two frames at the end of SetUp let the components start before a test
// looks at them.
struct BiteTest : ::testing::Test {
  Arena a;
  tl::Object* bite = nullptr;
  damageGiver* giver = nullptr;
  tl::Collider* trigger = nullptr;
  void SetUp() override {
    a.player->set_position({0, 0, -10});
    bite = &a.scene().create("Bite");
    bite->set_position({0, 0.9f, 0});
    trigger = &tl::add_box_collider(*bite, {1, 1, 1}, {}, true);
    giver = &bite->add<damageGiver>();
    a.frames(2);
  }
  // Walks a character capsule into the trigger.
  void walk_in(tl::CharacterController& cc) {
    // Thirty steps of 0.5 m carry the capsule from -10 to about 5, past the box. A frame after
    // each step lets the trigger notice the overlap, and a step shorter than the box cannot jump
    // over it.
    for (int i = 0; i < 30; ++i) {
      cc.move({0, 0, 0.5f});
      a.frames(1);
    }
  }
};

// SetUp does not hand over the overlay, so the giver must have found it by itself.
TEST_F(BiteTest, TakesTheBloodOverlayFromTheHud) { EXPECT_EQ(giver->DamageImage.get(), a.blood); }

TEST_F(BiteTest, ThePlayerWalkingInBleedsForOneSecondAndTakesTheDamage) {
  double bitten_at = -1;
  for (int i = 0; i < 30; ++i) {  // through the trigger and out the other side
    a.body->move({0, 0, 0.5f});
    a.frames(1);
    // Keeps the first frame with blood showing as the start of the one-second display. The walk is
    // written out here because the moment of the bite has to be caught between steps.
    if (bitten_at < 0 && a.blood->active_self()) bitten_at = a.e.time().time;
  }
  ASSERT_GE(bitten_at, 0);
  EXPECT_GT(a.player->position().z, 1);
  EXPECT_FLOAT_EQ(a.health->currentHealth, 90) << "one entry, one bite";
  ASSERT_TRUE(a.run_until([&] { return !a.blood->active_self(); }, 2));
  EXPECT_NEAR(a.e.time().time - bitten_at, 1.0, 1.0 / 60 + 1e-6);
}

TEST_F(BiteTest, AnythingNotTaggedPlayerIsIgnored) {
  tl::Object& deer = a.scene().create("Deer");
  deer.tag = "Animal";
  deer.set_position({0, 0, -10});
  auto& cc = deer.add<tl::CharacterController>();
  // The deer gets health of its own, so a bite that ignored the tag would show up as lost points.
  auto& hp = deer.add<DamageCharacter>();
  tl::Object& bar = a.scene().create("Bar");
  hp.HealthBar = &bar.add<tl::Image>();
  a.frames(1);
  walk_in(cc);
  EXPECT_GT(cc.object().position().z, -1) << "it did walk into the trigger";
  EXPECT_FALSE(a.blood->active_self());
  EXPECT_FLOAT_EQ(hp.currentHealth, hp.TotalHealth);
  EXPECT_FLOAT_EQ(a.health->currentHealth, a.health->TotalHealth);
}

// Nobody moves here: the collider coming on around a player already inside must count as an entry,
// which is how the dog's attack works. Two frames after each switch let the change take effect.
// Two switch-ons cost 10 points each, from 100 to 90 to 80.
TEST_F(BiteTest, ABiteColliderSwitchedOnAroundThePlayerBites) {
  a.player->set_position({0, 0, 0});
  trigger->set_enabled(false);
  a.frames(2);
  trigger->set_enabled(true);
  a.frames(2);
  EXPECT_FLOAT_EQ(a.health->currentHealth, 90);
  trigger->set_enabled(false);
  a.frames(2);
  trigger->set_enabled(true);
  a.frames(2);
  EXPECT_FLOAT_EQ(a.health->currentHealth, 80) << "each switch-on is a new bite";
}

}  // namespace
