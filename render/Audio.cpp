/*
 * Turns clips of mono samples into positioned OpenAL Soft voices and renders them to float blocks.
 * Starting a voice goes through start(), which attaches a cached buffer to a new source and
 * applies the owner's remembered position, bus, pitch and pause rule; the setters update that
 * memory and push it onto voices that are still alive. Finished voices are swept out when a voice
 * is started or queried, not by a timer. AudioOutput feeds the mixer's blocks to SDL's callback,
 * or, with no device, renders and discards them at real-time pace so that voices still reach their
 * end.
 */
#include "render/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace tl {

namespace {
// Replaces NaN and infinity with `def` before clamping, because std::clamp would let a NaN
// through. With limits 0 to 4 and default 1, a volume of 9 becomes 4 and a NaN becomes 1.
float sane(float v, float lo, float hi, float def) { return std::isfinite(v) ? std::clamp(v, lo, hi) : def; }
constexpr float kMinPitch = 0.01f, kMaxPitch = 8.0f;
}  // namespace

// One loopback device and its context per mixer: OpenAL Soft renders into our buffers
// instead of a sound card.
struct Mixer::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  // Keyed by the sample vector's address. The ClipSamples kept beside the buffer holds the vector
  // alive, so its address cannot be reused by another clip while the entry exists.
  std::map<const std::vector<float>*, std::pair<ClipSamples, ALuint>> buffers;
  std::mutex render_mu;
  // Scratch for mono output: the loopback context is set up for stereo, so a mono mix is rendered
  // here first and folded down.
  std::vector<float> stereo;
};

Mixer::Mixer(int device_rate) : rate_(device_rate > 0 ? device_rate : kClipRate) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    problem_ = "OpenAL Soft has no loopback device here";
    return;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto d = std::make_unique<Device>();
  d->device = open ? open(nullptr) : nullptr;
  if (!d->device) {
    problem_ = "OpenAL Soft could not open a loopback device";
    return;
  }
  d->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(d->device, "alcRenderSamplesSOFT"));
  // Key and value pairs ended by a zero. The rate must be the one mix() is asked to deliver, since
  // a loopback context renders at its own frequency without knowing the consumer's.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,            rate_,           ALC_HRTF_SOFT,        ALC_FALSE,
                          ALC_OUTPUT_LIMITER_SOFT,  ALC_TRUE,        ALC_MONO_SOURCES,     256,
                          0};
  d->context = alcCreateContext(d->device, attrs);
  if (!d->context || !d->render) {
    problem_ = "OpenAL Soft refused a stereo float mix at " + std::to_string(rate_) + " Hz";
    if (d->context) alcDestroyContext(d->context);
    alcCloseDevice(d->device);
    return;
  }
  // The device is handed over only once the context and render function both exist, so a non-null
  // dev_ means the whole set is usable. set_listener() below returns early without it.
  dev_ = std::move(d);
  use();
  // With rolloff 1 the gain is reference / distance once past the reference: for a reference of 4,
  // a voice 8 away plays at 0.5 and one 16 away at 0.25.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  set_listener({}, Vec3::forward(), Vec3::up());
}

Mixer::~Mixer() {
  if (!dev_) return;
  use();
  // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached to
  // a source.
  for (Voice& v : voices_) alDeleteSources(1, &v.source);
  voices_.clear();
  for (auto& [key, b] : dev_->buffers) alDeleteBuffers(1, &b.second);
  // The context is made non-current before it is destroyed, and the device is closed last because
  // it must have no contexts left.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(dev_->context);
  alcCloseDevice(dev_->device);
}

bool Mixer::ok() const { return dev_ != nullptr; }

// AL calls act on whichever context is current, and that setting is shared by the process. Each
// method that touches sources or the listener calls this first, so several mixers can coexist.
void Mixer::use() const {
  if (dev_ && alcGetCurrentContext() != dev_->context) alcMakeContextCurrent(dev_->context);
}

namespace {
// The world is left-handed (+Z forward); OpenAL's is right-handed.
void al_vec(ALuint src, ALenum what, Vec3 v) { alSource3f(src, what, v.x, v.y, -v.z); }
ALint state_of(ALuint src) {
  ALint st = AL_STOPPED;
  alGetSourcei(src, AL_SOURCE_STATE, &st);
  return st;
}
}  // namespace

// Frees the AL source but leaves the Voice in the list; callers run it inside an erase_if
// predicate that then removes the entry.
void Mixer::drop(Voice& v) const {
  alSourceStop(v.source);
  alDeleteSources(1, &v.source);
  v.source = 0;
}

