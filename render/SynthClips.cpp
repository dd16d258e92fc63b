/*
 * Synthesises the game's sounds as float samples at kClipRate. synth_clip picks a generator by
 * name; each one shapes noise or simple waves with filters and envelopes, then scales the result
 * to a chosen peak. The noise seeds are fixed, so a name gives the same samples at each call. The
 * functions at the end share the names as plain strings: a new clip needs a branch in synth_clip
 * and an entry in synth_clip_names, and also one in the place, reach and loop functions where
 * their defaults do not suit it.
 */
#include "render/SynthClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tl {

namespace {

constexpr float kRate = static_cast<float>(kClipRate);
constexpr float kTau = 6.28318530718f;

// Xorshift noise from -1 to just under 1, taken from the low 24 bits. The seed must not be 0: the
// shifts would keep it 0 and the output a constant -1.
struct Noise {
  uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xFFFFFF) / static_cast<float>(0x800000) - 1.0f;
  }
};

// One-pole low-pass; `cut` in Hz.
struct LowPass {
  float y = 0;
  float run(float x, float cut) {
    // The share of the gap to the input closed in one sample; at cut = kRate / kTau it is 1 - 1/e,
    // about 0.63. Worked out per sample, so callers can glide the cutoff.
    float a = 1.0f - std::exp(-kTau * cut / kRate);
    y += (x - y) * a;
    return y;
  }
};

// State-variable band-pass.
struct BandPass {
  float low = 0, band = 0;
  float run(float x, float freq, float q) {
    // At a sixth of the sample rate f is 2 * sin(30 degrees) = 1; the cap is there because this
    // filter form turns unstable at higher settings.
    float f = 2.0f * std::sin(3.14159265f * std::min(freq, kRate / 6) / kRate);
    low += f * band;
    float high = x - low - band / q;
    band += f * high;
    return band;
  }
};

std::vector<float> buffer(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }
float t_of(size_t i) { return static_cast<float>(i) / kRate; }
// Starts at 1 and falls to 1/e, about 0.37, after `decay` seconds.
float env_exp(float t, float decay) { return std::exp(-t / decay); }
float attack(float t, float a) { return a > 0 ? std::min(t / a, 1.0f) : 1.0f; }

void normalize(std::vector<float>& s, float peak = 0.9f) {
  float m = 0;
  for (float x : s) m = std::max(m, std::fabs(x));
  if (m > 1e-6f)
    for (float& x : s) x *= peak / m;
}

// A short metallic tick: a burst of noise rung through a band-pass.
void add_click(std::vector<float>& s, float at, float freq, float gain, float decay, uint32_t seed) {
  Noise n{seed};
  BandPass bp;
  auto start = static_cast<size_t>(at * kRate);
  for (size_t i = start; i < s.size(); ++i) {
    float t = t_of(i - start);
    // By now the envelope is down to e^-8, about 0.0003, so the rest is inaudible.
    if (t > decay * 8) break;
    // The noise fades about three times faster than the outer envelope, so what remains is mostly
    // the filter ringing near `freq`. It is added to the buffer, so clicks may overlap.
    s[i] += bp.run(n.next() * env_exp(t, decay * 0.3f), freq, 6) * gain * env_exp(t, decay);
  }
}

std::vector<float> shot() {
  auto s = buffer(0.9f);
  Noise n{1};
  LowPass lp;
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    float crack = n.next() * env_exp(t, 0.012f);
    // The cutoff falls from 1800 Hz to 400 Hz over 0.4 s, passing 1100 at 0.2 s, so the blast
    // grows duller as it fades.
    float body = lp.run(n.next(), 1800 - 1400 * std::min(t / 0.4f, 1.0f)) * env_exp(t, 0.16f) * 2.5f;
    // The thump drops from 135 Hz towards 45. Its phase is summed step by step, because sin(f * t)
    // with a changing f would bend the pitch wrongly.
    phase += kTau * (45 + 90 * env_exp(t, 0.05f)) / kRate;
    float thump = std::sin(phase) * env_exp(t, 0.12f) * 0.9f;
    s[i] = crack + body + thump;
  }
  normalize(s);
  return s;
}

