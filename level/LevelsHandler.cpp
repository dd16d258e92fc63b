/*
 * Prepares a level from tables indexed by the current level and runs its sky and thermal vision.
 * Creation sets the target count and the time limit; the first frame collects the spawn points and
 * starts the lightning. Targets are made when Target_Instantiater is called, which needs those
 * points collected first. Thermal vision goes round a cycle: Infra_Active switches it on and locks
 * the button, on_frame drains the time and switches it off, and InfraCoolDown unlocks the button.
 */
#include "level/LevelsHandler.h"

#include "level/Timer.h"
#include "platform/core/Animation.h"
#include "platform/core/Render.h"
#include "platform/store/Store.h"
#include "state/Global_Scripts.h"

TL_DESCRIBE(LevelsHandler) {
  t.field("TargetCount", &LevelsHandler::TargetCount)
      .field("TimeCount", &LevelsHandler::TimeCount)
      .field("AnimalNames", &LevelsHandler::AnimalNames)
      .field("AnimalWeights", &LevelsHandler::AnimalWeights)
      .field("Targets_Root", &LevelsHandler::Targets_Root)
      .field("Player_Root", &LevelsHandler::Player_Root)
      .field("AllLevels", &LevelsHandler::AllLevels)
      .field("TargetsObject", &LevelsHandler::TargetsObject)
      .field("MainPlayer", &LevelsHandler::MainPlayer)
      .field("PlayerPosNo", &LevelsHandler::PlayerPosNo)
      .field("SpeedMove", &LevelsHandler::SpeedMove)
      .field("infraimg", &LevelsHandler::infraimg)
      .field("infraTime", &LevelsHandler::infraTime)
      .field("TempinfraTime", &LevelsHandler::TempinfraTime)
      .field("infra_btn", &LevelsHandler::infra_btn)
      .field("Total_TargetCount", &LevelsHandler::Total_TargetCount)
      .field("RandomPostions", &LevelsHandler::RandomPostions)
      .field("PlayerPostions", &LevelsHandler::PlayerPostions)
      .field("Animals", &LevelsHandler::Animals)
      .static_field("instance", &LevelsHandler::instance)
      .static_field("isInfrared", &LevelsHandler::isInfrared)
      .op("Target_Instantiater", &LevelsHandler::Target_Instantiater)
      .op("EnemyGenerator", &LevelsHandler::EnemyGenerator)
      .op("AssignedTarget_RandomPostion", &LevelsHandler::AssignedTarget_RandomPostion)
      .op("AssignedPlayer_RandomPostion", &LevelsHandler::AssignedPlayer_RandomPostion)
      .op("ActiveMainPlayer", &LevelsHandler::ActiveMainPlayerByName)
      .op("SkipAllCutscenes", &LevelsHandler::SkipAllCutscenes)
      .op("Infra_Active", &LevelsHandler::Infra_ActiveByName)
      .op("EnvironmentGenerator", &LevelsHandler::EnvironmentGenerator);
}

namespace {
// Gives the fallback when the table has no entry for the level: with 8 counts, level index 8
// yields 0 and so no targets.
template <class T>
T at_level(const std::vector<T>& table, T fallback = T{}) {
  int l = Global_Scripts::CurrLevelIndex;
  return l >= 0 && l < static_cast<int>(table.size()) ? table[l] : fallback;
}
}  // namespace

// Levels 3 and 4 reuse the templates of levels 0 and 1, and levels 6 and 7 swap theirs; other
// levels use the child with their own number.
int LevelsHandler::template_index_for_level(int level) {
  switch (level) {
    case 3: return 0;
    case 4: return 1;
    case 6: return 7;
    case 7: return 6;
    default: return level;
  }
}

void LevelsHandler::on_created() {
  instance = this;
  // Keeps the full duration before on_frame starts to use infraTime up; the refill, the bar and
  // the cool-down all rely on this copy.
  TempinfraTime = infraTime;
  Total_TargetCount = at_level(TargetCount);
  if (auto* t = Timer::timemanager.get()) {
    int l = Global_Scripts::CurrLevelIndex;
    if (l >= 0 && l < static_cast<int>(TimeCount.size())) t->time = TimeCount[l];
  }
}

