/*
 * Sets up the opening scene for the current level. Creation claims the shared instance; the first
 * frame then reads the level index once and uses it to wake the animal, hand its name and weight
 * to the HUD, and move the flock and camera to their poses. Time runs at normal speed again from
 * that frame on.
 */
#include "level/CutScenes.h"

#include "level/LevelListener.h"
#include "level/LevelsHandler.h"
#include "level/NumberText.h"
#include "state/Global_Scripts.h"

TL_DESCRIBE(CutScenes) {
  t.field("CutsceneMainCamera", &CutScenes::CutsceneMainCamera)
      .field("CameraPositions", &CutScenes::CameraPositions)
      .field("TotalAnimals", &CutScenes::TotalAnimals)
      .field("TotalBirds", &CutScenes::TotalBirds)
      .field("CutSceneBirds", &CutScenes::CutSceneBirds)
      .static_field("instance", &CutScenes::instance);
}

void CutScenes::on_created() {
  // A second rig replaces the first; the level-complete screen needs a live camera.
  if (CutScenes* old = instance.get(); old && old != this) scene().destroy(*old);
  instance = this;
}

namespace {
// An index outside the list and an empty slot both give null, so callers need one check: with 3
// entries, index 3 gives null.
template <class T>
T* at(const std::vector<tl::Ref<T>>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[i].get() : nullptr;
}
}  // namespace

void CutScenes::on_first_frame() {
  int l = Global_Scripts::CurrLevelIndex;
  engine().time().time_scale = 1;
  if (tl::Object* a = at(TotalAnimals, l)) a->set_active(true);

  std::string name, weight;
  if (LevelsHandler* lh = LevelsHandler::instance.get()) {
    // The two tables are checked apart because their lengths may differ; a missing entry leaves
    // its text empty.
    if (l >= 0 && l < static_cast<int>(lh->AnimalNames.size())) name = lh->AnimalNames[l];
    if (l >= 0 && l < static_cast<int>(lh->AnimalWeights.size()))
      weight = shortest_number_text(lh->AnimalWeights[l]) + " KG";
  }
  if (LevelListener* hud = LevelListener::current()) hud->show_hunted_animal(name, weight);
  engine().time().time_scale = 1;

  if (tl::Object* pose = at(TotalBirds, l); pose && CutSceneBirds)
    CutSceneBirds->set_pose(pose->position(), pose->rotation());
  if (tl::Object* pose = at(CameraPositions, l); pose && CutsceneMainCamera)
    CutsceneMainCamera->set_pose(pose->position(), pose->rotation());
}