// Two clicks, the second lower at the start of the action and higher at its end.
std::vector<float> bolt(bool start) {
  auto s = buffer(0.35f);
  if (start) {
    add_click(s, 0.00f, 2400, 1.0f, 0.012f, 3);
    add_click(s, 0.11f, 1500, 0.8f, 0.02f, 4);
  } else {
    add_click(s, 0.00f, 1300, 0.9f, 0.02f, 5);
    add_click(s, 0.12f, 2800, 1.0f, 0.01f, 6);
  }
  normalize(s, 0.8f);
  return s;
}

std::vector<float> reload(bool start) {
  auto s = buffer(start ? 0.5f : 0.45f);
  if (start) {
    add_click(s, 0.00f, 900, 0.7f, 0.03f, 7);
    add_click(s, 0.18f, 2000, 0.9f, 0.015f, 8);
    add_click(s, 0.30f, 1700, 0.6f, 0.015f, 9);
  } else {
    add_click(s, 0.00f, 1200, 0.8f, 0.02f, 10);
    add_click(s, 0.09f, 3100, 1.0f, 0.008f, 11);
    add_click(s, 0.25f, 700, 0.7f, 0.04f, 12);
  }
  normalize(s, 0.8f);
  return s;
}

std::vector<float> click() {
  auto s = buffer(0.04f);
  // Stops at 8 * 0.004 = 0.032 s, inside the 0.04 s buffer.
  add_click(s, 0, 3500, 1, 0.004f, 13);
  normalize(s, 0.6f);
  return s;
}

// A voiced sound: a buzzy source through two formant band-passes, pitch gliding.
std::vector<float> voiced(float seconds, float f0, float f1, float formant1, float formant2, float noise_mix, float tremolo,
                          float decay_at, uint32_t seed) {
  auto s = buffer(seconds);
  Noise n{seed};
  BandPass a, b;
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i), k = t / seconds;
    float f = f0 + (f1 - f0) * k;
    phase += f / kRate;
    // Phase counts cycles and is wrapped to 0..1, so the sawtooth below runs from -1 to 1.
    phase -= std::floor(phase);
    float saw = 2 * phase - 1;
    float src = saw * (1 - noise_mix) + n.next() * noise_mix;
    // Full level until decay_at, then a decay over 0.35 of the time left. The growl, 1.2 s with
    // decay_at 0.6, decays at 0.21 s and ends near 0.06.
    float env = attack(t, 0.015f) * (t < decay_at ? 1.0f : env_exp(t - decay_at, (seconds - decay_at) * 0.35f));
    // Swings the level between 0.3 and 1, `tremolo` times a second.
    if (tremolo > 0) env *= 0.65f + 0.35f * std::sin(kTau * tremolo * t);
    s[i] = (a.run(src, formant1, 4) + 0.6f * b.run(src, formant2, 5)) * env;
  }
  normalize(s, 0.85f);
  return s;
}

// One bark played twice, the second at 0.8 of the level. The first lasts 0.22 s and the second
// starts at 0.28, so they stay apart, and it ends at 0.50 s within the 0.55 s buffer.
std::vector<float> bark() {
  auto one = voiced(0.22f, 520, 300, 900, 2200, 0.3f, 0, 0.05f, 14);
  auto s = buffer(0.55f);
  for (size_t i = 0; i < one.size(); ++i) {
    s[i] += one[i];
    size_t j = i + static_cast<size_t>(0.28f * kRate);
    if (j < s.size()) s[j] += one[i] * 0.8f;
  }
  normalize(s, 0.85f);
  return s;
}

