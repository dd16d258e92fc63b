// Clip animation (cross-fades, queues, events), the state-machine animator, particles on
// real time and tweens.
#include <gtest/gtest.h>

#include "platform/core/Animation.h"
#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/core/Tween.h"

namespace tl {
namespace {

// Receives clip events: it counts the calls and keeps the last argument.
class EventSink : public Behaviour {
  TL_COMPONENT(EventSink, Behaviour)
 public:
  int calls = 0;
  int last_arg = 0;
  void Bolt(int a) {
    ++calls;
    last_arg = a;
  }
};
// Registers the method under the text name that a clip's event gives, which is how the event finds
// it.
TL_DESCRIBE(EventSink) { t.op("Bolt", &EventSink::Bolt); }

AnimationClipPtr clip(std::string name, float length, WrapMode wrap = WrapMode::Once) {
  auto c = std::make_shared<AnimationClip>();
  c->name = std::move(name);
  c->length = length;
  c->wrap = wrap;
  // Moves the child named "Bolt" from z = 0 to z = 1 over the clip's length, so its position shows
  // how far the clip has played.
  c->curves.push_back({"Bolt", {{0, {0, 0, 0}}, {length, {0, 0, 1}}}, {}});
  return c;
}

struct Anim : ::testing::Test {
  Engine e;
  Object* rifle = nullptr;
  Animation* anim = nullptr;
  void SetUp() override {
    e.echo_log = false;
    e.register_scene("S", 0, [](Scene&) {});
    e.open_scene("S");
    Scene& s = *e.active_scene();
    rifle = &s.create("Rifle");
    // The name must match the one in the clip's curve, or nothing would move.
    s.create("Bolt", rifle);
    anim = &rifle->add<Animation>();
    // Each test starts its own clip; automatic play would mix another one in.
    anim->play_automatically = false;
    anim->add_clip(clip("Idle", 1, WrapMode::Loop));
    anim->add_clip(clip("Bolt", 1.0f));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
};

TEST_F(Anim, CrossFadePassesEightyPercentOnTheRightFrame) {
  anim->cross_fade("Bolt", 0.5f);
  EXPECT_EQ(anim->current(), "Bolt");
  // 1 s clip at 60 frames a second: 0.8 is passed on frame 48.
  int frame_passed = -1;
  // Stops at the first frame past the mark. The limit of 70 lies beyond the clip's 60 frames, and
  // -1 remains if the mark is never passed.
  for (int i = 1; i <= 70 && frame_passed < 0; ++i) {
    frames(1);
    if (anim->state("Bolt")->normalized_time() > 0.8f) frame_passed = i;
  }
  // Frame 48 only reaches 48/60 = 0.8, and the comparison is strict, so the first frame beyond it
  // is 49, at about 0.817.
  EXPECT_EQ(frame_passed, 49);
  // The curve moved the named child.
  EXPECT_GT(rifle->find_child("Bolt")->local_position.z, 0.79f);
}

TEST_F(Anim, EventCallsItsOperationOncePerPass) {
  // The sink sits on the same object as the Animation that raises the event.
  auto& sink = rifle->add<EventSink>();
  auto looped = clip("Cycle", 0.5f, WrapMode::Loop);
  // The event lies halfway through a half-second loop, so it comes due at 0.25, 0.75 and 1.25
  // seconds.
  looped->events.push_back({0.25f, "Bolt", 3});
  anim->add_clip(looped);
  anim->play("Cycle");
  frames(29);  // 0.483 s: one pass of the event time
  EXPECT_EQ(sink.calls, 1);
  frames(60);  // to 1.483 s: passes at 0.75 and 1.25
  EXPECT_EQ(sink.calls, 3);
  // This 3 is the argument stored in the event, not the number of calls.
  EXPECT_EQ(sink.last_arg, 3);
}

TEST_F(Anim, QueuedClipStartsWhenTheCurrentEnds) {
  anim->play("Bolt");
  anim->play_queued("Idle");
  frames(30);
  EXPECT_TRUE(anim->is_playing("Bolt"));
  // 70 frames in all, about 1.17 seconds: the one-second clip has ended and the queued one has
  // taken over.
  frames(40);
  EXPECT_FALSE(anim->is_playing("Bolt"));
  EXPECT_TRUE(anim->is_playing("Idle"));
  // The idle clip loops, so it has to be stopped explicitly.
  anim->stop();
  EXPECT_FALSE(anim->is_playing());
}

// Built into a running scene the clip is set after add<Animation>() returns; it must still
// start by itself, and a clip the builder chose to play first is left alone.
TEST(AnimationAutoPlay, ClipSetAfterAddingToARunningSceneStarts) {
  struct Case {
    const char* name;
    bool automatic;
    const char* played_first;  // by the builder, before the first frame
    const char* expect;        // playing after a few frames; "" for nothing
  };
  const Case cases[] = {
      {"automatic", true, nullptr, "Idle"},
      {"manual", false, nullptr, ""},
      {"builder's own clip", true, "Bolt", "Bolt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.echo_log = false;
    e.register_scene("S", 0, [](Scene&) {});
    e.open_scene("S");
    // One frame runs before the deer is made, so its Animation joins a scene that is already
    // going.
    e.frame(1.0f / 60);
    Object& deer = e.active_scene()->create("Deer");
    e.active_scene()->create("Bolt", &deer);
    auto& anim = deer.add<Animation>();
    anim.play_automatically = c.automatic;
    anim.clip = clip("Idle", 1, WrapMode::Loop);
    // Five seconds long, so it cannot end within the three frames below and let another clip take
    // its place.
    anim.add_clip(clip("Bolt", 5));
    if (c.played_first) anim.play(c.played_first);
    for (int i = 0; i < 3; ++i) e.frame(1.0f / 60);
    if (*c.expect) {
      EXPECT_TRUE(anim.is_playing(c.expect));
      EXPECT_EQ(anim.current(), c.expect);
    } else {
      EXPECT_FALSE(anim.is_playing());
    }
  }
}

TEST(Animator, TriggerMovesToItsStateOnce) {
  Engine e;
  e.echo_log = false;
  e.register_scene("S", 0, [](Scene&) {});
  e.open_scene("S");
  auto c = std::make_shared<AnimatorController>();
  c->default_state = "Off";
  // The states need no clips here, since only the move between them is tested.
  c->states["Off"] = nullptr;
  c->states["On"] = nullptr;
  c->transitions.push_back({"Off", "On", "Reward", "", true, "", 0, true, false});
  // The controller is stored under its path first, because load() finds it by that name; an
  // unknown path gives null, as the last check shows.
  AnimatorResources::add("Animation/Test", c);
  auto& a = e.active_scene()->create("Icon").add<Animator>();
  a.set_controller(AnimatorResources::load("Animation/Test"));
  e.frame(1.0f / 60);
  EXPECT_EQ(a.current_state(), "Off");
  // Setting the trigger only requests the move; the frame that follows carries it out.
  a.set_trigger("Reward");
  e.frame(1.0f / 60);
  EXPECT_EQ(a.current_state(), "On");
  EXPECT_EQ(AnimatorResources::load("Animation/Missing"), nullptr);
}

TEST(Particles, RealTimeSystemRunsWhileTheClockCrawls) {
  Engine e;
  e.echo_log = false;
  e.register_scene("S", 0, [](Scene&) {});
  e.open_scene("S");
  e.time().time_scale = 0.00125f;
  Scene& s = *e.active_scene();
  auto& scaled = s.create("Scaled").add<ParticleSystem>();
  auto& real = s.create("Real").add<ParticleSystem>();
  for (ParticleSystem* p : {&scaled, &real}) {
    p->looping = true;
    p->emission_rate = 30;
    // Longer than the second simulated, so no particle dies and the count equals the number
    // emitted: 30 a second for one second.
    p->start_life = 5;
  }
  real.unscaled_time = true;
  for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
  EXPECT_NEAR(real.time(), 1.0f, 0.02f);
  EXPECT_NEAR(static_cast<int>(real.particles().size()), 30, 2);
  // The scaled clock advances only 1 * 0.00125 seconds in these 60 frames, which at 30 a second
  // makes 0.04 of a particle, so none appears.
  EXPECT_LT(scaled.time(), 0.01f);
  EXPECT_TRUE(scaled.particles().empty());
  // Simulate jumps ahead without restarting.
  real.simulate(1.0f, true, false);
  // The second already run plus the one simulated; a restart would have left the time near 1.
  EXPECT_NEAR(real.time(), 2.0f, 0.03f);
}

TEST(Tweens, MoveArrivesAtItsTimeAndElasticSettles) {
  Engine e;
  e.echo_log = false;
  e.register_scene("S", 0, [](Scene&) {});
  e.open_scene("S");
  Scene& s = *e.active_scene();
  Object& cam = s.create("Cam");
  Object& panel = s.create("Panel");
  auto& tw = s.system<TweenSystem>();
  bool done = false;
  auto id = tw.move(cam, {10, 0, 0}, 1.0f);
  tw.on_complete(id, [&] { done = true; });
  // Axis 0 is x. This tween lasts half as long as the camera's and swings past its target before
  // settling.
  tw.move_local_axis(panel, 0, 200, 0.5f, Ease::OutElastic);
  for (int i = 0; i < 30; ++i) e.frame(1.0f / 60);
  // Half a second into a one-second move of 10 the camera should be near 5, and the range leaves
  // room for the easing.
  EXPECT_GT(cam.position().x, 4.0f);
  EXPECT_LT(cam.position().x, 6.0f);
  EXPECT_FALSE(done);
  // One frame more than the remaining half second, so rounding in the summed steps cannot leave
  // the tween just short of its end.
  for (int i = 0; i < 31; ++i) e.frame(1.0f / 60);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(cam.position().x, 10.0f);
  // Both end values are exact, so a finished tween lands on its target and keeps no remainder of
  // the last step or swing.
  EXPECT_FLOAT_EQ(panel.local_position.x, 200.0f);
  EXPECT_FALSE(tw.is_tweening(cam));
}

}  // namespace
}  // namespace tl
