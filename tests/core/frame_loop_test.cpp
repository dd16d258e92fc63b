// The frame loop's order of steps, timed sequences, delayed operations and handles.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace tl {
namespace {

// Points at the running fixture's list of calls. It is null outside a Fixture test, and Recorder
// then logs nothing.
std::vector<std::string>* g_calls = nullptr;

// Logs each lifecycle step and each named call as "tag:step" in one shared list, so a test can
// compare the order of steps across objects. tag_name tells several recorders apart.
class Recorder : public Behaviour {
  TL_COMPONENT(Recorder, Behaviour)
 public:
  std::string tag_name = "r";
  int frames = 0;
  void note(const std::string& s) {
    if (g_calls) g_calls->push_back(tag_name + ":" + s);
  }
  void on_created() override { note("created"); }
  void on_enabled() override { note("enabled"); }
  void on_disabled() override { note("disabled"); }
  void on_first_frame() override { note("first"); }
  void on_frame() override {
    ++frames;
    note("frame");
  }
  void on_physics_step() override { note("physics"); }
  void on_late_frame() override { note("late"); }
  void on_destroyed() override { note("destroyed"); }
  void Ping() { note("ping"); }
  void PingInt(int v) { note("ping" + std::to_string(v)); }
};
TL_DESCRIBE(Recorder) {
  // The strings given here are the names that invoke, send_message_upwards and the registry look
  // up, so the tests below depend on their spelling.
  t.field("frames", &Recorder::frames).op("Ping", &Recorder::Ping).op("PingInt", &Recorder::PingInt);
}

// Starts one sequence on its first frame and notes when the wait ended. resumed_at stays at -1
// until then, so a test reads a negative value as "not resumed yet".
class Waiter : public Behaviour {
  TL_COMPONENT(Waiter, Behaviour)
 public:
  double resumed_at = -1;
  int64_t resumed_frame = -1;
  float seconds = 1;
  bool real = false;
  Sequence Run() {
    // The fields are read when the sequence runs, after on_first_frame, so a test may still set
    // real and seconds between adding the component and the first frame.
    if (real) co_await wait_real_seconds(seconds);
    else co_await wait_seconds(seconds);
    resumed_at = engine().time().unscaled_time;
    resumed_frame = engine().time().frame_count;
  }
  void on_first_frame() override { start_sequence(Run()); }
};
TL_DESCRIBE(Waiter) {}

struct Fixture : ::testing::Test {
  Engine engine;
  std::vector<std::string> calls;
  void SetUp() override {
    g_calls = &calls;
    engine.echo_log = false;
    engine.register_scene("Empty", 0, [](Scene&) {});
    engine.open_scene("Empty");
  }
  // calls is declared after engine and so is destroyed before it. Clearing the pointer here keeps
  // a callback raised while the engine goes from writing to a dead vector.
  void TearDown() override { g_calls = nullptr; }
  Scene& scene() { return *engine.active_scene(); }
  // At the default step 60 calls make one real second, which is how the tests below turn waits
  // into frame counts.
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
  }
};

TEST_F(Fixture, LifecycleOrderAcrossCreationFirstFramePhysicsAndLate) {
  Object& o = scene().create("A");
  o.add<Recorder>();
  // Created and enabled run at once in a live scene; the rest waits for the frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:created", "r:enabled"}));
  calls.clear();
  engine.frame(0.02f);  // exactly one physics step
  EXPECT_EQ(calls, (std::vector<std::string>{"r:first", "r:physics", "r:frame", "r:late"}));
  calls.clear();
  o.set_active(false);
  engine.frame(0.02f);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:disabled"}));
  calls.clear();
  o.set_active(true);
  scene().destroy(o);
  engine.frame(0.02f);
  // The object is marked for destruction before the frame, so it gets no physics, frame or late
  // step in it. It is still told of being disabled before being destroyed, and "first" does not
  // come a second time.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:enabled", "r:disabled", "r:destroyed"}));
}

// A behaviour that, as it goes, moves another object to the top of the scene (as the
// bullet hands its follow camera back when it is destroyed).
class LetsGo : public Behaviour {
  TL_COMPONENT(LetsGo, Behaviour)
 public:
  Object* keep = nullptr;
  void on_destroyed() override {
    // A null parent puts the kept object at the top level, so the scene's own list of objects
    // changes while the scene is being taken down.
    if (keep) keep->set_parent(nullptr);
  }
};
TL_DESCRIBE(LetsGo) {}