// Voices that have played to their end are let go.
void Mixer::reap() const {
  if (!dev_) return;
  use();
  std::erase_if(voices_, [&](Voice& v) {
    if (v.held || state_of(v.source) != AL_STOPPED) return false;
    drop(v);
    return true;
  });
}

// Finds the owner's settings or creates defaults, so a position or bus can be set before the first
// sound and outlasts each voice. The reference points into a vector and is valid only until
// another owner is added.
Mixer::Owner& Mixer::owner_state(const void* owner) {
  for (Owner& o : owners_)
    if (o.owner == owner) return o;
  owners_.push_back(Owner{owner, std::nullopt});
  return owners_.back();
}

const Mixer::Owner* Mixer::find_owner(const void* owner) const {
  for (const Owner& o : owners_)
    if (o.owner == owner) return &o;
  return nullptr;
}

// Uploads a clip on first use and shares that buffer between later voices of the same vector.
// Entries stay until the mixer is destroyed. The data is mono, which OpenAL needs in order to
// position a source.
ALuint Mixer::buffer_for(const ClipSamples& clip) {
  auto it = dev_->buffers.find(clip.get());
  if (it != dev_->buffers.end()) return it->second.second;
  ALuint b = 0;
  alGenBuffers(1, &b);
  alBufferData(b, AL_FORMAT_MONO_FLOAT32, clip->data(), static_cast<ALsizei>(clip->size() * sizeof(float)), kClipRate);
  dev_->buffers.emplace(clip.get(), std::make_pair(clip, b));
  return b;
}

void Mixer::place(const Voice& v, const Owner& o) const {
  // A voice started by one_shot_at() keeps its own spot, even when its owner is moved afterwards.
  if (v.placed_alone) return;
  if (o.position) {
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
    al_vec(v.source, AL_POSITION, *o.position);
    alSourcef(v.source, AL_REFERENCE_DISTANCE, o.reference);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 1);
  } else {
    // Relative to the listener at the origin with no rolloff: the sound stays centred at its plain
    // gain wherever the listener goes.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0, 0, 0);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
  }
}

void Mixer::apply_gain(const Voice& v, const Owner& o) const {
  // The volume is kept unscaled in the voice, so changing a bus does not compound: 0.8 on a bus at
  // 0.5 gives 0.4, and raising the bus to 1 brings back 0.8.
  alSourcef(v.source, AL_GAIN, v.volume * bus_volume_[static_cast<int>(o.bus)]);
}

// The shared path for all new voices. Returns 0 when nothing was started; real ids count up from
// 1, so 0 matches no voice.
Mixer::VoiceId Mixer::start(const void* owner, ClipSamples clip, float volume, bool loop, float pitch, bool one_shot,
                            const std::optional<Vec3>& alone_at, float alone_reference) {
  if (!dev_ || !clip || clip->empty()) return 0;
  use();
  // Sweeping first returns finished sources to OpenAL before another is requested, and stops an
  // ended voice from counting in the pitch check below.
  reap();
  Owner& o = owner_state(owner);
  Voice v{next_id_++, owner, 0, clip};
  v.volume = sane(volume, 0, 4, 1);
  v.one_shot = one_shot;
  alGenSources(1, &v.source);
  if (alGetError() != AL_NO_ERROR) return 0;  // out of sources: this one is not heard
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer_for(clip)));
  alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  // A source's maximum gain defaults to 1, which would cut off volumes between 1 and 4.
  alSourcef(v.source, AL_MAX_GAIN, 4);
  // The clamped distance model stops attenuating here: past 4000 the level stays at what it was at
  // 4000.
  alSourcef(v.source, AL_MAX_DISTANCE, 4000);
  // A source's one-shots follow its pitch.
  if (one_shot && own_voice_pitch_known(o)) pitch = o.pitch;
  alSourcef(v.source, AL_PITCH, sane(pitch, kMinPitch, kMaxPitch, 1));
  if (!one_shot) o.pitch = sane(pitch, kMinPitch, kMaxPitch, 1);
  if (alone_at) {
    v.placed_alone = true;
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
    al_vec(v.source, AL_POSITION, *alone_at);
    alSourcef(v.source, AL_REFERENCE_DISTANCE, alone_reference);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 1);
  }
  place(v, o);
  apply_gain(v, o);
  // A held voice has not been played yet, so AL reports it as neither playing nor paused. The flag
  // is what tells set_paused() and set_ignore_pause() to start it later.
  if (paused_ && !o.ignore_pause) v.held = true;
  else alSourcePlay(v.source);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

bool Mixer::own_voice_pitch_known(const Owner& o) const {
  for (const Voice& v : voices_)
    if (v.owner == o.owner && !v.one_shot) return true;
  return false;
}

