/*
 * Places the player and fills a mission with several kinds of target. Creation poses the player;
 * the first frame lists the spawn points, makes the targets and then switches the listed objects
 * on or off. Points are handed out in order through animalsPos and the taken flags, and both carry
 * over when NewOnes asks for another set.
 */
#include "level/MissionHandler.h"

TL_DESCRIBE(MissionHandler) {
  t.field("animalsPos", &MissionHandler::animalsPos)
      .field("Targets_Root", &MissionHandler::Targets_Root)
      .field("Total_TargetCount", &MissionHandler::Total_TargetCount)
      .field("MainPlayer", &MissionHandler::MainPlayer)
      .field("TargetCount", &MissionHandler::TargetCount)
      .field("TargetsObject", &MissionHandler::TargetsObject)
      .field("RandomPostions", &MissionHandler::RandomPostions)
      .field("PlayerPostions", &MissionHandler::PlayerPostions)
      .field("PlayerPosNo", &MissionHandler::PlayerPosNo)
      .field("EnableObjects", &MissionHandler::EnableObjects)
      .field("DisableObjects", &MissionHandler::DisableObjects)
      .static_field("instance", &MissionHandler::instance)
      .op("Target_Instantiater", &MissionHandler::Target_Instantiater)
      .op("EnemyGenerator", &MissionHandler::EnemyGenerator)
      .op("AssignedTarget_RandomPostion", &MissionHandler::AssignedTarget_RandomPostion)
      .op("AssignedPlayer_RandomPostion", &MissionHandler::AssignedPlayer_RandomPostion)
      .op("ActiveMainPlayer", &MissionHandler::ActiveMainPlayerByName)
      .op("NewOnes", &MissionHandler::NewOnes)
      .op("EnvironmentGenerator", &MissionHandler::EnvironmentGenerator);
}

void MissionHandler::on_created() { AssignedPlayer_RandomPostion(0); }

void MissionHandler::on_first_frame() {
  // The points must be listed before the targets are made, since EnemyGenerator searches them and
  // their flags.
  AssignedTarget_RandomPostion(0);
  Target_Instantiater();
  apply_object_lists();
}

void MissionHandler::AssignedTarget_RandomPostion(int) {
  RandomPostions.clear();
  if (Targets_Root)
    for (int i = 0; i < Targets_Root->child_count(); ++i) RandomPostions.emplace_back(Targets_Root->child(i));
  isallocated.assign(RandomPostions.size(), 0);
}

void MissionHandler::AssignedPlayer_RandomPostion(int) {
  // Uses the first spawn point whatever PlayerPosNo says; that number counts in ActiveMainPlayer.
  if (!MainPlayer || PlayerPostions.empty() || !PlayerPostions[0]) return;
  MainPlayer->set_pose(PlayerPostions[0]->position(), PlayerPostions[0]->rotation());
}

void MissionHandler::Target_Instantiater() {
  // The total is just a switch here; the numbers come from TargetCount. Counts of 2 and 1 make
  // kinds 0, 0 and 1, in that order.
  if (Total_TargetCount <= 0) return;
  for (int k = 0; k < static_cast<int>(TargetCount.size()); ++k)
    for (int n = 0; n < TargetCount[k]; ++n) EnemyGenerator(k);
}

void MissionHandler::EnemyGenerator(int TargetIndex) {
  if (TargetIndex < 0 || TargetIndex >= static_cast<int>(TargetsObject.size()) || !TargetsObject[TargetIndex]) {
    log("MissionHandler: no target template for kind " + std::to_string(TargetIndex));
    return;
  }
  int n = static_cast<int>(RandomPostions.size());
  // The search starts at the number of targets made so far: with 4 points and 3 made, the next
  // takes point 3 and the one after finds none.
  int i = animalsPos < 0 ? 0 : animalsPos;
  while (i < n && isallocated[i] == 1) ++i;
  // Points are not wrapped: a set larger than the points left is cut short, not stacked.
  if (i >= n || !RandomPostions[i]) {
    log("MissionHandler: no free spawn point for target kind " + std::to_string(TargetIndex));
    return;
  }
  isallocated[i] = 1;
  tl::Object& p = *RandomPostions[i];
  created_.emplace_back(&scene().instantiate(*TargetsObject[TargetIndex], p.position(), p.rotation()));
  animalsPos += 1;
}

void MissionHandler::ActiveMainPlayer(tl::Object* player) {
  MainPlayer = player;
  if (!player) return;
  // A number with no spawn point leaves the pose alone, and the player is still activated.
  if (PlayerPosNo >= 0 && PlayerPosNo < static_cast<int>(PlayerPostions.size()) && PlayerPostions[PlayerPosNo])
    player->set_pose(PlayerPostions[PlayerPosNo]->position(), PlayerPostions[PlayerPosNo]->rotation());
  player->set_active(true);
}

void MissionHandler::ActiveMainPlayerByName(std::string path) { ActiveMainPlayer(engine().find_any(path)); }

void MissionHandler::NewOnes() {
  // Adds a whole further set to the targets already made, on the points that are left.
  Target_Instantiater();
  apply_object_lists();
}

void MissionHandler::apply_object_lists() {
  for (auto& o : EnableObjects)
    if (o) o->set_active(true);
  // Runs second, so an object named in both lists ends up inactive.
  for (auto& o : DisableObjects)
    if (o) o->set_active(false);
}

void MissionHandler::EnvironmentGenerator(int) {}