TEST_F(Fixture, ObjectsMovedWhileTheSceneGoesStillHearTheirEndOnce) {
  engine.register_scene("Other", 1, [](Scene&) {});
  // Enough top-level objects that one more makes the list grow in memory.
  for (int i = 0; i < 40; ++i) scene().create("filler" + std::to_string(i));
  Object& holder = scene().create("Holder");
  Object& camera = scene().create("Camera", &holder);
  // Adding the component has already logged its creation under the default tag. The new tag
  // applies from here on, which is enough for the end that is counted below.
  camera.add<Recorder>().tag_name = "camera";
  Object& bullet = scene().create("Bullet", &holder);
  bullet.add<LetsGo>().keep = &camera;
  Object& first = scene().create("First");
  // A second move, this time set off by a top-level object rather than by one inside Holder's
  // branch.
  first.add<LetsGo>().keep = &scene().create("Sibling", &holder);
  frames(1);
  calls.clear();
  engine.load_scene("Other");
  frames(2);
  // Exactly one: zero would mean the moved camera was skipped as the scene went, two that it was
  // visited both in its old place and in its new one.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "camera:destroyed"), 1);
}

TEST_F(Fixture, PhysicsStepsCatchUpWithScaledTime) {
  Object& o = scene().create("A");
  o.add<Recorder>();
  calls.clear();
  // At full speed the same four frames would give four steps, so a count of two shows that physics
  // is fed scaled time.
  engine.time().time_scale = 0.5f;
  frames(4, 0.02f);  // 0.04 scaled seconds: two steps
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:physics"), 2);
}

TEST_F(Fixture, AStalledFrameRunsAtMostItsPhysicsStepsAndDropsTheRest) {
  Object& o = scene().create("A");
  o.add<Recorder>();
  engine.frame(0.02f);
  calls.clear();
  engine.max_physics_steps_per_frame = 3;
  engine.time().fixed_delta_time = 0.01f;
  engine.frame(0.3f);  // 30 steps' worth
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:physics"), 3);
  calls.clear();
  engine.frame(0.01f);  // the backlog is gone: one step, not the 27 left over
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:physics"), 1);
}

TEST_F(Fixture, ScaledWaitStretchesUnderSlowMotion) {
  // At a time scale of 0.025 one scaled second takes 40 real seconds.
  engine.time().time_scale = 0.025f;
  Object& o = scene().create("W");
  auto& w = o.add<Waiter>();
  w.seconds = 1;
  // 39 real seconds are 0.975 scaled ones, just short of the wait. Two more bring it to 1.025, so
  // the sequence must resume between the two checks, near 40 real seconds. The tolerance of 0.05
  // is three frames.
  frames(60 * 39);
  EXPECT_LT(w.resumed_at, 0);
  frames(60 * 2);
  EXPECT_NEAR(w.resumed_at, 40.0, 0.05);
}

TEST_F(Fixture, RealWaitIgnoresTimeScale) {
  engine.time().time_scale = 0.001f;
  Object& o = scene().create("W");
  auto& w = o.add<Waiter>();
  w.real = true;
  w.seconds = 0.5f;
  // 40 frames are about 0.67 real seconds, enough for a real wait of 0.5. A scaled wait would need
  // 500 seconds at this time scale. The result may be late by one frame, as sequences resume only
  // on frames.
  frames(40);
  EXPECT_NEAR(w.resumed_at, 0.5, 1.0 / 60 + 1e-6);
}

TEST_F(Fixture, SequenceStopsWithItsObject) {
  Object& o = scene().create("W");
  auto& w = o.add<Waiter>();
  w.seconds = 0.1f;
  frames(1);
  // The wait of 0.1 seconds is six frames long, so it is still pending after one. Both runs of 30
  // frames are long enough to end it. Reactivating the object must neither revive the old sequence
  // nor start a new one through on_first_frame.
  o.set_active(false);
  frames(30);
  o.set_active(true);
  frames(30);
  EXPECT_LT(w.resumed_at, 0) << "a deactivated object's sequence must not resume";
}

