// The typed level briefing and the locked-mode message.
#include "tests/level/level_fixture.h"

#include "content/tables/LevelTable.h"
#include "menus/MissionSelection.h"
#include "menus/ModeTypingText.h"
#include "menus/TypingText.h"

namespace {

using level_test::SmallScene;

// Checks the typed level briefing and the locked-mode message, first as plain strings and then
// typed into a label frame by frame. Both fixtures build the needed objects by hand and keep the
// typing component inactive until its references are set, since activation is what leads to
// typing. The timed tests then step frames and look at the label, the button that appears after a
// delay and, for the briefing, the time scale.
TEST(BriefingText, ComposesCountAnimalAndTime) {
  // The spacing around the animal comes from its table text, which is why level 11 has no gap
  // after the count. Times print without padding: 60 stays "60" and 240.5 keeps its fraction.
  struct Case {
    int level, kills;
    float time;
    const char* text;
  } cases[] = {{0, 3, 60, "KILL  3 MOOSE  WITH IN 60 SECONDS"},
               {11, 1, 120, "KILL  1TYRANNOSAURUS  WITH IN 120 SECONDS"},
               {14, 2, 180, "KILL  2 ELEPHANT AND DINASAUR WITH IN 180 SECONDS"},
               {19, 2, 240.5f, "KILL  2 BRONTOSAURUS  AND TIRANOSAURUS  WITH IN 240.5 SECONDS"},
               {20, 1, 60, ""},
               {-1, 1, 60, ""}};
  const std::vector<std::string> animals = briefing_animal_texts();
  for (const Case& c : cases) {
    // Keeps 20 and -1 from indexing outside the list; for them the comparison is between empty
    // strings.
    bool known = c.level >= 0 && c.level < static_cast<int>(animals.size());
    EXPECT_EQ(known ? TypingText::briefing(animals[static_cast<size_t>(c.level)], c.kills, c.time) : "", c.text) << c.level;
  }
}

struct BriefingTest : SmallScene {
  TypingText* typing = nullptr;
  tl::Text* label = nullptr;
  tl::Object* claim = nullptr;
  // Sets up the level data before the components that read it wake up. Levels outside 0 to 19
  // leave the tables at zero, so writes stay inside the 20 entries.
  void open(int level, int kills, float time) {
    Global_Scripts::CurrLevelIndex = level;
    hud->kills.assign(20, 0);
    if (level >= 0 && level < 20) hud->kills[level] = kills;
    tl::Object& lo = scene().create("LevelsHandler");
    lo.set_active(false);
    auto& lh = lo.add<LevelsHandler>();
    lh.TargetCount.assign(20, 0);
    lh.TimeCount.assign(20, 0);
    if (level >= 0 && level < 20) lh.TimeCount[level] = time;
    lo.set_active(true);
    label = &scene().create("DlgBar_Text").add<tl::Text>();
    label->text = "old";
    claim = &scene().create("ClaimBtn");
    claim->set_active(false);
    tl::Object& panel = scene().create("ObjectivePanel");
    panel.set_active(false);
    typing = &panel.add<TypingText>();
    typing->DlgBar_Text = label;
    typing->ClaimBtn = claim;
    typing->AnimalTexts = briefing_animal_texts();
    // A nearly stopped clock serves as a marker: a later value of 1 shows that typing began.
    engine.time().time_scale = 0.0000001f;
    panel.set_active(true);
  }
};

TEST_F(BriefingTest, TypesOneCharacterPerPauseThenOffersTheButtonAfterTwoSeconds) {
  open(0, 3, 60);
  EXPECT_FLOAT_EQ(engine.time().time_scale, 0.0000001f) << "nothing before the first frame";
  frames(1);
  EXPECT_FLOAT_EQ(engine.time().time_scale, 1) << "typing sets the time scale to 1";
  EXPECT_EQ(label->text, "K");
  frames(4);
  EXPECT_EQ(label->text, "KILL ");
  const std::string full = "KILL  3 MOOSE  WITH IN 60 SECONDS";
  frames(static_cast<int>(full.size()));
  EXPECT_EQ(label->text, full);
  EXPECT_EQ(typing->Complete_Text, full);
  EXPECT_FALSE(claim->active_self());
  // 38 frames have run by now, the 33 characters plus 5. Subtracting them puts the clock at 1.95
  // s, so the two seconds count from the start of typing and not from its end.
  seconds(2.0 - engine.time().delta_time * (full.size() + 5) - 0.05);
  EXPECT_FALSE(claim->active_self());
  seconds(0.1);
  EXPECT_TRUE(claim->active_self());
}

TEST_F(BriefingTest, LevelOutsideTheTwentyShowsNothing) {
  open(20, 1, 60);
  frames(5);
  EXPECT_FLOAT_EQ(engine.time().time_scale, 0.0000001f) << "no typing started";
  // Game time has to run normally here, so that a button delayed by two seconds would have had its
  // chance to appear.
  engine.time().time_scale = 1;
  seconds(3);
  EXPECT_EQ(label->text, "old");
  EXPECT_FALSE(claim->active_self());
}

TEST_F(BriefingTest, ASecondMessageWhileTypingIsTypedOnByBothRuns) {
  open(0, 1, 90);
  frames(1);
  EXPECT_EQ(label->text, "K");
  typing->ShowDlgBar("XYZ");
  // The new run types X, Y and Z while the old one, already past index 0, adds its own Y and Z.
  // Six frames are enough for both to finish.
  frames(6);
  // The first run is one character in and carries on through the new message.
  EXPECT_EQ(label->text, "XYYZZ");
}

TEST(LockedModeText, MessagePerModeAndNoneForOthers) {
  EXPECT_EQ(ModeTypingText::locked_message(0), "SNIPER MODE IS LOCKED NOW PLAY SAFARI MODE FIRST");
  EXPECT_EQ(ModeTypingText::locked_message(1), "CLASSIC MODE IS LOCKED NOW PLAY SAFARI MODE FIRST");
  EXPECT_EQ(ModeTypingText::locked_message(2), "FREE MODE IS LOCKED NOW PLAY SAFARI MODE FIRST");
  EXPECT_EQ(ModeTypingText::locked_message(3), "");
  EXPECT_EQ(ModeTypingText::locked_message(-1), "");
}

struct LockedModeTest : SmallScene {
  ModeTypingText* typing = nullptr;
  tl::Object *ok = nullptr, *locked = nullptr, *mission = nullptr;
  tl::Text* label = nullptr;
  void open(int mode) {
    tl::Object& ms = scene().create("MissionSelection");
    ms.set_active(false);
    ms.add<MissionSelection>().modeindex = mode;
    // The object stays inactive, so the test publishes the instance itself instead of relying on
    // activation.
    MissionSelection::instance = ms.get<MissionSelection>();
    label = &scene().create("Dlg").add<tl::Text>();
    ok = &scene().create("OkBtn");
    ok->set_active(false);
    locked = &scene().create("LockedModePanel");
    mission = &scene().create("MissionPanel");
    mission->set_active(false);
    tl::Object& o = scene().create("ModeTyping");
    o.set_active(false);
    typing = &o.add<ModeTypingText>();
    typing->DlgBar_Text = label;
    typing->OkBtn = ok;
    typing->LockedModePanel = locked;
    typing->MissionPanel = mission;
    o.set_active(true);
  }
  // The static pointer is cleared before the scene goes away, so it cannot dangle into the next
  // test.
  void TearDown() override {
    MissionSelection::instance = nullptr;
    SmallScene::TearDown();
  }
};

TEST_F(LockedModeTest, TypesTheModesMessageAndOffersOkAfterASecond) {
  open(1);
  seconds(0.9);
  EXPECT_FALSE(ok->active_self());
  seconds(0.2);
  EXPECT_TRUE(ok->active_self());
  // The button appears at about one second whether or not the 49 characters are done, so the full
  // text is checked a second later.
  seconds(1);
  EXPECT_EQ(label->text, "CLASSIC MODE IS LOCKED NOW PLAY SAFARI MODE FIRST");
  typing->LockedOkBtn();
  EXPECT_FALSE(locked->active_self());
  EXPECT_TRUE(mission->active_self());
  EXPECT_FALSE(label->object().active_self());
}

TEST_F(LockedModeTest, ModeThreeTypesNothing) {
  open(3);
  // Two seconds is past the point where the other modes show the button.
  seconds(2);
  EXPECT_EQ(label->text, "");
  EXPECT_FALSE(ok->active_self());
}

}  // namespace
