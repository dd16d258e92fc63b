// The twenty levels as built: each meets the animal its briefing names, every target can
// be killed through its heart, and each level is won and unlocks the next.
#include "tests/hud/gameplay_fixture.h"

#include <map>
#include <set>

#include "content/animals/AnimalTemplates.h"
#include "content/gameplay/GameplayTerrain.h"
#include "content/tables/LevelTable.h"
#include "menus/TypingText.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/Render.h"
#include "services/Game_Handler.h"

namespace {

using gameplay_test::Headless;

// The words the briefing uses for each animal.
const std::map<AnimalKind, std::vector<std::string>>& briefing_words() {
  // The words have to match the briefings letter for letter, unusual spellings included. Where an
  // animal has two, either is enough.
  static const std::map<AnimalKind, std::vector<std::string>> w = {
      {AnimalKind::Moose, {"MOOSE"}},         {AnimalKind::Bull, {"BULL"}},
      {AnimalKind::Deer, {"DEER"}},           {AnimalKind::Crocodile, {"CROCODILE"}},
      {AnimalKind::Brontosaurus, {"BRONTOSAURUS"}}, {AnimalKind::Cheetah, {"CHEETAH"}},
      {AnimalKind::Gazelle, {"GAZELLE"}},     {AnimalKind::Bear, {"BEAR"}},
      {AnimalKind::Gastornis, {"GASTORNIS"}}, {AnimalKind::Hippopotamus, {"HIPPOPOTAMUS"}},
      {AnimalKind::Wolf, {"WOLF"}},           {AnimalKind::Tyrannosaurus, {"TYRANNOSAURUS", "TIRANOSAURUS"}},
      {AnimalKind::Elephant, {"ELEPHANT"}},   {AnimalKind::Parasaur, {"PARASAUR"}},
      {AnimalKind::Stegosaurus, {"DINASAUR"}}, {AnimalKind::Hyena, {"HYENA"}}};
  return w;
}

bool briefing_names(int level, AnimalKind kind) {
  const std::string& text = level_row(level).briefing;
  // A plain, case-sensitive substring search. at() throws for a kind without an entry, so an
  // animal new to the level table needs its words added to the map first.
  for (const std::string& word : briefing_words().at(kind))
    if (text.find(word) != std::string::npos) return true;
  return false;
}

TEST(LevelTable, RowsAreCompleteAndFair) {
  ASSERT_EQ(level_table().size(), 20u);
  EXPECT_EQ(total_stars_table().size(), 21u);
  for (int l = 0; l < 20; ++l) {
    const LevelRow& r = level_row(l);
    EXPECT_GE(r.target_count, 1) << l;
    EXPECT_GE(static_cast<int>(r.target_spawns.size()), r.target_count) << "each target needs a point, level " << l;
    // A second species adds exactly one animal, so a level with 2 targets and a second species can
    // ask for at most 3 kills. More could never be won.
    EXPECT_LE(r.kills, r.target_count + (r.second != AnimalKind::Count ? 1 : 0)) << l;
    EXPECT_TRUE(briefing_names(l, r.target)) << "level " << l << " briefing misses its target";
    if (r.second != AnimalKind::Count) {
      EXPECT_TRUE(briefing_names(l, r.second)) << "level " << l << " second species";
    }
    EXPECT_GE(r.time_limit, 60) << l;
    for (const Bearing& b : r.target_spawns) {
      // A spawn is stored as a bearing and a distance. It is turned into a map point here so that
      // it can be measured from the map's centre and from the lake.
      tl::Vec2 p = bearing_point(r, b);
      EXPECT_LT(p.length(), 215) << "level " << l << " spawn in the mountains";
      // Four more than the lake's radius, so a spawn is not right at the water's edge either.
      EXPECT_GT((p - terrain::kLakeCenter).length(), terrain::kLakeRadius + 4) << "level " << l << " spawn in the lake";
      EXPECT_GE(b.metres, 60) << l;
    }
  }
}

// Animals that fight back come in as the hunt goes on: none in the first levels, then
// guard dogs, calm predators and bears, more of them later; each starts far enough out to
// be shot first and away from the lake.
TEST(LevelTable, AttackersEscalateThroughTheLevels) {
  int levels_with = 0, first = -1;
  bool dog = false, calm = false, bear = false;
  // The largest number of attackers in any single level of each half: levels 0 to 9 against 10 to
  // 19 when there are twenty. Levels without attackers are skipped and leave these at 0.
  size_t most_early = 0, most_late = 0;
  for (int l = 0; l < level_count(); ++l) {
    const LevelRow& r = level_row(l);
    if (r.attackers.empty()) continue;
    ++levels_with;
    // Levels count from 0, so the later check for at least 2 means the first two levels have no
    // attackers.
    if (first < 0) first = l;
    (l < level_count() / 2 ? most_early : most_late) =
        std::max(l < level_count() / 2 ? most_early : most_late, r.attackers.size());
    for (const AttackerPlacement& p : r.attackers) {
      dog |= p.kind == AttackerKind::GuardDog;
      bear |= p.kind == AttackerKind::Bear;
      calm |= p.calm;
      // A calm attacker may start as near as 30 m, any other no nearer than 45 m.
      EXPECT_GE(p.at.metres, p.calm ? 30 : 45) << "level " << l;
      tl::Vec2 at = bearing_point(r, p.at);
      EXPECT_LT(at.length(), 230) << "level " << l;
      EXPECT_GT((at - terrain::kLakeCenter).length(), terrain::kLakeRadius + 4) << "level " << l << " attacker in the lake";
    }
  }
  EXPECT_GE(levels_with, 6);
  EXPECT_GE(first, 2) << "the first levels teach the rifle in peace";
  EXPECT_TRUE(dog && calm && bear);
  EXPECT_GT(most_late, most_early);
}

TEST(LevelTable, BriefingsReadAsTheirLevels) {
  auto briefing = [](int l) { return TypingText::briefing(level_row(l).briefing, level_row(l).kills, level_row(l).time_limit); };
  // The whole text is compared, spaces included, so a change to the row's wording, kill count or
  // time limit shows up here.
  EXPECT_EQ(briefing(0), "KILL  1 MOOSE  WITH IN 90 SECONDS");
  EXPECT_EQ(briefing(11), "KILL  1TYRANNOSAURUS  WITH IN 120 SECONDS");
}

// Every level in order: its animals are the briefing's, the heart kills them, the win
// unlocks the next level.
TEST(LevelContent, EveryLevelIsPlayedToItsWin) {
  // One game is kept for all twenty levels, so the saved progress carries over and each win has to
  // raise it by one.
  Headless h;
  for (int l = 0; l < 20; ++l) {
    const LevelRow& row = level_row(l);
    // Both are static and still hold the last level's values, so they are set before the level
    // opens.
    Global_Scripts::CurrLevelIndex = l;
    DamageManager::KilledAnimal = 0;
    h.open_level(l);
    ASSERT_TRUE(h.active("Canvas/ObjectivePanel/ClaimBtn")) << l;
    EXPECT_EQ(h.text("Canvas/ObjectivePanel/AnimalNameText"), row.name);
    h.start_play();
    std::vector<DamageManager*> animals = h.engine.find_all<DamageManager>();
    // As in the table test, a second species stands for one extra animal.
    int expected = row.target_count + (row.second != AnimalKind::Count ? 1 : 0);
    ASSERT_EQ(static_cast<int>(animals.size()), expected) << "level " << l;
    std::string want = std::string(animal_shape(row.target).id);
    int of_target = 0;
    for (DamageManager* dm : animals) {
      // An animal's object name contains the id of its shape, which tells the targets from the
      // second species.
      of_target += dm->object().name.find(want) != std::string::npos;
      for (const char* tag : {"Brain", "Heart", "Lungs", "Head", "Body"}) {
        bool has = false;
        // A single collider with the tag, anywhere below the animal, is enough.
        for (auto* c : dm->object().get_all_in_children<tl::Collider>()) has |= c->object().tag == tag;
        EXPECT_TRUE(has) << "level " << l << " " << dm->object().name << " lacks " << tag;
      }
      tl::Vec3 p = dm->object().position();
      EXPECT_NEAR(p.y, terrain::ground_height(p.x, p.z), 0.01f) << "level " << l << " stands on the ground";
    }
    EXPECT_EQ(of_target, row.target_count) << "level " << l << " meets the animal its briefing names";

    // Every animal of the level can be shot in the heart from where the player stands.
    for (DamageManager* dm : animals)
      EXPECT_EQ(h.shoot(dm->object(), "Zone_Heart", 200), "Heart") << "level " << l << " " << dm->object().name;
    // Every animal is shot, also where the level asks for fewer kills, so the count is that of the
    // animals present and not of `row.kills`.
    EXPECT_EQ(DamageManager::KilledAnimal, expected);
    // Play runs on before the panel is looked for, so a win screen that comes up within 3.1 s
    // still counts.
    h.play_seconds(3.1);
    ASSERT_TRUE(h.active("Canvas/SuccessPanel")) << "level " << l;
    // Winning level 0 stores 1, and winning level 19 stores 20.
    EXPECT_EQ(h.store->get_int("Unlocked", 0), l + 1);
  }
}

TEST(LevelContent, TheEnvironmentDressesForSnowOrForest) {
  for (bool snow : {false, true}) {
    Headless h;
    // The scenery is dressed while the level opens, so the flag has to be set first.
    Game_Handler::Snow = snow;
    h.open_level(0);
    tl::Object* ground = h.find("Environment/Terrain");
    ASSERT_NE(ground, nullptr);
    // The ground is drawn in tiles below the terrain.
    float green_minus_blue = 0;
    size_t corners = 0;
    for (auto& tile : ground->children())
      if (auto* r = tile->get<tl::MeshRenderer>(); r && r->mesh) {
        // Green minus blue, averaged over all the corners, tells the two grounds apart: an even
        // white such as 0.9 and 0.9 gives 0, while a green such as 0.4 over 0.2 gives 0.2.
        for (auto& c : r->mesh->colors) green_minus_blue += c.g - c.b;
        corners += r->mesh->colors.size();
      }
    // Also keeps the average below from dividing by zero.
    ASSERT_GT(corners, 0u);
    green_minus_blue /= static_cast<float>(corners);
    if (snow) EXPECT_LT(green_minus_blue, 0.05f) << "snow is white, not green";
    else EXPECT_GT(green_minus_blue, 0.15f) << "the forest floor is green";
    EXPECT_TRUE(tl::navmesh_ready(*h.engine.active_scene())) << "the navmesh is baked from the scenery";
    EXPECT_NE(h.find("Environment/Trees"), nullptr);
    // The flag is static and would otherwise dress the levels of later tests in snow.
    Game_Handler::Snow = false;
  }
}

TEST(LevelContent, DeadBodiesShareTheLivingBoneNames) {
  Headless h;
  // An empty scene is enough, since the animals are built straight into it without a level.
  h.engine.register_scene("Bones", 9, [](tl::Scene&) {});
  h.engine.open_scene("Bones");
  tl::Scene& s = *h.engine.active_scene();
  for (int k = 0; k < kAnimalKindCount; ++k) {
    auto kind = static_cast<AnimalKind>(k);
    AnimalBuild live = build_target_animal(s, nullptr, kind);
    tl::Object& dead = animal_ragdoll_template(s, kind);
    // The list of bones depends on whether the animal walks on two legs. The pose is copied to the
    // dead body by bone name, so a name missing on either side would leave that bone in the
    // template's pose.
    for (const std::string& bone : animal_bone_names(animal_shape(kind).biped)) {
      EXPECT_NE(live.root->find_descendant(bone), nullptr) << animal_shape(kind).id << " " << bone;
      EXPECT_NE(dead.find_descendant(bone), nullptr) << animal_shape(kind).id << " " << bone;
    }
    auto* dm = live.root->get<DamageManager>();
    ASSERT_NE(dm, nullptr);
    // The suffix of the killing hit picks the body. With fewer entries a valid suffix would find
    // none.
    ASSERT_EQ(dm->deadbody.size(), 3u) << "a body for suffixes 0 to 2";
  }
}

// A broadside shot through the chest meets a vital zone before anything else.
TEST(LevelContent, BroadsideRaysMeetTheZonesTheyAimAt) {
  Headless h;
  h.engine.register_scene("Range", 9, [](tl::Scene&) {});
  h.engine.open_scene("Range");
  tl::Scene& s = *h.engine.active_scene();
  for (AnimalKind kind : {AnimalKind::Moose, AnimalKind::Deer, AnimalKind::Bear, AnimalKind::Tyrannosaurus, AnimalKind::Elephant}) {
    AnimalBuild b = build_target_animal(s, nullptr, kind);
    // The animal stands at the origin and two frames pass, so the ray is cast only after its
    // colliders have had time to follow.
    b.root->set_position({0, 0, 0});
    h.frames(2);
    struct Aim {
      tl::Object* bone;
      const char* tag;
    } aims[] = {{b.zones.heart, "Heart"}, {b.zones.lungs, "Lungs"}, {b.zones.brain, "Brain"}, {b.zones.body, "Body"}};
    for (const Aim& a : aims) {
      tl::Vec3 target = a.bone->position();
      // The ray starts 30 to the side at the zone's own height and runs 60 along x, through the
      // zone and out beyond it. Anything in front of the zone would be met first and fail the tag
      // check.
      tl::Vec3 from = target + tl::Vec3{-30, 0, 0};
      auto hit = tl::physics::raycast(s, from, {1, 0, 0}, 60);
      ASSERT_TRUE(hit) << animal_shape(kind).id << " " << a.tag;
      EXPECT_EQ(hit->collider->object().tag, a.tag) << animal_shape(kind).id;
    }
    // Removed before the next animal is built on the same spot, as its colliders would otherwise
    // stand in the way of the next rays.
    s.destroy(*b.root);
    h.frames(2);
  }
}

}  // namespace
