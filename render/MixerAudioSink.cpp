#include "render/MixerAudioSink.h"

#include "platform/core/Engine.h"
#include "render/SynthClips.h"

namespace tl {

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

void MixerAudioSink::play(const AudioSource& src, const AudioClip& clip, float volume, bool loop) {
  mixer_.set_ignore_pause(&src, src.ignore_listener_pause);
  mixer_.play(&src, samples(clip), volume, loop, src.pitch());
  playing_[&src] = {src.life_token(), src.volume, src.mute};
}

void MixerAudioSink::one_shot(const AudioSource& src, const AudioClip& clip, float volume) {
  mixer_.set_ignore_pause(&src, src.ignore_listener_pause);
  mixer_.one_shot(&src, samples(clip), volume, src.pitch());
}

void MixerAudioSink::stop(const AudioSource& src) {
  mixer_.stop(&src);
  playing_.erase(&src);
}

void MixerAudioSink::set_pitch(const AudioSource& src, float pitch) { mixer_.set_pitch(&src, pitch); }

void MixerAudioSink::sync(Engine& e) {
  mixer_.set_master_volume(e.audio_listener.volume * player_master_);
  mixer_.set_paused(e.audio_listener.pause);
  // A source stops telling the sink once its clip has run out; forget those, and follow
  // volume or mute changes on the ones still going.
  for (auto it = playing_.begin(); it != playing_.end();) {
    const AudioSource* src = it->first;
    if (!it->second.alive->alive || !mixer_.playing(src)) {
      it = playing_.erase(it);
      continue;
    }
    if (src->volume != it->second.volume || src->mute != it->second.mute) {
      it->second.volume = src->volume;
      it->second.mute = src->mute;
      mixer_.set_volume(src, src->mute ? 0 : src->volume);
    }
    ++it;
  }
}

}  // namespace tl
