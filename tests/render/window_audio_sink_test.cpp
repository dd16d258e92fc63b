// The game's audio sources voiced on the mixer: every play, one-shot, stop and pitch
// change, the source's volume and mute, and the listener's volume and pause. The mixer
// runs without a device here; its output is read back directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "render/MixerAudioSink.h"
#include "platform/core/Render.h"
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
  // The mix's level over a block, once the limiter's look-ahead has passed.
  double level(int frames) {
    mix(1024);
    std::vector<float> out = mix(frames);
    double sum = 0;
    for (float x : out) sum += x * x;
    return std::sqrt(sum / frames);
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
  // Music (ambience) with a steady tone of our own, so levels compare block to block.
  gun->clip = make_clip("bg_music", 20);
  auto tone = std::make_shared<std::vector<float>>(kClipRate * 20);
  for (size_t i = 0; i < tone->size(); ++i) (*tone)[i] = 0.3f * std::sin(6.2831853f * 330 * static_cast<float>(i) / kClipRate);
  gun->clip->samples = tone;
  gun->play();
  const double full = level(4410);
  ASSERT_GT(full, 0.01);
  gun->volume = 0.5f;
  sink.sync(e);
  EXPECT_NEAR(level(4410) / full, 0.5, 0.08) << "a volume change while playing is heard";
  gun->mute = true;
  sink.sync(e);
  EXPECT_LT(level(4410), full * 0.02);

  gun->mute = false;
  gun->volume = 1;
  e.audio_listener.volume = 0.5f;
  sink.sync(e);
  EXPECT_NEAR(level(4410) / full, 0.5, 0.08) << "the listener's volume is the master volume";
  e.audio_listener.volume = 1;

  PlayerSettings ps;
  ps.ambience_volume = 0.25f;
  sink.apply(ps);
  sink.sync(e);
  EXPECT_NEAR(level(4410) / full, 0.25, 0.05) << "music is ambience: the player's ambience volume";
  ps.ambience_volume = 1;
  ps.master_volume = 0.5f;
  sink.apply(ps);
  sink.sync(e);
  EXPECT_NEAR(level(4410) / full, 0.5, 0.08);

  e.audio_listener.pause = true;
  sink.sync(e);
  EXPECT_LT(level(4410), full * 0.02) << "a paused listener silences the game";
  menu->play();
  EXPECT_GT(peak(mix(2000)), 0.0f) << "a source that ignores the pause still sounds";
}

// The camera the player sees through hears: an animal calling on its left is louder on the
// left and fainter the farther it is; the bullet's follow camera takes the listener over.
TEST_F(AudioSinkTest, TheWorldIsHeardFromTheCamerasPlace) {
  Scene& s = *e.active_scene();
  Object& eye = s.create("Eye");
  eye.add<Camera>();
  Object& caller = s.create("Moose");
  auto& call = caller.add<AudioSource>();
  call.clip = make_clip("call_deep", 1.6f);
  call.loop = true;

  struct Side {
    double left, right;
  };
  auto listen = [&]() {
    sink.sync(e);
    mixer.mix(std::vector<float>(2048).data(), 1024, 2);  // past the limiter's look-ahead
    std::vector<float> out(2 * 8820);
    mixer.mix(out.data(), 8820, 2);
    double l = 0, r = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
      l += out[i] * out[i];
      r += out[i + 1] * out[i + 1];
    }
    return Side{std::sqrt(l), std::sqrt(r)};
  };
  caller.set_position({-10, 0, 2});
  call.play();
  Side near = listen();
  EXPECT_GT(near.left, 2 * near.right);
  caller.set_position({-80, 0, 2});
  Side far = listen();
  EXPECT_GT(far.left, far.right);
  EXPECT_LT(far.left, near.left * 0.4);
  // Turned round, the same call comes from the right.
  eye.set_rotation(Quat::euler(0, 180, 0));
  Side turned = listen();
  EXPECT_GT(turned.right, 2 * turned.left);

  // The follow camera, drawn over the rifle's, sits next to the animal.
  Object& follow = s.create("FollowCam");
  follow.add<Camera>().depth = 5;
  follow.set_position({-78, 0, 2});
  EXPECT_EQ(MixerAudioSink::listening_camera(e), follow.get<Camera>());
  Side close = listen();
  EXPECT_GT(close.left + close.right, (far.left + far.right) * 2.5);
  EXPECT_GT(close.left, 2 * close.right) << "two metres to the follow camera's left";
}

TEST_F(AudioSinkTest, AShotEchoesBackFromTheValleySides) {
  gun->play_one_shot(make_clip("shot", 0.9f));
  EXPECT_EQ(sink.echoes_pending(), 2u);
  size_t before = mixer.voice_count();
  sink.sync(e);
  EXPECT_EQ(sink.echoes_pending(), 2u) << "the slopes are far: nothing yet";
  for (int i = 0; i < 130; ++i) e.frame(1.0f / 60);  // about two seconds
  sink.sync(e);
  EXPECT_EQ(sink.echoes_pending(), 1u) << "the near slope has answered";
  EXPECT_GE(mixer.voice_count(), before);
  for (int i = 0; i < 120; ++i) e.frame(1.0f / 60);
  sink.sync(e);
  EXPECT_EQ(sink.echoes_pending(), 0u);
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
