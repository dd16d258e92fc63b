/*
 * Checks the stored consent on the first frame: a returning player goes straight to the delayed
 * hand-over, while a new one stays on the notice until MainMenu is called.
 */
#include "state/LoadSplash.h"

#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "state/PrivacyAddress.h"

TL_DESCRIBE(LoadSplash) {
  t.field("consent", &LoadSplash::consent)
      .op("MainMenu", &LoadSplash::MainMenu)
      .op("NextScene", &LoadSplash::NextScene)
      .op("PrivacyPolicy", &LoadSplash::PrivacyPolicy);
}

void LoadSplash::on_first_frame() {
  engine().time().time_scale = 1;
  tl::Store* store = engine().store;
  // With no store this is skipped, so the notice stays up on every launch.
  if (store && store->get_int("Consent") == 1) {
    MainMenu();
    return;
  }
  // Stored when first shown, so the notice appears on the first launch only.
  if (store) store->set_int("Consent", 1);
}

void LoadSplash::MainMenu() {
  if (consent) consent->set_active(false);
  // The method is named by a string, so renaming it means changing this text too.
  invoke("NextScene", 4.0f);
  if (tl::Store* store = engine().store) store->set_int("LowQuality", 1);
}

void LoadSplash::NextScene() { engine().load_scene(tl::build_position::kMainMenu); }

void LoadSplash::PrivacyPolicy() {
  if (engine().device) engine().device->open_url(tl::privacy_address());
}
