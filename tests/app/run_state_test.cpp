// Each run in one process starts as a launch would: what one run leaves in the game's
// run-wide state (written by code or by name, as a script does) is gone in the next.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Scenario.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "menus/Guns_Selection.h"
#include "menus/MissionSelection.h"
#include "platform/core/ContentRegistry.h"
#include "services/Game_Handler.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

Options options(const char* dir) {
  Options o;
  o.command = "run";
  o.quiet = true;
  o.data_dir = ::testing::TempDir() + dir;
  o.fresh = true;
  return o;
}

TEST(RunState, ASecondRunStartsFromLaunchValues) {
  const int last_level = ContentRegistry::content_sizes().levels - 1;
  {
    App app(options("/run-state-1"));
    EXPECT_EQ(Global_Scripts::CurrLevelIndex, last_level) << "a run opens on the last level";
    ScenarioRunner runner(app);
    // Scripts write by name; code writes by the class's own names: both reach the run's state.
    auto r = runner.run_text("scene \"Game_Play\"\nframes 2\nset LevelsHandler.isInfrared true\nset DamageManager.KilledAnimal 2\n"
                             "set Guns_Selection.checkGunIndex 4\nset MissionSelection.ActiveMission true\n"
                             "set Global_Scripts.CurrLevelIndex 3\nframes 2\n"
                             "expect LevelsHandler.isInfrared == true\nexpect Global_Scripts.CurrLevelIndex == 3\n",
                             "first.tls");
    ASSERT_EQ(r.exit_code, 0) << r.message;
    Game_Handler::Snow = true;
    EXPECT_TRUE(LevelsHandler::isInfrared);
    EXPECT_EQ(DamageManager::KilledAnimal, 2);
    EXPECT_EQ(Guns_Selection::checkGunIndex, 4);
    EXPECT_TRUE(LevelsHandler::instance) << "the level set-up registered itself";
  }
  App next(options("/run-state-2"));
  EXPECT_EQ(Global_Scripts::CurrLevelIndex, last_level);
  EXPECT_FALSE(LevelsHandler::isInfrared);
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  EXPECT_EQ(Guns_Selection::checkGunIndex, 0);
  EXPECT_FALSE(MissionSelection::ActiveMission);
  EXPECT_FALSE(Game_Handler::Snow);
  EXPECT_FALSE(LevelsHandler::instance);
}

}  // namespace
}  // namespace tl
