// The "Game_Play" scene: the level timer, the level set-up with its spawn points, target
// templates and level groups, the HUD controller and its canvas, the player and the
// scene's settings. The three large pieces arrive through the asset loader.
#include <algorithm>
#include <cmath>

#include "content/animals/AnimalTemplates.h"
#include "content/animals/LevelAttackers.h"
#include "content/animals/SceneSettings.h"
#include "content/gameplay/GameplayHooks.h"
#include "content/gameplay/AnimalSounds.h"
#include "content/gameplay/GameplayHud.h"
#include "content/gameplay/GameplayPlayer.h"
#include "content/gameplay/GameplayScene.h"
#include "content/gameplay/GameplayTerrain.h"
#include "content/gameplay/GameplayUi.h"
#include "content/tables/LevelTable.h"
#include "effects/UiHints.h"
#include "content/gameplay/RangeCardUi.h"
#include "content/gameplay/ShotCardUi.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/LevelsHandler.h"
#include "level/Timer.h"
#include "menus/Guns_Selection.h"
#include "platform/core/Audio.h"
#include "platform/core/ContentRegistry.h"
#include "services/PlayBGSound.h"
#include "services/Game_Handler.h"
#include "shooting/KillLedger.h"
#include "shooting/ShotPath.h"
#include "state/Global_Scripts.h"

namespace {

using tl::Quat;
using tl::Vec2;
using tl::Vec3;

// Yaw that turns an animal at `at` broadside to someone standing at `viewer`.
float broadside_yaw(Vec2 at, Vec2 viewer) {
  Vec2 d = viewer - at;
  return std::atan2(d.x, d.y) * tl::kRad2Deg + 90;
}

void fill_level_tables(LevelsHandler& lh, GamePlay_GUI_Handler& g) {
  for (const LevelRow& row : level_table()) {
    lh.TargetCount.push_back(row.target_count);
    lh.TimeCount.push_back(row.time_limit);
    lh.AnimalNames.emplace_back(row.name);
    lh.AnimalWeights.push_back(row.weight_kg);
    g.kills.push_back(row.kills);
    g.TotalPTS.push_back(row.points);
  }
  g.TotalStarsNum = total_stars_table();
}

void add_spawn_points(tl::Scene& s, LevelsHandler& lh, const LevelRow& row) {
  tl::Object& targets = s.create("TargetSpawnPoints");
  for (size_t i = 0; i < row.target_spawns.size(); ++i) {
    Vec2 at = bearing_point(row, row.target_spawns[i]);
    tl::Object& p = s.create("TargetPoint" + std::to_string(i), &targets);
    p.set_pose(terrain::on_ground(at), Quat::euler(0, broadside_yaw(at, row.player), 0));
  }
  lh.Targets_Root = &targets;
  tl::Object& players = s.create("PlayerSpawnPoints");
  tl::Object& p = s.create("PlayerPoint0", &players);
  p.set_pose(terrain::on_ground(row.player, 0.05f), Quat::euler(0, row.player_yaw, 0));
  lh.Player_Root = &players;
  lh.PlayerPosNo = 0;
}

// Child i holds level i's animal, except that the child the level set-up's mapping sends
// the current level to always holds the current level's animal.
void add_target_templates(tl::Scene& s, LevelsHandler& lh, int level) {
  tl::Object& root = s.create_template("TargetsObject");
  int mapped = LevelsHandler::template_index_for_level(level);
  for (int i = 0; i < level_count(); ++i) {
    int source = i == mapped && level >= 0 && level < level_count() ? level : i;
    AnimalBuild b = build_target_animal(s, &root, level_row(source).target);
    b.root->name = "Target" + std::to_string(i) + "_" + b.root->name;
  }
  lh.TargetsObject = &root;
}

std::vector<LevelAttacker> level_attackers(const LevelRow& row) {
  std::vector<LevelAttacker> out;
  for (const AttackerPlacement& p : row.attackers) out.push_back({p.kind, p.calm, bearing_point(row, p.at), p.delay});
  return out;
}

// The briefing names the animals that will come for the player, under the typed mission.
void add_attacker_warning(tl::Scene& s, GamePlay_GUI_Handler& gui, const LevelRow& row) {
  const std::string line = attacker_warning(level_attackers(row));
  if (line.empty() || !gui.ObjectivePanel) return;
  gui::text(s, *gui.ObjectivePanel, "AttackerWarning", gui::kCenter, {0, -112}, {900, 36}, line, 22,
            {1, 0.45f, 0.2f, 1});
}

void add_level_groups(tl::Scene& s, LevelsHandler& lh, int level, tl::Object* player) {
  tl::Object& all = s.create("AllLevels");
  for (int i = 0; i < level_count(); ++i) {
    tl::Object& group = s.create("Level" + std::to_string(i), &all);
    group.set_active(false);
    if (i != level) continue;
    group.add<LevelGroupStart>().player = player;
    const LevelRow& row = level_row(i);
    if (row.second != AnimalKind::Count) {
      Vec2 at = bearing_point(row, row.second_at);
      AnimalBuild b = build_target_animal(s, &group, row.second);
      b.root->set_pose(terrain::on_ground(at), Quat::euler(0, broadside_yaw(at, row.player), 0));
    }
    if (!row.attackers.empty()) group.add<LevelAttackers>().placements = level_attackers(row);
  }
  lh.AllLevels = &all;
}

}  // namespace

