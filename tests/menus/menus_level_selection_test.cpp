// The selection screen: modes, environment, and the twenty-level list.
#include "menus/MissionSelection.h"
#include "services/Game_Handler.h"
#include "state/Global_Scripts.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

// Drives the selection screen by pressing its buttons and running the game's clock, then checks
// what the player would see, what the store holds, which events went out and which scene follows.
// Tests that need progress write "Unlocked" to the store before opening the scene. The list lies
// behind the modes panel, so open_level_list() has to follow open(), except where ActiveMission
// brings the list up by itself. The helpers read through MissionSelection::instance and so
// describe the scene opened last.
class LevelSelection : public Launch {
 protected:
  tl::Object& level(int i) { return *MissionSelection::instance->LevelsAnim[static_cast<size_t>(i)]; }
  int stars_shown(int i) {
    int n = 0;
    for (auto& s : MissionSelection::instance->OurStars[static_cast<size_t>(i)].TotalStars) n += s->active_self();
    return n;
  }
  // Both signs must agree: child 0 hidden and child 1 reading "UNLOCKED". A level showing just one
  // of them counts as locked here, so a half-updated entry fails the check for an open level.
  bool unlocked_look(int i) {
    return !level(i).child(0)->active_self() && level(i).child(1)->get<tl::Text>()->text == "UNLOCKED";
  }
  bool animating(int i) { return level(i).get<tl::Animator>()->enabled(); }
  float row_x() { return MissionSelection::instance->LevelContainer->anchored_position.x; }
  // Safari, its opening animation, then the list's own intro.
  void open_level_list() {
    press("Canvas/ModesPanel/ModesContainer/Modes/Sniper");
    seconds(2.2f);
  }
};

// One stored progress value and the list it should produce. With unlocked = 5, levels 0 to 4 show
// stars, level 5 is open without stars and is where the list rests, and 6 to 19 look locked.
// Indices stop at 19, so 20 still rests on 19.
struct ListCase {
  int unlocked;
  int last_star_level;  // -1: no stars anywhere
  int last_open;        // levels 0..last_open look unlocked and start
  int scrolled_to;      // X_Axis entry the list rests on
};

class LevelList : public LevelSelection, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LevelList, LocksStarsScrollAndTheNewestLevel) {
  const ListCase c = GetParam();
  store->set_int("Unlocked", c.unlocked);
  open("Level Selection");
  open_level_list();
  ASSERT_TRUE(active("Canvas/LevelsPanel"));
  EXPECT_FALSE(active("Canvas/ModesPanel"));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // TotalStarsNum counts from zero, so an entry of 2 means three stars on show. A
    // last_star_level of -1 is below every index and expects none anywhere.
    const int expected_stars = i <= c.last_star_level ? MissionSelection::instance->TotalStarsNum[static_cast<size_t>(i)] + 1 : 0;
    EXPECT_EQ(stars_shown(i), expected_stars);
    EXPECT_EQ(unlocked_look(i), i <= c.last_open);
    // Just the level the list rests on may animate; a second running animator fails here.
    EXPECT_EQ(animating(i), i == c.scrolled_to);
  }
  EXPECT_EQ(row_x(), MissionSelection::instance->X_Axis[static_cast<size_t>(c.scrolled_to)]);
  EXPECT_EQ(MissionSelection::instance->checkpos, row_x());
}

// 20 is a finished campaign: everything open, resting on the last level.
INSTANTIATE_TEST_SUITE_P(Unlocked, LevelList,
                         ::testing::Values(ListCase{0, -1, 0, 0}, ListCase{5, 4, 5, 5}, ListCase{19, 19, 19, 19},
                                           ListCase{20, 19, 19, 19}),
                         [](const auto& info) { return "Unlocked" + std::to_string(info.param.unlocked); });

TEST_F(LevelSelection, ListScrollsFurtherForLaterLevels) {
  // This is a reference to the static pointer itself, not a copy of it, so it can be bound before
  // the scene opens and still reach the instance that exists afterwards.
  auto& x = MissionSelection::instance;
  open("Level Selection");
  ASSERT_EQ(x->X_Axis.size(), 20u);
  EXPECT_EQ(x->X_Axis[0], 0.0f);
  // Neighbouring levels may share a resting position, hence LE. The row moves towards negative x,
  // so the entries never rise, and the strict check after the loop rules out a list that does not
  // scroll at all.
  for (size_t i = 1; i < 20; ++i) EXPECT_LE(x->X_Axis[i], x->X_Axis[i - 1]);
  EXPECT_LT(x->X_Axis[19], x->X_Axis[0]);
}

