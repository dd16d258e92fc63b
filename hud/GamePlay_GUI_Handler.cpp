/*
 * Runs a level's panels, texts, stored rewards and scene exits. On creation it shows the chosen
 * guns and starts three asynchronous loads; the objective panel replaces the loading panel when
 * all three have succeeded. ClaimBtn then opens play, the shot methods pay coins and set the level
 * score, and Complete_level leads to Level_Completed once enough animals are down, while
 * Level_Failed shows the other outcome. The level index, kill count and play flags are statics of
 * other classes, so the ways out must set them for the next scene.
 */
#include "hud/GamePlay_GUI_Handler.h"

#include <algorithm>
#include <cmath>

#include "hud/GameplayLinks.h"
#include "level/CutScenes.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "level/NumberText.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "state/Global_Scripts.h"
#include "state/SceneLoader.h"

namespace ps = tl::player_state;

// Ties string names to members. The invoke calls below pass such names as plain strings, so
// renaming an op means changing those calls too.
TL_DESCRIBE(GamePlay_GUI_Handler) {
  t.field("hitText", &GamePlay_GUI_Handler::hitText)
      .field("ScoreText", &GamePlay_GUI_Handler::ScoreText)
      .field("HuntedAnimal", &GamePlay_GUI_Handler::HuntedAnimal)
      .field("ObjTimerText", &GamePlay_GUI_Handler::ObjTimerText)
      .field("SuccessObjTimerText", &GamePlay_GUI_Handler::SuccessObjTimerText)
      .field("ObjTimerSlider", &GamePlay_GUI_Handler::ObjTimerSlider)
      .field("SuccessObjTimerSlider", &GamePlay_GUI_Handler::SuccessObjTimerSlider)
      .field("PTSText", &GamePlay_GUI_Handler::PTSText)
      .field("SocreText", &GamePlay_GUI_Handler::SocreText)
      .field("AnimalNameText", &GamePlay_GUI_Handler::AnimalNameText)
      .field("AnimalWeightText", &GamePlay_GUI_Handler::AnimalWeightText)
      .field("SuccessAnimalNameText", &GamePlay_GUI_Handler::SuccessAnimalNameText)
      .field("SuccessAnimalWeightText", &GamePlay_GUI_Handler::SuccessAnimalWeightText)
      .field("ZoomText", &GamePlay_GUI_Handler::ZoomText)
      .field("failedText", &GamePlay_GUI_Handler::failedText)
      .field("loadingText", &GamePlay_GUI_Handler::loadingText)
      .field("ObjectivePanel", &GamePlay_GUI_Handler::ObjectivePanel)
      .field("GPLoadingPanel", &GamePlay_GUI_Handler::GPLoadingPanel)
      .field("pausedPanel", &GamePlay_GUI_Handler::pausedPanel)
      .field("successPanel", &GamePlay_GUI_Handler::successPanel)
      .field("failedPanel", &GamePlay_GUI_Handler::failedPanel)
      .field("loadingPanel", &GamePlay_GUI_Handler::loadingPanel)
      .field("loadingBar", &GamePlay_GUI_Handler::loadingBar)
      .field("controls", &GamePlay_GUI_Handler::controls)
      .field("mini_map", &GamePlay_GUI_Handler::mini_map)
      .field("Cf2pannel", &GamePlay_GUI_Handler::Cf2pannel)
      .field("player", &GamePlay_GUI_Handler::player)
      .field("CrossHair_Image", &GamePlay_GUI_Handler::CrossHair_Image)
      .field("CameraControlPad", &GamePlay_GUI_Handler::CameraControlPad)
      .field("BloodImage", &GamePlay_GUI_Handler::BloodImage)
      .field("MainPlayer", &GamePlay_GUI_Handler::MainPlayer)
      .field("GamePlayUI", &GamePlay_GUI_Handler::GamePlayUI)
      .field("SuccessStars", &GamePlay_GUI_Handler::SuccessStars)
      .field("RemianingAnimals", &GamePlay_GUI_Handler::RemianingAnimals)
      .field("GunsModel", &GamePlay_GUI_Handler::GunsModel)
      .field("GunsBolt", &GamePlay_GUI_Handler::GunsBolt)
      .field("DummyGuns", &GamePlay_GUI_Handler::DummyGuns)
      .field("kills", &GamePlay_GUI_Handler::kills)
      .field("TotalPTS", &GamePlay_GUI_Handler::TotalPTS)
      .field("TotalStarsNum", &GamePlay_GUI_Handler::TotalStarsNum)
      .field("levelscores", &GamePlay_GUI_Handler::levelscores)
      .field("checksuccess", &GamePlay_GUI_Handler::checksuccess)
      .field("lerp", &GamePlay_GUI_Handler::lerp)
      .field("process", &GamePlay_GUI_Handler::process)
      .field("leveltotal", &GamePlay_GUI_Handler::leveltotal)
      .field("RandomObj", &GamePlay_GUI_Handler::RandomObj)
      .field("CutSceneObj", &GamePlay_GUI_Handler::CutSceneObj)
      .field("EnvironmentObj", &GamePlay_GUI_Handler::EnvironmentObj)
      .static_field("instance", &GamePlay_GUI_Handler::instance)
      .op("OnTapPause", &GamePlay_GUI_Handler::OnTapPause)
      .op("OnTapResume", &GamePlay_GUI_Handler::OnTapResume)
      .op("OnObjectiveOk", &GamePlay_GUI_Handler::OnObjectiveOk)
      .op("ClaimBtn", &GamePlay_GUI_Handler::ClaimBtn)
      .op("RewardVideoBtn", &GamePlay_GUI_Handler::RewardVideoBtn)
      .op("OnTapNext", &GamePlay_GUI_Handler::OnTapNext)
      .op("OnTapRestart", &GamePlay_GUI_Handler::OnTapRestart)
      .op("OnTapRestart_Success", &GamePlay_GUI_Handler::OnTapRestart_Success)
      .op("OnTapHome", &GamePlay_GUI_Handler::OnTapHome)
      .op("hitText_Off", &GamePlay_GUI_Handler::hitText_Off)
      .op("SetOffScoreForRandom", &GamePlay_GUI_Handler::SetOffScoreForRandom)
      .op("text_off", &GamePlay_GUI_Handler::text_off)
      .op("HeadShotScore", &GamePlay_GUI_Handler::HeadShotScore)
      .op("BodyShotScore", &GamePlay_GUI_Handler::BodyShotScore)
      .op("BrainShotScore", &GamePlay_GUI_Handler::BrainShotScore)
      .op("HeartShotScore", &GamePlay_GUI_Handler::HeartShotScore)
      .op("LungsShotScore", &GamePlay_GUI_Handler::LungsShotScore)
      .op("ClickSound", &GamePlay_GUI_Handler::ClickSound)
      .op("StartPanel", &GamePlay_GUI_Handler::StartPanel)
      .op("Complete_level", &GamePlay_GUI_Handler::Complete_level)
      .op("Lev_Com_Wait", &GamePlay_GUI_Handler::Lev_Com_Wait)
      .op("Level_Completed", &GamePlay_GUI_Handler::Level_Completed)
      .op("Level_Failed", &GamePlay_GUI_Handler::Level_Failed)
      .op("Lev_Fail_Text", &GamePlay_GUI_Handler::Lev_Fail_Text)
      .op("Lev_Fail_Wait", &GamePlay_GUI_Handler::Lev_Fail_Wait)
      .op("ObjectsResult", &GamePlay_GUI_Handler::ObjectsResult);
}