void LevelsHandler::on_first_frame() {
  tl::Store* store = engine().store;
  // The hint animates until the first use of thermal vision stores Pressed as 1; without a store
  // it animates in each scene.
  if (infraimg && (!store || store->get_int("Pressed", 0) == 0))
    if (auto* hint = infraimg->object().get_in_parent<tl::Animator>()) hint->set_enabled(true);
  AssignedTarget_RandomPostion(0);
  AssignedPlayer_RandomPostion(0);
  start_sequence(Lightning());
}

void LevelsHandler::AssignedTarget_RandomPostion(int) {
  RandomPostions.clear();
  if (Targets_Root)
    for (int i = 0; i < Targets_Root->child_count(); ++i) RandomPostions.emplace_back(Targets_Root->child(i));
  // One flag per point, 0 for free and 1 for taken. Collecting the points again frees them all.
  isallocated.assign(RandomPostions.size(), 0);
}

void LevelsHandler::AssignedPlayer_RandomPostion(int) {
  PlayerPostions.clear();
  if (Player_Root)
    for (int i = 0; i < Player_Root->child_count(); ++i) PlayerPostions.emplace_back(Player_Root->child(i));
}

void LevelsHandler::Target_Instantiater() {
  if (Total_TargetCount <= 0) return;
  // Slots are made beforehand so that target k lands in slot k; a target that could not be made
  // leaves its slot null.
  Animals.assign(Total_TargetCount, nullptr);
  for (int k = 0; k < Total_TargetCount; ++k) EnemyGenerator(k);
}

void LevelsHandler::EnemyGenerator(int animalCount) {
  int n = static_cast<int>(RandomPostions.size());
  // The point list can also be filled through its registered field, so the flags are brought to
  // its length; flags already set are kept.
  if (static_cast<int>(isallocated.size()) != n) isallocated.resize(n, 0);
  int free_points = 0;
  for (int used : isallocated) free_points += used == 0;
  // Each target needs a point of its own; with none left the target is not made.
  if (free_points == 0) {
    log("LevelsHandler: no free spawn point for target " + std::to_string(animalCount));
    return;
  }
  int i;
  // Draws a start and walks up to the next free point, drawing again when it runs off the end.
  // With flags 1, 0, 1, 1 a draw of 0 or 1 gives point 1, while 2 or 3 reaches 4 and is redrawn.
  // The free-point check above is what lets this loop end.
  for (;;) {
    i = engine().random().range(0, n);
    while (i < n && isallocated[i] == 1) ++i;
    if (i < n) break;
  }
  isallocated[i] = 1;

  int level = Global_Scripts::CurrLevelIndex;
  int tpl = template_index_for_level(level);
  tl::Object* templ = TargetsObject && tpl >= 0 && tpl < TargetsObject->child_count() ? TargetsObject->child(tpl) : nullptr;
  if (!templ || !RandomPostions[i]) {
    log("LevelsHandler: no target template " + std::to_string(tpl) + " for level " + std::to_string(level));
    return;
  }
  tl::Object& p = *RandomPostions[i];
  tl::Object& copy = scene().instantiate(*templ, p.position(), p.rotation());
  // A template kept inactive under its parent comes alive as a copy.
  copy.set_active(true);
  // A call with a number outside the prepared slots adds its target at the end.
  if (animalCount >= 0 && animalCount < static_cast<int>(Animals.size())) Animals[animalCount] = &copy;
  else Animals.emplace_back(&copy);
}

void LevelsHandler::ActiveMainPlayer(tl::Object* player) {
  MainPlayer = player;
  if (!player) return;
  // Posed before being activated, so the player wakes in its place. With no such spawn point it is
  // activated where it stands.
  if (PlayerPosNo >= 0 && PlayerPosNo < static_cast<int>(PlayerPostions.size()) && PlayerPostions[PlayerPosNo])
    player->set_pose(PlayerPostions[PlayerPosNo]->position(), PlayerPostions[PlayerPosNo]->rotation());
  player->set_active(true);
}

