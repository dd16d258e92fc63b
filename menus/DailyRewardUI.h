/*
 * Keeps the day number, reward and state of a single cell together; Refresh turns the state into
 * what is visible.
 */
#pragma once
// One day cell of the daily-reward panel.
#include "menus/Reward.h"
#include "platform/core/Engine.h"

class DailyRewardUI : public tl::Behaviour {
  TL_COMPONENT(DailyRewardUI, tl::Behaviour)
 public:
  enum class DailyRewardState { UNCLAIMED_AVAILABLE = 0, UNCLAIMED_UNAVAILABLE = 1, CLAIMED = 2 };

  int day = 0;
  tl::Ref<tl::Object> CalimedText, BtnGetIt, BtnGetIt_1, UnzippedBG;
  Reward reward;
  DailyRewardState state = DailyRewardState::UNCLAIMED_UNAVAILABLE;

  void Refresh();
};