namespace {

// Zero-based index into the per-level lists. OnTapNext can raise it to one past the last level, so
// the list look-ups check it with in_range first.
int level() { return Global_Scripts::CurrLevelIndex; }

template <class T>
bool in_range(const std::vector<T>& v, int i) {
  // The size is cast to int because comparing a negative index with an unsigned size would turn it
  // into a huge number. An empty list has no valid index.
  return i >= 0 && i < static_cast<int>(v.size());
}

// An unset reference is skipped, so callers needn't test whether the scene has filled in a panel.
void show(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}

bool shown(const tl::Ref<tl::Object>& o) { return o && o->active_self(); }

void set_text(const tl::Ref<tl::Text>& t, const std::string& s) {
  if (t) t->text = s;
}

void set_object_text(const tl::Ref<tl::Object>& o, const std::string& s) {
  if (o)
    if (auto* t = o->get<tl::Text>()) t->text = s;
}

}  // namespace

// ---------------------------------------------------------------- set-up

void GamePlay_GUI_Handler::on_created() {
  engine().time().target_frame_rate = 60;
  instance = this;
  LevelListener::listen(*this);
  ShootingListener::listen(*this);

  // Every model goes off first, so the selected gun alone is left on whatever the scene had
  // active. GunsBolt is matched to GunsModel by index and may be shorter.
  for (size_t i = 0; i < GunsModel.size(); ++i) {
    show(GunsModel[i], false);
    if (i < GunsBolt.size()) show(GunsBolt[i], false);
  }
  int gun = gameplay_links::checkGunIndex();
  if (!in_range(GunsModel, gun)) gun = 0;  // a shop index this scene has no model for
  // Tested again because index 0 is also out of range when the list is empty.
  if (in_range(GunsModel, gun)) show(GunsModel[gun], true);
  if (in_range(GunsBolt, gun)) show(GunsBolt[gun], true);

  for (auto& d : DummyGuns) show(d, false);
  // The dummy guns follow the stored selection directly, not checkGunIndex; with no store the
  // first one is used.
  int selected = engine().store ? engine().store->get_int(std::string(ps::kSelectedGun), 0) : 0;
  if (!in_range(DummyGuns, selected)) selected = 0;
  if (in_range(DummyGuns, selected)) show(DummyGuns[selected], true);

  start_sequence(LoadAssets());

  gameplay_links::HideLargeAdNetBanner();
  gameplay_links::HideSmallAdNetBanner();
  gameplay_links::ShowBSmallAdNetBanner();
}

