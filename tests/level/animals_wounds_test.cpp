// Strikes and wounds in a shipped level: the rifle's bullet throws up what it strikes
// (blood and fur off an animal, dust, snow powder, grit, wood chips, a splash), and a
// wounded animal that runs leaves blood behind it, warm for a while in thermal vision,
// soaking into the forest floor but staying on snow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/gameplay/GameplayTerrain.h"
#include "effects/BloodTrail.h"
#include "effects/ImpactEffects.h"
#include "level/DamageForRandom.h"
#include "level/Enemy.h"
#include "platform/shooting/ScriptControls.h"
#include "services/Game_Handler.h"
#include "shooting/Gun.h"
#include "shooting/camRAy.h"
#include "tests/hud/gameplay_fixture.h"

namespace {

struct Level : gameplay_test::Headless {
  std::string last_seen;  // what the crosshair's ray met on the last strike
  explicit Level(bool snow, int level = 0) {
    Game_Handler::Snow = snow;
    open_level(level);
    start_play();
    frames(5);
  }
  ~Level() { Game_Handler::Snow = false; }

  tl::Object& player() { return *engine.find_with_tag("Player"); }
  // The first scenery collider of that name that the environment dressed.
  tl::Object* named(const std::string& name) {
    for (SurfaceImpact* si : engine.find_all<SurfaceImpact>())
      if (si->object().name == name && si->object().active_in_hierarchy()) return &si->object();
    return nullptr;
  }

  // A place 7 m from `target` from where the eye sees `object` first.
  tl::Vec2 clear_stand(const tl::Object& object, tl::Vec3 target) {
    for (int k = 0; k < 16; ++k) {
      const float a = static_cast<float>(k) * 0.3927f;
      const tl::Vec2 at{target.x + 7 * std::cos(a), target.z + 7 * std::sin(a)};
      const tl::Vec3 eye = terrain::on_ground(at, 1.6f);
      auto hit = tl::physics::raycast(*engine.active_scene(), eye, (target - eye).normalized(), 20,
                                      static_cast<uint32_t>(camRAy::ignoreWalkThru));
      if (hit && &hit->collider->object() == &object) return at;
    }
    ADD_FAILURE() << "nowhere near " << object.name << " sees it";
    return {target.x + 7, target.z};
  }

