#pragma once
// The daily-reward series and its clock: the next day can be claimed 24 hours after the
// last claim, the series starts over after 48 hours or after its last day.
#include <string>
#include <vector>

#include "menus/Notification.h"
#include "menus/Reward.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "state/GameState.h"

class DailyRewards : public tl::Behaviour {
  TL_COMPONENT(DailyRewards, tl::Behaviour)
 public:
  using Clock = tl::LocalTime;
  using Span = tl::LocalTime::Duration;

  static constexpr const char* LAST_REWARD_TIME = "LastRewardTime";
  static constexpr const char* LAST_REWARD = "LastReward";
  static constexpr const char* DEBUG_TIME = "DebugTime";
  static constexpr const char* FMT = "O";

  std::vector<Reward> rewards;
  Clock lastRewardTime{};
  int availableReward = 0;
  int lastReward = 0;
  bool keepOpen = false;
  menus::Notification<int> onClaimPrize;
  Span debugTime{0};

  // Timer base.
  Clock now{};
  bool isSingleton = false;
  bool isInitialized = false;
  menus::Notification<bool, std::string> onInitialize;
  static inline tl::Ref<DailyRewards>& instance = game_run.DailyRewards_instance;

  void GiftBtn();
  void CheckRewards();
  void ClaimPrize();
  Reward GetReward(int day) const;
  Span GetTimeDifference() const;
  void Reset();

  void InitializeTimer();
  void TickTime();
  // Reads the device clock again (the app coming back from the background).
  void RefreshTime();
  // "HH:MM:SS"; the hours are whole hours of the span, so a wait over a day reads 29:00:00.
  static std::string GetFormattedTime(Span span);

  // Debug panel steps.
  void AdvanceDebugDay();
  void AdvanceDebugHour();

  void on_created() override;
  void on_first_frame() override;

 private:
  Clock shifted_now() const { return Clock{now.time + debugTime, now.utc_offset}; }
};