// All three loads are requested before the wait, so none is held up by another. The handles are
// members because ObjectsResult polls them, and the results are taken only after each has
// succeeded.
tl::Sequence GamePlay_GUI_Handler::LoadAssets() {
  handle1 = engine().instantiate_async("RandomAnimals");
  handle2 = engine().instantiate_async("GameplayCutScene");
  handle3 = engine().instantiate_async("Environment");
  co_await tl::wait_until([this] { return ObjectsResult(); });
  RandomObj = handle1->result;
  CutSceneObj = handle2->result;
  EnvironmentObj = handle3->result;
}

// Both the wait condition of LoadAssets and the switch between two panels. Each poll keeps the
// loading panel up until the one that finds all three handles succeeded, which swaps in the
// objective panel. Since it acts on every call, calling it again during play would reopen that
// panel.
bool GamePlay_GUI_Handler::ObjectsResult() {
  auto ok = [](const tl::AssetHandlePtr& h) { return h && h->status == tl::AssetStatus::Succeeded; };
  if (ok(handle1) && ok(handle2) && ok(handle3)) {
    show(GPLoadingPanel, false);
    show(ObjectivePanel, true);
    log("toonCity.empty and urbanCity == true");
    return true;
  }
  show(GPLoadingPanel, true);
  show(ObjectivePanel, false);
  log("toonCity.empty and urbanCity == false");
  return false;
}

void GamePlay_GUI_Handler::on_first_frame() {
  engine().screen.sleep_timeout = -1;
  if (LevelsHandler* lh = LevelsHandler::instance.get(); lh && in_range(lh->TimeCount, level())) {
    // The text and the slider share this tenth of the level's TimeCount: 600 gives 60. The success
    // panel's copies are filled now as well, with the same value.
    float t = lh->TimeCount[level()] / 10;
    std::string text = shortest_number_text(t);
    set_text(ObjTimerText, text);
    set_text(SuccessObjTimerText, text);
    if (ObjTimerSlider) ObjTimerSlider->set_value(t);
    if (SuccessObjTimerSlider) SuccessObjTimerSlider->set_value(t);
  }
  // A level without an entry keeps whatever text the scene gave it.
  if (in_range(TotalPTS, level())) set_text(PTSText, std::to_string(TotalPTS[level()]) + " PTS");
}

void GamePlay_GUI_Handler::on_frame() {
  // Read from the store each frame, so a score written by shot_score is picked up without a call
  // between the two.
  levelscores = engine().store ? engine().store->get_int(std::string(ps::kLevelScore), 0) : 0;
  // The count-up waits for Level_Completed to set checksuccess. It runs on delta_time, so it needs
  // the time scale to be left at normal speed there.
  if (levelscores > 0 && checksuccess) {
    // process is the length of the count-up in seconds: with 2, half a second adds 0.25 to lerp.
    // Zero or less can't be divided by, so the count jumps to its end.
    if (process > 0) lerp += engine().time().delta_time / process;
    else lerp = 1;
    // lerp goes on growing after the end, and the clamp holds the figure at the full score. A
    // score of 300 with lerp at 0.5 shows 150$; truncation keeps each step a whole number.
    double t = std::clamp(static_cast<double>(lerp), 0.0, 1.0);
    leveltotal = static_cast<float>(std::trunc(static_cast<double>(levelscores) * t));
    set_text(SocreText, std::to_string(static_cast<long long>(leveltotal)) + "$");
  }
  // A level without a kills entry shows a need of 0.
  int need = in_range(kills, level()) ? kills[level()] : 0;
  set_text(HuntedAnimal, std::to_string(DamageManager::KilledAnimal) + "/" + std::to_string(need));
}

