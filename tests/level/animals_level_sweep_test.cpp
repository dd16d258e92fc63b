// Every shipped level in both environments, played out over its whole time limit with the
// player standing still: no animal may end up under the terrain, no wanderer may float
// above it, and every wanderer must find the ground. One random animal is shot half way,
// so a dead body falls too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/gameplay/GameplayTerrain.h"
#include "content/tables/LevelTable.h"
#include "level/ChangeAi.h"
#include "level/DamageCharacter.h"
#include "level/DamageForRandom.h"
#include "level/DestroyObject.h"
#include "level/Enemy.h"
#include "level/PrisonDogcontroller.h"
#include "platform/Navigation.h"
#include "services/Game_Handler.h"
#include "tests/hud/gameplay_fixture.h"

namespace {

// Coarse frames keep the sweep quick; they are still shorter than any animal's stride.
constexpr float kDt = 0.1f;
// How far a body's origin may sit under the terrain's surface (its feet sink into slopes).
constexpr float kSink = 0.3f;
// How far a wanderer's origin may stand above it (its capsule's round bottom on a slope).
constexpr float kFloat = 0.5f;

// A few levels of one environment per case: the cases run side by side, and each pays
// the first load of the hunting ground once.
constexpr int kLevelsPerCase = 5;

struct Sweep {
  int first;
  bool snow;
};

void PrintTo(const Sweep& s, std::ostream* os) {
  *os << "levels " << s.first << " to " << s.first + kLevelsPerCase - 1 << (s.snow ? " snow" : " forest");
}

std::string name_of(const ::testing::TestParamInfo<Sweep>& p) {
  return std::string(p.param.snow ? "Snow" : "Forest") + "Levels" + std::to_string(p.param.first) + "To" +
         std::to_string(p.param.first + kLevelsPerCase - 1);
}

std::vector<Sweep> all_runs() {
  std::vector<Sweep> out;
  for (bool snow : {false, true})
    for (int l = 0; l < level_count(); l += kLevelsPerCase) out.push_back({l, snow});
  return out;
}

// Everything in the scene that walks, runs, chases or has died.
std::vector<tl::Object*> moving_parts(tl::Engine& e) {
  std::vector<tl::Object*> out;
  auto take = [&](tl::Object& root) {
    if (!root.active_in_hierarchy()) return;
    out.push_back(&root);
    for (tl::Rigidbody* rb : root.get_all_in_children<tl::Rigidbody>())
      if (&rb->object() != &root) out.push_back(&rb->object());
  };
  for (Enemy* c : e.find_all<Enemy>()) take(c->object());
  for (ChangeAi* c : e.find_all<ChangeAi>()) take(c->object());
  for (PrisonDogcontroller* c : e.find_all<PrisonDogcontroller>()) take(c->object());
  for (DestroyObject* c : e.find_all<DestroyObject>()) take(c->object());
  return out;
}

// One level played out, standing still, over its whole time limit.
void sweep_level(int level, bool snow) {
  SCOPED_TRACE("level " + std::to_string(level) + (snow ? " snow" : " forest"));
  Game_Handler::Snow = snow;
  gameplay_test::Headless h;
  h.open_level(level);
  h.start_play();
  Game_Handler::Snow = false;
  ASSERT_TRUE(GamePlay_GUI_Handler::instance);
  // The player outlasts every bite: this is about where the animals are, not who wins.
  for (DamageCharacter* dc : h.engine.find_all<DamageCharacter>())
    if (dc->object().tag == "Player") dc->TotalHealth = dc->currentHealth = 1e9f;

  std::vector<std::pair<tl::Ref<Enemy>, int>> grounded_frames;
  for (Enemy* en : h.engine.find_all<Enemy>()) grounded_frames.push_back({tl::Ref<Enemy>(en), 0});
  const LevelRow& row = level_row(level);
  const int frames = static_cast<int>((row.time_limit - 1) / kDt);
  bool shot = false;
  int dead_bodies = 0;
  for (int f = 0; f < frames; ++f) {
    h.frames(1, kDt);
    if (!shot && f == frames / 2) {
      shot = true;
      for (DamageForRandom* r : h.engine.find_all<DamageForRandom>())
        if (r->object().active_in_hierarchy()) {
          r->ApplyDamage(1000, {}, 50, 0);
          break;
        }
    }
    for (tl::Object* o : moving_parts(h.engine)) {
      const tl::Vec3 p = o->position();
      const float ground = terrain::ground_height(p.x, p.z);
      ASSERT_GE(p.y, ground - kSink) << o->name << " under the terrain at (" << p.x << ", " << p.y << ", " << p.z
                                     << ") after " << (f + 1) * kDt << " s; the ground is at " << ground;
      if (o->get<DestroyObject>()) ++dead_bodies;
    }
    for (auto& [en, n] : grounded_frames)
      if (en && en->isGrounded) ++n;
    // Nor floating: a wanderer stands on the terrain (it cannot climb rocks or trunks).
    for (auto& [en, n] : grounded_frames)
      if (en) {
        const tl::Vec3 p = en->object().position();
        ASSERT_LE(p.y - terrain::ground_height(p.x, p.z), kFloat)
            << en->object().name << " floats at (" << p.x << ", " << p.y << ", " << p.z << ") after " << (f + 1) * kDt << " s";
      }
  }
  for (auto& [en, n] : grounded_frames)
    if (en) {
      EXPECT_GT(n, 0) << en->object().name << " never found the ground";
    }
  if (!row.random_animals.empty()) {
    EXPECT_GT(dead_bodies, 0) << "the shot animal left a body";
  }
  for (const std::string& l : h.engine.log_lines())
    EXPECT_EQ(l.find("fell under the ground"), std::string::npos) << l;
}


class LevelSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(LevelSweep, EveryAnimalStaysOnTheGround) {
  const Sweep run = GetParam();
  for (int l = run.first; l < std::min(run.first + kLevelsPerCase, level_count()); ++l) sweep_level(l, run.snow);
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelSweep, ::testing::ValuesIn(all_runs()), name_of);

}  // namespace
