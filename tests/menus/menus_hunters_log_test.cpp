// The hunter's log screen of the main menu, and the gun shop's range card, as a player
// meets them.
#include "content/menus/ShopRangeCard.h"
#include "platform/store/HunterLog.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

class HuntersLogScreenTest : public Launch {};

// `level` counts from 0 as the log stores it, while the screen adds one. The environment is the
// same for all entries, so the trophy lines differ only in what a test passes.
tl::KillEntry kill(const std::string& kind, float kg, int level, float metres, const std::string& zone) {
  tl::KillEntry k;
  k.kind = kind;
  k.weight_kg = kg;
  k.level = level;
  k.environment = "snow";
  k.distance_m = metres;
  k.zone = zone;
  return k;
}

TEST_F(HuntersLogScreenTest, OpensFromTheSideMenuWithTrophiesLongestShotAndHeartRatio) {
  // The kills are logged before the menu opens, so the panel has them from the start.
  tl::HunterLog& log = store->table<tl::HunterLog>();
  log.kill(*store, 0, kill("Deer", 80, 2, 120, "Heart"));
  log.kill(*store, 0, kill("Deer", 95, 4, 90, "Lungs"));
  log.kill(*store, 0, kill("Moose", 450, 0, 212, "Heart"));
  open("MainMenu");
  frames(5);
  EXPECT_FALSE(active("Canvas/HuntersLogPanel"));
  press("Canvas/MainMenuPanel/SideMenu/HuntersLog");
  ASSERT_TRUE(active("Canvas/HuntersLogPanel"));
  // Each kind gets one line, for its heaviest kill. The 95 kg deer beats the 80 kg one and brings
  // its own 90 m along, not the 120 m of the lighter animal.
  EXPECT_EQ(text("Canvas/HuntersLogPanel/Trophy0").text, "DEER   95 KG   LEVEL 5, SNOW, 90 M, LUNGS");
  EXPECT_EQ(text("Canvas/HuntersLogPanel/Trophy1").text, "MOOSE   450 KG   LEVEL 1, SNOW, 212 M, HEART");
  EXPECT_EQ(text("Canvas/HuntersLogPanel/Trophy2").text, "");
  EXPECT_EQ(text("Canvas/HuntersLogPanel/Longest").text, "LONGEST SHOT   212 M, MOOSE, LEVEL 1");
  // Two of three is 66.7 percent, shown rounded to 67.
  EXPECT_EQ(text("Canvas/HuntersLogPanel/HeartShots").text, "HEART SHOTS   2 OF 3 KILLS (67%)");
  EXPECT_FALSE(active("Canvas/HuntersLogPanel/Empty"));
  press("Canvas/HuntersLogPanel/Close");
  EXPECT_FALSE(active("Canvas/HuntersLogPanel"));
}

TEST_F(HuntersLogScreenTest, AnEmptyLogSaysSo) {
  open("MainMenu");
  frames(5);
  press("Canvas/MainMenuPanel/SideMenu/HuntersLog");
  EXPECT_TRUE(active("Canvas/HuntersLogPanel/Empty"));
  // With no kills the ratio has a zero divisor, and the screen must still show 0%.
  EXPECT_EQ(text("Canvas/HuntersLogPanel/HeartShots").text, "HEART SHOTS   0 OF 0 KILLS (0%)");
  EXPECT_EQ(text("Canvas/HuntersLogPanel/Longest").text, "LONGEST SHOT   -");
}

TEST_F(HuntersLogScreenTest, GunShopRangeCardFollowsTheRifleOnShow) {
  open("Gun Selection");
  frames(2);
  auto* card = engine->find_first<ShopRangeCard>();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->cards.size(), 10u);
  press("Canvas/Next");
  // Browsing takes effect a frame after the press and the card follows the rifle, so three frames
  // pass before it is read.
  frames(3);
  EXPECT_EQ(card->shown, 1);
  const shot::RangeCard& c = card->cards[1];
  char want[16];
  // The expected text is built from the card's own figures, so the test survives a change of
  // ballistics. A drop of 0.537 would read 54.
  std::snprintf(want, sizeof want, "%.0f", static_cast<double>(c.rows[5].drop * 100));
  EXPECT_EQ(text("Canvas/RangeCard/Drop300").text, want);
  // A farther row must drop more than the first, which a card full of equal or empty rows would
  // not pass.
  EXPECT_GT(c.rows[5].drop, c.rows[0].drop);
}

}  // namespace
}  // namespace menus_test