// ---------------------------------------------------------------- start of play and pause

void GamePlay_GUI_Handler::OnObjectiveOk() {
  // Sets the same two flags as ClaimBtn but leaves the controls, player and animals as they are.
  Global_Scripts::GameStarted = true;
  Global_Scripts::timeOver = false;
  show(ObjectivePanel, false);
}

void GamePlay_GUI_Handler::ClaimBtn() {
  ClickSound();
  Global_Scripts::GameStarted = true;
  Global_Scripts::timeOver = false;
  // Cutscenes are ended before the player and controls come on, and CutSceneObj is hidden below.
  if (LevelsHandler* lh = LevelsHandler::instance.get()) lh->SkipAllCutscenes();
  show(controls, true);
  show(mini_map, true);
  show(Cf2pannel, true);
  show(player, true);
  show(ObjectivePanel, false);
  // LoadAssets fills both of these. Play shows RandomObj without CutSceneObj, and Level_Completed
  // swaps them round.
  show(RandomObj, true);
  show(CutSceneObj, false);
  gameplay_links::HideLargeAdNetBanner();
  gameplay_links::HideSmallAdNetBanner();
}

void GamePlay_GUI_Handler::OnTapPause() {
  gameplay_links::HideLargeAdNetBanner();
  gameplay_links::HideSmallAdNetBanner();
  gameplay_links::ShowBSmallAdNetBanner();
  gameplay_links::ShowInterstitial();
  // The pause is reported only when the device says a network is reachable; no device counts as no
  // network.
  if (engine().device && engine().device->reachability() != tl::Reachability::NotReachable) {
    gameplay_links::LevelPause(level());
    gameplay_links::logLevelPaused(std::to_string(level()));
  }
  ClickSound();
  Global_Scripts::GameStarted = false;
  // Slowed to a thousandth, not stopped, so delta times stay above zero. It is also under the 0.01
  // limit of UnscaledTimeParticle, whose particles therefore keep moving while paused.
  engine().time().time_scale = 0.001f;
  show(pausedPanel, true);
}

void GamePlay_GUI_Handler::OnTapResume() {
  gameplay_links::HideLargeAdNetBanner();
  gameplay_links::HideSmallAdNetBanner();
  gameplay_links::ShowSmallAdNetBanner();
  ClickSound();
  Global_Scripts::GameStarted = true;
  // Sets normal speed, not a remembered one, so slow motion that was on before the pause ends
  // here.
  engine().time().time_scale = 1;
  show(pausedPanel, false);
}

// ---------------------------------------------------------------- shot messages

void GamePlay_GUI_Handler::show_shot_message(const std::string& hit, const std::string& score) {
  show(hitText, true);
  show(ScoreText, true);
  set_object_text(hitText, hit);
  set_object_text(ScoreText, score);
}

// Coins add to the player's total, but the level score is replaced, so the success screen counts
// up to the score of the latest shot. The message appears even when there is no store.
void GamePlay_GUI_Handler::shot_score(const char* hit, const char* score, int coins, int level_score) {
  show_shot_message(hit, score);
  if (tl::Store* store = engine().store) {
    // One atomic step, so coins can't be kept without the matching score or the other way round.
    store->atomically([&] {
      ps::add_coins(*store, coins);
      store->set_int(std::string(ps::kLevelScore), level_score);
    });
  }
  invoke("text_off", 2.5f);
}

// The dollar text is shown as given and isn't worked out from the numbers. The third argument is
// the coins paid and the fourth the level score, so changing a reward means looking at all three.
void GamePlay_GUI_Handler::HeadShotScore() { shot_score("HEAD SHOT", "$299", 300, 300); }
void GamePlay_GUI_Handler::BodyShotScore() { shot_score("BODY SHOT", "$149", 149, 150); }
void GamePlay_GUI_Handler::BrainShotScore() { shot_score("BRAIN SHOT", "$249", 250, 250); }
void GamePlay_GUI_Handler::HeartShotScore() { shot_score("HEART SHOT", "$199", 200, 200); }
void GamePlay_GUI_Handler::LungsShotScore() { shot_score("LUNGS SHOT", "$250", 250, 250); }

