// The level list's tiles show their level's animal: a side view drawn for the level's own
// target kind, shaped like that kind, inside its tile, and dimmed while the level is locked.
#include <cmath>
#include <set>

#include "content/animals/AnimalModel.h"
#include "content/tables/LevelTable.h"
#include "content/menus/AnimalPicture.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

using menus_ui::draw_animal_side;

float alpha_at(const tl::UiPicture& p, int x, int y) {
  return p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 + 3] / 255.0f;
}

// Pixels the animal covers (alpha over one half).
std::vector<bool> mask(const tl::UiPicture& p) {
  std::vector<bool> m(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) m[static_cast<size_t>(y * p.width + x)] = alpha_at(p, x, y) > 0.5f;
  return m;
}

class TilePictures : public Launch {};

TEST_F(TilePictures, EveryTileShowsItsOwnLevelsAnimalInsideTheTile) {
  store->set_int("Unlocked", 5);
  open("Level Selection");
  press("Canvas/ModesPanel/ModesContainer/Modes/Sniper");
  seconds(2.2f);
  ASSERT_TRUE(active("Canvas/LevelsPanel"));
  ASSERT_EQ(MissionSelection::instance->LevelsAnim.size(), static_cast<size_t>(level_count()));
  for (int i = 0; i < level_count(); ++i) {
    SCOPED_TRACE(i);
    tl::Object& tile = *MissionSelection::instance->LevelsAnim[static_cast<size_t>(i)];
    tl::Object* animal = tile.find_child("Animal");
    ASSERT_NE(animal, nullptr);
    auto* img = animal->get<tl::Image>();
    ASSERT_NE(img, nullptr);
    const AnimalKind kind = level_row(i).target;
    EXPECT_EQ(img->sprite, "animal_" + animal_shape(kind).id);
    EXPECT_FALSE(img->raycast_target);
    std::shared_ptr<const tl::UiPicture> pic = tl::find_ui_picture(img->sprite);
    ASSERT_NE(pic, nullptr);
    // What the tile shows is that kind's side view, not another kind's.
    EXPECT_EQ(pic->rgba, draw_animal_side(kind, pic->width, pic->height).rgba);
    // Locked levels show the animal as a shadow; open ones in its colours.
    const bool open_level = i <= 5;
    EXPECT_EQ(img->color == tl::Color::white(), open_level);
    for (auto [w, h] : {std::pair{1280.0f, 720.0f}, {960.0f, 720.0f}, {1560.0f, 720.0f}}) {
      tl::UiRect t = tl::layout_rect(tile, w, h), a = tl::layout_rect(*animal, w, h);
      EXPECT_GE(a.x, t.x);
      EXPECT_GE(a.y, t.y);
      EXPECT_LE(a.x + a.w, t.x + t.w);
      EXPECT_LE(a.y + a.h, t.y + t.h);
      // The picture keeps its own shape on the tile.
      EXPECT_NEAR(a.w / a.h, static_cast<float>(pic->width) / pic->height, 0.02f);
    }
  }
}

// Each kind's picture is its own silhouette, seen from the side, lit, on a clear ground.
TEST(AnimalSidePicture, ShapedLikeTheKindLitAndOnAClearGround) {
  std::vector<std::vector<bool>> masks;
  for (int k = 0; k < kNamedAnimalKinds; ++k) {
    const auto kind = static_cast<AnimalKind>(k);
    SCOPED_TRACE(animal_shape(kind).id);
    tl::UiPicture p = draw_animal_side(kind, 192, 96);
    ASSERT_EQ(p.rgba.size(), 192u * 96u * 4u);
    for (auto [x, y] : {std::pair{0, 0}, {191, 0}, {0, 95}, {191, 95}}) EXPECT_EQ(alpha_at(p, x, y), 0.0f);
    // The covered box's shape is the mesh's length against its height (head to tail
    // along the picture), whichever of the picture's sides it fills.
    int lo_x = p.width, hi_x = -1, lo_y = p.height, hi_y = -1;
    double lum_sum = 0, lum_sq = 0;
    long covered = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        if (alpha_at(p, x, y) < 0.99f) continue;
        lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
        const uint8_t* c = &p.rgba[(static_cast<size_t>(y) * 192 + static_cast<size_t>(x)) * 4];
        const double l = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
        lum_sum += l, lum_sq += l * l, ++covered;
      }
    ASSERT_GT(covered, 192 * 96 / 30);
    const tl::Bounds b = animal_mesh(kind)->bounds;
    const float mesh_aspect = b.extents.z / b.extents.y;
    const float pic_aspect = static_cast<float>(hi_x - lo_x + 1) / static_cast<float>(hi_y - lo_y + 1);
    EXPECT_NEAR(pic_aspect / mesh_aspect, 1.0f, 0.12f);
    // Light and shade across the body, not one flat colour.
    const double mean = lum_sum / covered, spread = std::sqrt(std::max(0.0, lum_sq / covered - mean * mean));
    EXPECT_GT(mean, 0.05);
    EXPECT_GT(spread, 0.02);
    masks.push_back(mask(p));
  }
  // Two kinds never share a silhouette: at least 3 % of the picture tells them apart.
  for (size_t a = 0; a < masks.size(); ++a)
    for (size_t b = a + 1; b < masks.size(); ++b) {
      long differ = 0;
      for (size_t i = 0; i < masks[a].size(); ++i) differ += masks[a][i] != masks[b][i];
      EXPECT_GT(differ, static_cast<long>(masks[a].size()) * 3 / 100) << a << " vs " << b;
    }
}

}  // namespace
}  // namespace menus_test
