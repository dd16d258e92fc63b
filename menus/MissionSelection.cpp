/*
 * Runs the selection screen, from picking a mode and a level to handing over to "Gun Selection".
 * On creation it publishes itself in the shared instance and fills the header; on enabling, Start_
 * reads the unlocked level from the store and derives the open levels and lit stars from it.
 * ActiveMission, which the gameplay scene can set, decides whether the modes or the level list
 * come up first. A locked mode goes through a chain of delayed steps that types a message and then
 * offers OkBtn. The chosen level and environment leave through the store and through statics that
 * other scenes can read.
 */
#include "menus/MissionSelection.h"

#include <algorithm>

#include "menus/HorizontalLayout.h"
#include "menus/LevelsAnimation.h"
#include "menus/MenuHeader.h"
#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "services/CloudCustomAnalytics.h"
#include "services/CustomAnalytics.h"
#include "services/Game_Handler.h"
#include "services/HarborAdsManager.h"
#include "state/Global_Scripts.h"
#include "state/SceneLoader.h"

// The strings are the names under which fields and methods are looked up from outside the class,
// so a renamed member should keep its old string here.
TL_DESCRIBE(MissionSelection) {
  t.field("ModesPanel", &MissionSelection::ModesPanel)
      .field("ModesContainer", &MissionSelection::ModesContainer)
      .field("LevelsPanel", &MissionSelection::LevelsPanel)
      .field("LevelsRect", &MissionSelection::LevelsRect)
      .field("ModeBack", &MissionSelection::ModeBack)
      .field("LevelBack", &MissionSelection::LevelBack)
      .field("MissionPanel", &MissionSelection::MissionPanel)
      .field("LockedMissionPanel", &MissionSelection::LockedMissionPanel)
      .field("LockedModePanel", &MissionSelection::LockedModePanel)
      .field("UnlockMissionBG", &MissionSelection::UnlockMissionBG)
      .field("LockedPanel", &MissionSelection::LockedPanel)
      .field("OkBtn", &MissionSelection::OkBtn)
      .field("ProfilePanel", &MissionSelection::ProfilePanel)
      .field("loadingPanel", &MissionSelection::loadingPanel)
      .field("loadingBar", &MissionSelection::loadingBar)
      .field("loadingText", &MissionSelection::loadingText)
      .field("TotalModes", &MissionSelection::TotalModes)
      .field("TotalModeHovers", &MissionSelection::TotalModeHovers)
      .field("ModeImg", &MissionSelection::ModeImg)
      .field("UnlockModeImg", &MissionSelection::UnlockModeImg)
      .field("modeindex", &MissionSelection::modeindex)
      .field("DlgBar_Text", &MissionSelection::DlgBar_Text)
      .field("TimePause", &MissionSelection::TimePause)
      .field("Complete_Text", &MissionSelection::Complete_Text)
      .field("CharText", &MissionSelection::CharText)
      .field("LevelsAnim", &MissionSelection::LevelsAnim)
      .field("OurStars", &MissionSelection::OurStars)
      .field("TotalStarsNum", &MissionSelection::TotalStarsNum)
      .field("LevelContainer", &MissionSelection::LevelContainer)
      .field("X_Axis", &MissionSelection::X_Axis)
      .field("checkpos", &MissionSelection::checkpos)
      .field("UnlockedLevels", &MissionSelection::UnlockedLevels)
      .field("checkLevelStars", &MissionSelection::checkLevelStars)
      .static_field("ActiveMission", &MissionSelection::ActiveMission)
      .static_field("instance", &MissionSelection::instance)
      .op("SafariModeBtn", &MissionSelection::SafariModeBtn)
      .op("SniperModeBtn", &MissionSelection::SniperModeBtn)
      .op("ClassicModeBtn", &MissionSelection::ClassicModeBtn)
      .op("FreeModeBtn", &MissionSelection::FreeModeBtn)
      .op("LockedOkBtn", &MissionSelection::LockedOkBtn)
      .op("Environmen_Sel", &MissionSelection::Environmen_Sel)
      .op("SelectLevel", &MissionSelection::SelectLevel)
      .op("LevelBackBtn", &MissionSelection::LevelBackBtn)
      .op("ModeBackBtn", &MissionSelection::ModeBackBtn)
      .op("GoToMainMenu", &MissionSelection::GoToMainMenu)
      .op("LockOkBtn", &MissionSelection::LockOkBtn)
      .op("ProfileBtn", &MissionSelection::ProfileBtn)
      .op("ProfileYesBtn", &MissionSelection::ProfileYesBtn)
      .op("ProfileNoBtn", &MissionSelection::ProfileNoBtn)
      .op("Select_Env", &MissionSelection::Select_Env)
      .op("LevelSelected", &MissionSelection::LevelSelected)
      .op("Backtomain", &MissionSelection::Backtomain)
      .op("backtoLevel", &MissionSelection::backtoLevel)
      .op("CheckLock", &MissionSelection::CheckLock)
      .op("CheckLevelAnim", &MissionSelection::CheckLevelAnim)
      .op("AllLevelAnimations", &MissionSelection::AllLevelAnimations)
      .op("levelposition", &MissionSelection::levelposition)
      .op("SetOffModesHover", &MissionSelection::SetOffModesHover)
      .op("ShowDlgBar", &MissionSelection::ShowDlgBar)
      .op("ClickSound", &MissionSelection::ClickSound)
      .op("Start_", &MissionSelection::Start_)
      .op("ShowLockedMessage", &MissionSelection::ShowLockedMessage)
      .op("SetOkBtn", &MissionSelection::SetOkBtn)
      .op("typeText", &MissionSelection::typeText)
      .op("LoadScene", &MissionSelection::LoadScene)
      .op("LoadSceneForProfile", &MissionSelection::LoadSceneForProfile);
  // Puts the header's fields in the same table as the screen's own. The loading panel's copies
  // take the suffix 1, as in ScoreText1, so a new field above must not reuse one of those names.
  menus::MenuHeader::describe(t, &MissionSelection::Header);
}