void GamePlay_GUI_Handler::show_zoom(const std::string& text) {
  if (ZoomText) ZoomText->text = text;
}

void GamePlay_GUI_Handler::show_camera_pad(bool on) { show(CameraControlPad, on); }

// These two leave the message up and only schedule text_off, which hides it 2.5 seconds later.
void GamePlay_GUI_Handler::hitText_Off() { invoke("text_off", 2.5f); }
void GamePlay_GUI_Handler::SetOffScoreForRandom() { invoke("text_off", 2.5f); }

void GamePlay_GUI_Handler::text_off() {
  show(hitText, false);
  show(ScoreText, false);
}

void GamePlay_GUI_Handler::RewardVideoBtn() {
  ClickSound();
  gameplay_links::ShowAdNetRewardedStoreCoins();
}

void GamePlay_GUI_Handler::ClickSound() {
  // Stays silent without a clip, and also when this object has no AudioSource.
  if (!Click) return;
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(Click);
}

// Goes by a two-second timer, where ObjectsResult goes by the state of the loads.
tl::Sequence GamePlay_GUI_Handler::StartPanel() {
  co_await tl::wait_seconds(2);
  show(ObjectivePanel, true);
  show(GPLoadingPanel, false);
}

// ---------------------------------------------------------------- level outcome

void GamePlay_GUI_Handler::Complete_level() {
  int l = level();
  // Goes on only once the goal is met: with kills at 3, a count of 2 returns here and 3 continues.
  // A level without an entry has no goal to wait for.
  if (in_range(kills, l) && DamageManager::KilledAnimal < kills[l]) return;
  // The flags change now, not with the success screen, so play already counts as over during the
  // three-second delay.
  Global_Scripts::GameStarted = false;
  Global_Scripts::timeOver = true;
  if (l >= 0 && l < tl::ContentRegistry::content_sizes().levels) invoke("Lev_Com_Wait", 3);
}

void GamePlay_GUI_Handler::show_hunted_animal(const std::string& name, const std::string& weight) {
  // The list holds copies of the references, but both still lead to the scene's own texts. The
  // success panel's text is filled here too, ready for when it opens.
  for (const tl::Ref<tl::Text>& t : {AnimalNameText, SuccessAnimalNameText})
    if (t) t->text = name;
  for (const tl::Ref<tl::Text>& t : {AnimalWeightText, SuccessAnimalWeightText})
    if (t) t->text = weight;
}

// Gives Complete_level a name to schedule; the work is all in Level_Completed.
void GamePlay_GUI_Handler::Lev_Com_Wait() { Level_Completed(); }

// Used by both outcomes. The large and small banners are hidden first, whichever was up, before
// another is asked for.
void GamePlay_GUI_Handler::outcome_ads() {
  gameplay_links::HideLargeAdNetBanner();
  gameplay_links::HideSmallAdNetBanner();
  gameplay_links::ShowBSmallAdNetBanner();
  gameplay_links::ShowInterstitial();
}

void GamePlay_GUI_Handler::leave_ads() {
  gameplay_links::HideLargeAdNetBanner();
  gameplay_links::HideSmallAdNetBanner();
  gameplay_links::ShowLargeAdNetBanner();
}

void GamePlay_GUI_Handler::Level_Completed() {
  outcome_ads();
  // Lets on_frame start counting the score up.
  checksuccess = true;
  tl::Store* store = engine().store;
  // Everything stored for the completed level lands in one commit.
  if (store) store->atomically([&] { ps::complete_level(*store, level()); });

  show(successPanel, true);
  // The player and the play interface go off while the cut-scene camera and objects come on behind
  // the success panel.
  show(MainPlayer, false);
  if (CutScenes* cs = CutScenes::instance.get()) show(cs->CutsceneMainCamera, true);
  show(GamePlayUI, false);
  show(RandomObj, false);
  show(CutSceneObj, true);
  Global_Scripts::GameStarted = false;

  // Read after complete_level, so it is the unlocked value that commit left. This value, not the
  // index of the level just played, picks the entry in TotalStarsNum; without a store it is 0.
  int u = store ? ps::unlocked(*store) : 0;
  if (in_range(TotalStarsNum, u) && !SuccessStars.empty()) {
    // n is the last star's index, not a count: an entry of 2 shows stars 0, 1 and 2. The emptiness
    // test above matters because std::clamp needs an upper bound no lower than 0.
    int n = std::clamp(TotalStarsNum[u], 0, static_cast<int>(SuccessStars.size()) - 1);
    for (int i = 0; i <= n; ++i) show(SuccessStars[i], true);
  }
  // Listed objects with another tag are left active.
  for (auto& a : RemianingAnimals)
    if (a && a->tag == "Animal") a->set_active(false);
}

