/*
 * Keeps a source's playing state with or without a mixer: play() restarts the clock, on_frame()
 * advances it and ends a clip that has run out, and stop() clears the state. The sink hears of
 * play() and stop(), but not of a clip that ends by itself in on_frame().
 */
#include "platform/core/Audio.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace tl {

TL_DESCRIBE(AudioSource) { t.field("volume", &AudioSource::volume).field("loop", &AudioSource::loop); }

AudioSource::AudioSource() {}

void AudioSource::on_created() {
  if (play_on_awake && clip) play();
}

void AudioSource::on_disabled() {
  if (playing_) stop();
}

void AudioSource::play() {
  if (!clip) return;
  playing_ = true;
  play_time_ = 0;
  if (auto* sink = engine().audio_sink) sink->play(*this, *clip, mute ? 0 : volume, loop);
}

void AudioSource::stop() {
  playing_ = false;
  if (auto* sink = engine().audio_sink) sink->stop(*this);
}

// Leaves playing_ and play_time_ alone, so is_playing() does not report one-shots.
void AudioSource::play_one_shot(const AudioClipPtr& c, float volume_scale) {
  if (!c) return;
  ++one_shots_;
  if (auto* sink = engine().audio_sink) sink->one_shot(*this, *c, mute ? 0 : volume * volume_scale);
}

bool AudioSource::is_playing() const { return playing_; }

void AudioSource::set_pitch(float p) {
  if (p == pitch_) return;
  pitch_ = p;
  if (auto* sink = engine().audio_sink) sink->set_pitch(*this, p);
}

void AudioSource::on_frame() {
  if (!playing_ || !clip) return;
  const Engine& e = engine();
  if (e.audio_listener.pause && !ignore_listener_pause) return;
  // Pitch speeds up the clock: at pitch 2 a 0.5 s clip ends after 0.25 s of unscaled time.
  play_time_ += e.time().unscaled_delta_time * pitch_;
  if (!loop && play_time_ >= clip->length) playing_ = false;
}

}  // namespace tl