  // Stands the player at `stand`, fires the rifle at `target` and returns the effect the
  // bullet made where it struck (nullptr: none).
  ImpactEffect* strike(tl::Vec2 stand, tl::Vec3 target) {
    player().set_position(terrain::on_ground(stand, 0.05f));
    // The bolt is back and a round is in: the rifle is ready, as a player would wait.
    Gun& g = *Gun::instance;
    for (int i = 0; i < 600 && !(g.gunState == 0 && g.AmmoIn >= 1 && engine.time().time > g.timefire + g.FireRate + 0.1); ++i)
      frames(1);
    frames(2);
    std::vector<tl::Ref<tl::Object>> before;
    for (ImpactEffect* fx : engine.find_all<ImpactEffect>()) before.emplace_back(&fx->object());
    auto fresh = [&](ImpactEffect* fx) {
      if (fx->object().name.find("(Clone)") == std::string::npos) return false;
      for (auto& b : before)
        if (b.get() == &fx->object()) return false;
      return true;
    };
    if (!tl::shooting_controls::aim_at(engine, target)) return nullptr;
    frames(1);
    std::string why;
    if (!tl::shooting_controls::aim_at(engine, target, &why) || !tl::shooting_controls::fire(engine, &why)) {
      ADD_FAILURE() << "the rifle did not fire: " << why;
      return nullptr;
    }
    if (auto hit = tl::physics::raycast(*engine.active_scene(), engine.find("FPSCamera")->position(),
                                        (target - engine.find("FPSCamera")->position()).normalized(), 500,
                                        static_cast<uint32_t>(camRAy::ignoreWalkThru)))
      last_seen = hit->collider->object().name + " at " + std::to_string(hit->distance);
    for (int i = 0; i < 120; ++i) {
      frames(1);
      for (ImpactEffect* fx : engine.find_all<ImpactEffect>())
        if (fresh(fx)) return fx;
    }
    return nullptr;
  }
};

TEST(Strikes, EachSurfaceThrowsUpItsOwn) {
  for (bool snow : {false, true}) {
    Level h(snow);
    const char* env = snow ? "snow" : "forest";
    struct Case {
      std::string what;
      tl::Vec2 stand;
      tl::Vec3 target;
      Surface expect;
    };
    std::vector<Case> cases;
    const tl::Vec2 p0{h.player().position().x, h.player().position().z};
    cases.push_back({"open ground", p0, terrain::on_ground(p0 + tl::Vec2{2, 14}), snow ? Surface::Snow : Surface::Ground});
    tl::Object* rock = h.named("Rock");
    tl::Object* trunk = h.named("Trunk");
    ASSERT_TRUE(rock && trunk);
    const tl::Vec3 r = rock->position(), t = trunk->position();
    const tl::Vec3 trunk_at = terrain::on_ground({t.x, t.z}, 1.4f);
    cases.push_back({"a rock", h.clear_stand(*rock, r), r, Surface::Rock});
    cases.push_back({"a trunk", h.clear_stand(*trunk, trunk_at), trunk_at, Surface::Wood});
    // The lake bed under the water, seen from the shore.
    const tl::Vec2 lake = terrain::kLakeCenter;
    const tl::Vec2 shore = lake + tl::Vec2{terrain::kLakeRadius + 6, 0};
    const tl::Vec2 bed = lake + tl::Vec2{terrain::kLakeRadius - 16, 0};
    ASSERT_LT(terrain::ground_height(bed.x, bed.y), terrain::kWaterLevel);
    cases.push_back({"the lake", shore, terrain::on_ground(bed), Surface::Water});
    for (const Case& c : cases) {
      ImpactEffect* fx = h.strike(c.stand, c.target);
      ASSERT_NE(fx, nullptr) << env << ": no effect where the bullet struck " << c.what << "; the sight met " << h.last_seen;
      if (c.expect == Surface::Water) {
        EXPECT_LT(fx->object().position().y, terrain::kWaterLevel) << env << ": under the water";
      } else {
        EXPECT_LT(tl::distance(fx->object().position(), c.target), 3) << env << ", " << c.what << ": struck short";
      }
      EXPECT_EQ(surface_name(fx->surface), std::string(surface_name(c.expect))) << env << ", " << c.what;
    }

    // An animal bleeds: a random deer, struck where its own collider meets the crosshair.
    tl::Object* deer = nullptr;
    for (DamageForRandom* d : h.engine.find_all<DamageForRandom>())
      if (d->object().active_in_hierarchy()) deer = &d->object();
    ASSERT_NE(deer, nullptr);
    tl::Object* body = deer->find_descendant("Zone_RandomAnimal");
    deer->get<Enemy>()->state = 1;  // standing still for the shot
    deer->get<Enemy>()->timethink = 100000;
    const tl::Vec3 at = body->position();
    ImpactEffect* fx = h.strike(h.clear_stand(*body, at), at);
    ASSERT_NE(fx, nullptr) << env << ": no puff on the deer";
    EXPECT_EQ(surface_name(fx->surface), std::string("Flesh")) << env;
    EXPECT_NE(fx->object().find_descendant("Fur"), nullptr) << "fur flies with the blood";
  }
}

TEST(Wounds, AWoundedAnimalLeavesBloodWhereItRuns) {
  for (bool snow : {false, true}) {
    Level h(snow);
    const char* env = snow ? "snow" : "forest";
    DamageForRandom* deer = nullptr;
    for (DamageForRandom* d : h.engine.find_all<DamageForRandom>())
      if (d->object().active_in_hierarchy()) deer = d;
    ASSERT_NE(deer, nullptr);
    auto* trail = deer->get<BloodTrail>();
    ASSERT_NE(trail, nullptr);
    auto* run = deer->get<Enemy>();
    run->state = 0;
    run->timethink = 100000;
    h.play_seconds(3);
    EXPECT_EQ(trail->drops, 0) << env << ": no blood from an unhurt animal";

    deer->ApplyDamage(30, {}, 80, 0);  // wounded, not dead
    const tl::Vec3 from = deer->object().position();
    h.play_seconds(4);
    const float ran = tl::distance(deer->object().position(), from);
    EXPECT_GT(ran, 6) << env;
    EXPECT_GE(trail->drops, static_cast<int>(ran / trail->spacing) - 1) << env << ": a drop every stride";
    std::vector<BloodDrop*> drops = h.engine.find_all<BloodDrop>();
    ASSERT_EQ(static_cast<int>(drops.size()), trail->drops);
    for (BloodDrop* d : drops) {
      const tl::Vec3 p = d->object().position();
      EXPECT_NEAR(p.y, terrain::ground_height(p.x, p.z), 0.15f) << env << ": on the ground";
      EXPECT_TRUE(d->warm()) << env << ": fresh blood is warm";
    }
    run->state = 1;  // it stops; no more drops
    const int made = trail->drops;
    h.play_seconds(trail->warm_seconds + 1);
    int warm = 0;
    for (BloodDrop* d : h.engine.find_all<BloodDrop>()) warm += d->warm();
    EXPECT_EQ(warm, 0) << env << ": cooled after their warm time";
    h.play_seconds(trail->forest_life - trail->warm_seconds + 2);
    const int left = static_cast<int>(h.engine.find_all<BloodDrop>().size());
    if (snow) {
      EXPECT_EQ(left, made) << "blood stays on snow";
    } else {
      EXPECT_EQ(left, 0) << "blood soaks into the forest floor";
    }
  }
}

}  // namespace
