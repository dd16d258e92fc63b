// Health and death of target and random animals, and of the player and enemies.
#include "tests/level/level_fixture.h"

#include "content/animals/AnimalModel.h"
#include "level/DamageCharacter.h"
#include "level/DamageForRandom.h"
#include "level/DestroyObject.h"
#include "level/HitEffect.h"
#include "platform/core/Animation.h"
#include "platform/shooting/ObjectiveTracker.h"

namespace {

using level_test::SmallScene;

// Each death here is read from two signs: the static kill count and the number of ragdolls
// standing in the scene. Both work only because every body a test hands out is a template whose
// name starts with "Ragdoll".
struct AnimalHealthTest : SmallScene {
  tl::Object* body_template = nullptr;

  void SetUp() override {
    SmallScene::SetUp();
    body_template = &scene().create_template("Ragdoll");
  }
  // Builds a living animal with either health component. Empty `bodies` is replaced by three
  // copies of the default template, so this helper cannot make an animal without bodies; a test
  // that wants one has to build it by hand.
  template <class Health>
  Health& animal(std::vector<tl::Ref<tl::Object>> bodies = {}, const char* name = "Animal") {
    tl::Object& o = scene().create(name);
    auto& h = o.add<Health>();
    // The list is filled before the first frame runs, so the component already has its bodies by
    // then. Three entries cover suffixes 0, 1 and 2.
    h.deadbody = bodies.empty() ? std::vector<tl::Ref<tl::Object>>{body_template, body_template, body_template} : bodies;
    frames(1);
    return h;
  }
  int ragdolls() const {
    int n = 0;
    // Only the start of the name is compared, so an instance still counts when its name carries
    // something after "Ragdoll". Bodies already destroyed but still listed among the roots are
    // skipped.
    for (auto& r : engine.active_scene()->roots())
      if (r->name.rfind("Ragdoll", 0) == 0 && !r->destroyed()) ++n;
    return n;
  }
};

TEST_F(AnimalHealthTest, FourArgumentHitKillsAtExactlyZero) {
  // An animal starts with 100 hit points: 100 damage leaves 0 and kills, 99 leaves 1 and does not,
  // 250 overshoots and still counts one kill. No frame runs after the hit, so the death must be
  // complete when the call returns.
  struct Case {
    int damage;
    bool dead;
  } cases[] = {{100, true}, {99, false}, {250, true}};
  for (const Case& c : cases) {
    // The kill count is static and outlives each animal, so it is cleared for every case.
    DamageManager::KilledAnimal = 0;
    auto& dm = animal<DamageManager>();
    dm.ApplyDamage(c.damage, {}, 50, 0);
    EXPECT_EQ(dm.isDead, c.dead) << c.damage;
    EXPECT_EQ(DamageManager::KilledAnimal, c.dead ? 1 : 0) << c.damage;
    EXPECT_EQ(dm.object().active_self(), !c.dead) << "the living animal vanishes at once, damage " << c.damage;
    // The distance is stored by the hit that does not kill as well.
    EXPECT_FLOAT_EQ(dm.distancedamage, 50);
  }
}

TEST_F(AnimalHealthTest, ThreeArgumentHitDiesOnTheNextFrame) {
  auto& dm = animal<DamageManager>();
  // Without a suffix the hit only takes the hit points to 0. The kill is counted and the body
  // appears when the next frame runs.
  dm.ApplyDamage(100, {}, 10);
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  EXPECT_EQ(dm.hp, 0);
  frames(1);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_EQ(ragdolls(), 1);
}

TEST_F(AnimalHealthTest, TwoLethalHitsInOneFrameCountOneKill) {
  // The shots come from 80 away, so the distance bonus is switched off to leave a plain score to
  // compare.
  score->bonus_per_100m = 0;
  auto& dm = animal<DamageManager>();
  dm.ApplyDamage(150, {}, 80, 2);  // heart and lungs of one shot
  dm.ApplyDamage(150, {}, 80, 2);
  dm.ApplyDamage(150, {}, 80, 0);
  frames(2);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_EQ(dm.hp, -50) << "the later hits find the hit points gone and are ignored";
  EXPECT_EQ(ragdolls(), 1);
  // The first hit has suffix 2 and pays 50. A second report would show up as 100 from the other
  // vital hit, or 60 from the one with suffix 0.
  EXPECT_EQ(score->total, 50) << "one report";
}

TEST_F(AnimalHealthTest, VitalSuffixReportsFiveTimesTheScore) {
  score->bonus_per_100m = 0;
  // The base score is 10, and only suffix 2 multiplies it: 10 x 5 = 50. Distance 0 and no bonus
  // keep anything else out of the sum.
  struct Case {
    int suffix, reported;
  } cases[] = {{2, 50}, {0, 10}, {1, 10}};
  for (const Case& c : cases) {
    score->total = 0;
    auto& dm = animal<DamageManager>();
    dm.ApplyDamage(200, {}, 0, c.suffix);
    EXPECT_EQ(score->total, c.reported) << "suffix " << c.suffix;
  }
}

TEST_F(AnimalHealthTest, RandomAnimalDeathChecksTheWinButCountsNoKill) {
  // Twenty levels each asking for 0 kills, so the win check passes although a random animal's
  // death leaves the count at 0.
  hud->kills.assign(20, 0);  // the kill target is already met
  auto& dr = animal<DamageForRandom>();
  dr.ApplyDamage(100, {}, 5, 0);
  EXPECT_TRUE(dr.isDead);
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  EXPECT_TRUE(Global_Scripts::timeOver) << "the win check ran";
}

TEST_F(AnimalHealthTest, DamageToADeadAnimalIsIgnored) {
  auto& dm = animal<DamageManager>();
  dm.ApplyDamage(150, {}, 30, 0);
  // Both numbers differ from the first hit's, so an accepted hit would show: the hit points would
  // go from -50 to -60 and the distance from 30 to 99.
  dm.ApplyDamage(10, {}, 99, 0);
  EXPECT_EQ(dm.hp, -50);
  EXPECT_FLOAT_EQ(dm.distancedamage, 30);
}

TEST_F(AnimalHealthTest, SuffixWithoutABodyWaitsAFrameAndReportsOnce) {
  score->bonus_per_100m = 0;
  auto& dm = animal<DamageManager>();
  // Suffix 7 lies beyond the three bodies. The kill and the score are settled in this call, while
  // the living animal stays until a later frame brings a body, so the retry must repeat only the
  // body part.
  dm.ApplyDamage(100, {}, 0, 7);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_TRUE(dm.object().active_self()) << "no body for suffix 7 yet";
  EXPECT_EQ(ragdolls(), 0);
  frames(1);
  EXPECT_FALSE(dm.object().active_self());
  EXPECT_EQ(ragdolls(), 1);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_EQ(score->total, 10) << "the retry that finds a body does not pay the score again";
}

TEST_F(AnimalHealthTest, EmptyBodyListStillEndsTheAnimalOnce) {
  score->bonus_per_100m = 0;
  // Built by hand because animal() would fill an empty list with the default bodies.
  tl::Object& o = scene().create("NoBody");
  auto& dm = o.add<DamageManager>();
  frames(1);
  dm.ApplyDamage(100, {}, 0, 2);
  // Several frames give a repeated retry the chance to count or pay again.
  frames(5);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_EQ(score->total, 50);
  EXPECT_FALSE(o.active_self());
}

TEST_F(AnimalHealthTest, DeadBodyAndAnimalAreRemovedOnTime) {
  auto& dm = animal<DamageManager>();
  // The reference turns false once the object is destroyed. `dm` belongs to that object, so it
  // must not be used after the first second.
  tl::Ref<tl::Object> living(&dm.object());
  dm.ApplyDamage(100, {}, 0, 0);
  seconds(0.9);
  EXPECT_TRUE(living);
  seconds(0.2);
  EXPECT_FALSE(living) << "destroyed 1 s after death";
  EXPECT_EQ(ragdolls(), 1);
  // 0.9 + 0.2 + 4 = 5.1 s since the shot, just past the body's 5 s.
  seconds(4);
  EXPECT_EQ(ragdolls(), 0) << "the body lasts 5 s";
}

TEST_F(AnimalHealthTest, PoseCopiesThroughNestedBonesByName) {
  tl::Object& rag = scene().create_template("RagdollMoose");
  build_animal_bones(scene(), rag, AnimalKind::Moose);
  // A child that only the template has, with an offset of its own, to show what the copy does to a
  // bone it cannot match.
  tl::Object* extra = &scene().create("TemplateOnly", rag.find_descendant("Head"));
  extra->local_position = {0, 5, 0};

  tl::Object& live = scene().create("Moose");
  build_animal_bones(scene(), live, AnimalKind::Moose);
  // The root is moved and turned as well as the bones, so the body matches in world space only if
  // the root pose and the nested local poses are both carried over.
  live.set_pose({10, 0, 20}, tl::Quat::euler(0, 30, 0));
  live.find_descendant("Neck")->local_rotation = tl::Quat::euler(40, 10, 0);
  live.find_descendant("Jaw")->local_rotation = tl::Quat::euler(25, 0, 0);
  live.find_descendant("FrontShin_L")->local_rotation = tl::Quat::euler(-35, 0, 0);
  auto& dm = live.add<DamageManager>();
  dm.deadbody = {&rag, &rag, &rag};
  frames(1);

  // World positions are taken before the shot, while the living animal still holds its pose. No
  // frame runs between the shot and the comparison, so nothing has time to move the new body.
  std::map<std::string, tl::Vec3> want;
  for (const char* bone : {"Hips", "Neck", "Head", "Jaw", "FrontShin_L", "BackHoof_R", "TailTip"})
    want[bone] = live.find_descendant(bone)->position();
  tl::Quat jaw_rot = live.find_descendant("Jaw")->rotation();
  dm.ApplyDamage(100, {}, 0, 2);

  tl::Object* body = nullptr;
  for (auto& r : scene().roots())
    if (r->name.rfind("RagdollMoose", 0) == 0) body = r.get();
  ASSERT_NE(body, nullptr);
  for (auto& [bone, pos] : want) {
    tl::Vec3 got = body->find_descendant(bone)->position();
    EXPECT_NEAR(tl::distance(got, pos), 0, 1e-3f) << bone;
  }
  // A bone turning about its own origin does not change its position, so the jaw's rotation needs
  // its own check.
  EXPECT_LT(tl::Quat::angle(body->find_descendant("Jaw")->rotation(), jaw_rot), 0.05f);
  // A child with no namesake in the living animal keeps the template's local pose.
  EXPECT_EQ(body->find_descendant("TemplateOnly")->local_position, (tl::Vec3{0, 5, 0}));
}

// ---- characters

struct CharacterTest : SmallScene {
  DamageCharacter& character(const char* tag, const char* name = "Hero") {
    tl::Object& o = scene().create(name);
    o.tag = tag;
    tl::Object& frame = scene().create("BarFrame", &o);
    // The frame starts hidden, so finding it active later proves that damage showed it.
    frame.set_active(false);
    auto& bar = scene().create("Bar", &frame).add<tl::Image>();
    auto& dc = o.add<DamageCharacter>();
    dc.HealthBar = &bar;
    dc.audioSource = &o.add<tl::AudioSource>();
    dc.hitsound = tl::make_clip("hit", 0.2f);
    dc.deadSound = tl::make_clip("growl", 0.5f);
    frames(1);
    return dc;
  }
};

TEST_F(CharacterTest, PlayerHealthBarFollowsDamageAndDeathFailsOnce) {
  auto& dc = character("Player");
  EXPECT_FLOAT_EQ(dc.currentHealth, 100);
  dc.ApplyDamage(30);
  EXPECT_TRUE(dc.HealthBar->object().parent()->active_self()) << "the bar's frame shows while damaged";
  // 100 - 30 leaves 70 of 100, so the bar is filled to 0.7.
  EXPECT_FLOAT_EQ(dc.HealthBar->fill_amount(), 0.7f);
  EXPECT_EQ(dc.audioSource->one_shots_played(), 1);
  dc.ApplyDamage(70);
  EXPECT_TRUE(dc.PlayerDied);
  EXPECT_TRUE(hud->failedPanel->active_self());
  EXPECT_FLOAT_EQ(engine.time().time_scale, 0.0001f);
  EXPECT_FALSE(dc.HealthBar->object().parent()->active_self());

  // The panel is hidden by hand so that a second failure would show it again. The two further hits
  // take the health from 0 to -40.
  hud->failedPanel->set_active(false);
  dc.ApplyDamage(20);
  dc.ApplyDamage(20);
  EXPECT_FALSE(hud->failedPanel->active_self()) << "a dead player fails the level only once";
  EXPECT_FLOAT_EQ(dc.currentHealth, -40) << "health keeps falling";
}

TEST_F(CharacterTest, EnemyDiesOnceEvenWithoutADeathObject) {
  auto& tracker = scene().create("Objective").add<tl::ObjectiveTracker>();
  // Three enemies are expected, so killing one does not finish the objective.
  tracker.enemy_count = 3;
  auto& dc = character("Enemy", "Wolf");
  dc.ApplyDamage(100);
  dc.ApplyDamage(100);
  // This hit lands after the death: it adds a sound but no second kill.
  dc.Damage(50);
  EXPECT_EQ(tracker.killed, 1);
  EXPECT_FALSE(hud->failedPanel->active_self()) << "an enemy's death is no loss";
  EXPECT_EQ(dc.audioSource->one_shots_played(), 2) << "Damage sounds for any tag, ApplyDamage only for the player, plus the death";
}

TEST_F(CharacterTest, DeathObjectReplacesTheCharacter) {
  tl::Object& corpse = scene().create_template("Corpse");
  auto& dc = character("Enemy", "Guard");
  dc.DeathObject = &corpse;
  // The character is destroyed by the next frame, so the reference is what gets checked, not `dc`.
  tl::Ref<tl::Object> self(&dc.object());
  dc.ApplyDamage(500);
  frames(1);
  EXPECT_FALSE(self);
  bool found = false;
  for (auto& r : scene().roots()) found |= r->name.rfind("Corpse", 0) == 0;
  EXPECT_TRUE(found);
}

TEST_F(CharacterTest, OnlyALionsDamageFiresItsHitTrigger) {
  auto controller = std::make_shared<tl::AnimatorController>();
  controller->default_state = "Idle";
  // The states need no clips, as the test only reads which state the animator is in.
  controller->states["Idle"] = nullptr;
  controller->states["Flinch"] = nullptr;
  tl::AnimatorTransition flinch;
  flinch.to = "Flinch";
  flinch.trigger = "Hit";
  controller->transitions.push_back(flinch);
  // One case meets both conditions and the other two drop one each: a lion hit through
  // ApplyDamage, and a different animal hit through Damage.
  struct Case {
    const char* name;
    bool use_damage;
    bool flinches;
  } cases[] = {{"Lion_01", true, true}, {"Lion_02", false, false}, {"Tiger", true, false}};
  for (const Case& c : cases) {
    auto& dc = character("Enemy", c.name);
    auto& animator = dc.object().add<tl::Animator>();
    animator.set_controller(controller);
    // One frame before the hit lets the animator start in Idle, and one after it lets the trigger
    // take effect.
    frames(1);
    if (c.use_damage) dc.Damage(5);
    else dc.ApplyDamage(5);
    frames(1);
    EXPECT_EQ(animator.current_state() == "Flinch", c.flinches) << c.name;
  }
}

TEST_F(CharacterTest, BulletMessageReachesTheCharacterFromAChildCollider) {
  auto& dc = character("Enemy", "Guard");
  tl::Object& limb = scene().create("Arm", &dc.object());
  // The limb has no health component, so the message has to climb to its parent: 100 - 25 = 75.
  limb.send_message_upwards("ApplyDamage", tl::Value(25.0f));
  EXPECT_FLOAT_EQ(dc.currentHealth, 75);
}

// ---- companions of the dead body

TEST_F(SmallScene, DestroyObjectSetsTheDeathClipSpeedAndRemovesTheBody) {
  tl::Object& body = scene().create("Body");
  auto& anim = body.add<tl::Animation>();
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "deer_died";
  anim.add_clip(clip);
  auto& d = body.add<DestroyObject>();
  d.animationSpeed = 0.5f;
  tl::Ref<tl::Object> ref(&body);
  // The component finds the Animation on its own object and sets the clip's speed during this
  // frame, so the clip must be added before it.
  frames(1);
  EXPECT_FLOAT_EQ(anim.state("deer_died")->speed, 0.5f);
  EXPECT_EQ(d.anim.get(), &anim);
  // Checked shortly before and shortly after 5 s, so a lifetime that is clearly too short or too
  // long fails.
  seconds(4.9);
  EXPECT_TRUE(ref);
  seconds(0.2);
  EXPECT_FALSE(ref);
}

TEST(HitEffectTest, EditingClampsTheLifetimeAtZero) {
  // No scene is needed: the component is a plain local and its edit hook is called by hand.
  HitEffect e;
  EXPECT_FLOAT_EQ(e.DestroyAfter, 5);
  e.DestroyAfter = -2;
  e.OnValidate();
  EXPECT_FLOAT_EQ(e.DestroyAfter, 0);
}

}  // namespace
