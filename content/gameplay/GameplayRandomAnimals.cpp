// The "RandomAnimals" piece: the level's wandering animals (they pay coins when hit and
// count no kill) and a flock of birds over the level. Hidden until play starts.
#include <cmath>

#include "content/animals/AnimalTemplates.h"
#include "content/animals/Birds.h"
#include "content/common/ArtNoise.h"
#include "content/gameplay/GameplayTerrain.h"
#include "content/tables/LevelTable.h"
#include "level/Enemy.h"
#include "platform/Physics.h"
#include "platform/core/ContentRegistry.h"
#include "state/Global_Scripts.h"

namespace {

constexpr int kPerKind = 3;

tl::Object& build(tl::Scene& s, std::shared_ptr<void>) {
  const int level = Global_Scripts::CurrLevelIndex;
  const LevelRow& row = level_row(level);
  tl::Object& root = s.create("RandomAnimals");
  int n = 0;
  for (AnimalKind kind : row.random_animals)
    for (int i = 0; i < kPerKind; ++i, ++n) {
      // Off to the sides of the line of fire, 50-130 m out.
      float side = n % 2 ? 1.0f : -1.0f;
      float deg = side * (35 + 25 * art::hash01(level, n, 41));
      float metres = 50 + 80 * art::hash01(level, n, 42);
      tl::Vec2 at = bearing_point(row, {deg, metres});
      AnimalBuild b = build_random_animal(s, &root, kind, 50);
      b.root->set_pose(terrain::on_ground(at), tl::Quat::euler(0, art::hash01(level, n, 43) * 360, 0));
      const AnimalShape& shape = animal_shape(kind);
      auto& cc = b.root->add<tl::CharacterController>();
      cc.radius = std::max(0.1f, std::min(shape.body_width, shape.body_length) * 0.3f);
      cc.height = std::max(cc.radius * 2, shape.hip_height + shape.body_height * 0.5f);
      cc.center = {0, cc.height * 0.5f, 0};
      auto* anim = b.root->get<tl::Animation>();
      anim->add_clip(animal_run_clip(kind));
      auto& runner = b.root->add<Enemy>();
      runner.Speed = kind == AnimalKind::Rabbit ? 5.0f : 3.5f;
    }
  if (row.birds) {
    BirdLinks birds;
    birds.parent = &root;
    tl::Vec2 c = bearing_point(row, {0, 90});
    birds.center = terrain::on_ground(c);
    birds.count = 5;
    add_birds(s, birds);
  }
  root.set_active(false);
  return root;
}

}  // namespace

TL_REGISTER_ASSET("RandomAnimals", (tl::AssetBuilder{nullptr, &build}));