namespace {

// Indexed by the same slot number as TotalModes and TotalModeHovers. Slot 0 is a filler that keeps
// the numbers aligned; ShowLockedMessage turns it away.
constexpr const char* kLockedMessages[4] = {
    "",
    "SAFARI MODE IS LOCKED NOW PLAY SNIPER MODE FIRST",
    "CLASSIC MODE IS LOCKED NOW PLAY SNIPER MODE FIRST",
    "FREE MODE IS LOCKED NOW PLAY SNIPER MODE FIRST",
};

void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}

// Bounds-checked access for lists whose length is set outside this code: a negative or too large
// index gives null. The pointer aims into the vector, so it must not be kept across a change of
// the list.
template <class T>
T* at(std::vector<T>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
}

// Splits a text into its characters, keeping multi-byte UTF-8 sequences whole.
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    // The lead byte tells the length of the sequence: 0xC3 is at least 0xC0 but below 0xE0, so it
    // takes 2 bytes, while plain ASCII stays at 1.
    size_t n = 1;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    // A sequence cut off at the end of the text takes only the bytes that are left, so i lands
    // exactly on s.size() and the loop ends.
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

// ModeTypingText reaches this screen through instance, for modeindex and for the click sound, so
// it has to be set before that component's first frame.
void MissionSelection::on_created() {
  instance = tl::Ref<MissionSelection>(this);
  fill_header();
}

void MissionSelection::fill_header() {
  Header.fill(engine().store);
}

// Start_ runs again on each enabling, so progress made since the last visit shows up. The time
// scale is put back to 1 in case it was left at another value.
void MissionSelection::on_enabled() {
  Start_();
  engine().time().time_scale = 1;
}

// Coins are read from the store each frame, so a changed balance appears without anyone having to
// notify the header.
void MissionSelection::on_frame() { Header.show_coins(engine().store); }

