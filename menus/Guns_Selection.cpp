/*
 * Runs the gun selection screen: browsing models, buying a rifle, saving the choice and starting
 * the next scene. g_no is the index on show, and the stat bars, price, purchase and saved choice
 * all read it. Next and previous presses move it through short sequences guarded by step_pending_,
 * while GunModelsBtn sets it at once. GunCheck, called every frame and after each of these moves,
 * turns g_no and the store's record of ownership into the buttons, lock and price. Leaving the
 * screen shows the loading panel and starts a loader sequence.
 */
#include "menus/Guns_Selection.h"

#include <cmath>

#include "menus/MenuArrival.h"
#include "menus/MenuHeader.h"
#include "platform/core/Math.h"
#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "services/CloudCustomAnalytics.h"
#include "services/CustomAnalytics.h"
#include "services/HarborAdsManager.h"
#include "state/SceneLoader.h"

TL_DESCRIBE(Guns_Selection) {
  t.field("GunsPrefebs", &Guns_Selection::GunsPrefebs)
      .field("Gun_Model", &Guns_Selection::Gun_Model)
      .field("GunHover", &Guns_Selection::GunHover)
      .field("BulletPack", &Guns_Selection::BulletPack)
      .field("GunNoText", &Guns_Selection::GunNoText)
      .field("GunsBuy", &Guns_Selection::GunsBuy)
      .field("Selectbtn", &Guns_Selection::Selectbtn)
      .field("LockImage", &Guns_Selection::LockImage)
      .field("CashRequired", &Guns_Selection::CashRequired)
      .field("PurchasedText", &Guns_Selection::PurchasedText)
      .field("LowCashText", &Guns_Selection::LowCashText)
      .field("cash", &Guns_Selection::cash)
      .field("GunPrice", &Guns_Selection::GunPrice)
      .field("GunPriceText", &Guns_Selection::GunPriceText)
      .field("DamageSlider", &Guns_Selection::DamageSlider)
      .field("ReloadSlider", &Guns_Selection::ReloadSlider)
      .field("ShootingSlider", &Guns_Selection::ShootingSlider)
      .field("MagazineSlider", &Guns_Selection::MagazineSlider)
      .field("DamageText", &Guns_Selection::DamageText)
      .field("ReloadText", &Guns_Selection::ReloadText)
      .field("ShootingText", &Guns_Selection::ShootingText)
      .field("MagazineText", &Guns_Selection::MagazineText)
      .field("MaxDamage", &Guns_Selection::MaxDamage)
      .field("MaxReload", &Guns_Selection::MaxReload)
      .field("MaxShooting", &Guns_Selection::MaxShooting)
      .field("MaxMagazine", &Guns_Selection::MaxMagazine)
      .field("ProfilePanel", &Guns_Selection::ProfilePanel)
      .field("loadingPanel", &Guns_Selection::loadingPanel)
      .field("loadingBar", &Guns_Selection::loadingBar)
      .field("loadingText", &Guns_Selection::loadingText)
      .field("g_no", &Guns_Selection::g_no)
      .static_field("checkGunIndex", &Guns_Selection::checkGunIndex)
      .static_field("instance", &Guns_Selection::instance)
      .op("GunModelsBtn", &Guns_Selection::GunModelsBtn)
      .op("NextModleBtn", &Guns_Selection::NextModleBtn)
      .op("PreviousModleBtn", &Guns_Selection::PreviousModleBtn)
      .op("buy_Guns", &Guns_Selection::buy_Guns)
      .op("onSelect", &Guns_Selection::onSelect)
      .op("backButton", &Guns_Selection::backButton)
      .op("ProfileBtn", &Guns_Selection::ProfileBtn)
      .op("ProfileYesBtn", &Guns_Selection::ProfileYesBtn)
      .op("ProfileNoBtn", &Guns_Selection::ProfileNoBtn)
      .op("Select_Gun", &Guns_Selection::Select_Gun)
      .op("Guns_Selected", &Guns_Selection::Guns_Selected)
      .op("ClickSound", &Guns_Selection::ClickSound)
      .op("GunClickSound", &Guns_Selection::GunClickSound)
      .op("ShopClickSound", &Guns_Selection::ShopClickSound)
      .op("SelectClickSound", &Guns_Selection::SelectClickSound)
      .op("ActiveLoading", &Guns_Selection::ActiveLoading)
      .op("SetOffStartLoading", &Guns_Selection::SetOffStartLoading)
      .op("textoff", &Guns_Selection::textoff)
      .op("SetOffGuns", &Guns_Selection::SetOffGuns)
      .op("GunCheck", &Guns_Selection::GunCheck)
      .op("NextGun", &Guns_Selection::NextGun)
      .op("PreviousGun", &Guns_Selection::PreviousGun)
      .op("LoadScene", &Guns_Selection::LoadScene)
      .op("LoadSceneForBack", &Guns_Selection::LoadSceneForBack)
      .op("LoadSceneForProfile", &Guns_Selection::LoadSceneForProfile);
  menus::MenuHeader::describe(t, &Guns_Selection::Header);
}