TEST_F(Fixture, InvokeByNameAfterDelay) {
  Object& o = scene().create("A");
  auto& r = o.add<Recorder>();
  frames(1);
  calls.clear();
  r.invoke("PingInt", 0.5f, 7);
  // 29 frames are 0.483 seconds, before the delay of 0.5. Two more make 0.517, past it. Stopping
  // one frame either side of the thirtieth keeps float rounding out of the result.
  frames(29);
  EXPECT_TRUE(calls.end() == std::find(calls.begin(), calls.end(), "r:ping7"));
  frames(2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:ping7"), 1);
}

TEST_F(Fixture, HandleReadsEmptyOnceDestroyed) {
  Object& o = scene().create("A");
  Ref<Recorder> ref(&o.add<Recorder>());
  Ref<Object> oref(&o);
  // The delayed destroy is bracketed by 29 and 31 frames like the invoke above. After it the plain
  // reference o dangles, so only the handles may be asked.
  scene().destroy(o, 0.5f);
  frames(29);
  EXPECT_TRUE(ref);
  frames(2);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(oref == nullptr);
}

// Has one handle for each case a copy must deal with: an object inside the copied branch, one
// outside it, a component inside it, and a list mixing both.
class Holder : public Behaviour {
  TL_COMPONENT(Holder, Behaviour)
 public:
  Ref<Object> inner;
  Ref<Object> outer;
  Ref<Recorder> inner_rec;
  std::vector<Ref<Object>> list;
};
TL_DESCRIBE(Holder) {}

TEST_F(Fixture, CopiedTemplatePointsIntoTheCopy) {
  Object& outside = scene().create("Outside");
  Object& tpl = scene().create_template("Bullet");
  // Being created under the template makes the child part of it, so its Recorder stays silent
  // during the frames below.
  Object& child = scene().create("Child", &tpl);
  auto& rec = child.add<Recorder>();
  auto& h = tpl.add<Holder>();
  h.inner = child.ref();
  h.outer = outside.ref();
  h.inner_rec = Ref<Recorder>(&rec);
  h.list = {child.ref(), outside.ref()};
  calls.clear();
  // Templates run no steps.
  frames(2);
  EXPECT_TRUE(calls.empty());

  Object& copy = scene().instantiate(tpl, {1, 2, 3}, Quat::identity());
  auto* hc = copy.get<Holder>();
  ASSERT_NE(hc, nullptr);
  Object* copied_child = copy.find_child("Child");
  ASSERT_NE(copied_child, nullptr);
  // Handles into the template's own branch are moved to the matching object in the copy, while
  // those to objects outside keep their target. Without this a copy would act on the template's
  // child. List elements are treated one by one.
  EXPECT_EQ(hc->inner.get(), copied_child);
  EXPECT_EQ(hc->outer.get(), &outside);
  EXPECT_EQ(hc->inner_rec.get(), copied_child->get<Recorder>());
  EXPECT_EQ(hc->list[0].get(), copied_child);
  EXPECT_EQ(hc->list[1].get(), &outside);
  EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
  // The copy is live at once: its Recorder hears created and enabled during instantiate, before
  // any frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:created", "r:enabled"}));
}

TEST_F(Fixture, MessageUpwardsReachesParentsAndToleratesNoReceiver) {
  Object& root = scene().create("Root");
  root.add<Recorder>().tag_name = "root";
  Object& mid = scene().create("Mid", &root);
  Object& leaf = scene().create("Leaf", &mid);
  calls.clear();
  // Neither Leaf nor Mid has a component, so the message has to climb two levels to reach Root.
  // The second name matches no operation and must pass without a trace.
  leaf.send_message_upwards("PingInt", 3);
  leaf.send_message_upwards("NoSuchThing", 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"root:ping3"}));
}

TEST(RandomRanges, IntegerExcludesUpperFloatIncludesIt) {
  Random r(1);
  bool saw_hi_int = false, saw_lo_int = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    saw_lo_int |= v == 0;
    // 2 is the highest value the integer form may give. Seeing both 0 and 2 shows that the
    // exclusive bound has not cut off a valid value as well.
    saw_hi_int |= v == 2;
    float f = r.range(0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(saw_lo_int && saw_hi_int);
  // With equal bounds the exclusive upper end leaves nothing to pick from, and the bound itself
  // comes back.
  EXPECT_EQ(r.range(5, 5), 5);
}

TEST(EngineScenes, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
  Engine e;
  e.echo_log = false;
  e.register_scene("A", 0, [](Scene& s) { s.create("InA"); });
  e.register_scene("B", 1, [](Scene& s) { s.create("InB"); });
  e.open_scene("A");
  auto op = e.load_scene_async("B");
  // Set before the first frame runs, so the load cannot finish before it is held. While held, the
  // old scene stays active and done stays false.
  op->allow_scene_activation = false;
  for (int i = 0; i < 10; ++i) e.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->done);
  EXPECT_EQ(e.active_scene()->name(), "A");
  op->allow_scene_activation = true;
  e.frame(1.0f / 60);
  EXPECT_TRUE(op->done);
  EXPECT_EQ(e.active_scene()->name(), "B");
  EXPECT_NE(e.find("InB"), nullptr);
  EXPECT_EQ(e.find("InA"), nullptr);
}

TEST(Reflection, FieldsAndOperationsByName) {
  const TypeInfo* t = TypeRegistry::get().find("Recorder");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->find_op("PingInt"), nullptr);
  EXPECT_EQ(t->find_op("PingInt")->arg, ArgKind::Int);
  // The written form alone decides the type: brackets with two numbers give a Vec2, quotes a
  // string, a decimal point a float, and bare digits an int.
  EXPECT_EQ(parse_value("(1, 2)"), Value(Vec2{1, 2}));
  EXPECT_EQ(parse_value("\"a b\""), Value(std::string("a b")));
  EXPECT_EQ(parse_value("0.5"), Value(0.5f));
  EXPECT_EQ(parse_value("-3"), Value(-3));
}

}  // namespace
}  // namespace tl