void MissionSelection::Start_() {
  if (auto* h = at(TotalModeHovers, 0); h && *h) (*h)->set_enabled(true);
  tl::Store* store = engine().store;
  const int a = store ? tl::player_state::unlocked(*store) : 0;
  // Writes the 0 out so that the key exists in the store from the first visit on.
  if (store && a == 0) store->set_int(tl::player_state::kUnlocked, 0);
  if (a != 0) Header.HeaderLevelIndex = a;
  UnlockedLevels = a;
  checkLevelStars = a;
  // Up to 18 the newest open level is left out, so a stored 5 lights the star rows 0 to 4. From 19
  // on the value is passed as it is and CheckLock cuts it to the last row: with twenty rows, 20
  // becomes 19.
  if (a >= 1) CheckLock(a <= 18 ? a - 1 : a);
  log(std::to_string(a));
  // A finished campaign (20) opens every level of the list; nothing beyond it exists.
  const int last_open = std::min(checkLevelStars, static_cast<int>(LevelsAnim.size()) - 1);
  // The stored value is an index, not a count: 3 opens the buttons 0 to 3. With twenty buttons a
  // stored 20 is cut to 19, and with an empty list last_open is -1 and the loop does not run.
  for (int i = 0; i <= last_open; ++i) {
    tl::Object* button = LevelsAnim[static_cast<size_t>(i)].get();
    if (!button) continue;
    // Relies on the order of the button's children in the scene: the lock comes first, the object
    // holding the label second.
    if (tl::Object* lock = button->child(0)) lock->set_active(false);
    if (tl::Object* label = button->child(1))
      if (auto* text = label->get_in_children<tl::Text>(true)) text->text = "UNLOCKED";
  }
  auto* anim = LevelsPanel ? LevelsPanel->get<tl::Animator>() : nullptr;
  auto* list_anim = LevelsPanel ? LevelsPanel->get<LevelsAnimation>() : nullptr;
  auto* layout = LevelsRect ? LevelsRect->get<tl::HorizontalLayout>() : nullptr;
  // Direct entry to the level list. The list is placed before its panel is shown, and its entry
  // animation is switched off in favour of the layout. The flag is cleared at the end so that the
  // next ordinary visit starts with the modes again.
  if (ActiveMission) {
    levelposition();
    CheckLevelAnim();
    set_active(ModesPanel, false);
    set_active(LevelsPanel, true);
    if (anim) anim->set_controller(nullptr);
    if (list_anim) list_anim->set_enabled(false);
    if (layout) layout->set_enabled(true);
    set_active(LevelBack, true);
    set_active(ModeBack, false);
    ActiveMission = false;
  } else {
    if (anim) anim->set_controller(tl::AnimatorResources::load("Animation/LevelSelection"));
    if (list_anim) list_anim->set_enabled(true);
    if (layout) layout->set_enabled(false);
    set_active(ModesPanel, true);
    set_active(LevelsPanel, false);
    set_active(LevelBack, false);
    set_active(ModeBack, true);
  }
  // The large and small banners are taken down before the new one goes up. Without an ads manager
  // the screen works the same, just without this block.
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
    ads->ShowBSmallAdNetBanner();
    ads->ShowInterstitial();
  }
}

