// The animals a hunter hears: calls, footfalls in the grass or the snow, and silence once dead.
#include <gtest/gtest.h>

#include "../hud/gameplay_fixture.h"
#include "content/gameplay/AnimalSounds.h"
#include "level/AnimalHealth.h"
#include "platform/store/PlayerState.h"
#include "services/Game_Handler.h"

namespace {

using gameplay_test::Headless;

// Game time is played in whole levels or in a bare field, and the counters that each AnimalVoice
// keeps are compared with what should have been heard. The level tests need a scene opened and
// play started before time runs. The field test moves a deer by hand, so its speed is exact. The
// snow setting is static and outlives each game, so it is set before the level opens and cleared
// afterwards.
TEST(AnimalSounds, AnimalsOfTheLevelCallAndStepInTheirGround) {
  struct Case {
    bool snow;
    const char* step;
  };
  for (Case c : {Case{false, "step_grass"}, Case{true, "step_snow"}}) {
    SCOPED_TRACE(c.step);
    Headless h;
    Game_Handler::Snow = c.snow;
    h.open_level(0);
    h.start_play();
    h.play_seconds(45);
    auto voices = h.engine.find_all<AnimalVoice>();
    ASSERT_FALSE(voices.empty()) << "every animal of the level has a voice";
    int calls = 0, steps = 0;
    for (AnimalVoice* v : voices) {
      calls += v->calls;
      steps += v->steps;
      if (v->steps) {
        EXPECT_EQ(v->last_step, c.step);
      }
      auto* src = v->get<tl::AudioSource>();
      ASSERT_TRUE(src);
      // Ties the counters to real playback: each counted sound is one shot on this animal's own
      // source, and nothing else plays there.
      EXPECT_EQ(src->one_shots_played(), v->calls + v->steps + v->alarms);
    }
    EXPECT_GT(calls, 0);
    EXPECT_GT(steps, 0);

    // A dead animal falls silent.
    AnimalVoice* first = voices.front();
    auto* health = first->get<AnimalHealth>();
    ASSERT_TRUE(health);
    // The flag is set directly, without a shot, so only the voice's own response to it is tested.
    health->isDead = true;
    int before = first->calls + first->steps;
    h.play_seconds(30);
    EXPECT_EQ(first->calls + first->steps, before);
    Game_Handler::Snow = false;
  }
}

// Every shipped level, in both grounds, has animals that are heard.
TEST(AnimalSounds, EveryLevelIsHeard) {
  gameplay_test::in_play_on_every_level([](Headless& h, int, bool) {
    h.play_seconds(14);
    int voices = 0, sounds = 0;
    for (AnimalVoice* v : h.engine.find_all<AnimalVoice>()) {
      ++voices;
      sounds += v->calls + v->steps;
    }
    EXPECT_GT(voices, 0);
    EXPECT_GT(sounds, 0);
  });
}

// An animal that bolts from a stand gives one alarm; running on, or walking, gives none.
TEST(AnimalSounds, AStartledAnimalGivesTheAlarmOnce) {
  tl::Engine e;
  e.echo_log = false;
  AnimalVoice* voice = nullptr;
  tl::Object* deer = nullptr;
  e.register_scene("Field", 0, [&](tl::Scene& s) {
    deer = &s.create("Deer");
    deer->add<tl::AudioSource>();
    voice = &deer->add<AnimalVoice>();
  });
  e.open_scene("Field");
  // Moves the deer by a sixtieth of its speed before each frame of a sixtieth of a second: speed 6
  // for 3 seconds is 180 steps of 0.1.
  auto move = [&](float speed, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      deer->set_position(deer->position() + tl::Vec3{speed / 60, 0, 0});
      e.frame(1.0f / 60);
    }
  };
  move(0, 2);
  move(1.4f, 3);  // a walk startles nobody
  EXPECT_EQ(voice->alarms, 0);
  EXPECT_GT(voice->steps, 3);
  move(6, 3);
  EXPECT_EQ(voice->alarms, 1);
  move(0, 2);
  // This bolt starts 5 seconds after the first one, too soon for another alarm. The last one
  // starts 14 seconds after the first, following 8 seconds of standing, and counts.
  move(6, 1);
  EXPECT_EQ(voice->alarms, 1) << "not twice within a few seconds";
  move(0, 8);
  move(6, 1);
  EXPECT_EQ(voice->alarms, 2);
}

// The names carry endings such as "(Clone)" and "_2", as objects in a scene do, so the kind must
// be recognised without an exact match.
TEST(AnimalSounds, BigAnimalsBellowSmallOnesBleat) {
  struct Case {
    const char* name;
    bool deep;
  };
  for (Case c : {Case{"Moose(Clone)", true}, Case{"Bear", true}, Case{"Deer", false}, Case{"Rabbit_2", false}})
    EXPECT_EQ(animal_has_deep_voice(c.name), c.deep) << c.name;
}

}  // namespace
