#include "render/Audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace tl {

namespace {
float sane(float v, float lo, float hi, float def) { return std::isfinite(v) ? std::clamp(v, lo, hi) : def; }
constexpr float kMinPitch = 0.01f, kMaxPitch = 8.0f;
}  // namespace

Mixer::Mixer(int device_rate) : rate_(device_rate > 0 ? device_rate : kClipRate) {}

Mixer::Voice* Mixer::own_voice(const void* owner) {
  for (auto& v : voices_)
    if (v.owner == owner && !v.one_shot) return &v;
  return nullptr;
}

const Mixer::Voice* Mixer::own_voice(const void* owner) const {
  for (auto& v : voices_)
    if (v.owner == owner && !v.one_shot) return &v;
  return nullptr;
}

bool Mixer::ignores_pause(const void* owner) const {
  return std::find(ignore_pause_.begin(), ignore_pause_.end(), owner) != ignore_pause_.end();
}

Mixer::VoiceId Mixer::play(const void* owner, ClipSamples clip, float volume, bool loop, float pitch) {
  std::lock_guard lock(mu_);
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner && !v.one_shot; });
  if (!clip || clip->empty()) return 0;
  Voice v{next_id_++, owner, std::move(clip)};
  v.volume = sane(volume, 0, 4, 1);
  v.pitch = sane(pitch, kMinPitch, kMaxPitch, 1);
  v.loop = loop;
  v.ignore_pause = ignores_pause(owner);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

Mixer::VoiceId Mixer::one_shot(const void* owner, ClipSamples clip, float volume, float pitch) {
  std::lock_guard lock(mu_);
  if (!clip || clip->empty()) return 0;
  Voice v{next_id_++, owner, std::move(clip)};
  v.volume = sane(volume, 0, 4, 1);
  v.pitch = sane(pitch, kMinPitch, kMaxPitch, 1);
  v.one_shot = true;
  v.ignore_pause = ignores_pause(owner);
  // A source's one-shots follow its pitch.
  if (const Voice* own = own_voice(owner)) v.pitch = own->pitch;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::stop(const void* owner) {
  std::lock_guard lock(mu_);
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner; });
}

void Mixer::stop_voice(VoiceId id) {
  std::lock_guard lock(mu_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
}

void Mixer::stop_all() {
  std::lock_guard lock(mu_);
  voices_.clear();
}

void Mixer::set_pitch(const void* owner, float pitch) {
  std::lock_guard lock(mu_);
  float p = sane(pitch, kMinPitch, kMaxPitch, 1);
  for (auto& v : voices_)
    if (v.owner == owner) v.pitch = p;
}

void Mixer::set_volume(const void* owner, float volume) {
  std::lock_guard lock(mu_);
  if (Voice* v = own_voice(owner)) v->volume = sane(volume, 0, 4, 1);
}

void Mixer::set_ignore_pause(const void* owner, bool ignore) {
  std::lock_guard lock(mu_);
  std::erase(ignore_pause_, owner);
  if (ignore) ignore_pause_.push_back(owner);
  for (auto& v : voices_)
    if (v.owner == owner) v.ignore_pause = ignore;
}

void Mixer::set_master_volume(float v) {
  std::lock_guard lock(mu_);
  master_ = sane(v, 0, 1, 1);
}

float Mixer::master_volume() const {
  std::lock_guard lock(mu_);
  return master_;
}

void Mixer::set_paused(bool p) {
  std::lock_guard lock(mu_);
  paused_ = p;
}

bool Mixer::paused() const {
  std::lock_guard lock(mu_);
  return paused_;
}

bool Mixer::playing(const void* owner) const {
  std::lock_guard lock(mu_);
  return own_voice(owner) != nullptr;
}

size_t Mixer::voice_count() const {
  std::lock_guard lock(mu_);
  return voices_.size();
}

double Mixer::position(VoiceId id) const {
  std::lock_guard lock(mu_);
  for (auto& v : voices_)
    if (v.id == id) return v.pos;
  return -1;
}

void Mixer::set_device_rate(int rate) {
  std::lock_guard lock(mu_);
  if (rate > 0) rate_ = rate;
}

int Mixer::device_rate() const {
  std::lock_guard lock(mu_);
  return rate_;
}

void Mixer::mix(float* out, int frames, int channels) {
  if (!out || frames <= 0 || channels <= 0) return;
  std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * static_cast<size_t>(channels));
  std::lock_guard lock(mu_);
  const double rate_ratio = static_cast<double>(kClipRate) / static_cast<double>(rate_);
  for (auto& v : voices_) {
    if (paused_ && !v.ignore_pause) continue;
    const std::vector<float>& s = *v.clip;
    const double len = static_cast<double>(s.size());
    const double step = v.pitch * rate_ratio;
    const float gain = v.volume * master_;
    for (int f = 0; f < frames; ++f) {
      if (v.pos >= len) {
        if (!v.loop) break;
        v.pos = std::fmod(v.pos, len);
      }
      auto i = static_cast<size_t>(v.pos);
      float frac = static_cast<float>(v.pos - static_cast<double>(i));
      float a = s[i];
      float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
      float x = (a + (b - a) * frac) * gain;
      float* o = out + static_cast<size_t>(f) * static_cast<size_t>(channels);
      for (int c = 0; c < channels; ++c) o[c] += x;
      v.pos += step;
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.pos >= static_cast<double>(v.clip->size()); });
  for (size_t k = 0, n = static_cast<size_t>(frames) * static_cast<size_t>(channels); k < n; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

// ---- Device

std::string audio_problem() {
  const char* drv = std::getenv("SDL_AUDIODRIVER");
  if (drv && std::strcmp(drv, "dummy") == 0) return "the audio driver is \"dummy\"";
  if (drv && *drv) return {};
  // With no sound card and no sound server, ALSA would print a page of errors before failing.
  struct stat st {};
  if (stat("/dev/snd", &st) == 0) return {};
  if (const char* ps = std::getenv("PULSE_SERVER"); ps && *ps) return {};
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
    std::string base(rt);
    if (stat((base + "/pulse/native").c_str(), &st) == 0 || stat((base + "/pipewire-0").c_str(), &st) == 0) return {};
  }
  return "no sound card or sound server found";
}

AudioOutput::AudioOutput() {
  if (std::string p = audio_problem(); !p.empty()) {
    status_ = p;
  } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    status_ = std::string("audio: ") + SDL_GetError();
  } else {
    sdl_audio_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kClipRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
      status_ = std::string("audio: ") + SDL_GetError();
    } else {
      channels_ = have.channels;
      mixer_.set_device_rate(have.freq);
      SDL_PauseAudioDevice(device_, 0);
      status_ = "audio on";
      return;
    }
  }
  std::fprintf(stderr, "timberline: running silent (%s)\n", status_.c_str());
}

AudioOutput::~AudioOutput() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::callback(void* self, uint8_t* stream, int len) {
  auto* o = static_cast<AudioOutput*>(self);
  int frames = len / static_cast<int>(sizeof(float)) / o->channels_;
  o->mixer_.mix(reinterpret_cast<float*>(stream), frames, o->channels_);
}

void AudioOutput::update(double real_seconds) {
  if (device_ || !(real_seconds > 0)) return;
  // Whole frames only; the remainder carries over so 60 small steps still make a second.
  carry_ += std::min(real_seconds, 1.0) * mixer_.device_rate();
  int frames = static_cast<int>(carry_);
  carry_ -= frames;
  if (frames <= 0) return;
  scratch_.resize(static_cast<size_t>(frames));
  mixer_.mix(scratch_.data(), frames, 1);
}

}  // namespace tl