template <class Pred>
void Mixer::drop_if(Pred pred) {
  if (!dev_) return;
  use();
  std::erase_if(voices_, [&](Voice& v) {
    if (!pred(v)) return false;
    drop(v);
    return true;
  });
}

Mixer::VoiceId Mixer::play(const void* owner, ClipSamples clip, float volume, bool loop, float pitch) {
  // The old voice goes before the clip is checked, so playing a null or empty clip silences the
  // owner's own voice and returns 0.
  drop_if([&](const Voice& v) { return v.owner == owner && !v.one_shot; });
  return start(owner, std::move(clip), volume, loop, pitch, false, std::nullopt, 0);
}

Mixer::VoiceId Mixer::one_shot(const void* owner, ClipSamples clip, float volume, float pitch) {
  return start(owner, std::move(clip), volume, false, pitch, true, std::nullopt, 0);
}

Mixer::VoiceId Mixer::one_shot_at(const void* owner, ClipSamples clip, float volume, Vec3 world, float reference,
                                  float pitch) {
  return start(owner, std::move(clip), volume, false, pitch, true, world, std::max(reference, 0.01f));
}

void Mixer::stop(const void* owner) {
  drop_if([&](const Voice& v) { return v.owner == owner; });
}

void Mixer::stop_voice(VoiceId id) {
  drop_if([&](const Voice& v) { return v.id == id; });
}

void Mixer::stop_all() {
  drop_if([](const Voice&) { return true; });
}

void Mixer::set_pitch(const void* owner, float pitch) {
  if (!dev_) return;
  use();
  float p = sane(pitch, kMinPitch, kMaxPitch, 1);
  // Remembered as well as applied, so one-shots started later alongside the owner's own voice pick
  // it up.
  owner_state(owner).pitch = p;
  for (Voice& v : voices_)
    if (v.owner == owner) alSourcef(v.source, AL_PITCH, p);
}

// Changes the current voice only. Volume is not stored with the owner, so the next play() uses its
// own argument.
void Mixer::set_volume(const void* owner, float volume) {
  if (!dev_) return;
  use();
  const Owner& o = owner_state(owner);
  for (Voice& v : voices_)
    if (v.owner == owner && !v.one_shot) {
      v.volume = sane(volume, 0, 4, 1);
      apply_gain(v, o);
    }
}

void Mixer::set_ignore_pause(const void* owner, bool ignore) {
  if (!dev_) return;
  use();
  Owner& o = owner_state(owner);
  if (o.ignore_pause == ignore) return;
  o.ignore_pause = ignore;
  // While unpaused the flag alone is enough; during a pause the owner's voices must be resumed or
  // paused right away to match it.
  if (!paused_) return;
  for (Voice& v : voices_) {
    if (v.owner != owner) continue;
    if (ignore && (v.held || state_of(v.source) == AL_PAUSED)) {
      v.held = false;
      alSourcePlay(v.source);
    } else if (!ignore && state_of(v.source) == AL_PLAYING) {
      alSourcePause(v.source);
    }
  }
}

void Mixer::set_position(const void* owner, std::optional<Vec3> world, float reference) {
  if (!dev_) return;
  use();
  Owner& o = owner_state(owner);
  o.position = world;
  // Keeps the reference above zero, since the distance formula divides by a value built from it.
  o.reference = std::max(reference, 0.01f);
  for (Voice& v : voices_)
    if (v.owner == owner) place(v, o);
}