namespace {

void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}

bool on_screen(const tl::Ref<tl::Object>& o) { return o && o->active_self(); }

// Without a store no rifle counts as owned; index 0 is handled apart by the callers.
bool owned(const tl::Store* store, int rifle) { return store && tl::player_state::gun_owned(*store, rifle); }

// Index 0 is left out because it needs no purchase: GunCheck shows it as owned without asking the
// store.
bool is_shop_rifle(int n) { return n >= 1 && n < tl::player_state::rifle_count(); }

}  // namespace

void Guns_Selection::on_created() {
  instance = tl::Ref<Guns_Selection>(this);
  Header.fill(engine().store);
}

void Guns_Selection::on_first_frame() {
  engine().screen.sleep_timeout = -1;
  set_active(GunsPrefebs, true);
  // checkGunIndex is static, so the model last picked through GunModelsBtn can be shown again when
  // the screen is reopened.
  show_model(checkGunIndex, true);
  if (checkGunIndex >= 0 && checkGunIndex < static_cast<int>(GunHover.size()))
    if (auto& h = GunHover[static_cast<size_t>(checkGunIndex)]) h->set_enabled(true);
  set_active(BulletPack, true);
  // The label counts from one, so index 2 reads 03.
  if (GunNoText) GunNoText->text = "0" + std::to_string(checkGunIndex + 1);
  menus::arrive_at_menu(engine());
}

void Guns_Selection::on_frame() {
  Header.show_coins(engine().store);
  // Each frame closes part of the gap between a bar and its target. A 0.02 s frame gives 0.06, so
  // a bar at 0 heading for 80 moves to 4.8 and its label reads 4%. The cap at 1 lets a frame
  // longer than a third of a second land on the target instead of passing it.
  const float t = std::min(engine().time().delta_time * 3.0f, 1.0f);
  // Members are references, so setting a value in the loop acts on this screen's own sliders and
  // labels.
  struct Bar {
    tl::Ref<tl::Slider>& slider;
    tl::Ref<tl::Text>& label;
    std::vector<float>& target;
  };
  for (Bar b : {Bar{DamageSlider, DamageText, MaxDamage}, Bar{ReloadSlider, ReloadText, MaxReload},
                Bar{ShootingSlider, ShootingText, MaxShooting}, Bar{MagazineSlider, MagazineText, MaxMagazine}}) {
    if (!b.slider) continue;
    // A stat list with no entry for g_no leaves its bar where it is; the label is still written.
    if (g_no >= 0 && g_no < static_cast<int>(b.target.size()))
      b.slider->set_value(tl::lerpf(b.slider->value(), b.target[static_cast<size_t>(g_no)], t));
    if (b.label) b.label->text = std::to_string(static_cast<int>(std::trunc(b.slider->value()))) + "%";
  }
  // Runs last in every frame, so the buttons follow g_no and purchases by themselves. For index 0
  // and owned rifles it also puts 0$ back into CashRequired, whatever another method wrote there.
  GunCheck();
}

void Guns_Selection::play(const tl::AudioClipPtr& clip) {
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(clip);
}

void Guns_Selection::ClickSound() { play(Click); }
void Guns_Selection::GunClickSound() { play(GunClick); }
void Guns_Selection::ShopClickSound() { play(ShopClick); }
void Guns_Selection::SelectClickSound() { play(SelectClick); }

void Guns_Selection::owned_look() {
  // These three switches belong together: the buy button and the select button are not meant to
  // show at the same time.
  set_active(GunsBuy, false);
  set_active(Selectbtn, true);
  set_active(LockImage, false);
}

void Guns_Selection::locked_look() {
  set_active(GunsBuy, true);
  set_active(Selectbtn, false);
  set_active(LockImage, true);
}

void Guns_Selection::show_model(int index, bool on) {
  // The range check lets callers pass an index without testing it first; one outside the list does
  // nothing.
  if (index < 0 || index >= static_cast<int>(Gun_Model.size())) return;
  set_active(Gun_Model[static_cast<size_t>(index)], on);
}

void Guns_Selection::hide_all_models() {
  for (auto& m : Gun_Model) set_active(m, false);
}

