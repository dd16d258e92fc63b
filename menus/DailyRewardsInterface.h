#pragma once
// The daily-reward panel: one cell per day, the claim button, the countdown to the next
// day, and the popup after a claim. Lives on the same object as DailyRewards.
#include <string>
#include <vector>

#include "menus/DailyRewardUI.h"
#include "menus/DailyRewards.h"
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class DailyRewardsInterface : public tl::Behaviour {
  TL_COMPONENT(DailyRewardsInterface, tl::Behaviour)
 public:
  tl::AudioClipPtr click;
  tl::Ref<tl::Object> DailyRewardPanel, MainMenuPanel;
  int dayNum = 0;
  bool isDebug = false;
  tl::Ref<tl::Object> panelDebug;
  tl::Ref<tl::Button> buttonAdvanceDay, buttonAdvanceHour, buttonReset, buttonReloadScene;
  tl::Ref<tl::Object> panelReward;
  tl::Ref<tl::Text> textReward, dayText;
  tl::Ref<tl::Text> textTimeDue, DayTimerText;
  tl::Ref<tl::Text> MM_RewardDay;
  bool readyToClaim = false;
  std::vector<tl::Ref<DailyRewardUI>> dailyRewardsUI;
  tl::Ref<DailyRewards> dailyRewards;

  void ButtonClaimFunc();
  void RewardOffFun();
  void UpdateUI();
  void CheckUI();
  void CheckTimeDifference();
  void OnClaimPrize(int day);
  void OnInitialize(bool error, std::string errorMessage);

  // The debug panel's buttons.
  void DebugAdvanceDay();
  void DebugAdvanceHour();
  void DebugReset();
  void DebugReloadScene();

  void on_created() override;
  void on_enabled() override;
  void on_disabled() override;
  void on_first_frame() override;
  void on_frame() override;

 private:
  // Sets the cells' states; true when one of them is claimable now.
  bool refresh_cells();
};
