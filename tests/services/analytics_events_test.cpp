// The two analytics wrappers: event names, log lines, and what happens when a service fails.
#include <filesystem>
#include <fstream>

#include "platform/analytics/EventFileAnalytics.h"
#include "services/CloudCustomAnalytics.h"
#include "services/CustomAnalytics.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

using Analytics = Launch;

// The last name in engine_events is compared after each call. The number follows the event name
// without a separator, so VehicleSelection(3) gives Selected_Vehicle3.
TEST_F(Analytics, EngineEventNamesCarryTheNumber) {
  struct Case {
    void (*send)(int);
    int arg;
    const char* name;
  };
  const Case cases[] = {{&CustomAnalytics::VehicleSelection, 3, "Selected_Vehicle3"},
                        {&CustomAnalytics::LevelStarted, 0, "Started_Level0"},
                        {&CustomAnalytics::LevelPause, 12, "Paused_Level12"},
                        {&CustomAnalytics::ModeSelection, 1, "Selected_Mode1"},
                        {&CustomAnalytics::LevelSelection, 4, "Selected_Level4"},
                        {&CustomAnalytics::LevelResume, 5, "Resumed_Level5"},
                        {&CustomAnalytics::LevelFail, 6, "Failed_Level6"},
                        {&CustomAnalytics::LevelComplete, 7, "Completed_Level7"},
                        {&CustomAnalytics::Restart, 8, "Restarted_Level8"},
                        {&CustomAnalytics::NextLevel, 19, "Next_Level19"}};
  for (const Case& c : cases) {
    c.send(c.arg);
    EXPECT_EQ(engine_events.events.back(), c.name);
  }
  CustomAnalytics::MainMenu("MainMenu");
  CustomAnalytics::CustomEventModified("big bull");
  EXPECT_EQ(engine_events.events.back(), "big bull");
  // One success line per call: ten from the table plus the two text calls above make 12, so a call
  // that logged twice or not at all would show here.
  EXPECT_EQ(logged_count("Analytics Work"), 12);
}