// Lights the stars for rows 0 to lvlindex. TotalStarsNum holds the index of the last lit star, not
// a count: 2 lights the stars 0, 1 and 2, and -1 lights none. It stops at the first row without a
// number, and it only switches stars on, so the scene has to start with them off.
void MissionSelection::CheckLock(int lvlindex) {
  const int last = std::min(lvlindex, static_cast<int>(OurStars.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    const int* stars = at(TotalStarsNum, i);
    if (!stars) break;
    auto& row = OurStars[static_cast<size_t>(i)].TotalStars;
    const int top = std::min(*stars, static_cast<int>(row.size()) - 1);
    for (int j = 0; j <= top; ++j) set_active(row[static_cast<size_t>(j)], true);
  }
}

void MissionSelection::AllLevelAnimations() {
  for (auto& b : LevelsAnim)
    if (b)
      if (auto* an = b->get<tl::Animator>()) an->set_enabled(false);
}

// Stops the animators of the whole list first, so that only the newest open level is left moving.
// An empty list gives index -1, which at() turns into null.
void MissionSelection::CheckLevelAnim() {
  AllLevelAnimations();
  const int newest = std::min(checkLevelStars, static_cast<int>(LevelsAnim.size()) - 1);
  if (auto* b = at(LevelsAnim, newest); b && *b)
    if (auto* an = (*b)->get<tl::Animator>()) an->set_enabled(true);
}

// Moves the list so that the newest open level is in view, using one prepared x position per
// level. With twenty positions, 3 picks X_Axis[3] and 20 is pulled back to 19; an index further
// out leaves the list where it is.
void MissionSelection::levelposition() {
  // 20 means every level is done: the list rests on the last one.
  const int count = static_cast<int>(X_Axis.size());
  int i = UnlockedLevels;
  if (i == count && count > 0) i = count - 1;
  if (i < 0 || i >= count) return;
  checkpos = X_Axis[static_cast<size_t>(i)];
  if (LevelContainer) LevelContainer->anchored_position = {checkpos, 0};
}

void MissionSelection::play(const tl::AudioClipPtr& clip) {
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(clip);
}

void MissionSelection::ClickSound() { play(Click); }

void MissionSelection::SetOffModesHover() {
  for (auto& h : TotalModeHovers)
    if (h) h->set_enabled(false);
}

// The playable mode takes slot 0. It shows its picture and highlight at once and needs none of the
// delayed message steps that locked_mode starts.
void MissionSelection::SafariModeBtn() {
  if (UnlockModeImg)
    if (auto* pic = at(TotalModes, 0)) UnlockModeImg->sprite = *pic;
  SetOffModesHover();
  if (auto* h = at(TotalModeHovers, 0); h && *h) (*h)->set_enabled(true);
  set_active(MissionPanel, false);
  set_active(LockedMissionPanel, false);
  set_active(UnlockMissionBG, true);
}

// Shared path of the locked modes; slot picks the picture, the highlight and later the message.
// The highlights are cleared first so that one stays lit. The message follows 1.5 seconds later
// and OkBtn another 1.5 after that, about 3 seconds after the press. The steps are started by
// name, so the strings must follow a rename.
void MissionSelection::locked_mode(int slot) {
  set_active(MissionPanel, false);
  set_active(LockedMissionPanel, true);
  if (ModeImg)
    if (auto* pic = at(TotalModes, slot)) ModeImg->sprite = *pic;
  SetOffModesHover();
  if (auto* h = at(TotalModeHovers, slot); h && *h) (*h)->set_enabled(true);
  invoke("ShowLockedMessage", 1.5f, slot);
}

void MissionSelection::SniperModeBtn() { locked_mode(1); }
void MissionSelection::ClassicModeBtn() { locked_mode(2); }
void MissionSelection::FreeModeBtn() { locked_mode(3); }

void MissionSelection::ShowLockedMessage(int slot) {
  if (slot < 1 || slot > 3) return;
  if (DlgBar_Text) DlgBar_Text->object().set_active(true);
  ShowDlgBar(kLockedMessages[slot]);
  invoke("SetOkBtn", 1.5f);
}

void MissionSelection::SetOkBtn() { set_active(OkBtn, true); }

void MissionSelection::LockedOkBtn() {
  play(Click);
  set_active(LockedModePanel, false);
  set_active(MissionPanel, true);
  if (DlgBar_Text) DlgBar_Text->object().set_active(false);
  set_active(OkBtn, false);
}

// CharText and Complete_Text must be ready before the sequence starts, because typeText takes no
// arguments and works on these fields.
void MissionSelection::ShowDlgBar(std::string messege) {
  engine().time().time_scale = 1;
  CharText = characters(messege);
  Complete_Text.clear();
  if (DlgBar_Text) {
    DlgBar_Text->text.clear();
    DlgBar_Text->set_enabled(true);
  }
  start_sequence(typeText());
}

tl::Sequence MissionSelection::typeText() {
  engine().time().time_scale = 1;
  // Runs one pass more than there are characters: for "AB" it shows "A", then "AB", and the last
  // pass adds nothing but a closing pause.
  for (size_t i = 0; i <= CharText.size(); ++i) {
    if (i < CharText.size()) {
      Complete_Text += CharText[i];
      if (DlgBar_Text) DlgBar_Text->text = Complete_Text;
    }
    co_await tl::wait_seconds(TimePause);
  }
}

void MissionSelection::Environmen_Sel(bool Snow) {
  if (tl::Object* o = engine().find("ButtonClickSound"))
    if (auto* src = o->get<tl::AudioSource>()) src->play();
  // The choice is kept in a static, so it outlives this screen. The qualifier is needed because
  // the parameter has the same name.
  Game_Handler::Snow = Snow;
}

void MissionSelection::SelectLevel(int index) {
  play(Click);
  Global_Scripts::CurrLevelIndex = index;
  // Levels beyond the newest open one stop here, before the store or the loading panel is touched:
  // with 3 unlocked, 0 to 3 go on and 4 does not.
  if (index > checkLevelStars) return;
  if (tl::Store* s = engine().store) s->set_int(tl::player_state::kLevel, index);
  set_active(loadingPanel, true);
  start_sequence(LoadScene());
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
    ads->ShowLargeAdNetBanner();
  }
  // Level starts are reported only while the device has a connection; the load is already under
  // way and does not depend on it.
  if (engine().device && engine().device->reachability() != tl::Reachability::NotReachable) {
    CustomAnalytics::LevelStarted(index);
    CloudCustomAnalytics::logLevelStarted(std::to_string(index));
  }
}

