/*
 * Lets the player enter a name, pick a face and accept the terms, then stores the result and loads
 * "MainMenu". The stored values fill the screen on the first frame; after that activeindex alone
 * tracks the chosen face and reaches the store when the player accepts. The two checkbox handlers
 * decide whether the accept button can be pressed.
 */
#include "menus/ProfilePanel.h"

#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "services/GameSettings.h"
#include "state/SceneLoader.h"

TL_DESCRIBE(ProfilePanel) {
  t.field("UserName", &ProfilePanel::UserName)
      .field("checkboxon", &ProfilePanel::checkboxon)
      .field("checkboxoff", &ProfilePanel::checkboxoff)
      .field("acceptbtn", &ProfilePanel::acceptbtn)
      .field("acceptbtn2", &ProfilePanel::acceptbtn2)
      .field("activeindex", &ProfilePanel::activeindex)
      .field("totalface", &ProfilePanel::totalface)
      .field("countryselected", &ProfilePanel::countryselected)
      .field("loadingText", &ProfilePanel::loadingText)
      .field("loadingBar", &ProfilePanel::loadingBar)
      .field("loadingPanel", &ProfilePanel::loadingPanel)
      .op("acceptbtnfun", &ProfilePanel::acceptbtnfun)
      .op("leftbtfun", &ProfilePanel::leftbtfun)
      .op("rightfun", &ProfilePanel::rightfun)
      .op("checkboxonfun", &ProfilePanel::checkboxonfun)
      .op("checkboxoffun", &ProfilePanel::checkboxoffun)
      .op("activecountry", &ProfilePanel::activecountry)
      .op("offallcountry", &ProfilePanel::offallcountry)
      .op("OpenPrivacyURL", &ProfilePanel::OpenPrivacyURL)
      .op("LoadScene", &ProfilePanel::LoadScene);
}

namespace {
void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void ProfilePanel::on_created() { engine().quality.level = 0; }

void ProfilePanel::on_first_frame() {
  const tl::Store* store = engine().store;
  const int face_count = static_cast<int>(totalface.size());
  // A stored face beyond this screen's faces (an outside edit) falls back into the list.
  activeindex = store ? std::max(0, tl::player_state::face_index(*store, face_count)) : 0;
  if (store && UserName) {
    if (store->get_int(tl::player_state::kMyName) == 1) UserName->set_text(store->get_text(tl::player_state::kAvatarName));
    if (store->get_int(tl::player_state::kGuest) == 1) UserName->set_text("ENTER..........");
  }
  show_face(activeindex);
  engine().screen.sleep_timeout = -1;
}

void ProfilePanel::play_click() {
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(click);
}

// Clears the faces at the same positions as well as the given list; show_face passes totalface
// itself, where both are the same objects.
void ProfilePanel::setalloff(std::vector<tl::Ref<tl::Object>>& mlist) {
  for (size_t i = 0; i < mlist.size(); ++i) {
    set_active(mlist[i], false);
    if (i < totalface.size()) set_active(totalface[i], false);
  }
}

void ProfilePanel::setallon(std::vector<tl::Ref<tl::Object>>& mlist, int n) {
  // Must come before the cast, which would turn -1 into a huge unsigned index.
  if (n < 0) return;
  const auto i = static_cast<size_t>(n);
  if (i < mlist.size()) set_active(mlist[i], true);
  if (i < totalface.size()) set_active(totalface[i], true);
}

// Everything off first, then one on, so that a single face is visible whichever was shown before.
void ProfilePanel::show_face(int index) {
  setalloff(totalface);
  setallon(totalface, index);
}

// An empty field marks the player as a guest, a filled one stores the name; the face is saved
// either way. The writes come before the loader starts, so the next scene can read them.
void ProfilePanel::acceptbtnfun() {
  play_click();
  if (tl::Store* store = engine().store) {
    const std::string name = UserName ? UserName->text : std::string();
    if (name.empty()) {
      store->set_int(tl::player_state::kGuest, 1);
    } else {
      store->set_int(tl::player_state::kMyName, 1);
      store->set_text(tl::player_state::kAvatarName, name);
      // Shows the name as the store gives it back, not as it was typed.
      if (UserName) UserName->set_text(store->get_text(tl::player_state::kAvatarName));
    }
    store->set_int(tl::player_state::kFace, activeindex);
  }
  set_active(loadingPanel, true);
  start_sequence(LoadScene());
}

void ProfilePanel::leftbtfun() {
  play_click();
  const int n = static_cast<int>(totalface.size());
  if (n == 0) return;
  // Wraps around: with five faces, left from 0 goes to 4, and rightfun goes from 4 to 0. The check
  // for an empty list above keeps the index from becoming -1.
  activeindex = activeindex <= 0 ? n - 1 : activeindex - 1;
  show_face(activeindex);
}

void ProfilePanel::rightfun() {
  play_click();
  const int n = static_cast<int>(totalface.size());
  if (n == 0) return;
  activeindex = activeindex >= n - 1 ? 0 : activeindex + 1;
  show_face(activeindex);
}

// Ticks the box. checkboxon is the object shown while the box is empty, so it gives way to
// checkboxoff; the cover goes and the button starts to react.
void ProfilePanel::checkboxonfun() {
  play_click();
  set_active(checkboxon, false);
  set_active(checkboxoff, true);
  set_active(acceptbtn2, false);
  if (acceptbtn)
    if (auto* b = acceptbtn->get<tl::Button>()) b->interactable = true;
}

// The reverse step: the cover returns and the button is blocked as well, so accepting needs a
// ticked box.
void ProfilePanel::checkboxoffun() {
  play_click();
  set_active(checkboxon, true);
  set_active(checkboxoff, false);
  set_active(acceptbtn2, true);
  if (acceptbtn)
    if (auto* b = acceptbtn->get<tl::Button>()) b->interactable = false;
}

void ProfilePanel::activecountry(int n) {
  play_click();
  // Clearing comes before the range check, so an index outside the list leaves no country
  // highlighted. The choice lives only in the images and is not stored.
  offallcountry();
  if (n < 0 || n >= static_cast<int>(countryselected.size())) return;
  if (auto& c = countryselected[static_cast<size_t>(n)])
    if (auto* img = c->get<tl::Image>()) img->set_enabled(true);
}

void ProfilePanel::offallcountry() {
  play_click();
  for (auto& c : countryselected)
    if (c)
      if (auto* img = c->get<tl::Image>()) img->set_enabled(false);
}

void ProfilePanel::OpenPrivacyURL() {
  tl::Device* d = engine().device;
  if (!d) return;
  const tl::UrlOpen r = d->open_url(GameSettings::get().privacy_url);
  // Logs only when the link did not open and the device gave a reason.
  if (!r.launched && !r.message.empty()) log(r.message);
}

tl::Sequence ProfilePanel::LoadScene() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "MainMenu", 0.01f);
}
