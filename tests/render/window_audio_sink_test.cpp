// The game's audio sources voiced on the mixer: every play, one-shot, stop and pitch
// change, the source's volume and mute, and the listener's volume and pause. The mixer
// runs without a device here; its output is read back directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "render/MixerAudioSink.h"
#include "render/SynthClips.h"

namespace tl {
namespace {

class AudioSinkTest : public ::testing::Test {
 protected:
  Engine e;
  Mixer mixer;
  MixerAudioSink sink{mixer};
  AudioSource* gun = nullptr;
  AudioSource* menu = nullptr;

  void SetUp() override {
    e.echo_log = false;
    e.audio_sink = &sink;
    e.register_scene("Sound", 0, [this](Scene& s) {
      gun = &s.create("Gun").add<AudioSource>();
      gun->clip = make_clip("shot", 0.4f);
      menu = &s.create("Menu").add<AudioSource>();
      menu->clip = make_clip("click", 0.08f);
      menu->ignore_listener_pause = true;
    });
    e.open_scene("Sound");
  }
  void TearDown() override { e.audio_sink = nullptr; }

  std::vector<float> mix(int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    mixer.mix(out.data(), frames, 1);
    return out;
  }
  static float peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::abs(x));
    return p;
  }
};

TEST_F(AudioSinkTest, PlayOneShotAndStopReachTheMixer) {
  gun->play();
  EXPECT_TRUE(mixer.playing(gun));
  gun->play_one_shot(make_clip("bolt_start", 0.3f));
  EXPECT_EQ(mixer.voice_count(), 2u) << "a one-shot layers on the source's own sound";
  gun->play();
  EXPECT_EQ(mixer.voice_count(), 2u) << "playing again restarts the own voice, not a second one";
  gun->stop();
  EXPECT_EQ(mixer.voice_count(), 0u);
  EXPECT_FALSE(mixer.playing(gun));
}

TEST_F(AudioSinkTest, PitchVolumeMuteAndListenerShapeTheMix) {
  ClipSamples shot = synth_clip("shot");
  ASSERT_TRUE(shot && shot->size() > 400);
  gun->volume = 0.5f;
  gun->set_pitch(2);
  gun->play();
  std::vector<float> out = mix(100);
  // Twice the speed reads every other sample, at half volume.
  for (int k : {10, 50, 99}) EXPECT_NEAR(out[static_cast<size_t>(k)], (*shot)[static_cast<size_t>(2 * k)] * 0.5f, 1e-4f) << k;

  gun->play();
  gun->volume = 0.25f;
  sink.sync(e);
  out = mix(100);
  EXPECT_NEAR(out[50], (*shot)[100] * 0.25f, 1e-4f) << "a volume change while playing is heard";
  gun->mute = true;
  sink.sync(e);
  EXPECT_EQ(peak(mix(200)), 0.0f);

  gun->mute = false;
  gun->volume = 1;
  gun->set_pitch(1);
  gun->play();
  e.audio_listener.volume = 0.5f;
  sink.sync(e);
  out = mix(100);
  EXPECT_NEAR(out[60], (*shot)[60] * 0.5f, 1e-4f) << "the listener's volume is the master volume";

  e.audio_listener.pause = true;
  sink.sync(e);
  EXPECT_EQ(peak(mix(200)), 0.0f) << "a paused listener silences the game";
  menu->play();
  EXPECT_GT(peak(mix(200)), 0.0f) << "a source that ignores the pause still sounds";
}

TEST_F(AudioSinkTest, ClipWithoutASoundIsSilentAndReportedOnce) {
  gun->clip = make_clip("no_such_sound", 1);
  gun->play();
  gun->play();
  EXPECT_FALSE(mixer.playing(gun));
  EXPECT_EQ(sink.missing().count("no_such_sound"), 1u);
  int lines = 0;
  for (auto& l : e.log_lines()) lines += l.find("no_such_sound") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(AudioSinkTest, SourceGoneWhileItsSoundRunsOn) {
  // The game thinks the clip ended long before the samples do; then the object goes.
  gun->clip = make_clip("bg_music", 0.01f);
  gun->play();
  for (int i = 0; i < 5; ++i) e.frame(1.0f / 60);
  ASSERT_FALSE(gun->is_playing());
  ASSERT_TRUE(mixer.playing(gun));
  e.active_scene()->destroy(gun->object());
  e.frame(1.0f / 60);
  gun = nullptr;
  sink.sync(e);  // must not read the destroyed source
  EXPECT_GT(peak(mix(64)), 0.0f) << "the sound itself plays out";
}

}  // namespace
}  // namespace tl
