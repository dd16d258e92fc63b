// The briefing and the win panel show the level's animal in their frame: for every level,
// drawing the frame without the trophy animal changes a good share of its pixels, and the
// animal there is lit, not a silhouette.
#include <algorithm>

#include "content/gameplay/HudTrophy.h"
#include "content/tables/LevelTable.h"
#include "sight_fixture.h"

namespace sight_test {
namespace {

class TrophyTest : public SightTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrophyTest, TheLevelsAnimalStandsLitInTheBriefingsFrame) {
  const int level = GetParam();
  Global_Scripts::CurrLevelIndex = level;
  e.open_scene("Game_Play");
  for (int i = 0; i < 6000 && !active("Canvas/ObjectivePanel/ClaimBtn"); ++i) frames(1);
  ASSERT_TRUE(active("Canvas/ObjectivePanel/TrophyFrame"));
  screen(960, 540);
  frames(2);
  TrophyView* view = e.find_first<TrophyView>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->animal);
  Picture with = draw();
  save(with, "trophy-" + std::to_string(level));
  tl::UiRect r{};
  for (const tl::UiNode& n : this->view->ui_nodes())
    if (n.object->name == "TrophyFrame" && n.object->active_in_hierarchy()) r = n.rect;
  ASSERT_GT(r.w, 0);
  std::vector<tl::MeshRenderer*> hidden;
  for (tl::MeshRenderer* m : e.find_all<tl::MeshRenderer>())
    if (under(&m->object(), view->animal.get()) && m->enabled()) {
      m->set_enabled(false);
      hidden.push_back(m);
    }
  Picture without = draw();
  for (tl::MeshRenderer* m : hidden) m->set_enabled(true);
  long inside = 0, animal = 0;
  std::vector<float> lum;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
      ++inside;
      const uint8_t* a = with.at(x, y);
      const uint8_t* b = without.at(x, y);
      int d = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
      if (d <= 24) continue;
      ++animal;
      lum.push_back(luminance(a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f));
    }
  ASSERT_GT(animal, inside / 40) << level_row(level).name << " fills " << animal << " of the frame's " << inside << " pixels";
  EXPECT_LT(animal, inside * 9 / 10) << level_row(level).name << " overflows the frame";
  // Lit, not a silhouette: the body is not black, and light and shade model its form.
  std::sort(lum.begin(), lum.end());
  const float median = lum[lum.size() / 2], low = lum[lum.size() / 10], high = lum[lum.size() * 9 / 10];
  EXPECT_GT(median, 0.008f) << level_row(level).name << " stands in the dark at " << median;
  EXPECT_GT(high - low, 0.008f) << level_row(level).name << " shows no light and shade: " << low << " to " << high;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, TrophyTest, ::testing::Range(0, 20),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param + 1); });

}  // namespace
}  // namespace sight_test