void Guns_Selection::GunCheck() {
  const tl::Store* store = engine().store;
  // Index 0 or an owned shop rifle is selectable, and another shop rifle is locked. An index at or
  // past rifle_count matches neither branch and leaves the look unchanged.
  if (g_no == 0 || (is_shop_rifle(g_no) && owned(store, g_no))) {
    owned_look();
    if (CashRequired) CashRequired->text = "0$";
  } else if (is_shop_rifle(g_no)) {
    locked_look();
    // A rifle with no price text keeps whatever CashRequired showed before.
    if (CashRequired && g_no < static_cast<int>(GunPriceText.size()))
      CashRequired->text = GunPriceText[static_cast<size_t>(g_no)];
  }
}

void Guns_Selection::GunModelsBtn(int g) {
  // An index without a model is refused before the sound or any state changes.
  if (g < 0 || g > last_model_index()) return;
  play(GunClick);
  g_no = g;
  checkGunIndex = g;
  if (on_screen(PurchasedText)) set_active(PurchasedText, false);
  for (size_t i = 0; i < Gun_Model.size(); ++i) {
    // Clears all models and highlights first, so only the pick below ends up on. GunHover is
    // checked on its own because it may be shorter than Gun_Model.
    set_active(Gun_Model[i], false);
    if (i < GunHover.size() && GunHover[i]) GunHover[i]->set_enabled(false);
  }
  show_model(g, true);
  if (g == 0) {
    owned_look();
    if (CashRequired) CashRequired->text.clear();
  }
  log("Next Gun no" + std::to_string(g));
  GunCheck();
  if (g < static_cast<int>(GunHover.size()) && GunHover[static_cast<size_t>(g)])
    GunHover[static_cast<size_t>(g)]->set_enabled(true);
  if (GunNoText) GunNoText->text = "0" + std::to_string(checkGunIndex + 1);
}

void Guns_Selection::NextModleBtn() {
  if (on_screen(PurchasedText)) set_active(PurchasedText, false);
  // One step at a time: a press while the last one is pending would run past the end.
  if (step_pending_) return;
  // g_no moves only after the wait in NextGun, so this test holds only with no step pending. With
  // a last index of 5 and g_no at 4, two quick presses would both pass and end at 6.
  if (g_no < last_model_index()) {
    step_pending_ = true;
    start_sequence(NextGun());
    return;
  }
  // Past the last model the list wraps to index 0, directly and without a sequence.
  hide_all_models();
  show_model(0, true);
  g_no = 0;
  owned_look();
  if (CashRequired) CashRequired->text.clear();
  log("Next Gun no" + std::to_string(0));
  GunCheck();
}

tl::Sequence Guns_Selection::NextGun() {
  co_await tl::wait_seconds(0.001);
  // Nothing below waits again, so the flag can be released here: the index, model and look all
  // change before another press is handled.
  step_pending_ = false;
  // The old model stays visible during the wait and is hidden only now, while g_no still names it.
  show_model(g_no, false);
  g_no += 1;
  show_model(g_no, true);
  GunCheck();
  log("NextGun Gun no IEnumerator" + std::to_string(g_no));
}

void Guns_Selection::PreviousModleBtn() {
  play(Click);
  if (on_screen(PurchasedText)) set_active(PurchasedText, false);
  // The flag is shared with NextModleBtn, so a pending step in one direction also blocks the
  // other.
  if (step_pending_) return;
  if (g_no > 0) {
    step_pending_ = true;
    start_sequence(PreviousGun());
    return;
  }
  // Before index 0 the list wraps to the last model.
  hide_all_models();
  show_model(last_model_index(), true);
  g_no = last_model_index();
  GunCheck();
  log("Prev Gun no" + std::to_string(g_no));
}

tl::Sequence Guns_Selection::PreviousGun() {
  // Must come before g_no changes, since it hides the model g_no still names; here the screen
  // stays without a model during the wait.
  show_model(g_no, false);
  co_await tl::wait_seconds(0.001);
  step_pending_ = false;
  g_no -= 1;
  show_model(g_no, true);
  GunCheck();
  if (g_no == 0) {
    owned_look();
    if (CashRequired) CashRequired->text.clear();
  }
  log("Prev Gun no IEnumerator" + std::to_string(g_no));
}

