// The followed last shot, from every bullet template: as the bullet arrives, the kill
// camera has the target animal in its picture, sharp enough to see through the slow-motion
// blur. The animal's own pixels are found by drawing the same frame without it.
#include <cmath>

#include "platform/core/Render.h"
#include "platform/shooting/ScriptControls.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "sight_fixture.h"

namespace sight_test {
namespace {

class KillCameraTest : public SightTest, public ::testing::WithParamInterface<int> {};

int animal_pixels(const Picture& with, const Picture& without) {
  int n = 0;
  for (size_t i = 0; i + 3 < with.rgba.size(); i += 4) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(with.rgba[i + static_cast<size_t>(k)]) - int(without.rgba[i + static_cast<size_t>(k)])));
    if (d > 40) ++n;
  }
  return n;
}

TEST_P(KillCameraTest, TheTargetIsInThePictureAsTheBulletArrives) {
  const int variant = GetParam();
  start_hunt(0, false);
  screen(640, 360);
  Gun* gun = Gun::instance.get();
  ASSERT_NE(gun, nullptr);
  ASSERT_LT(variant, static_cast<int>(gun->TotalBullets.size()));
  gun->currentbullet = variant;
  tl::Object* heart = e.find("Zone_Heart");
  ASSERT_NE(heart, nullptr) << "the moose is not out";
  tl::Object* animal = heart;
  while (animal->parent()) animal = animal->parent();
  ASSERT_TRUE(tl::shooting_controls::aim_at(e, heart->position()));
  frames(2);
  ASSERT_TRUE(tl::shooting_controls::fire(e));
  tl::Object* sight = find("Player/Head/FPSCamera");
  ASSERT_NE(sight, nullptr);

  bool captured = false;
  for (int i = 0; i < 20000 && !captured; ++i) {
    frames(1);
    AS_Bullet* b = AS_Bullet::instance.get();
    if (!b) break;
    if (sight->get<tl::Camera>()->enabled()) continue;  // not on the bullet's camera yet, or back
    if (tl::distance(b->object().position(), heart->position()) > 2.0f) continue;
    captured = true;
  }
  ASSERT_TRUE(captured) << "bullet " << variant << ": never watched arriving at the animal";
  Picture with = draw();
  save(with, "killcam-" + std::to_string(variant));
  std::vector<tl::MeshRenderer*> hidden;
  for (tl::MeshRenderer* r : e.find_all<tl::MeshRenderer>())
    if (under(&r->object(), animal) && r->enabled()) {
      r->set_enabled(false);
      hidden.push_back(r);
    }
  Picture without = draw();
  for (tl::MeshRenderer* r : hidden) r->set_enabled(true);
  int seen = animal_pixels(with, without);
  EXPECT_GT(seen, with.w * with.h / 100) << "bullet " << variant << ": the animal shows in " << seen << " clear pixels";
}

INSTANTIATE_TEST_SUITE_P(EveryBullet, KillCameraTest, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "Bullet" + std::to_string(i.param); });

}  // namespace
}  // namespace sight_test
