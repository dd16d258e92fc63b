/*
 * Registers each ad call under a name that scene wiring can look up and forwards it to the
 * HarborAdsManager instance. While there is no instance, the calls do nothing.
 */
#include "services/AdsScript.h"

#include "services/HarborAdsManager.h"

TL_DESCRIBE(AdsScript) {
  t.op("ShowSmallBanner", &AdsScript::ShowSmallBanner)
      .op("HideSmallBanner", &AdsScript::HideSmallBanner)
      .op("ShowMediumBanner", &AdsScript::ShowMediumBanner)
      .op("HideMediumBanner", &AdsScript::HideMediumBanner)
      .op("ShowInterstitial", &AdsScript::ShowInterstitial);
}

void AdsScript::ShowSmallBanner() {
  if (auto m = HarborAdsManager::Instance) m->ShowSmallAdNetBanner();
}
void AdsScript::HideSmallBanner() {
  if (auto m = HarborAdsManager::Instance) m->HideSmallAdNetBanner();
}
void AdsScript::ShowMediumBanner() {
  // What is called medium here is the manager's large banner; showing and hiding must keep using
  // the same pair.
  if (auto m = HarborAdsManager::Instance) m->ShowLargeAdNetBanner();
}
void AdsScript::HideMediumBanner() {
  if (auto m = HarborAdsManager::Instance) m->HideLargeAdNetBanner();
}
void AdsScript::ShowInterstitial() {
  if (auto m = HarborAdsManager::Instance) m->AltAdNet(true, true, {});
}
