#pragma once
// The game's audio sources voiced on the window's mixer: each play, one-shot, stop and pitch
// change becomes a mixer voice with the synthesised clip of the same name. Once a frame the
// listener follows the camera the player sees through (the bullet's follow camera during a
// kill shot), every sound of the world follows its source, and the listener's volume and
// pause and the player's volumes apply. A shot also comes back off the valley's slopes.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Audio.h"
#include "platform/settings/PlayerSettings.h"
#include "render/Audio.h"

namespace tl {

class Engine;
class Camera;

class MixerAudioSink : public AudioSink {
 public:
  explicit MixerAudioSink(Mixer& mixer) : mixer_(mixer) {}

  void play(const AudioSource& src, const AudioClip& clip, float volume, bool loop) override;
  void one_shot(const AudioSource& src, const AudioClip& clip, float volume) override;
  void stop(const AudioSource& src) override;
  void set_pitch(const AudioSource& src, float pitch) override;

  // Once a frame: listener, positions, volumes, pause, and the echoes that are due.
  void sync(Engine& e);
  // The player's volumes.
  void apply(const PlayerSettings& s);

  // The samples for a clip name (made once), or null when nothing can voice it.
  ClipSamples samples(const AudioClip& clip);
  // Names asked for that have no sound; each is logged once.
  const std::set<std::string>& missing() const { return missing_; }

  // The camera the listener sits on: the enabled full-screen camera drawn last.
  static Camera* listening_camera(Engine& e);
  // Echoes still to come (tests).
  size_t echoes_pending() const { return echoes_.size(); }

 private:
  void voice(const AudioSource& src, const AudioClip& clip);
  void schedule_echoes(const AudioSource& src, float volume);

  Mixer& mixer_;
  float player_master_ = 1;
  std::map<std::string, ClipSamples, std::less<>> cache_;
  std::set<std::string> missing_;
  struct Voiced {
    LifeTokenPtr alive;  // the source may go without a word once its clip has ended
    float volume;
    bool mute;
    bool own;            // its own voice (play), not only one-shots
    bool placed;         // a sound of the world, following its object
  };
  std::map<const AudioSource*, Voiced> voiced_;
  struct Echo {
    double due;          // real seconds on the engine's clock
    Vec3 from;
    float volume;
  };
  std::vector<Echo> echoes_;
  double now_ = 0;
  Vec3 listener_;
};

}  // namespace tl
