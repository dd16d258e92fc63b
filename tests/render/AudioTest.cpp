#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "render/Audio.h"
#include "render/SynthClips.h"

namespace tl {
namespace {

ClipSamples constant(float v, size_t n) { return std::make_shared<const std::vector<float>>(n, v); }
ClipSamples ramp(size_t n) {
  auto s = std::make_shared<std::vector<float>>(n);
  for (size_t i = 0; i < n; ++i) (*s)[i] = static_cast<float>(i) / static_cast<float>(n);
  return s;
}

ClipSamples sine(float freq, float amp, size_t n) {
  auto s = std::make_shared<std::vector<float>>(n);
  for (size_t i = 0; i < n; ++i) (*s)[i] = amp * std::sin(6.2831853f * freq * static_cast<float>(i) / kClipRate);
  return s;
}

// A block of stereo output and its level per channel.
struct Out {
  std::vector<float> buf;
  Out(Mixer& m, int frames, int ch = 2) : buf(static_cast<size_t>(frames * ch), 99.0f) { m.mix(buf.data(), frames, ch); }
  double rms(int channel, int channels = 2) const {
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < buf.size(); i += static_cast<size_t>(channels), ++n) sum += buf[i] * buf[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
  }
  float peak() const {
    float p = 0;
    for (float x : buf) p = std::max(p, std::fabs(x));
    return p;
  }
};

// After a change the output limiter's look-ahead still holds a few milliseconds of what came
// before: measure after it has passed.
void settle(Mixer& m) { Out(m, 1024); }

TEST(Mixer, ASourceIsHeardFromItsSideAndFainterWithDistance) {
  Mixer m;
  ASSERT_TRUE(m.ok()) << m.problem();
  struct Case {
    const char* name;
    Vec3 listener_forward;
    Vec3 source;
    int louder;  // 0 left, 1 right, -1 balanced
  };
  // The world is left-handed: +X is to the right of a listener looking along +Z.
  const Case cases[] = {
      {"left", Vec3::forward(), {-6, 0, 0}, 0},
      {"right", Vec3::forward(), {6, 0, 0}, 1},
      {"ahead", Vec3::forward(), {0, 0, 6}, -1},
      {"behind", Vec3::forward(), {0, 0, -6}, -1},
      {"left of a listener turned to +X", Vec3::right(), {0, 0, 6}, 0},
      {"right of a listener turned to +X", Vec3::right(), {0, 0, -6}, 1},
  };
  int src;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.set_listener({}, c.listener_forward, Vec3::up());
    m.set_position(&src, c.source, 2);
    m.play(&src, sine(440, 0.5f, kClipRate), 1, true);
    settle(m);
    Out o(m, 4410);
    double l = o.rms(0), r = o.rms(1);
    ASSERT_GT(l + r, 0.01);
    if (c.louder == 0) {
      EXPECT_GT(l, 2 * r);
    } else if (c.louder == 1) {
      EXPECT_GT(r, 2 * l);
    } else {
      EXPECT_NEAR(l, r, 0.05 * (l + r));
    }
  }
  // Farther along the same line: same side, fainter, roughly halving with each doubling.
  m.set_listener({}, Vec3::forward(), Vec3::up());
  double previous = 1e9;
  for (float d : {4.0f, 8.0f, 16.0f, 64.0f}) {
    m.set_position(&src, Vec3{-d, 0, 0}, 4);
    settle(m);
    Out o(m, 4410);
    double level = o.rms(0);
    EXPECT_GT(o.rms(0), o.rms(1)) << d;
    EXPECT_LT(level, previous * (d == 4 ? 1.0 : 0.6)) << d;
    previous = level;
  }
  // A sound in the listener's head (a menu click) is centred and does not fade with distance.
  m.set_position(&src, std::nullopt);
  settle(m);
  Out centred(m, 4410);
  EXPECT_NEAR(centred.rms(0), centred.rms(1), 1e-3);
  EXPECT_GT(centred.rms(0), previous * 5);
}

TEST(Mixer, LoudMomentsAreLimitedNotClipped) {
  Mixer m;
  int owners[12];
  for (int i = 0; i < 12; ++i) m.one_shot(&owners[i], sine(220.0f + 37.0f * i, 0.9f, kClipRate), 1);
  Out o(m, kClipRate / 2);
  size_t flat = 0;
  for (float x : o.buf) flat += std::fabs(x) >= 0.999f;
  EXPECT_LE(o.peak(), 1.0f);
  EXPECT_GT(o.peak(), 0.5f);
  // Twelve loud voices would sit on full scale for much of the block if cut off there.
  EXPECT_LT(static_cast<double>(flat) / static_cast<double>(o.buf.size()), 0.01) << flat << " samples at full scale";
}

TEST(Mixer, VolumesMasterAndBusesScaleTheMix) {
  Mixer m;
  int effect, wind;
  m.play(&effect, sine(300, 0.2f, kClipRate), 1, true);
  settle(m);
  Out full(m, 4410);
  m.set_master_volume(0.5f);
  settle(m);
  Out half(m, 4410);
  EXPECT_NEAR(half.rms(0) / full.rms(0), 0.5, 0.05);
  m.set_master_volume(1);
  m.set_volume(&effect, 0.25f);
  settle(m);
  Out quarter(m, 4410);
  EXPECT_NEAR(quarter.rms(0) / full.rms(0), 0.25, 0.03);

  m.set_volume(&effect, 1);
  m.set_bus(&wind, SoundBus::Ambience);
  m.play(&wind, sine(500, 0.2f, kClipRate), 1, true);
  m.set_bus_volume(SoundBus::Ambience, 0);
  settle(m);
  Out effects_only(m, 4410);
  EXPECT_NEAR(effects_only.rms(0), full.rms(0), 0.05 * full.rms(0));
  m.set_bus_volume(SoundBus::Effects, 0);
  settle(m);
  Out nothing(m, 4410);
  EXPECT_LT(nothing.peak(), 0.01f);
}

TEST(Mixer, PitchSetsHowFastTheClipIsConsumed) {
  struct Case {
    float pitch;
    int device_rate;
    double expected;
  };
  const Case cases[] = {{1, 44100, 4410}, {0.5f, 44100, 2205}, {2, 44100, 8820}, {1, 22050, 8820}, {0.5f, 48000, 2026}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    Mixer m(c.device_rate);
    int owner;
    auto id = m.play(&owner, ramp(100000), 1, false, c.pitch);
    Out o(m, 4410);
    EXPECT_NEAR(m.position(id), c.expected, 2);
  }
  // Changing the pitch of a playing source takes effect at once, on its one-shots too.
  Mixer m;
  int owner;
  auto own = m.play(&owner, ramp(100000), 1, false);
  auto shot = m.one_shot(&owner, ramp(100000), 1);
  m.set_pitch(&owner, 0.5f);
  Out o(m, 4410);
  EXPECT_NEAR(m.position(own), 2205, 2);
  EXPECT_NEAR(m.position(shot), 2205, 2);
}

TEST(Mixer, PauseSilencesAndHoldsVoicesExceptThoseThatIgnoreIt) {
  Mixer m;
  int game, menu;
  auto g = m.play(&game, sine(300, 0.3f, kClipRate), 1, false);
  m.set_ignore_pause(&menu, true);
  auto u = m.play(&menu, sine(300, 0.2f, kClipRate), 1, false);
  m.set_paused(true);
  auto later = m.one_shot(&game, sine(300, 0.3f, kClipRate), 1);  // started during the pause: waits
  Out o(m, 4410);
  EXPECT_GT(o.peak(), 0.05f);
  EXPECT_NEAR(m.position(g), 0, 1);
  EXPECT_NEAR(m.position(later), 0, 1);
  EXPECT_NEAR(m.position(u), 4410, 2);
  m.stop(&menu);
  settle(m);
  Out silent(m, 4410);
  EXPECT_LT(silent.peak(), 1e-4f);
  m.set_paused(false);
  Out resumed(m, 4410);
  EXPECT_GT(resumed.peak(), 0.1f);
  EXPECT_NEAR(m.position(g), 4410, 2);
  EXPECT_NEAR(m.position(later), 4410, 2);
}

TEST(Mixer, VoicesEndLoopOrGetReplaced) {
  Mixer m;
  int src;
  auto shot = m.one_shot(&src, constant(0.5f, 1000), 1);
  auto loop = m.play(&src, constant(0.1f, 640), 1, true);
  Out o(m, 1500);
  EXPECT_DOUBLE_EQ(m.position(shot), -1);  // over
  EXPECT_NEAR(m.position(loop), 1500 % 640, 2);  // goes round
  EXPECT_TRUE(m.playing(&src));
  EXPECT_EQ(m.voice_count(), 1u);
  // Playing again replaces the source's own voice rather than layering it.
  m.play(&src, constant(0.2f, 1000), 1, false);
  EXPECT_EQ(m.voice_count(), 1u);
  m.stop(&src);
  EXPECT_FALSE(m.playing(&src));
  // Empty or missing clips are ignored rather than read.
  EXPECT_EQ(m.play(&src, nullptr, 1, false), 0u);
  EXPECT_EQ(m.one_shot(&src, constant(0, 0), 1), 0u);
  EXPECT_EQ(m.voice_count(), 0u);
}

TEST(AudioOutput, RunsSilentWithoutADeviceAndStillKeepsTime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOutput out;
  EXPECT_FALSE(out.active());
  EXPECT_NE(out.status().find("dummy"), std::string::npos);
  int src;
  out.mixer().one_shot(&src, constant(0.5f, kClipRate / 2), 1);
  out.update(0.25);
  EXPECT_EQ(out.mixer().voice_count(), 1u);
  // Steps shorter than a sample still add up to real time.
  for (int i = 0; i < 25100; ++i) out.update(1e-5);
  EXPECT_EQ(out.mixer().voice_count(), 0u);
}

TEST(SynthClips, EveryClipIsAudibleBoundedAndRepeatable) {
  for (const auto& name : synth_clip_names()) {
    SCOPED_TRACE(name);
    ClipSamples c = synth_clip(name);
    ASSERT_TRUE(c);
    ASSERT_GT(c->size(), static_cast<size_t>(kClipRate / 50));
    double energy = 0;
    float peak = 0;
    for (float x : *c) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, std::fabs(x));
      energy += static_cast<double>(x) * x;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(std::sqrt(energy / static_cast<double>(c->size())), 0.01);
    EXPECT_EQ(*c, *synth_clip(name));
    if (synth_clip_loops(name)) {
      EXPECT_LT(std::fabs(c->back() - c->front()), 0.1f) << "audible seam";
    }
  }
  EXPECT_EQ(synth_clip("no such sound"), nullptr);
}

}  // namespace
}  // namespace tl