// Names join their parts with underscores, but spaces inside an argument fare differently by
// event. A design event or a failed level turns them into underscores (big bull down gives
// big_bull_down), while a started or selected level keeps them (level_started_snow 2).
TEST_F(Analytics, RemoteEventNamesAndTheirLogLines) {
  struct Case {
    std::function<void()> send;
    std::string name;
    // Kept apart from the name because the two can differ: level_started_0 is sent, yet its log
    // line reads level_started0.
    std::vector<std::string> lines;
  };
  // In the three-argument calls the first argument stays out of the event name: north woods, river
  // bend and 3 give level_failed_river_bend_3, and north woods shows up only in a log line.
  const std::vector<Case> cases = {
      {[] { CloudCustomAnalytics::logSelectVehicle("3"); }, "select_vehicle_3", {"Analytics: select_vehicle_3"}},
      {[] { CloudCustomAnalytics::logLevelStarted("0"); },
       "level_started_0",
       {"level  0", "Analytics: level_started0", "Analytics: logLevelStarted:0"}},
      {[] { CloudCustomAnalytics::logLevelStarted("snow 2"); }, "level_started_snow 2",
       {"level  snow 2", "Analytics: level_startedsnow 2", "Analytics: logLevelStarted:snow 2"}},
      {[] { CloudCustomAnalytics::logDesignEvent("big bull down"); }, "big_bull_down", {"Analytics: big_bull_down"}},
      {[] { CloudCustomAnalytics::logLevelPaused("4"); }, "level_Paused_4", {"Analytics: level_Paused_4"}},
      {[] { CloudCustomAnalytics::logLevelSelection("a b"); },
       "level_selection_a b",
       {"level  a b", "Analytics: level_selectiona b", "Analytics: logLevelSelection:a b"}},
      {[] { CloudCustomAnalytics::logNotificationOpened("x"); }, "Open_x", {"level  x", "Analytics: Open_x"}},
      {[] { CloudCustomAnalytics::logLevelFailed("river bend"); }, "level_failed_river_bend",
       {"Analytics: level_failed_river_bend"}},
      {[] { CloudCustomAnalytics::logLevelFailed("north woods", "river bend", "3"); }, "level_failed_river_bend_3",
       {"Analytics: level_failed_river_bend_3", "Analytics: logLevelFailed:north woods:river_bend:3"}},
      {[] { CloudCustomAnalytics::logLevelCompleted("9"); }, "level_completed_9", {"Analytics: level_completed_9"}},
      {[] { CloudCustomAnalytics::logLevelCompleted("w", "9", "1"); }, "level_completed_9_1",
       {"Analytics: level_completed_9_1"}},
      {[] { CloudCustomAnalytics::logLevelStarted("w", "5", "2"); }, "level_started_5_2",
       {"Analytics: level_started5_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = engine->log_lines().size();
    c.send();
    EXPECT_EQ(remote_events.events.back(), c.name);
    // Copies just the tail written since the mark taken before the call, so an extra, missing or
    // reordered line fails the comparison.
    std::vector<std::string> written(engine->log_lines().begin() + static_cast<long>(before), engine->log_lines().end());
    EXPECT_EQ(written, c.lines);
  }
}

TEST_F(Analytics, EngineServiceFailingOnceIsAskedAgainForItsVerdict) {
  // The single throw is used up by the first attempt. The second one returns the result set below,
  // and its name is logged in place of Analytics Work.
  engine_events.throw_next = 1;
  engine_events.result = tl::AnalyticsResult::TooManyRequests;
  CustomAnalytics::LevelStarted(2);
  EXPECT_TRUE(logged("TooManyRequests"));
  EXPECT_FALSE(logged("Analytics Work"));
  EXPECT_EQ(engine_events.events, std::vector<std::string>{"Started_Level2"});
}

TEST_F(Analytics, EngineServiceFailingTwiceNeverReachesTheCaller) {
  // With both attempts throwing there is no result to log, so the exception's text goes to the log
  // instead.
  engine_events.throw_next = 2;
  EXPECT_NO_THROW(CustomAnalytics::VehicleSelection(1));
  EXPECT_TRUE(logged("Analytics: Error in Analytics: service unavailable"));
}

TEST_F(Analytics, RemoteFailureIsLoggedAndSwallowed) {
  // One throw is enough here: unlike the engine wrapper, the remote one does not get a second
  // attempt.
  remote_events.throw_next = 1;
  EXPECT_NO_THROW(CloudCustomAnalytics::logSelectVehicle("2"));
  EXPECT_TRUE(logged("Analytics: Error in Analytics: service unavailable"));
  EXPECT_FALSE(logged("Analytics: select_vehicle_2"));
}

TEST_F(Analytics, MissingServicesAreReportedNotFaked) {
  // Null means the service was not set up. The two wrappers report it differently: the engine one
  // logs the NotInitialized result, the remote one an error line.
  services.engine_analytics = nullptr;
  services.remote_analytics = nullptr;
  CustomAnalytics::LevelStarted(1);
  CloudCustomAnalytics::logSelectVehicle("1");
  EXPECT_TRUE(logged("NotInitialized"));
  EXPECT_TRUE(logged("Analytics: Error in Analytics: remote analytics is not set up"));
  EXPECT_FALSE(logged("Analytics: select_vehicle_1"));
}

TEST_F(Analytics, MenusSendNothingWithoutANetwork) {
  device.set_reachability_override(tl::Reachability::NotReachable);
  open("MainMenu");
  open("Gun Selection");
  Guns_Selection::instance->onSelect();
  EXPECT_TRUE(engine_events.events.empty());
  EXPECT_TRUE(remote_events.events.empty());
}

// Gives each test a folder of its own for the events file. SetUp only clears the path, so the
// service has to create the folder on its first write.
class EventFile : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("tl-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    Launch::TearDown();
  }
  // Services built here append to the same events.jsonl and differ only in name and log prefix.
  // The log callback captures the fixture, so a service must not outlive the test.
  tl::EventFileAnalytics service(const std::string& name, const std::string& prefix) {
    return tl::EventFileAnalytics({name, prefix, dir / "events.jsonl", &device, [this](std::string_view l) {
                                     engine->log(l);
                                   }});
  }
  std::vector<std::string> lines() {
    std::ifstream f(dir / "events.jsonl");
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(EventFile, EachEventIsLoggedAndWrittenAsOneJsonLine) {
  auto remote = service("remote", "[remote analytics] ");
  auto local = service("engine", "[engine analytics] ");
  EXPECT_EQ(remote.send("select_vehicle_3"), tl::AnalyticsResult::Ok);
  // The quotes and the line break exercise the escaping. A raw line break would spread this event
  // over two lines and make the count below 3 instead of 2.
  EXPECT_EQ(local.send("say \"hi\"\n"), tl::AnalyticsResult::Ok);
  EXPECT_TRUE(logged("[remote analytics] select_vehicle_3"));
  const auto written = lines();
  ASSERT_EQ(written.size(), 2u);
  // Read after both sends, so the comparison needs a device clock that stands still during the
  // test.
  const std::string when = tl::Device::format_round_trip(device.now());
  EXPECT_EQ(written[0], "{\"time\":\"" + when + "\",\"service\":\"remote\",\"name\":\"select_vehicle_3\"}");
  EXPECT_EQ(written[1], "{\"time\":\"" + when + "\",\"service\":\"engine\",\"name\":\"say \\\"hi\\\"\\n\"}");
}

TEST_F(EventFile, NothingIsSentOrWrittenWithoutANetwork) {
  auto remote = service("remote", "[remote analytics] ");
  device.set_reachability_override(tl::Reachability::NotReachable);
  // Any result but Ok will do. The refusal has to come before the file is created, the line logged
  // or the event counted.
  EXPECT_NE(remote.send("level_started_0"), tl::AnalyticsResult::Ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "events.jsonl"));
  EXPECT_FALSE(logged("[remote analytics] level_started_0"));
  EXPECT_EQ(remote.events_sent(), 0);
}

TEST_F(EventFile, UnwritableFileKeepsTheGameGoing) {
  std::filesystem::create_directories(dir);
  // A regular file cannot have children, so opening a path below it fails whatever rights the user
  // has.
  std::ofstream(dir / "blocker") << "x";
  tl::EventFileAnalytics svc({"engine", "[engine analytics] ", dir / "blocker" / "events.jsonl", &device,
                              [this](std::string_view l) { engine->log(l); }});
  EXPECT_NO_THROW(svc.send("MainMenu"));
  // The second send meets the same failure, but the complaint about the file must appear just
  // once.
  EXPECT_NO_THROW(svc.send("MainMenu"));
  EXPECT_TRUE(logged("[engine analytics] MainMenu"));
  EXPECT_EQ(logged_count("[engine analytics] cannot write the events file " + (dir / "blocker" / "events.jsonl").string()),
            1);
}

}  // namespace
}  // namespace menus_test
