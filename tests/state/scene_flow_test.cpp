// The loading screen's fixed bar and the splash's one-time consent.
#include <gtest/gtest.h>

#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/store/Store.h"
#include "state/Ads_Loading.h"
#include "state/Global_Scripts.h"
#include "state/LoadSplash.h"
#include "state/SceneLoader.h"

namespace {

// Gives the loading sequence a component to run on. Target and step are handed over when Go() is
// called, so a test sets them first.
class LoaderDriver : public tl::Behaviour {
  TL_COMPONENT(LoaderDriver, tl::Behaviour)
 public:
  tl::Ref<tl::Object> bar;
  tl::Ref<tl::Text> text;
  std::string target;
  float step = 0.01f;
  void Go() { start_sequence(tl::run_scene_loader(*this, bar, text, target, step)); }
};
TL_DESCRIBE(LoaderDriver) { t.op("Go", &LoaderDriver::Go); }

// Builds the From scene with bar, label and driver, and keeps raw pointers to the objects of that
// scene. To exists just to be switched to.
struct LoaderFixture : ::testing::Test {
  tl::Engine e;
  LoaderDriver* driver = nullptr;
  tl::Image* bar = nullptr;
  tl::Text* text = nullptr;
  void SetUp() override {
    e.echo_log = false;
    e.register_scene("From", 0, [](tl::Scene& s) {
      auto& b = s.create("Bar");
      auto& img = b.add<tl::Image>();
      img.image_type = tl::ImageType::Filled;
      // The frame counts expected below hold for a bar that starts at 0.
      img.set_fill_amount(0);
      auto& t = s.create("Percent").add<tl::Text>();
      auto& d = s.create("Controller").add<LoaderDriver>();
      d.bar = b.ref();
      d.text = tl::Ref<tl::Text>(&t);
    });
    e.register_scene("To", 1, [](tl::Scene& s) { s.create("Arrived"); });
    e.open_scene("From");
    driver = e.find_first<LoaderDriver>();
    bar = e.find("Bar")->get<tl::Image>();
    text = e.find("Percent")->get<tl::Text>();
    driver->target = "To";
  }
  // Frames from the press until the new scene is the active one.
  int frames_to_switch(int limit = 1000) {
    // The press happens here, so a test calls this once and sets step or fill amount beforehand.
    // If the limit passes without a switch, the result is -1.
    driver->Go();
    for (int i = 1; i <= limit; ++i) {
      e.frame(1.0f / 60);
      if (e.active_scene()->name() == "To") return i;
    }
    return -1;
  }
};

TEST_F(LoaderFixture, MenuBarTakes101FramesFromEmpty) {
  driver->step = 0.01f;
  // A hundred steps of 0.01 add up to 1 on paper, but the bar is still short of full after 100
  // frames, so the switch is seen on frame 101.
  EXPECT_EQ(frames_to_switch(), 101);
}

TEST_F(LoaderFixture, GameplayBarTakes201FramesFromEmpty) {
  // Half the step needs twice the steps: 200, plus the same one extra frame.
  driver->step = 0.005f;
  EXPECT_EQ(frames_to_switch(), 201);
}

TEST_F(LoaderFixture, TextShowsHundredOneFrameBeforeTheBarIsFull) {
  driver->Go();
  for (int i = 0; i < 100; ++i) e.frame(1.0f / 60);
  // The label rounds to whole percent, so it can read 100% while the bar is still slightly below
  // 1.
  EXPECT_LT(bar->fill_amount(), 1.0f);
  EXPECT_EQ(text->text, "<size=35>100%</size>");
  EXPECT_EQ(e.active_scene()->name(), "From");
}

TEST_F(LoaderFixture, FullBarActivatesOnceTheLoadReachesNinety) {
  bar->set_fill_amount(1);
  int n = frames_to_switch();
  // Checked separately because the -1 of a switch that did not happen would pass the upper bound.
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 3);
}

TEST(LoadingText, RoundsToWholePercent) {
  EXPECT_EQ(tl::loading_percent_text(0.424f), "<size=35>42%</size>");
  EXPECT_EQ(tl::loading_percent_text(0.0f), "<size=35>0%</size>");
  EXPECT_EQ(tl::loading_percent_text(1.0f), "<size=35>100%</size>");
}

// The store outlives the engine: launch() replaces the engine and keeps the store, which makes a
// second call act like a restart with saved data. The store is declared first, so it is destroyed
// after the engine that points to it.
struct SplashFixture : ::testing::Test {
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  std::unique_ptr<tl::Engine> e;
  void launch() {
    e = std::make_unique<tl::Engine>();
    e->echo_log = false;
    e->store = store.get();
    e->register_scene("Splash", 0, [](tl::Scene& s) {
      auto& consent = s.create("Consent");
      s.create("Splash").add<LoadSplash>().consent = consent.ref();
    });
    e->register_scene("MainMenu", 1, [](tl::Scene& s) { s.create("Menu"); });
    e->open_scene("Splash");
  }
  void run_seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) e->frame(1.0f / 60);
  }
};

TEST_F(SplashFixture, ConsentShownOnFirstLaunchOnlyEvenIfNeverAccepted) {
  launch();
  run_seconds(10);
  EXPECT_EQ(e->active_scene()->name(), "Splash") << "the notice waits for the player";
  EXPECT_TRUE(e->find("Consent"));
  EXPECT_EQ(store->get_int("Consent"), 1);

  launch();  // second launch: straight through
  e->frame(1.0f / 60);
  EXPECT_FALSE(e->find("Consent"));
  // With the frame above this makes 1 + 234 = 235 frames, just short of the 240 that make 4 s. The
  // 12 frames of the next run go past that mark.
  run_seconds(3.9f);
  EXPECT_EQ(e->active_scene()->name(), "Splash");
  run_seconds(0.2f);
  EXPECT_EQ(e->active_scene()->name(), "MainMenu");
  EXPECT_EQ(store->get_int("LowQuality"), 1);
}

TEST_F(SplashFixture, AcceptHidesTheNoticeAndHandsOverFourSecondsLater) {
  launch();
  e->frame(1.0f / 60);
  // Called directly, in place of the player's press on the notice.
  e->find_first<LoadSplash>()->MainMenu();
  EXPECT_FALSE(e->find("Consent"));
  run_seconds(4.1f);
  EXPECT_EQ(e->active_scene()->name(), "MainMenu");
}

TEST(AdsLoading, HandsOverAfterFiveSeconds) {
  tl::Engine e;
  e.echo_log = false;
  e.register_scene("Splash", 0, [](tl::Scene& s) { s.create("Splash").add<Ads_Loading>(); });
  e.register_scene("MainMenu", 1, [](tl::Scene&) {});
  e.open_scene("Splash");
  // 299 frames is one short of 5 s at 60 frames per second. The three further frames leave room
  // for the switch itself.
  for (int i = 0; i < 299; ++i) e.frame(1.0f / 60);
  EXPECT_EQ(e.active_scene()->name(), "Splash");
  for (int i = 0; i < 3; ++i) e.frame(1.0f / 60);
  EXPECT_EQ(e.active_scene()->name(), "MainMenu");
}

}  // namespace
