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

struct Out {
  std::vector<float> buf;
  Out(Mixer& m, int frames, int ch = 2) : buf(static_cast<size_t>(frames * ch), 99.0f) { m.mix(buf.data(), frames, ch); }
};

TEST(Mixer, VoicesSumScaledByTheirVolumeAndTheMaster) {
  Mixer m;
  int a, b;
  m.play(&a, constant(0.25f, 1000), 1, false);
  m.one_shot(&b, constant(0.5f, 1000), 0.5f);
  Out o(m, 100);
  for (float x : o.buf) EXPECT_FLOAT_EQ(x, 0.5f);
  m.set_master_volume(0.5f);
  Out o2(m, 10, 1);
  for (float x : o2.buf) EXPECT_FLOAT_EQ(x, 0.25f);
  // Loud sums clip instead of wrapping.
  m.set_master_volume(1);
  m.one_shot(&b, constant(0.9f, 1000), 1);
  Out o3(m, 10, 1);
  for (float x : o3.buf) EXPECT_FLOAT_EQ(x, 1.0f);
}

TEST(Mixer, PitchSetsHowFastTheClipIsConsumed) {
  struct Case {
    float pitch;
    int device_rate;
    double expected;
  };
  const Case cases[] = {{1, 44100, 400}, {0.5f, 44100, 200}, {2, 44100, 800}, {1, 22050, 800}, {0.5f, 88200, 100}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    Mixer m(c.device_rate);
    int owner;
    auto id = m.play(&owner, ramp(10000), 1, false, c.pitch);
    Out o(m, 400, 1);
    EXPECT_DOUBLE_EQ(m.position(id), c.expected);
    // Resampling interpolates: the ramp's value follows the read position.
    EXPECT_NEAR(o.buf[399], (c.expected - 1.0 * c.expected / 400) / 10000.0, 1e-4);
  }
  // Changing the pitch of a playing source takes effect at once, on its one-shots too.
  Mixer m;
  int owner;
  auto own = m.play(&owner, ramp(10000), 1, false);
  auto shot = m.one_shot(&owner, ramp(10000), 1);
  m.set_pitch(&owner, 0.5f);
  Out o(m, 100, 1);
  EXPECT_DOUBLE_EQ(m.position(own), 50);
  EXPECT_DOUBLE_EQ(m.position(shot), 50);
}

TEST(Mixer, PauseSilencesAndHoldsVoicesExceptThoseThatIgnoreIt) {
  Mixer m;
  int game, menu;
  auto g = m.play(&game, constant(0.3f, 1000), 1, false);
  m.set_ignore_pause(&menu, true);
  auto u = m.play(&menu, constant(0.2f, 1000), 1, false);
  m.set_paused(true);
  Out o(m, 100, 1);
  for (float x : o.buf) EXPECT_FLOAT_EQ(x, 0.2f);
  EXPECT_DOUBLE_EQ(m.position(g), 0);
  EXPECT_DOUBLE_EQ(m.position(u), 100);
  m.stop(&menu);
  Out silent(m, 50, 2);
  for (float x : silent.buf) EXPECT_FLOAT_EQ(x, 0.0f);
  m.set_paused(false);
  Out resumed(m, 10, 1);
  EXPECT_FLOAT_EQ(resumed.buf[0], 0.3f);
}

TEST(Mixer, VoicesEndLoopOrGetReplaced) {
  Mixer m;
  int src;
  auto shot = m.one_shot(&src, constant(0.5f, 100), 1);
  auto loop = m.play(&src, constant(0.1f, 64), 1, true);
  Out o(m, 150, 1);
  EXPECT_FLOAT_EQ(o.buf[99], 0.6f);
  EXPECT_FLOAT_EQ(o.buf[100], 0.1f);  // the one-shot is over; the loop goes round
  EXPECT_DOUBLE_EQ(m.position(shot), -1);
  EXPECT_NEAR(m.position(loop), 150 % 64, 1e-9);
  EXPECT_TRUE(m.playing(&src));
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