void GamePlay_GUI_Handler::Level_Failed() {
  outcome_ads();
  // Slower still than a pause. OnTapNext, both restarts and OnTapHome each set it back to 1.
  engine().time().time_scale = 0.0001f;
  show(failedPanel, true);
  show(CutSceneObj, false);
  show(RandomObj, false);
  show(EnvironmentObj, false);
}

void GamePlay_GUI_Handler::Lev_Fail_Text() {
  // The crosshair makes way for the message, which stays up until Lev_Fail_Wait takes it down.
  if (shown(CrossHair_Image)) show(CrossHair_Image, false);
  if (failedText) {
    failedText->object().set_active(true);
    failedText->text = "Sorry You Failed to Shoot the Target Point";
  }
}

void GamePlay_GUI_Handler::Lev_Fail_Wait() {
  // The failed panel comes up first, then the message it replaces goes off.
  Level_Failed();
  if (failedText) failedText->object().set_active(false);
}

// ---------------------------------------------------------------- ways out

void GamePlay_GUI_Handler::OnTapNext() {
  // leaving_ marks that a way out has been chosen. Without this test a second tap would raise the
  // level again and start a second loader.
  if (leaving_) return;
  ClickSound();
  engine().time().time_scale = 1;
  leave_ads();
  // Raised before the range test, so the test is about the next level. With 10 levels, finishing
  // index 8 gives 9 and loads play again; finishing index 9 gives 10 and goes to level selection.
  Global_Scripts::CurrLevelIndex += 1;
  DamageManager::KilledAnimal = 0;
  leaving_ = true;
  show(loadingPanel, true);
  if (Global_Scripts::CurrLevelIndex < tl::ContentRegistry::content_sizes().levels) {
    gameplay_links::set_ActiveMission(true);
    start_sequence(LoadSceneForRestart());
  } else {
    gameplay_links::set_ActiveMission(false);
    start_sequence(LoadSceneForLevels());
  }
}

void GamePlay_GUI_Handler::OnTapRestart() {
  leave_ads();
  ClickSound();
  engine().time().time_scale = 1;
  // A reload needs one of these panels open and no exit under way. The time scale and kill count
  // are reset on every call, whether or not a reload starts.
  if (!leaving_ && (shown(successPanel) || shown(failedPanel) || shown(pausedPanel))) {
    show(successPanel, false);
    show(failedPanel, false);
    show(pausedPanel, false);
    leaving_ = true;
    show(loadingPanel, true);
    start_sequence(LoadSceneForRestart());
  }
  DamageManager::KilledAnimal = 0;
}

void GamePlay_GUI_Handler::OnTapRestart_Success() {
  // Unlike OnTapRestart this doesn't ask which panel is open and closes none; the loading panel is
  // simply shown as well. The level index stays, so the same level is played again.
  if (leaving_) return;
  leave_ads();
  engine().time().time_scale = 1;
  DamageManager::KilledAnimal = 0;
  leaving_ = true;
  show(loadingPanel, true);
  start_sequence(LoadSceneForRestart());
}

void GamePlay_GUI_Handler::OnTapHome() {
  if (leaving_) return;
  leave_ads();
  ClickSound();
  // A pause or failure leaves the clock almost stopped, so normal speed is restored before the
  // loader starts.
  engine().time().time_scale = 1;
  DamageManager::KilledAnimal = 0;
  leaving_ = true;
  show(loadingPanel, true);
  start_sequence(LoadSceneForHome());
}

// Not a coroutine itself: it hands back the sequence of run_scene_loader for start_sequence to
// drive. OnTapNext uses it too, having raised the level index first, so the same scene then opens
// on the next level.
tl::Sequence GamePlay_GUI_Handler::LoadSceneForRestart() {
  return tl::run_scene_loader(*this, loadingBar, loadingText, "Game_Play", 0.005f);
}
tl::Sequence GamePlay_GUI_Handler::LoadSceneForLevels() {
  return tl::run_scene_loader(*this, loadingBar, loadingText, "Level Selection", 0.005f);
}
// The three loaders differ only in the scene name, which must match the name the scene is loaded
// by.
tl::Sequence GamePlay_GUI_Handler::LoadSceneForHome() {
  return tl::run_scene_loader(*this, loadingBar, loadingText, "MainMenu", 0.005f);
}
