// A level played through the real "Game_Play" scene: briefing, kills through the heart
// zone, the win three seconds later, the unlock and the stars.
#include "tests/hud/gameplay_fixture.h"

#include "level/DamageCharacter.h"

namespace {

using gameplay_test::Headless;

// Each step depends on the one before: the briefing texts are read before start_play, and the
// shots need the animal that stands in Animals once play has begun. The briefing's "9" is the
// 90-second limit divided by ten.
TEST(GameplayFlow, BriefingThenOneKillWinsLevelZero) {
  Headless h;
  h.open_level(0);
  ASSERT_TRUE(h.active("Canvas/ObjectivePanel/ClaimBtn"));
  EXPECT_FALSE(h.active("Canvas/GPLoadingPanel"));
  EXPECT_EQ(h.text("Canvas/ObjectivePanel/DlgBar/DlgBar_Text"), "KILL  1 MOOSE  WITH IN 90 SECONDS");
  EXPECT_EQ(h.text("Canvas/ObjectivePanel/AnimalNameText"), "MOOSE");
  EXPECT_EQ(h.text("Canvas/ObjectivePanel/AnimalWeightText"), "450 KG");
  EXPECT_EQ(h.text("Canvas/ObjectivePanel/ObjTimerText"), "9");
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 1.0f);

  h.start_play();
  EXPECT_TRUE(Global_Scripts::GameStarted);
  EXPECT_TRUE(h.active("Player"));
  ASSERT_EQ(h.levels().Animals.size(), 1u);
  tl::Object* moose = h.levels().Animals[0].get();
  ASSERT_NE(moose, nullptr);
  EXPECT_NE(moose->name.find("Moose"), std::string::npos);
  h.frames(60);
  EXPECT_EQ(h.text("Canvas/GamePlayUI/TopBar/TimerText").substr(0, 2), "1:");
  EXPECT_EQ(h.text("Canvas/GamePlayUI/TopBar/HuntedAnimal"), "0/1");

  // The moose starts at 100: a body hit of 30 leaves 70, and a heart hit of 30 counts as 90, more
  // than the 70 left. The body shot comes first so that both multipliers show in a single kill.
  EXPECT_EQ(h.shoot(*moose, "Zone_Body", 30), "Body");
  EXPECT_EQ(moose->get<DamageManager>()->hp, 70) << "the body zone deals the bullet's damage once";
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  EXPECT_EQ(h.shoot(*moose, "Zone_Heart", 30), "Heart");
  EXPECT_EQ(DamageManager::KilledAnimal, 1) << "the heart zone triples it: 90 more is lethal";
  EXPECT_TRUE(Global_Scripts::timeOver);
  // 2.9 s and then 3.1 s after the kill bracket the three-second delay without depending on the
  // exact frame.
  h.play_seconds(2.9);
  EXPECT_FALSE(h.active("Canvas/SuccessPanel"));
  h.play_seconds(0.2);
  EXPECT_TRUE(h.active("Canvas/SuccessPanel"));
  EXPECT_EQ(h.store->get_int("Unlocked", 0), 1);
  EXPECT_TRUE(h.active("Canvas/SuccessPanel/Star1"));
  EXPECT_FALSE(h.active("Canvas/SuccessPanel/Star2"));
  EXPECT_FALSE(h.active("Player"));
}

}  // namespace
