// The zones of the animals a player aims at in a shipped level: the crosshair over a
// target's heart reads "HEART" in green; moved onto a random animal it reads "BODY" in
// yellow (not the heart's label left over), and a rifle shot there still pays.
#include <gtest/gtest.h>

#include <string>

#include "level/DamageForRandom.h"
#include "level/DamageManager.h"
#include "platform/shooting/ScriptControls.h"
#include "services/Game_Handler.h"
#include "shooting/Gun.h"
#include "shooting/camRAy.h"
#include "shooting/follow.h"
#include "tests/hud/gameplay_fixture.h"

namespace {

tl::Object* zone(tl::Object& animal, const std::string& name) { return animal.find_descendant(name); }

// A random animal whose own collider is the first thing the crosshair's ray meets.
tl::Object* random_in_sight(gameplay_test::Headless& h, tl::Vec3 eye) {
  for (DamageForRandom* r : h.engine.find_all<DamageForRandom>()) {
    tl::Object* z = zone(r->object(), "Zone_RandomAnimal");
    if (!z || !r->object().active_in_hierarchy()) continue;
    const tl::Vec3 d = (z->position() - eye).normalized();
    auto hit = tl::physics::raycast(*h.engine.active_scene(), eye, d, 2000, static_cast<uint32_t>(camRAy::ignoreWalkThru));
    if (hit && &hit->collider->object() == z) return &r->object();
  }
  return nullptr;
}

TEST(AnimalZones, ARandomAnimalReadsBodyInYellowAfterATargetsHeart) {
  for (bool snow : {false, true}) {
    Game_Handler::Snow = snow;
    gameplay_test::Headless h;
    h.open_level(0);
    h.start_play();
    Game_Handler::Snow = false;
    h.frames(5);
    tl::Object* sight = h.find("FPSCamera");
    ASSERT_NE(sight, nullptr);
    tl::Text& label = *h.find("Canvas/GamePlayUI/BodyDetectionText")->get<tl::Text>();
    tl::Image& cross = *Gun::instance->simpleAim;

    std::vector<DamageManager*> targets = h.engine.find_all<DamageManager>();
    ASSERT_FALSE(targets.empty());
    ASSERT_TRUE(tl::shooting_controls::aim_at(h.engine, zone(targets[0]->object(), "Zone_Heart")->position()));
    h.frames(1);
    EXPECT_EQ(label.text, "HEART");
    EXPECT_EQ(cross.color, camRAy::kGreen);

    tl::Object* deer = random_in_sight(h, sight->position());
    ASSERT_NE(deer, nullptr) << (snow ? "snow" : "forest") << ": no random animal in sight";
    ASSERT_TRUE(tl::shooting_controls::aim_at(h.engine, zone(*deer, "Zone_RandomAnimal")->position()));
    h.frames(1);
    EXPECT_EQ(label.text, "BODY") << (snow ? "snow" : "forest");
    EXPECT_TRUE(label.object().active_self());
    EXPECT_EQ(cross.color, camRAy::kYellow);
    EXPECT_FALSE(follow::followChk);

    // The bullet passes the label's shell and strikes the animal inside it.
    const int coins = h.store->get_int("Coins", 0);
    ASSERT_TRUE(tl::shooting_controls::aim_at(h.engine, zone(*deer, "Zone_RandomAnimal")->position()));
    ASSERT_TRUE(tl::shooting_controls::fire(h.engine));
    for (int i = 0; i < 600 && (Gun::instance->bullet || h.store->get_int("Coins", 0) == coins); ++i) h.frames(1);
    EXPECT_EQ(h.store->get_int("Coins", 0), coins + 50) << (snow ? "snow" : "forest");
    EXPECT_EQ(h.text("Canvas/GamePlayUI/hitText"), "GOOD SHOT");
  }
}

}  // namespace
