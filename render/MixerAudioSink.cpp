#include "render/MixerAudioSink.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "render/SynthClips.h"

namespace tl {

namespace {
// The slopes that throw a shot back: two, on either side, a few hundred metres off.
constexpr float kEchoDistance = 340;
constexpr float kSpeedOfSound = 343;
}  // namespace

ClipSamples MixerAudioSink::samples(const AudioClip& clip) {
  // Samples the game made itself win over the synthesiser's.
  if (clip.samples && !clip.samples->empty()) return clip.samples;
  auto it = cache_.find(clip.name);
  if (it != cache_.end()) return it->second;
  ClipSamples s = synth_clip(clip.name);
  cache_.emplace(clip.name, s);
  if (!s && missing_.insert(clip.name).second) {
    if (Engine* e = current_engine()) e->log("audio: no sound for clip \"" + clip.name + "\"");
  }
  return s;
}

// What kind of sound a source makes decides where it is heard: the world's sounds come from
// their source, the interface and the ambience sound in the player's head.
void MixerAudioSink::voice(const AudioSource& src, const AudioClip& clip) {
  ClipPlace where = synth_clip_place(clip.name);
  mixer_.set_ignore_pause(&src, src.ignore_listener_pause);
  mixer_.set_bus(&src, where == ClipPlace::Ambience ? SoundBus::Ambience : SoundBus::Effects);
  bool placed = where == ClipPlace::World && !src.ignore_listener_pause;
  auto [it, fresh] = voiced_.try_emplace(&src, Voiced{src.life_token(), src.volume, src.mute, false, placed});
  it->second.alive = src.life_token();
  it->second.placed = placed;
  mixer_.set_position(&src, placed ? std::optional<Vec3>(src.object().position()) : std::nullopt,
                      synth_clip_reach(clip.name));
}

void MixerAudioSink::play(const AudioSource& src, const AudioClip& clip, float volume, bool loop) {
  voice(src, clip);
  mixer_.play(&src, samples(clip), volume, loop, src.pitch());
  Voiced& v = voiced_[&src];
  v.volume = src.volume;
  v.mute = src.mute;
  v.own = true;
  if (clip.name == "shot") schedule_echoes(src, volume);
}

void MixerAudioSink::one_shot(const AudioSource& src, const AudioClip& clip, float volume) {
  voice(src, clip);
  mixer_.one_shot(&src, samples(clip), volume, src.pitch());
  if (clip.name == "shot") schedule_echoes(src, volume);
}

void MixerAudioSink::stop(const AudioSource& src) {
  mixer_.stop(&src);
  voiced_.erase(&src);
}

void MixerAudioSink::set_pitch(const AudioSource& src, float pitch) { mixer_.set_pitch(&src, pitch); }

void MixerAudioSink::apply(const PlayerSettings& s) {
  player_master_ = s.master_volume;
  mixer_.set_bus_volume(SoundBus::Effects, s.effects_volume);
  mixer_.set_bus_volume(SoundBus::Ambience, s.ambience_volume);
}

// The shot rolls back from a slope to the left and one to the right of the shooter, each at
// its own distance, so the two returns come apart as they would in a valley.
void MixerAudioSink::schedule_echoes(const AudioSource& src, float volume) {
  Vec3 at = src.object().position();
  Vec3 right = src.object().right();
  right.y = 0;
  float len = std::sqrt(right.x * right.x + right.z * right.z);
  right = len > 1e-4f ? Vec3{right.x / len, 0, right.z / len} : Vec3::right();
  const float sides[2] = {-1, 1};
  const float reach[2] = {kEchoDistance, kEchoDistance * 1.6f};
  for (int i = 0; i < 2; ++i) {
    Vec3 slope = at + right * (sides[i] * reach[i]) + Vec3{0, 40, 0};
    // Out to the slope and back.
    double delay = 2.0 * reach[i] / kSpeedOfSound;
    echoes_.push_back({now_ + delay, slope, volume * (i == 0 ? 0.5f : 0.35f)});
  }
}

Camera* MixerAudioSink::listening_camera(Engine& e) {
  Camera* best = nullptr;
  for (Camera* c : e.find_all<Camera>()) {
    if (!c->is_active_and_enabled() || c->viewport_w < 0.5f || c->viewport_h < 0.5f) continue;
    if (!best || c->depth >= best->depth) best = c;
  }
  return best;
}

void MixerAudioSink::sync(Engine& e) {
  now_ = e.time().unscaled_time;
  mixer_.set_master_volume(e.audio_listener.volume * player_master_);
  mixer_.set_paused(e.audio_listener.pause);
  if (Camera* cam = listening_camera(e)) {
    const Object& o = cam->object();
    listener_ = o.position();
    mixer_.set_listener(listener_, o.forward(), o.rotation() * Vec3::up());
  }
  // A source stops telling the sink once its clip has run out; forget those, and follow
  // moves, volume and mute on the ones still going.
  for (auto it = voiced_.begin(); it != voiced_.end();) {
    const AudioSource* src = it->first;
    Voiced& v = it->second;
    if (!v.alive->alive || !mixer_.sounding(src)) {
      it = voiced_.erase(it);
      continue;
    }
    if (v.placed) mixer_.set_position(src, src->object().position(), synth_clip_reach(src->clip ? src->clip->name : ""));
    if (v.own && (src->volume != v.volume || src->mute != v.mute)) {
      v.volume = src->volume;
      v.mute = src->mute;
      mixer_.set_volume(src, src->mute ? 0 : src->volume);
    }
    ++it;
  }
  static const ClipSamples echo = synth_clip("shot_echo");
  for (auto it = echoes_.begin(); it != echoes_.end();) {
    if (it->due > now_) {
      ++it;
      continue;
    }
    mixer_.one_shot_at(this, echo, it->volume, it->from, 120);
    it = echoes_.erase(it);
  }
}

}  // namespace tl
