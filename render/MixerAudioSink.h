#pragma once
// The game's audio sources voiced on the window's mixer: each play, one-shot, stop and
// pitch change becomes a mixer voice with the synthesised clip of the same name, and the
// listener's volume and pause apply every frame.
#include <map>
#include <set>
#include <string>

#include "platform/core/Audio.h"
#include "platform/settings/PlayerSettings.h"
#include "render/Audio.h"

namespace tl {

class Engine;

class MixerAudioSink : public AudioSink {
 public:
  explicit MixerAudioSink(Mixer& mixer) : mixer_(mixer) {}

  void play(const AudioSource& src, const AudioClip& clip, float volume, bool loop) override;
  void one_shot(const AudioSource& src, const AudioClip& clip, float volume) override;
  void stop(const AudioSource& src) override;
  void set_pitch(const AudioSource& src, float pitch) override;

  // Once a frame: listener volume and pause, and the volume or mute of playing sources.
  void sync(Engine& e);
  // The player's master volume on top of the game's listener volume.
  void apply(const PlayerSettings& s) { player_master_ = s.master_volume; }

  // The samples for a clip name (made once), or null when nothing can voice it.
  ClipSamples samples(const AudioClip& clip);
  // Names asked for that have no sound; each is logged once.
  const std::set<std::string>& missing() const { return missing_; }

 private:
  Mixer& mixer_;
  float player_master_ = 1;
  std::map<std::string, ClipSamples, std::less<>> cache_;
  std::set<std::string> missing_;
  struct Voiced {
    LifeTokenPtr alive;  // the source may go without a word once its clip has ended
    float volume;
    bool mute;
  };
  std::map<const AudioSource*, Voiced> playing_;
};

}  // namespace tl
