/*
 * Turns the movement of animals into sound. AnimalSoundscape looks through the thermal signatures
 * at intervals and gives an AnimalVoice, plus an AudioSource where there is none, to those that
 * also have a health. Each voice then works out its speed from its change of position between
 * frames, and that speed decides alarms, footsteps and calls, which all play through the animal's
 * one AudioSource.
 */
#include "content/gameplay/AnimalSounds.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "level/AnimalHealth.h"
#include "platform/core/Render.h"
#include "services/Game_Handler.h"

TL_DESCRIBE(AnimalVoice) {
  t.field("deep", &AnimalVoice::deep)
      .field("calls", &AnimalVoice::calls)
      .field("steps", &AnimalVoice::steps)
      .field("alarms", &AnimalVoice::alarms)
      .field("last_step", &AnimalVoice::last_step);
}
TL_DESCRIBE(AnimalSoundscape) { t.field("scan_every", &AnimalSoundscape::scan_every); }

namespace {
// A walk is about 1.4 m/s, a run 5: below this an animal stands or grazes.
constexpr float kMoving = 0.4f;
constexpr float kRunning = 3.5f;
constexpr float kCalm = 2.0f;
}  // namespace

bool animal_has_deep_voice(const std::string& name) {
  for (const char* big : {"Moose", "Bull", "Bear", "Elephant", "Hippo", "Bronto", "Tyranno", "Stego", "Parasaur", "Croc"})
    if (name.find(big) != std::string::npos) return true;
  return false;
}

void AnimalVoice::on_first_frame() {
  call_clip_ = tl::make_clip(deep ? "call_deep" : "call_high", deep ? 1.6f : 1.05f);
  alarm_clip_ = tl::make_clip("alarm", 0.5f);
  grass_ = tl::make_clip("step_grass", 0.16f);
  snow_ = tl::make_clip("step_snow", 0.22f);
  tl::Vec3 p = object().position();
  // Name and starting spot are mixed, so animals that share a name still tend to draw different
  // waits and pitches.
  dice_.seed(static_cast<unsigned>(std::hash<std::string>{}(object().name)) ^
             static_cast<unsigned>(std::lround(p.x * 131 + p.z * 17)));
  // Not every animal of the valley calls in the same second.
  next_call_ = roll(2.0f, 12.0f);
}

void AnimalVoice::on_frame() {
  const tl::Time& t = engine().time();
  const float dt = t.delta_time;
  if (dt <= 1e-5f) return;  // paused, or time all but stopped
  auto* health = get<AnimalHealth>();
  if (health && health->isDead) return;
  auto* src = get<tl::AudioSource>();
  if (!src) return;

  tl::Vec3 p = object().position();
  float speed = 0;
  // The first frame has no earlier position, so speed stays 0 there. Height is left out: only
  // ground distance counts.
  if (have_pos_) {
    tl::Vec3 d = p - last_pos_;
    speed = std::sqrt(d.x * d.x + d.z * d.z) / dt;
  }
  last_pos_ = p;
  have_pos_ = true;

  // Startled: a run straight out of a calm walk or a stand.
  since_alarm_ += dt;
  if (speed < kCalm) slow_for_ += dt;
  if (speed > kRunning && slow_for_ > 1.0f && since_alarm_ > 6.0f) {
    src->play_one_shot(alarm_clip_, 1.0f);
    ++alarms;
    since_alarm_ = 0;
  }
  // Cleared after the alarm check, because clearing it earlier would leave no calm time to test. A
  // spell between 2 and 3.5 m/s also clears it, so speeding up gradually raises no alarm.
  if (speed >= kCalm) slow_for_ = 0;

  if (speed > kMoving) {
    step_left_ -= dt;
    if (step_left_ <= 0) {
      const tl::AudioClipPtr& clip = Game_Handler::Snow ? snow_ : grass_;
      src->play_one_shot(clip, speed > kRunning ? 1.0f : 0.6f);
      last_step = clip->name;
      ++steps;
      // Faster feet fall closer together: about 0.63 s apart at 1.4 m/s and 0.34 s at 5.
      step_left_ = std::clamp(0.75f / std::sqrt(speed), 0.18f, 0.8f);
    }
  } else {
    // The next move after a stand sounds its first step at once.
    step_left_ = 0;
  }

  next_call_ -= dt;
  if (next_call_ <= 0) {
    if (speed < kCalm) {
      src->set_pitch(roll(0.9f, 1.1f));
      src->play_one_shot(call_clip_, 1.0f);
      ++calls;
    }
    // Rolled again even when the animal moved too fast to call, so that call is dropped, not
    // postponed.
    next_call_ = roll(9.0f, 25.0f);
  }
}

void AnimalSoundscape::on_frame() {
  next_scan_ -= engine().time().unscaled_delta_time;
  if (next_scan_ > 0) return;
  next_scan_ = scan_every;
  // Every animal carries a heat signature for the thermal sight; living ones a health.
  for (tl::ThermalSignature* heat : engine().find_all<tl::ThermalSignature>()) {
    tl::Object& animal = heat->object();
    if (animal.get<AnimalVoice>() || !animal.get<AnimalHealth>()) continue;
    if (!animal.get<tl::AudioSource>()) animal.add<tl::AudioSource>();
    // `deep` must be set before on_first_frame, which picks the call clip once.
    animal.add<AnimalVoice>().deep = animal_has_deep_voice(animal.name);
  }
}