// The 22 Hz tremolo is quick enough to be heard as a rattle in the voice.
std::vector<float> growl() { return voiced(1.2f, 95, 80, 400, 1100, 0.45f, 22, 0.6f, 15); }

std::vector<float> hit() {
  auto s = buffer(0.35f);
  Noise n{16};
  LowPass lp;
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    phase += kTau * (55 + 90 * env_exp(t, 0.03f)) / kRate;
    s[i] = std::sin(phase) * env_exp(t, 0.08f) + lp.run(n.next(), 1200) * env_exp(t, 0.02f) * 2;
  }
  normalize(s);
  return s;
}

std::vector<float> bird() {
  auto s = buffer(1.0f);
  const float starts[] = {0.0f, 0.16f, 0.3f, 0.62f};
  const float lows[] = {2600, 3000, 2800, 3400};
  for (int c = 0; c < 4; ++c) {
    float phase = 0, len = c == 3 ? 0.2f : 0.1f;
    auto s0 = static_cast<size_t>(starts[c] * kRate);
    for (size_t i = s0; i < s.size() && t_of(i - s0) < len; ++i) {
      float t = t_of(i - s0), k = t / len;
      // Each chirp climbs 1400 Hz and comes back: the first goes 2600, 4000, 2600. The squared
      // sine envelope is 0 at both ends, so no chirp starts or stops with a click.
      float f = lows[c] + 1400 * std::sin(3.14159265f * k);
      phase += kTau * f / kRate;
      float env = std::sin(3.14159265f * k);
      s[i] += std::sin(phase) * env * env;
    }
  }
  normalize(s, 0.6f);
  return s;
}

// Makes a loop seamless: the tail is cross-faded into the head and cut off.
std::vector<float> seam(std::vector<float> s, float fade_seconds) {
  // At most half the clip, so that the head and the tail being mixed never overlap.
  auto fade = std::min(static_cast<size_t>(fade_seconds * kRate), s.size() / 2);
  size_t n = s.size() - fade;
  for (size_t i = 0; i < fade; ++i) {
    float k = static_cast<float>(i) / static_cast<float>(fade);
    // At i = 0 this is purely s[n], the sample that followed s[n - 1], so jumping from the last
    // kept sample to the first continues the sound. The head's own samples take over as k grows.
    s[i] = s[i] * k + s[n + i] * (1 - k);
  }
  s.resize(n);
  return s;
}

std::vector<float> snow_wind() {
  auto s = buffer(6.5f);
  Noise n{17};
  BandPass bp;
  LowPass lp;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    // Stays within 0.1..1, and moves both the level and the band's centre, from 400 to 850 Hz, so
    // stronger gusts also sound higher.
    float gust = 0.55f + 0.3f * std::sin(kTau * t / 6.5f * 2) + 0.15f * std::sin(kTau * t / 6.5f * 5 + 1.3f);
    float x = bp.run(n.next(), 350 + 500 * gust, 1.5f) * 0.7f + lp.run(n.next(), 250) * 0.6f;
    s[i] = x * gust;
  }
  // Leaves 6 s. The peak is measured afterwards because the cross-fade changes levels.
  s = seam(std::move(s), 0.5f);
  normalize(s, 0.5f);
  return s;
}