// Nothing is written to "Unlocked" here, so level index 1 is still locked. "Level" must stay
// absent from the store, not merely unchanged in value.
TEST_F(LevelSelection, LockedLevelDoesNotStart) {
  open("Level Selection");
  open_level_list();
  press("Canvas/LevelsPanel/LevelsScroll/LevelsRect/Level2");
  EXPECT_EQ(Global_Scripts::CurrLevelIndex, 1);  // set before the lock check
  EXPECT_FALSE(active("Canvas/LoadingPanel"));
  EXPECT_FALSE(store->has_key("Level"));
  // Gives a delayed scene change time to show itself before the scene name is checked.
  frames(200);
  EXPECT_EQ(engine->active_scene()->name(), "Level Selection");
  EXPECT_TRUE(engine_events.events.empty());
}

// Button names count from 1 while indices count from 0: Level4 is index 3, and 3 is what the store
// and both event names carry. Comparing whole event lists also proves that each event is sent once
// and nothing else with it.
TEST_F(LevelSelection, UnlockedLevelStoresItselfReportsAndOpensTheGunShop) {
  store->set_int("Unlocked", 5);
  open("Level Selection");
  open_level_list();
  press("Canvas/LevelsPanel/LevelsScroll/LevelsRect/Level4");
  EXPECT_EQ(Global_Scripts::CurrLevelIndex, 3);
  EXPECT_EQ(store->get_int("Level"), 3);
  EXPECT_TRUE(active("Canvas/LoadingPanel"));
  EXPECT_EQ(engine_events.events, std::vector<std::string>{"Started_Level3"});
  EXPECT_EQ(remote_events.events, std::vector<std::string>{"level_started_3"});
  EXPECT_TRUE(run_until_scene("Gun Selection"));
}

// A damaged progress value must not lock the player out of the first level.
TEST_F(LevelSelection, NegativeProgressStillOpensLevelOne) {
  store->set_int("Unlocked", -7);
  open("Level Selection");
  open_level_list();
  press("Canvas/LevelsPanel/LevelsScroll/LevelsRect/Level1");
  EXPECT_TRUE(active("Canvas/LoadingPanel"));
  EXPECT_EQ(store->get_int("Level"), 0);
  EXPECT_TRUE(run_until_scene("Gun Selection"));
  EXPECT_EQ(store->get_int("Unlocked"), 0);  // the first menu's write mended it
}

// Being offline silences both event channels but must not hold up play: the loading panel still
// appears. Level1 is index 0, which is open without any stored progress.
TEST_F(LevelSelection, NoNetworkNoLevelEvents) {
  device.set_reachability_override(tl::Reachability::NotReachable);
  open("Level Selection");
  open_level_list();
  press("Canvas/LevelsPanel/LevelsScroll/LevelsRect/Level1");
  EXPECT_TRUE(engine_events.events.empty());
  EXPECT_TRUE(remote_events.events.empty());
  EXPECT_TRUE(active("Canvas/LoadingPanel"));
}

TEST_F(LevelSelection, LockedModeTypesItsMessageThenOffersOk) {
  open("Level Selection");
  const std::string panel = "Canvas/ModesPanel/ModesContainer/LockedModePanel";
  press("Canvas/ModesPanel/ModesContainer/Modes/Classic");
  EXPECT_TRUE(active(panel));
  EXPECT_FALSE(active("Canvas/ModesPanel/ModesContainer/MissionPanel"));
  EXPECT_EQ(find(panel + "/ModeImg").get<tl::Image>()->sprite, "mode_classic");
  EXPECT_TRUE(MissionSelection::instance->TotalModeHovers[2]->enabled());
  EXPECT_FALSE(MissionSelection::instance->TotalModeHovers[0]->enabled());
  // The text is still hidden 1.45 s after the press and showing 0.1 s later, which pins the start
  // of the typing between those two moments.
  seconds(1.45f);
  EXPECT_FALSE(active(panel + "/DlgBar_Text"));
  seconds(0.1f);
  ASSERT_TRUE(active(panel + "/DlgBar_Text"));
  const std::string typed = text(panel + "/DlgBar_Text").text;
  EXPECT_FALSE(typed.empty());
  EXPECT_LT(typed.size(), 20u);  // still typing, a character per 5 ms
  // About 2.85 s after the press the whole message stands but the button is missing; 0.2 s later
  // it is there. The button therefore has its own delay after the typing.
  seconds(1.3f);
  EXPECT_EQ(text(panel + "/DlgBar_Text").text, "CLASSIC MODE IS LOCKED NOW PLAY SNIPER MODE FIRST");
  EXPECT_FALSE(active(panel + "/OkBtn"));
  seconds(0.2f);
  EXPECT_TRUE(active(panel + "/OkBtn"));
  press(panel + "/OkBtn");
  EXPECT_FALSE(active(panel));
  EXPECT_TRUE(active("Canvas/ModesPanel/ModesContainer/MissionPanel"));
  // The panel is already hidden, so the children's own flags are read. Both must be off, or the
  // next locked mode would open with old text and a ready button.
  EXPECT_FALSE(find(panel + "/DlgBar_Text").active_self());
  EXPECT_FALSE(find(panel + "/OkBtn").active_self());
}

