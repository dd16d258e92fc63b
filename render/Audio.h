#pragma once
// Sound output: a mixer of float voices (testable without a device) and the SDL device
// that pulls from it. Without a device the game runs silent and the mixer still keeps
// time, so voices end when they would have been heard to end.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tl {

using ClipSamples = std::shared_ptr<const std::vector<float>>;  // mono
constexpr int kClipRate = 44100;

class Mixer {
 public:
  using VoiceId = uint64_t;
  explicit Mixer(int device_rate = kClipRate);

  // A source's own voice: replaces what the owner was playing (one-shots keep going).
  VoiceId play(const void* owner, ClipSamples clip, float volume, bool loop, float pitch = 1);
  // Layered on top of whatever the owner plays.
  VoiceId one_shot(const void* owner, ClipSamples clip, float volume, float pitch = 1);
  void stop(const void* owner);        // every voice of the owner, one-shots included
  void stop_voice(VoiceId id);
  void stop_all();
  void set_pitch(const void* owner, float pitch);
  void set_volume(const void* owner, float volume);  // the owner's own voice
  // Sources that keep playing while the listener is paused (menu sounds over a paused game).
  void set_ignore_pause(const void* owner, bool ignore);

  void set_master_volume(float v);
  float master_volume() const;
  void set_paused(bool paused);
  bool paused() const;

  bool playing(const void* owner) const;  // the owner's own voice
  size_t voice_count() const;
  // Read position in clip samples, or -1 once the voice has ended.
  double position(VoiceId id) const;

  void set_device_rate(int rate);
  int device_rate() const;
  // Overwrites `frames` interleaved frames of `channels` channels with the mix.
  void mix(float* out, int frames, int channels);

 private:
  struct Voice {
    VoiceId id;
    const void* owner;
    ClipSamples clip;
    double pos = 0;
    float volume = 1, pitch = 1;
    bool loop = false, one_shot = false, ignore_pause = false;
  };
  Voice* own_voice(const void* owner);
  const Voice* own_voice(const void* owner) const;
  bool ignores_pause(const void* owner) const;

  mutable std::mutex mu_;
  std::vector<Voice> voices_;
  std::vector<const void*> ignore_pause_;
  VoiceId next_id_ = 1;
  float master_ = 1;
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

  Mixer& mixer() { return mixer_; }
  bool active() const { return device_ != 0; }
  const std::string& status() const { return status_; }
  // Call once a frame with real elapsed time; only does work when silent.
  void update(double real_seconds);

 private:
  static void callback(void* self, uint8_t* stream, int len);
  Mixer mixer_;
  uint32_t device_ = 0;
  int channels_ = 2;
  bool sdl_audio_ = false;
  std::string status_;
  std::vector<float> scratch_;
  double carry_ = 0;
};

// Why there is no point asking SDL for a device here, or empty.
std::string audio_problem();

}  // namespace tl