void Mixer::set_listener(Vec3 p, Vec3 f, Vec3 u) {
  if (!dev_) return;
  use();
  alListener3f(AL_POSITION, p.x, p.y, -p.z);
  // Forward then up, each with z negated like the positions, so a forward of (0, 0, 1) reaches
  // OpenAL as (0, 0, -1).
  const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void Mixer::set_bus(const void* owner, SoundBus bus) {
  if (!dev_) return;
  use();
  Owner& o = owner_state(owner);
  o.bus = bus;
  for (Voice& v : voices_)
    if (v.owner == owner) apply_gain(v, o);
}

void Mixer::set_bus_volume(SoundBus bus, float volume) {
  if (!dev_) return;
  use();
  bus_volume_[static_cast<int>(bus)] = sane(volume, 0, 1, 1);
  for (Voice& v : voices_)
    if (const Owner* o = find_owner(v.owner)) apply_gain(v, *o);
}

void Mixer::set_master_volume(float v) {
  // Stored even without a device, so master_volume() reports what was set.
  master_ = sane(v, 0, 1, 1);
  if (!dev_) return;
  use();
  alListenerf(AL_GAIN, master_);
}

float Mixer::master_volume() const { return master_; }

void Mixer::set_paused(bool p) {
  // The flag is recorded with no device too; a repeated value leaves the voices alone.
  if (paused_ == p || !dev_) {
    paused_ = p;
    return;
  }
  paused_ = p;
  use();
  for (Voice& v : voices_) {
    const Owner* o = find_owner(v.owner);
    if (o && o->ignore_pause) continue;
    if (p) {
      // Only playing voices are paused, so one that has already finished is not disturbed and can
      // still be swept.
      if (state_of(v.source) == AL_PLAYING) alSourcePause(v.source);
    } else if (v.held || state_of(v.source) == AL_PAUSED) {
      v.held = false;
      alSourcePlay(v.source);
    }
  }
}

bool Mixer::paused() const { return paused_; }

bool Mixer::playing(const void* owner) const {
  reap();
  for (const Voice& v : voices_)
    if (v.owner == owner && !v.one_shot) return true;
  return false;
}

bool Mixer::sounding(const void* owner) const {
  reap();
  for (const Voice& v : voices_)
    if (v.owner == owner) return true;
  return false;
}

size_t Mixer::voice_count() const {
  reap();
  return voices_.size();
}

double Mixer::position(VoiceId id) const {
  reap();
  for (const Voice& v : voices_)
    if (v.id == id) {
      ALint off = 0;
      alGetSourcei(v.source, AL_SAMPLE_OFFSET, &off);
      return off;
    }
  return -1;
}

void Mixer::mix(float* out, int frames, int channels) {
  if (!out || frames <= 0 || channels <= 0) return;
  // Widened before multiplying so that large counts do not overflow int.
  const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels);
  if (!dev_ || channels > 2) {
    std::memset(out, 0, sizeof(float) * n);
    return;
  }
  // Serialises rendering and use of the stereo scratch between callers of mix(). The voice list is
  // not read here; OpenAL holds what is needed to render.
  std::lock_guard lock(dev_->render_mu);
  if (channels == 2) {
    dev_->render(dev_->device, out, frames);
  } else {
    dev_->stereo.resize(static_cast<size_t>(frames) * 2);
    dev_->render(dev_->device, dev_->stereo.data(), frames);
    // Averages left and right, so a sound of 0.6 in both channels stays 0.6 and does not double.
    for (size_t i = 0; i < static_cast<size_t>(frames); ++i) out[i] = 0.5f * (dev_->stereo[2 * i] + dev_->stereo[2 * i + 1]);
  }
  // The limiter keeps the mix inside full scale; this only guards against a stray sample.
  for (size_t k = 0; k < n; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

// ---- Device

std::string audio_problem() {
  const char* drv = std::getenv("SDL_AUDIODRIVER");
  if (drv && std::strcmp(drv, "dummy") == 0) return "the audio driver is \"dummy\"";
  // A driver chosen by name is left for SDL to try, without the device and socket checks below.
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
  auto make_mixer = [this](int rate) {
    // A mixer object exists even when OpenAL Soft fails, so mixer() has something to return and
    // mix() writes silence.
    mixer_ = std::make_unique<Mixer>(rate);
    if (!mixer_->ok()) std::fprintf(stderr, "timberline: %s\n", mixer_->problem().c_str());
  };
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
    // Stereo floats, whatever the card: SDL converts; the rate may differ, the mixer follows it.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      status_ = std::string("audio: ") + SDL_GetError();
    } else {
      // SDL opens devices paused, so the mixer is in place before unpausing lets the callback run.
      // It uses the rate actually granted, not the one requested.
      make_mixer(have.freq);
      SDL_PauseAudioDevice(device_, 0);
      status_ = "audio on";
      return;
    }
  }
  // Reached from each failure above. With device_ at zero, update() does the rendering.
  make_mixer(kClipRate);
  std::fprintf(stderr, "timberline: running silent (%s)\n", status_.c_str());
}

AudioOutput::~AudioOutput() {
  // The device's thread reads the mixer: close it first.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  mixer_.reset();
  if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::callback(void* self, uint8_t* stream, int len) {
  auto* o = static_cast<AudioOutput*>(self);
  // `len` is in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames.
  int frames = len / static_cast<int>(sizeof(float)) / 2;
  o->mixer_->mix(reinterpret_cast<float*>(stream), frames, 2);
}

void AudioOutput::update(double real_seconds) {
  // With a device, the callback does the rendering. The negated comparison also turns away NaN.
  if (device_ || !(real_seconds > 0)) return;
  // Whole frames only; the remainder carries over so 60 small steps still make a second.
  carry_ += std::min(real_seconds, 1.0) * mixer_->device_rate();
  int frames = static_cast<int>(carry_);
  carry_ -= frames;
  if (frames <= 0) return;
  scratch_.resize(static_cast<size_t>(frames) * 2);
  mixer_->mix(scratch_.data(), frames, 2);
}

}  // namespace tl