tl::Sequence MissionSelection::LoadScene() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "Gun Selection", 0.01f);
}

tl::Sequence MissionSelection::LoadSceneForProfile() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "ProfilePanel", 0.01f);
}

// Goes back from the levels to the modes inside the same scene, swapping the two back buttons
// along with the panels so that the one shown fits the panel.
void MissionSelection::LevelBackBtn() {
  play(Click);
  set_active(ModesPanel, true);
  set_active(ModesContainer, true);
  set_active(LevelsPanel, false);
  set_active(ModeBack, true);
  set_active(LevelBack, false);
}

void MissionSelection::ModeBackBtn() {
  play(Click);
  invoke("GoToMainMenu", 0);
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
  }
}

void MissionSelection::GoToMainMenu() { engine().load_scene_async("MainMenu"); }

void MissionSelection::LockOkBtn() {
  play(Click);
  set_active(LockedPanel, false);
}

void MissionSelection::ProfileBtn() {
  play(Click);
  set_active(ProfilePanel, true);
}

void MissionSelection::ProfileNoBtn() {
  play(Click);
  set_active(ProfilePanel, false);
}

// The confirmed way to the profile scene; ProfileNoBtn just closes the question. The loading panel
// goes up before the sequence starts, so the player sees progress from the beginning.
void MissionSelection::ProfileYesBtn() {
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
    ads->ShowLargeAdNetBanner();
  }
  play(Click);
  set_active(loadingPanel, true);
  start_sequence(LoadSceneForProfile());
}

void MissionSelection::Select_Env() { engine().load_scene("Gun Selection"); }
void MissionSelection::LevelSelected() { engine().load_scene("Gun Selection"); }

// Gives the click sound only; the panels and the scene stay as they are.
void MissionSelection::Backtomain() {
  if (tl::Object* o = engine().find("ButtonClickSound"))
    if (auto* src = o->get<tl::AudioSource>()) src->play();
}

void MissionSelection::backtoLevel() {}