void Guns_Selection::buy_Guns() {
  tl::Store* store = engine().store;
  // A rifle without a catalogue price is not for sale.
  const bool priced = is_shop_rifle(g_no) && g_no < static_cast<int>(GunPrice.size());
  // The order of the tests matters: GunPrice is indexed only after priced has shown that the index
  // lies inside it, and buy_rifle runs only with a store.
  if (store && priced && tl::player_state::buy_rifle(*store, g_no, GunPrice[static_cast<size_t>(g_no)])) {
    // The balance is read back from the store after the purchase, so the label shows what is left.
    if (cash) cash->text = "$ " + std::to_string(store->get_int(tl::player_state::kCoins));
    set_active(GunsBuy, false);
    set_active(PurchasedText, true);
    set_active(Selectbtn, true);
    set_active(LockImage, false);
    if (CashRequired) CashRequired->text = "0$";
  } else {
    set_active(LowCashText, true);
  }
  // One delayed call clears both messages, so it serves either outcome.
  invoke("textoff", 3);
  play(Click);
}

void Guns_Selection::textoff() {
  set_active(PurchasedText, false);
  set_active(LowCashText, false);
}

void Guns_Selection::swap_to_large_banner() {
  // Without an ads manager the banners are skipped and the callers carry on.
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
    ads->ShowLargeAdNetBanner();
  }
}

void Guns_Selection::SetOffGuns() {
  // Hides the models but leaves g_no alone, which lets ProfileNoBtn bring the same one back.
  hide_all_models();
  set_active(BulletPack, false);
}

void Guns_Selection::onSelect() {
  // The choice is written before the loader for Game_Play starts, so the store already holds it
  // when that scene loads.
  if (tl::Store* s = engine().store) s->set_int(tl::player_state::kSelectedGun, g_no);
  swap_to_large_banner();
  // The selection is reported only when a device exists and says the network is reachable; the
  // rest of the method does not depend on it.
  if (engine().device && engine().device->reachability() != tl::Reachability::NotReachable) {
    CustomAnalytics::VehicleSelection(g_no);
    CloudCustomAnalytics::logSelectVehicle(std::to_string(g_no));
  }
  play(SelectClick);
  SetOffGuns();
  // The panel goes up before the sequence starts, because the loader is handed the bar and text
  // for its progress.
  set_active(loadingPanel, true);
  log("is gun" + std::to_string(g_no));
  start_sequence(LoadScene());
}

void Guns_Selection::backButton() {
  play(Click);
  set_active(loadingPanel, true);
  SetOffGuns();
  start_sequence(LoadSceneForBack());
  swap_to_large_banner();
}

void Guns_Selection::ProfileBtn() {
  play(Click);
  set_active(ProfilePanel, true);
  // Clears the models while the profile question is open; answering no restores them, answering
  // yes goes on to the loading panel.
  SetOffGuns();
}

void Guns_Selection::ProfileYesBtn() {
  swap_to_large_banner();
  play(Click);
  set_active(loadingPanel, true);
  start_sequence(LoadSceneForProfile());
}

void Guns_Selection::ProfileNoBtn() {
  play(Click);
  set_active(ProfilePanel, false);
  // Undoes SetOffGuns for the current index only; the other models stay hidden.
  show_model(g_no, true);
  set_active(BulletPack, true);
}

void Guns_Selection::Select_Gun(int Gun) {
  play(Click);
  g_no = Gun;
  const tl::Store* store = engine().store;
  if (Gun == 0) {
    owned_look();
  } else if (Gun >= 1 && Gun <= 5 && !owned(store, Gun)) {
    locked_look();
  } else if (Gun >= 1 && Gun <= 4) {
    owned_look();
    if (CashRequired) CashRequired->text.clear();
  }
}

void Guns_Selection::Guns_Selected() {
  set_active(GunsPrefebs, true);
  // Unlike GunCheck, this has no third case: whatever is neither index 0 nor an owned shop rifle
  // gets the locked look.
  if (g_no == 0 || (is_shop_rifle(g_no) && owned(engine().store, g_no))) owned_look();
  else locked_look();
}

void Guns_Selection::ActiveLoading() {
  float fill = 0;
  if (loadingBar)
    if (auto* img = loadingBar->get<tl::Image>()) {
      // Each run adds 0.001 and queues the next one with no delay, so an empty bar needs about
      // 1000 runs to fill.
      img->set_fill_amount(img->fill_amount() + 0.001f);
      fill = img->fill_amount();
    }
  if (loadingText) loadingText->text = tl::loading_percent_text(fill);
  invoke("ActiveLoading", 0);
  if (fill >= 1) invoke("SetOffStartLoading", 2);
}

void Guns_Selection::SetOffStartLoading() { set_active(loadingPanel, false); }

tl::Sequence Guns_Selection::LoadScene() {
  // The three loader sequences differ only in the scene name; the bar, text and last argument are
  // the same.
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "Game_Play", 0.01f);
}

tl::Sequence Guns_Selection::LoadSceneForBack() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "Level Selection", 0.01f);
}

tl::Sequence Guns_Selection::LoadSceneForProfile() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "ProfilePanel", 0.01f);
}
