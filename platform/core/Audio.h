#pragma once
// Audio clips and sources. Sources keep their playing state headless; the window's
// mixer, when there is one, hears about every play, one-shot and stop through the sink.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

struct AudioClip {
  std::string name;   // the synthesiser's clip name ("shot", "bark" ...)
  float length = 0.5f;
  std::shared_ptr<const std::vector<float>> samples;  // mono, 44.1 kHz; filled by the window
};
using AudioClipPtr = std::shared_ptr<AudioClip>;
inline AudioClipPtr make_clip(std::string name, float length) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->length = length;
  return c;
}

class AudioSource;

// Implemented by the window's mixer.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void play(const AudioSource& src, const AudioClip& clip, float volume, bool loop) = 0;
  virtual void one_shot(const AudioSource& src, const AudioClip& clip, float volume) = 0;
  virtual void stop(const AudioSource& src) = 0;
  virtual void set_pitch(const AudioSource& src, float pitch) = 0;
};

struct AudioListenerState {
  float volume = 1;
  bool pause = false;
};

class AudioSource : public Behaviour {
  TL_COMPONENT(AudioSource, Behaviour)
 public:
  AudioSource();
  AudioClipPtr clip;
  float volume = 1;
  bool loop = false;
  bool play_on_awake = false;
  bool mute = false;
  bool ignore_listener_pause = false;

  void play();
  void stop();
  void play_one_shot(const AudioClipPtr& c, float volume_scale = 1);
  bool is_playing() const;
  float pitch() const { return pitch_; }
  void set_pitch(float p);
  int one_shots_played() const { return one_shots_; }

  void on_created() override;
  void on_disabled() override;
  void on_frame() override;

 private:
  bool playing_ = false;
  double play_time_ = 0;  // time into the clip
  float pitch_ = 1;
  int one_shots_ = 0;
};

}  // namespace tl