void LevelsHandler::ActiveMainPlayerByName(std::string path) { ActiveMainPlayer(engine().find_any(path)); }

void LevelsHandler::SkipAllCutscenes() {
  int l = Global_Scripts::CurrLevelIndex;
  if (l > 20 || l < 0 || !AllLevels || l >= AllLevels->child_count()) return;
  AllLevels->child(l)->set_active(true);
}

void LevelsHandler::on_frame() {
  tl::RenderSettings& rs = engine().render_settings;
  float dt = engine().time().delta_time;
  // Worked out from the total time rather than added up per frame, so frame rate does not affect
  // the turn.
  if (rs.skybox) rs.skybox->set_float("_Rotation", static_cast<float>(engine().time().time) * SpeedMove);

  if (isInfrared) {
    infraTime -= dt;
    // The bar empties in step with the time left: at a duration of 5 s, a frame of 0.02 s takes
    // off 0.004. The check avoids dividing by a zero duration.
    if (infraimg && TempinfraTime > 0) infraimg->set_fill_amount(infraimg->fill_amount() - dt / TempinfraTime);
  }
  if (infraTime < 0 && isInfrared) {
    // Refilled here so that the next use starts with the full duration.
    infraTime = TempinfraTime;
    isInfrared = false;
    apply_infrared_view();
    start_sequence(InfraCoolDown());
  }
}

void LevelsHandler::Infra_Active(tl::Button* btn) {
  infra_btn = btn;
  if (btn) {
    // Read before isInfrared is set below: on a normal press it is still false, which locks the
    // button. Moving this after the assignment would leave the button usable.
    btn->interactable = isInfrared;
    if (auto* a = btn->object().get<tl::Animator>()) a->set_enabled(false);
  }
  if (tl::Store* store = engine().store) store->set_int("Pressed", 1);
  isInfrared = true;
  apply_infrared_view();
  if (infraimg) infraimg->set_fill_amount(1);
}

void LevelsHandler::Infra_ActiveByName(std::string button_path) {
  tl::Object* o = engine().find_any(button_path);
  Infra_Active(o ? o->get<tl::Button>() : nullptr);
}

void LevelsHandler::apply_infrared_view() {
  if (tl::Object* cam = engine().find("FPSCamera"))
    if (auto* tint = cam->get<tl::ColorTintEffect>()) tint->set_enabled(isInfrared);
  if (tl::Object* cam = engine().find("AnimalCamera"))
    if (auto* c = cam->get<tl::Camera>()) c->set_enabled(isInfrared);
  // Fog goes off on both switches, on and off, and is not brought back here.
  engine().render_settings.fog = false;
}

tl::Sequence LevelsHandler::InfraCoolDown() {
  // The cool-down lasts as long as the vision did: at 5 s, the button returns about 10 s after the
  // press.
  co_await tl::wait_seconds(TempinfraTime);
  if (infra_btn) infra_btn->interactable = true;
}

tl::Sequence LevelsHandler::Lightning() {
  static constexpr struct {
    float exposure, wait;
  } kSteps[] = {{0.85f, 0.05f}, {0.5f, 0.1f}, {0.85f, 0.15f}, {0.5f, 2.75f}, {0.85f, 0.2f},
                {0.5f, 0.2f},   {0.85f, 0.2f}, {0.5f, 0.3f},  {0.85f, 0.45f}, {0.5f, 4.0f}};
  // Each step sets an exposure and holds it, flashing between 0.5 and 0.85. The waits add up to
  // 8.4 s, the last 4 s being a dim pause.
  for (auto& s : kSteps) {
    if (auto& sky = engine().render_settings.skybox) sky->set_float("_Exposure", s.exposure);
    co_await tl::wait_seconds(s.wait);
  }
  // Starts a fresh run of itself, so the lightning repeats for as long as sequences run on this
  // object.
  start_sequence(Lightning());
}

void LevelsHandler::EnvironmentGenerator(int) {}