TEST_F(LevelSelection, EachLockedSlotTypesItsOwnMessage) {
  const std::pair<const char*, const char*> slots[] = {
      {"Safari", "SAFARI MODE IS LOCKED NOW PLAY SNIPER MODE FIRST"},
      {"Free", "FREE MODE IS LOCKED NOW PLAY SNIPER MODE FIRST"},
  };
  for (auto [button, message] : slots) {
    // Opening the scene again for each slot keeps the previous slot's message from being mistaken
    // for this one's.
    open("Level Selection");
    press(std::string("Canvas/ModesPanel/ModesContainer/Modes/") + button);
    seconds(3.1f);
    EXPECT_EQ(text("Canvas/ModesPanel/ModesContainer/LockedModePanel/DlgBar_Text").text, message);
  }
}

// The flag is static, so it can be set before the scene exists, and the opening that uses it
// clears it. The second opening therefore starts at the modes. No clock time is run before the row
// is checked: the list must be in place at once.
TEST_F(LevelSelection, ActiveMissionOpensTheListOnceThenModesAgain) {
  store->set_int("Unlocked", 6);
  MissionSelection::ActiveMission = true;
  open("Level Selection");
  EXPECT_TRUE(active("Canvas/LevelsPanel"));
  EXPECT_FALSE(active("Canvas/ModesPanel"));
  EXPECT_TRUE(active("Canvas/LevelsPanel/LevelBack"));
  EXPECT_EQ(row_x(), MissionSelection::instance->X_Axis[6]);
  EXPECT_TRUE(animating(6));
  EXPECT_FALSE(MissionSelection::ActiveMission);
  open("Level Selection");
  EXPECT_TRUE(active("Canvas/ModesPanel"));
  EXPECT_FALSE(active("Canvas/LevelsPanel"));
  EXPECT_TRUE(active("Canvas/ModesPanel/ModeBack"));
}

TEST_F(LevelSelection, LevelBackReturnsToModesAndTheOpeningPlaysAgain) {
  store->set_int("Unlocked", 3);
  open("Level Selection");
  open_level_list();
  press("Canvas/LevelsPanel/LevelBack");
  EXPECT_TRUE(active("Canvas/ModesPanel"));
  EXPECT_FALSE(active("Canvas/LevelsPanel"));
  // Moves the row away by hand, so the last check measures a new scroll and not the position left
  // from the first visit.
  MissionSelection::instance->LevelContainer->anchored_position = {0, 0};
  open_level_list();
  EXPECT_TRUE(active("Canvas/LevelsPanel"));
  EXPECT_EQ(row_x(), MissionSelection::instance->X_Axis[3]);
}

TEST_F(LevelSelection, EnvironmentButtonsChooseSnowOrForest) {
  open("Level Selection");
  open_level_list();
  EXPECT_FALSE(Game_Handler::Snow);
  press("Canvas/LevelsPanel/Environment/SnowBtn");
  EXPECT_TRUE(Game_Handler::Snow);
  // The Snow flag changes within the press itself, while the marks are looked at one frame later.
  frames(1);
  EXPECT_TRUE(active("Canvas/LevelsPanel/Environment/SnowBtn/Mark"));
  EXPECT_FALSE(active("Canvas/LevelsPanel/Environment/ForestBtn/Mark"));
  press("Canvas/LevelsPanel/Environment/ForestBtn");
  EXPECT_FALSE(Game_Handler::Snow);
  // The choice outlives the scene, for the hunt.
  press("Canvas/LevelsPanel/Environment/SnowBtn");
  open("Level Selection");
  EXPECT_TRUE(Game_Handler::Snow);
}

// Leaves from the modes panel, which is what a plain opening shows; LevelBack goes from the list
// to the modes only.
TEST_F(LevelSelection, ModeBackReturnsToTheMainMenu) {
  open("Level Selection");
  press("Canvas/ModesPanel/ModeBack");
  EXPECT_TRUE(run_until_scene("MainMenu", 30));
}

}  // namespace
}  // namespace menus_test
