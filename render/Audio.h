#pragma once
// Sound output. The mixer places every voice in the world around a listener and renders
// through OpenAL Soft's loopback device: the window's SDL device pulls blocks from it, and
// without a device (or in tests) the same mix is rendered and read back, so voices end when
// they would have been heard to end. The output goes through OpenAL Soft's limiter, so a
// loud moment is squeezed rather than clipped.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tl {

using ClipSamples = std::shared_ptr<const std::vector<float>>;  // mono
constexpr int kClipRate = 44100;

// Which volume of the player's settings a voice follows.
enum class SoundBus { Effects = 0, Ambience = 1 };

class Mixer {
 public:
  using VoiceId = uint64_t;
  // A stereo mixer at `device_rate` frames per second.
  explicit Mixer(int device_rate = kClipRate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;
  // False (with the reason) when OpenAL Soft could not make its loopback device: every call
  // then does nothing and the mix is silence.
  bool ok() const;
  const std::string& problem() const { return problem_; }

  // A source's own voice: replaces what the owner was playing (one-shots keep going).
  VoiceId play(const void* owner, ClipSamples clip, float volume, bool loop, float pitch = 1);
  // Layered on top of whatever the owner plays.
  VoiceId one_shot(const void* owner, ClipSamples clip, float volume, float pitch = 1);
  void stop(const void* owner);  // every voice of the owner, one-shots included
  void stop_voice(VoiceId id);
  void stop_all();
  void set_pitch(const void* owner, float pitch);
  void set_volume(const void* owner, float volume);  // the owner's own voice
  // Sources that keep playing while the listener is paused (menu sounds over a paused game).
  void set_ignore_pause(const void* owner, bool ignore);

  // Where an owner's voices sound from, in world metres; nullopt: in the listener's head
  // (menu clicks, music, wind), the default. `reference` is the distance within which the
  // sound is at full volume; beyond it the level halves with each doubling of the distance.
  void set_position(const void* owner, std::optional<Vec3> world, float reference = 4);
  // A voice placed on its own (an echo off a far slope).
  VoiceId one_shot_at(const void* owner, ClipSamples clip, float volume, Vec3 world, float reference, float pitch = 1);
  void set_listener(Vec3 position, Vec3 forward, Vec3 up);
  void set_bus(const void* owner, SoundBus bus);
  void set_bus_volume(SoundBus bus, float volume);

  void set_master_volume(float v);
  float master_volume() const;
  void set_paused(bool paused);
  bool paused() const;

  bool playing(const void* owner) const;  // the owner's own voice
  bool sounding(const void* owner) const;  // any voice of the owner
  size_t voice_count() const;
  // Read position in clip samples, or -1 once the voice has ended.
  double position(VoiceId id) const;

  int device_rate() const { return rate_; }
  // Overwrites `frames` interleaved frames of `channels` channels (1 or 2) with the mix.
  // Safe to call from the audio thread while the game thread changes voices.
  void mix(float* out, int frames, int channels);

 private:
  struct Voice {
    VoiceId id;
    const void* owner;
    unsigned source;
    ClipSamples clip;
    float volume = 1;
    bool one_shot = false, held = false, placed_alone = false;
  };
  struct Owner {
    const void* owner;
    std::optional<Vec3> position;
    float reference = 4;
    SoundBus bus = SoundBus::Effects;
    bool ignore_pause = false;
    float pitch = 1;
  };
  struct Device;

  void use() const;
  void reap() const;
  Owner& owner_state(const void* owner);
  const Owner* find_owner(const void* owner) const;
  unsigned buffer_for(const ClipSamples& clip);
  VoiceId start(const void* owner, ClipSamples clip, float volume, bool loop, float pitch, bool one_shot,
                const std::optional<Vec3>& alone_at, float alone_reference);
  void place(const Voice& v, const Owner& o) const;
  bool own_voice_pitch_known(const Owner& o) const;
  void apply_gain(const Voice& v, const Owner& o) const;
  void drop(Voice& v) const;
  template <class Pred>
  void drop_if(Pred pred);

  std::unique_ptr<Device> dev_;
  std::string problem_;
  mutable std::vector<Voice> voices_;
  std::vector<Owner> owners_;
  VoiceId next_id_ = 1;
  float master_ = 1;
  float bus_volume_[2] = {1, 1};
  bool paused_ = false;
  int rate_ = kClipRate;
};

class AudioOutput {
 public:
  // Opens the default device, or stays silent with one line on stderr saying why.
  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  Mixer& mixer() { return *mixer_; }
  bool active() const { return device_ != 0; }
  const std::string& status() const { return status_; }
  // Call once a frame with real elapsed time; only does work when silent.
  void update(double real_seconds);

 private:
  static void callback(void* self, uint8_t* stream, int len);
  std::unique_ptr<Mixer> mixer_;
  uint32_t device_ = 0;
  bool sdl_audio_ = false;
  std::string status_;
  std::vector<float> scratch_;
  double carry_ = 0;
};

// Why there is no point asking SDL for a device here, or empty.
std::string audio_problem();

}  // namespace tl
