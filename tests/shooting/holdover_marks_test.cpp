// The scope's holdover marks against the real flight: with the scope at its strongest
// step, the point a mark covers at its distance is where the chambered bullet passes.
#include <gtest/gtest.h>

#include "content/gameplay/RangeCardUi.h"
#include "platform/core/Render.h"
#include "menus/Guns_Selection.h"
#include "platform/shooting/ScriptControls.h"
#include "shooting/HoldoverMarks.h"
#include "shooting/ShotPath.h"
#include "shooting/ShotReading.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// The strongest scope: its marks stand far enough apart to be read.
constexpr int kRifle = 9;
constexpr int kFalling = 3, kFlat = 1;

struct Holdover : range::Range {
  ShotRecorder* recorder = nullptr;
  HoldoverMarks* marks = nullptr;
  void SetUp() override {
    Range::SetUp();
    target_count = 2;
    build = [this](tl::Scene& s) {
      recorder = &s.create("ShotRecorder").add<ShotRecorder>();
      tl::Object& canvas = s.create("Canvas");
      canvas.add<tl::RectTransform>();
      canvas.add<tl::Canvas>();
      marks = &build_holdover_marks(s, canvas, kRifle);
    };
    // The scene shows the rifle last picked in the shop.
    Guns_Selection::checkGunIndex = kRifle;
    open();
    frames(30);
  }
  void TearDown() override { Guns_Selection::checkGunIndex = 0; }
  // Scope up at its last step, settled.
  void scope_in(int bullet) {
    gun().currentbullet = bullet;
    ASSERT_TRUE(tl::shooting_controls::zoom(e));
    for (int i = 0; i < 4; ++i) gun().ZoomDelta(1);
    frames(90);
  }
  tl::Object& tick(int distance) { return *marks->Ticks[static_cast<size_t>(distance / 50 - 1)]; }
};

TEST_F(Holdover, EachMarkCoversWhereTheBulletPassesAtItsDistance) {
  scope_in(kFalling);
  ASSERT_TRUE(marks->Marks->active_self());
  tl::Camera& sight = *rig.sight_camera->get<tl::Camera>();
  const tl::ScreenState& sc = e.screen;
  // The point a mark covers, at each distance it is shown for, before the shot moves the sight.
  struct Covered {
    int distance;
    tl::Vec3 point;
  };
  std::vector<Covered> covered;
  tl::shooting_controls::aim_at(e, {0, 1.6f, 400});
  frames(1);
  for (int d : shot::kCardDistances) {
    tl::Object& t = tick(d);
    if (!t.active_self()) continue;
    tl::UiRect r = tl::layout_rect(t, static_cast<float>(sc.width), static_cast<float>(sc.height));
    float screen_y = static_cast<float>(sc.height) - (r.y + r.h / 2);
    tl::Vec3 far = sight.screen_to_world_point({static_cast<float>(sc.width) / 2, screen_y, 1});
    tl::Vec3 eye = sight.object().position();
    tl::Vec3 dir = (far - eye).normalized();
    covered.push_back({d, eye + dir * (static_cast<float>(d) / dir.z)});
  }
  ASSERT_GE(covered.size(), 3u);
  ASSERT_TRUE(tl::shooting_controls::fire(e));
  ASSERT_TRUE(run_until([&] { return recorder->last().serial > 0 && recorder->last().finished; }, 600));
  const shot::Record& rec = recorder->last();
  shot::BoreFrame f(rec);
  // Within the mark's own thickness (2 pixels of the sight at this magnification) at the distance.
  for (const Covered& c : covered) {
    float drop = shot::drop_at(rec, f.to_path(c.point).range);
    float px = 2 * std::tan(sight.field_of_view * tl::kDeg2Rad / 2) * static_cast<float>(c.distance) / static_cast<float>(sc.height);
    EXPECT_NEAR(f.to_path(c.point).drop, drop, 1.5f * px) << c.distance << " m";
  }
}

TEST_F(Holdover, FlatLoadShowsNoMarksAndSaysSoOnItsCard) {
  scope_in(kFlat);
  for (int d : shot::kCardDistances) EXPECT_FALSE(tick(d).active_self()) << d;
  EXPECT_EQ(marks->CardTitle->text, "RANGE CARD: FLAT LOAD");
  EXPECT_FALSE(marks->chambered().drops);
}

}  // namespace
