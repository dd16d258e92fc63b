// Build position 0: the one-time consent notice, the hand-over to the main menu, and the
// ad manager, which must exist before any menu asks it for an ad.
#include "content/menus/MenuUi.h"
#include "platform/core/ContentRegistry.h"
#include "services/GameSettings.h"
#include "services/HarborAdsManager.h"
#include "state/LoadSplash.h"

namespace {

using namespace menus_ui;

void build_splash(tl::Scene& s) {
  const GameSettings& settings = GameSettings::get();

  tl::Object& ads = s.create("HarborAdsManager");
  auto& manager = ads.add<HarborAdsManager>();
  manager.adnet_AppID = settings.ad_app_id;
  manager.adnet_InterID = settings.ad_interstitial_id;
  manager.adnet_BannerID = settings.ad_banner_id;
  manager.RewardedAdKey = settings.ad_rewarded_id;
  manager.altID = settings.ad_alt_game_id;
  manager.UseTestAds = false;

  tl::Object& ui = canvas(s, "Canvas");
  // The evening forest at full strength: the title and the notice sit on their own panels.
  fill_image(s, ui, "Background", tl::Color::white(), "splash_forest");
  text(s, ui, "Title", "TIMBERLINE", anchor::centre, {0, 150}, {900, 120}, 84, palette::snow);
  text(s, ui, "Subtitle", "A HUNTER'S SNOW AND FOREST", anchor::centre, {0, 70}, {900, 40}, 26, palette::amber);

  tl::Object& controller = s.create("LoadSplash");
  auto& splash = controller.add<LoadSplash>();

  tl::Object& consent = image(s, ui, "Consent", anchor::centre, {0, -130}, {900, 290}, palette::panel).object();
  text(s, consent, "Notice",
       "We use your device's network to show ads and to count a few moments of play (menus opened, levels "
       "started, rifles chosen). No personal details leave the game.",
       anchor::centre, {0, 70}, {840, 110}, 22, palette::snow);
  button(s, consent, "Accept", "ACCEPT", anchor::centre, {-150, -75}, {260, 100}, palette::moss, &splash, "MainMenu");
  button(s, consent, "Privacy", "PRIVACY POLICY", anchor::centre, {150, -75}, {260, 100}, palette::steel, &splash,
         "PrivacyPolicy");
  splash.consent = consent.ref();
}

}  // namespace

TL_REGISTER_SCENE("Splash", tl::build_position::kSplash, &build_splash);