std::vector<float> bg_music() {
  // Eight bars of four chords, a soft pad and a plucked arpeggio; 90 bpm.
  const float beat = 60.0f / 90.0f;
  const float bars = 8, len = bars * 4 * beat;
  auto s = buffer(len);
  const float chords[4][3] = {{220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f}, {130.81f, 164.81f, 196.0f}, {196.0f, 246.94f, 293.66f}};
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    // A bar is 4 * 0.667 = 2.67 s and the chords go round twice: t = 12 s is in bar 4, which plays
    // chord 0 again.
    int bar = static_cast<int>(t / (4 * beat)) % 4;
    float in_bar = std::fmod(t, 4 * beat);
    // Fades the pad over 0.4 s at both ends of a bar, so chords change, and the loop restarts,
    // while it is silent.
    float pad_env = std::min({1.0f, in_bar / 0.4f, (4 * beat - in_bar) / 0.4f});
    float x = 0;
    for (float f : chords[bar]) x += std::sin(kTau * f * 0.5f * t) * 0.18f * pad_env;
    float step_len = beat / 2;
    int step = static_cast<int>(in_bar / step_len);
    float st = in_bar - static_cast<float>(step) * step_len;
    // Eight steps a bar run through the three chord notes, with steps 3 and 7 an octave up: 0, 1,
    // 2, high 0, 1, 2, 0, high 1.
    float note = chords[bar][step % 3] * (step % 4 == 3 ? 2.0f : 1.0f);
    // The 5 ms rise hides the jump in the wave where a new note begins.
    x += std::sin(kTau * note * t) * env_exp(st, 0.12f) * 0.25f * std::min(st / 0.005f, 1.0f);
    s[i] = x;
  }
  normalize(s, 0.5f);
  return s;
}

std::vector<float> coin() {
  auto s = buffer(0.35f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    float f = t < 0.07f ? 987.77f : 1318.51f;
    float sq = std::sin(kTau * f * t) > 0 ? 1.0f : -1.0f;
    // The envelope restarts at 0.07 s, so the second, higher note is struck afresh.
    s[i] = sq * env_exp(t < 0.07f ? t : t - 0.07f, 0.09f) * 0.5f;
  }
  normalize(s, 0.6f);
  return s;
}

std::vector<float> whoosh() {
  auto s = buffer(0.5f);
  Noise n{18};
  BandPass bp;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i), k = t / 0.5f;
    float env = std::sin(3.14159265f * k);
    // The band sweeps from 600 to 3000 Hz and is loudest halfway, at 1800.
    s[i] = bp.run(n.next(), 600 + 2400 * k, 2) * env * env;
  }
  normalize(s, 0.7f);
  return s;
}

// One footfall: a soft thud with a brush of grass, or the crunch of packed snow.
std::vector<float> step(bool snow) {
  auto s = buffer(snow ? 0.22f : 0.16f);
  Noise n{snow ? 19u : 20u};
  LowPass thud_lp;
  BandPass brush;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    float thud = thud_lp.run(n.next(), 180) * env_exp(t, 0.025f) * 3;
    float texture;
    if (snow) {
      // Crunch: grainy bursts, bright, lasting the length of the step.
      float grain = (n.next() > 0.6f ? 1.0f : 0.15f) * n.next();
      // A draw passes 0.6 about one time in five; those grains keep full level and the others
      // 0.15, which makes the crunch uneven.
      texture = brush.run(grain, 2600, 1.2f) * env_exp(t, 0.07f) * 1.6f;
    } else {
      texture = brush.run(n.next(), 1400 + 1200 * t / 0.16f, 1.5f) * env_exp(t, 0.04f) * 0.8f;
    }
    s[i] = thud + texture;
  }
  normalize(s, 0.7f);
  return s;
}

// An animal's call across the valley: a low bellow for the big ones, a bleat for the small.
std::vector<float> call(bool deep) {
  // The bellow sounds once; the bleat below is repeated after 0.55 s at 0.7 of its level.
  if (deep) return voiced(1.6f, 150, 110, 380, 900, 0.15f, 5, 1.0f, 21);
  auto one = voiced(0.45f, 700, 520, 1300, 2700, 0.1f, 9, 0.25f, 22);
  auto s = buffer(1.05f);
  for (size_t i = 0; i < one.size(); ++i) {
    s[i] += one[i];
    size_t j = i + static_cast<size_t>(0.55f * kRate);
    if (j < s.size()) s[j] += one[i] * 0.7f;
  }
  normalize(s, 0.85f);
  return s;
}

