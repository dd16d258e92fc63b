#pragma once
// The gun shop: one rifle on show out of ten, four stat bars, buying with coins and
// confirming the rifle to play with.
#include <string>
#include <vector>

#include "menus/MenuHeader.h"
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class Guns_Selection : public tl::Behaviour {
  TL_COMPONENT(Guns_Selection, tl::Behaviour)
 public:
  // Sounds.
  tl::AudioClipPtr Click, GunClick, ShopClick, SelectClick;

  // Rifle display.
  tl::Ref<tl::Object> GunsPrefebs;
  std::vector<tl::Ref<tl::Object>> Gun_Model;
  std::vector<tl::Ref<tl::Image>> GunHover;
  tl::Ref<tl::Object> BulletPack;
  tl::Ref<tl::Text> GunNoText;

  // Buy and select controls.
  tl::Ref<tl::Object> GunsBuy, Selectbtn, LockImage;
  tl::Ref<tl::Text> CashRequired;
  tl::Ref<tl::Object> PurchasedText, LowCashText;
  tl::Ref<tl::Text> cash;

  // The catalogue, one entry per rifle: coins charged and the label shown while locked.
  std::vector<int> GunPrice;
  std::vector<std::string> GunPriceText;

  // Stat bars and their per-rifle targets in percent.
  tl::Ref<tl::Slider> DamageSlider, ReloadSlider, ShootingSlider, MagazineSlider;
  tl::Ref<tl::Text> DamageText, ReloadText, ShootingText, MagazineText;
  std::vector<float> MaxDamage, MaxReload, MaxShooting, MaxMagazine;

  // The player header, on the screen and on the loading panel.
  menus::MenuHeader Header;

  // Panels.
  tl::Ref<tl::Object> ProfilePanel, loadingPanel, loadingBar;
  tl::Ref<tl::Text> loadingText;

  // The rifle on show, 0 to 9.
  int g_no = 0;

  static inline int& checkGunIndex = game_run.checkGunIndex;
  static inline tl::Ref<Guns_Selection>& instance = game_run.Guns_Selection_instance;

  void GunModelsBtn(int g);
  void NextModleBtn();
  void PreviousModleBtn();
  void buy_Guns();
  void onSelect();
  void backButton();
  void ProfileBtn();
  void ProfileYesBtn();
  void ProfileNoBtn();
  void Select_Gun(int Gun);
  void Guns_Selected();
  void ClickSound();
  void GunClickSound();
  void ShopClickSound();
  void SelectClickSound();
  void ActiveLoading();
  void SetOffStartLoading();
  void textoff();
  void SetOffGuns();
  void GunCheck();

  tl::Sequence NextGun();
  tl::Sequence PreviousGun();
  tl::Sequence LoadScene();
  tl::Sequence LoadSceneForBack();
  tl::Sequence LoadSceneForProfile();

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;

 private:
  void play(const tl::AudioClipPtr& clip);
  void owned_look();
  void locked_look();
  void show_model(int index, bool on);
  void hide_all_models();
  void swap_to_large_banner();
  int last_model_index() const { return static_cast<int>(Gun_Model.size()) - 1; }
  bool step_pending_ = false;
};