void build_game_play(tl::Scene& s) {
  int level = Global_Scripts::CurrLevelIndex;
  const LevelRow& row = level_row(level);

  // The timer comes first: its creation sets a default that the level set-up replaces.
  Timer& timer = s.create("Timer").add<Timer>();
  // Before any bullet, so its samples are taken ahead of the bullet's own sweep each step.
  s.create("ShotRecorder").add<ShotRecorder>();
  KillLedger& ledger = s.create("KillLedger").add<KillLedger>();
  ledger.rifle = Guns_Selection::checkGunIndex;
  ledger.snow = Game_Handler::Snow;

  tl::Object& levels = s.create("LevelsHandler");
  LevelsHandler& lh = levels.add<LevelsHandler>();
  lh.SpeedMove = 0.6f;

  tl::Object& controller = s.create("GamePlay_GUI_Handler");
  controller.tag = "GameController";
  controller.add<tl::AudioSource>();
  GamePlay_GUI_Handler& gui = controller.add<GamePlay_GUI_Handler>();
  gui.process = 2;
  gui.Click = tl::make_clip("click", 0.1f);

  fill_level_tables(lh, gui);
  GameplayHud hud = build_gameplay_hud(s, gui, lh, timer);
  add_attacker_warning(s, gui, row);
  if (hud.crosshair) add_crosshair_pulse(s, *hud.crosshair);
  if (hud.thermal_button && hud.thermal_gauge && hud.thermal_gauge->object().parent())
    add_thermal_hints(s, hud.thermal_button->object(), *hud.thermal_gauge->object().parent());
  add_spawn_points(s, lh, row);

  GameplayPlayer player = build_gameplay_player(s, hud, gui);
  build_shot_card(s, hud);
  // The marks belong to the lens: they come and go with the scope overlay.
  build_holdover_marks(s, hud.scope->object(), Guns_Selection::checkGunIndex);
  lh.MainPlayer = player.root;
  player.root->set_pose(terrain::on_ground(row.player, 0.05f), Quat::euler(0, row.player_yaw, 0));

  add_target_templates(s, lh, level);
  add_level_groups(s, lh, level, player.root);

  s.create("Soundscape").add<AnimalSoundscape>();

  GameplaySettingsLinks settings;
  settings.infrared_button = hud.thermal_button ? &hud.thermal_button->object() : nullptr;
  GameplaySettings dressing = add_gameplay_settings(s, settings);
  // The music starts with the hunt.
  if (dressing.bg_sound && hud.claim_button) hud.claim_button->on_click.add(*dressing.bg_sound, "ActiveBGSound");
}

TL_REGISTER_SCENE("Game_Play", tl::build_position::kGamePlay, &build_game_play);
