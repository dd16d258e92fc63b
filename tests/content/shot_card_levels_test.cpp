// The shot card on every shipped level, in both grounds: a shot at the target animal's
// heart is recorded to its strike, the card's figures agree with the record, and its
// sentence is the one the numbers call for: the zone struck, or how it missed.
#include <gtest/gtest.h>

#include "../hud/gameplay_fixture.h"
#include "hud/ShotCard.h"
#include "level/DamageManager.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/HunterLog.h"
#include "platform/store/PlayerState.h"
#include "services/Game_Handler.h"
#include "shooting/Gun.h"
#include "shooting/Hit_Heart.h"
#include "shooting/ShotPath.h"
#include "shooting/ShotReading.h"

namespace {

using gameplay_test::Headless;

bool starts(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

TEST(ShotCardLevels, EveryLevelsHeartShotReadsBackOnItsCard) {
  int hits = 0;
  gameplay_test::in_play_on_every_level([&](Headless& h, int level, bool snow) {
    h.play_seconds(1.5);
    Hit_Heart* heart = nullptr;
    for (Hit_Heart* z : h.engine.find_all<Hit_Heart>())
      if (z->root_object().name.find("Target") == 0) heart = z;
    ASSERT_NE(heart, nullptr);
    ASSERT_TRUE(tl::shooting_controls::aim_at(h.engine, heart->object().position()));
    h.frames(1);
    ASSERT_TRUE(tl::shooting_controls::fire(h.engine));
    auto* rec = h.engine.find_first<ShotRecorder>();
    ASSERT_NE(rec, nullptr);
    for (int i = 0; i < 20000 && !(rec->has_shot() && rec->last().finished); ++i) h.frames(1);
    const shot::Record& r = rec->last();
    ASSERT_TRUE(r.finished);
    ASSERT_FALSE(r.points.empty());

    auto* card = h.engine.find_first<ShotCard>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->OpenButton->active_self()) << "the HUD offers the card after the shot";
    card->OpenShotCard();
    ASSERT_TRUE(card->is_open());
    const shot::Reading& c = card->reading();
    shot::BoreFrame f(r);
    EXPECT_NEAR(c.drop, f.to_path(r.points.back()).drop, 0.01f);
    EXPECT_NEAR(c.distance, tl::distance(r.muzzle, r.points.back()), 0.01f);
    EXPECT_EQ(card->Verdict->text, c.verdict);
    // A kill goes on the hunter's log with its level, ground and the coins its shot paid.
    h.frames(2);
    if (heart->root_object().get<DamageManager>()->isDead) {
      std::vector<tl::KillEntry> kills = h.store->table<tl::HunterLog>().kills();
      ASSERT_EQ(kills.size(), 1u);
      EXPECT_EQ(kills[0].level, level);
      EXPECT_EQ(kills[0].environment, snow ? "snow" : "forest");
      EXPECT_EQ(heart->root_object().name.find(kills[0].kind) != std::string::npos, true) << kills[0].kind;
      EXPECT_EQ(kills[0].coins, h.store->get_int("Coins"));
      EXPECT_EQ(kills[0].shots, 1);
      EXPECT_NEAR(kills[0].distance_m, c.distance, 2);
    }
    if (c.hit) {
      ++hits;
      EXPECT_FALSE(c.zones.empty());
      EXPECT_TRUE(c.verdict.find(" shot at ") != std::string::npos || starts(c.verdict, "hit the")) << c.verdict;
    } else {
      EXPECT_TRUE(starts(c.verdict, "passed ") || starts(c.verdict, "sway moved") || starts(c.verdict, "struck ") ||
                  starts(c.verdict, "no animal"))
          << c.verdict;
    }
  });
  // Held on the heart, nearly every shot finds its animal.
  EXPECT_GE(hits, 30);
}

}  // namespace