// The alarm of a startled animal: a sharp snort, then the thump of its first bound.
std::vector<float> alarm() {
  auto s = buffer(0.5f);
  Noise n{23};
  BandPass bp;
  LowPass lp;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    float snort = bp.run(n.next(), 900 - 500 * std::min(t / 0.18f, 1.0f), 2) * attack(t, 0.004f) * env_exp(t, 0.06f) * 2.5f;
    // The filter first runs after 0.3 s, so the thump starts from rest.
    float bound = t > 0.3f ? lp.run(n.next(), 160) * env_exp(t - 0.3f, 0.03f) * 4 : 0.0f;
    s[i] = snort + bound;
  }
  normalize(s, 0.85f);
  return s;
}

// The shot coming back off a far slope: no crack left, a long low roll.
std::vector<float> shot_echo() {
  auto s = buffer(1.8f);
  Noise n{24};
  LowPass a, b;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = t_of(i);
    // Two low-passes in a row cut the highs more steeply than one, and the 60 ms rise leaves no
    // sharp onset.
    float roll = b.run(a.run(n.next(), 500), 300) * attack(t, 0.06f) * env_exp(t, 0.45f);
    s[i] = roll * (0.8f + 0.2f * std::sin(kTau * 3 * t));
  }
  normalize(s, 0.8f);
  return s;
}

}  // namespace

ClipPlace synth_clip_place(std::string_view name) {
  if (name == "click" || name == "coin") return ClipPlace::Interface;
  if (name == "snow_wind" || name == "bg_music") return ClipPlace::Ambience;
  // Also the answer for a name that is not known.
  return ClipPlace::World;
}

float synth_clip_reach(std::string_view name) {
  if (name == "shot") return 40;
  if (name == "call_deep" || name == "call_high") return 25;
  if (name == "alarm") return 15;
  if (name == "bark" || name == "growl") return 10;
  if (name == "bird") return 8;
  if (name == "step_grass" || name == "step_snow") return 3;
  if (name == "bolt_start" || name == "bolt_end" || name == "reload_start" || name == "reload_end") return 1.5f;
  // Names not listed above, such as hit and whoosh, share this value.
  return 4;
}

const std::vector<std::string>& synth_clip_names() {
  // Built at the first call and kept, so the returned reference stays valid.
  static const std::vector<std::string> names{"shot",  "bolt_start", "bolt_end", "reload_start", "reload_end",
                                              "click", "bark",       "growl",    "hit",          "bird",
                                              "snow_wind", "bg_music", "coin",     "whoosh",       "step_grass",
                                              "step_snow", "call_deep", "call_high", "alarm",      "shot_echo"};
  return names;
}

bool synth_clip_loops(std::string_view name) { return name == "snow_wind" || name == "bg_music"; }

// Null for an unknown name. Nothing is cached here: every call synthesises the clip again, so
// callers should hold on to the result.
ClipSamples synth_clip(std::string_view name) {
  std::vector<float> s;
  if (name == "shot") s = shot();
  else if (name == "bolt_start") s = bolt(true);
  else if (name == "bolt_end") s = bolt(false);
  else if (name == "reload_start") s = reload(true);
  else if (name == "reload_end") s = reload(false);
  else if (name == "click") s = click();
  else if (name == "bark") s = bark();
  else if (name == "growl") s = growl();
  else if (name == "hit") s = hit();
  else if (name == "bird") s = bird();
  else if (name == "snow_wind") s = snow_wind();
  else if (name == "bg_music") s = bg_music();
  else if (name == "coin") s = coin();
  else if (name == "whoosh") s = whoosh();
  else if (name == "step_grass") s = step(false);
  else if (name == "step_snow") s = step(true);
  else if (name == "call_deep") s = call(true);
  else if (name == "call_high") s = call(false);
  else if (name == "alarm") s = alarm();
  else if (name == "shot_echo") s = shot_echo();
  else return nullptr;
  return std::make_shared<const std::vector<float>>(std::move(s));
}

}  // namespace tl
