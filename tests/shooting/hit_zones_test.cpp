// The hit receivers: damage multiples into the animal's health, the random animal's
// payment, and the platform's head and body zones.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "shooting/Hit_Brain.h"
#include "shooting/Hit_Lungs.h"
#include "shooting/Hit_RandomAnimal.h"
#include "shooting/ZoneRewards.h"
#include "tests/shooting/ShootingRange.h"

namespace {

struct Zones : range::Range {
  void SetUp() override {
    Range::SetUp();
    open();
    frames(2);
    store->set_int("Coins", 1000);
  }
  // A real bullet, not flying, that a receiver can be struck with.
  AS_Bullet& bullet(int damage, tl::Vec3 origin = {0, 1.5f, 0}) {
    tl::Object& b = scene().instantiate(tl::shooting_parts::bullet_template(scene(), 0, 6), origin, tl::Quat{});
    auto* f = b.get<AS_Bullet>();
    f->Damage = damage;
    f->pointShoot = origin;
    return *f;
  }
  tl::RaycastHit hit_on(tl::Object& zone) {
    tl::RaycastHit h;
    h.collider = zone.get<tl::Collider>();
    h.point = zone.position();
    h.normal = {0, 0, -1};
    return h;
  }
  // An animal off the player's sight line, its zones still to be given receivers.
  tl::Object& animal(bool target, tl::Vec3 at = {40, 1, 30}) {
    tl::Object& root = scene().create(target ? "Target" : "Wanderer");
    root.set_position(at);
    if (target) root.add<DamageManager>();
    else root.add<DamageForRandom>();
    return root;
  }
  tl::Object& zone_of(tl::Object& root, const std::string& tag) {
    tl::Object& z = scene().create("Zone_" + tag, &root);
    z.tag = tag;
    tl::add_box_collider(z, {0.4f, 0.4f, 0.4f});
    return z;
  }
  // A wandering hare with its one zone, paying 50 a hit, in the physics world.
  Hit_RandomAnimal& random_animal() {
    tl::Object& hare = animal(false);
    auto& r = zone_of(hare, "RandomAnimal").add<Hit_RandomAnimal>();
    r.RandomAnimalScore = 50;
    r.RootObject = &hare;
    frames(1);
    return r;
  }
};

TEST_F(Zones, VitalZoneDamageIsTheTruncatedMultiple) {
  struct Case {
    float mult;
    int damage;
    int expect;
  };
  const Case cases[] = {{3, 7, 21}, {1.5f, 7, 10}, {3, 30, 90}, {0.5f, 3, 1}};
  for (const Case& c : cases) {
    tl::Object& root = animal(true);
    tl::Object& z = zone_of(root, "Heart");
    auto& heart = z.add<Hit_Heart>();
    heart.DamageMult = c.mult;
    frames(1);
    heart.OnHit(hit_on(z), bullet(c.damage));
    EXPECT_EQ(root.get<DamageManager>()->hp, 100 - c.expect) << c.mult << " x " << c.damage;
  }
}

TEST_F(Zones, VitalZonesTakeTheirHealthFromTheRootAndPassDistanceAndSuffix) {
  tl::Object& root = animal(true, {40, 1, 30});
  tl::Object& brain = zone_of(root, "Brain");
  auto& b = brain.add<Hit_Brain>();
  b.RootObject = &root;
  tl::Object& lungs = zone_of(root, "Lungs");
  lungs.add<Hit_Lungs>().RootObject = &root;
  frames(1);
  ASSERT_EQ(b.damageManage.get(), root.get<DamageManager>());
  AS_Bullet& shot = bullet(40, {0, 1.5f, 0});
  b.OnHit(hit_on(brain), shot);
  auto* health = root.get<DamageManager>();
  EXPECT_EQ(health->hp, 100 - 120);
  EXPECT_NEAR(health->distancedamage, tl::distance({0, 1.5f, 0}, brain.position()), 1e-3f);
  // Killed through a vital zone: counted once, a later hit on the dead animal is ignored.
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  lungs.get<Hit_Lungs>()->OnHit(hit_on(lungs), shot);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_EQ(health->hp, -20);
}

TEST_F(Zones, PlatformHeadAndBodyZonesDealTheirMultiples) {
  tl::Object& deer = animal(true);
  tl::Object& head = zone_of(deer, "Head");
  head.add<tl::HeadZone>().RootObject = &deer;
  tl::Object& body = zone_of(deer, "Body");
  body.add<tl::BodyZone>().RootObject = &deer;
  frames(1);
  ASSERT_NE(tl::zone_damage_handler(), nullptr);
  AS_Bullet& shot = bullet(10);
  body.get<tl::BodyZone>()->OnHit(hit_on(body), shot);
  EXPECT_EQ(deer.get<DamageManager>()->hp, 90);
  head.get<tl::HeadZone>()->OnHit(hit_on(head), shot);
  EXPECT_EQ(deer.get<DamageManager>()->hp, 60);
  // They pay nothing themselves.
  EXPECT_EQ(coins(), 1000);
}

TEST_F(Zones, EveryHitOnARandomAnimalPays) {
  Hit_RandomAnimal& r = random_animal();
  tl::Object& z = r.object();
  tl::Object& hare = *r.RootObject;
  AS_Bullet& shot = bullet(10);
  r.OnHit(hit_on(z), shot);
  EXPECT_EQ(text_of(hit_text), "GOOD SHOT");
  EXPECT_EQ(text_of(score_text), "50 $");
  EXPECT_TRUE(score_text->active_self());
  r.OnHit(hit_on(z), shot);
  EXPECT_EQ(coins(), 1100);
  EXPECT_EQ(store->get_int("LevelScore", 0), 0);
  EXPECT_EQ(hare.get<DamageForRandom>()->hp, 80);
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  frames(155);
  EXPECT_FALSE(hit_text->active_self());
  EXPECT_FALSE(score_text->active_self());
}

// Near the top of the balance every paying hit stops at the largest balance instead of
// wrapping round to a negative one.
TEST_F(Zones, EveryShotPaymentSaturatesTheBalance) {
  struct Payment {
    const char* name;
    std::function<void()> pay;
  };
  Hit_RandomAnimal& r = random_animal();
  tl::Object& z = r.object();
  const std::vector<Payment> payments = {
      {"each zone reward", [&] { for (const ShotZone& zone : kShotZones) pay_zone_reward(e, zone); }},
      {"random animal", [&] { r.OnHit(hit_on(z), bullet(10)); }},
      {"HUD head shot", [&] { hud->HeadShotScore(); }},
      {"HUD body shot", [&] { hud->BodyShotScore(); }},
  };
  for (const Payment& p : payments) {
    SCOPED_TRACE(p.name);
    store->set_int("Coins", INT_MAX - 10);  // less than any payment
    p.pay();
    EXPECT_EQ(coins(), INT_MAX);
  }
}

TEST_F(Zones, ReceiverWithoutHealthStillSoundsAndShowsItsEffect) {
  tl::Object& rock = range::add_wall(scene(), "Decoy", {40, 1, 30}, {1, 1, 1});
  rock.tag = "RandomAnimal";
  auto& r = rock.add<Hit_RandomAnimal>();
  r.RandomAnimalScore = 5;
  r.hit_sounds = {tl::make_clip("hit", 0.3f)};
  r.hit_effect = &tl::shooting_blood_effect(scene());
  frames(1);
  r.OnHit(hit_on(rock), bullet(10));
  EXPECT_EQ(coins(), 1005);
  EXPECT_NE(scene().find("HitSound"), nullptr);
  EXPECT_NE(scene().find("ImpactBlood(Clone)"), nullptr);
}

}  // namespace
