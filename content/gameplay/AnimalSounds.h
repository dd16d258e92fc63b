#pragma once
// What a hunter hears of the animals: each living animal calls now and then, its feet fall
// in the grass or the snow as it walks or runs, and it gives an alarm when something startles
// it into a run. The sounds come from the animal, so its side and distance can be heard.
#include <random>
#include <string>

#include "platform/core/Audio.h"
#include "platform/core/Engine.h"

// One per animal, added by the soundscape.
class AnimalVoice : public tl::Behaviour {
  TL_COMPONENT(AnimalVoice, tl::Behaviour)
 public:
  bool deep = false;  // big animals bellow, small ones bleat
  int calls = 0, steps = 0, alarms = 0;
  std::string last_step;  // the footstep clip last played

  void on_first_frame() override;
  void on_frame() override;

 private:
  tl::AudioClipPtr call_clip_, alarm_clip_, grass_, snow_;
  tl::Vec3 last_pos_;
  bool have_pos_ = false;
  float next_call_ = 0, step_left_ = 0, since_alarm_ = 100, slow_for_ = 0;
  // Its own dice, so the sounds never shift the game's random draws.
  std::minstd_rand dice_;
  float roll(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(dice_); }
};

// On the gameplay scene: gives every animal that arrives (with the level's pieces, or later)
// its voice.
class AnimalSoundscape : public tl::Behaviour {
  TL_COMPONENT(AnimalSoundscape, tl::Behaviour)
 public:
  float scan_every = 0.5f;  // seconds of real time
  void on_frame() override;

 private:
  float next_scan_ = 0;
};

// Whether an animal of this name bellows rather than bleats.
bool animal_has_deep_voice(const std::string& name);
