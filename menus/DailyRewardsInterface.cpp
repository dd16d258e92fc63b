/*
 * Drives the daily-reward panel from the DailyRewards component on the same object. While enabled
 * it listens for two events: onInitialize sets up the first view, and onClaimPrize shows the popup
 * and pays the coins. Each frame it moves the DailyRewards clock on and updates the countdown
 * until readyToClaim is set. UpdateUI checks the rewards again and switches between panel and main
 * menu, while CheckUI only redraws the cells and labels. Both rely on refresh_cells to turn
 * availableReward and lastReward into cell states.
 */
#include "menus/DailyRewardsInterface.h"

#include "platform/store/PlayerState.h"

TL_DESCRIBE(DailyRewardsInterface) {
  t.field("DailyRewardPanel", &DailyRewardsInterface::DailyRewardPanel)
      .field("MainMenuPanel", &DailyRewardsInterface::MainMenuPanel)
      .field("dayNum", &DailyRewardsInterface::dayNum)
      .field("isDebug", &DailyRewardsInterface::isDebug)
      .field("panelDebug", &DailyRewardsInterface::panelDebug)
      .field("panelReward", &DailyRewardsInterface::panelReward)
      .field("textReward", &DailyRewardsInterface::textReward)
      .field("dayText", &DailyRewardsInterface::dayText)
      .field("textTimeDue", &DailyRewardsInterface::textTimeDue)
      .field("DayTimerText", &DailyRewardsInterface::DayTimerText)
      .field("MM_RewardDay", &DailyRewardsInterface::MM_RewardDay)
      .field("readyToClaim", &DailyRewardsInterface::readyToClaim)
      .field("dailyRewardsUI", &DailyRewardsInterface::dailyRewardsUI)
      .field("dailyRewards", &DailyRewardsInterface::dailyRewards)
      .op("ButtonClaimFunc", &DailyRewardsInterface::ButtonClaimFunc)
      .op("RewardOffFun", &DailyRewardsInterface::RewardOffFun)
      .op("UpdateUI", &DailyRewardsInterface::UpdateUI)
      .op("CheckUI", &DailyRewardsInterface::CheckUI)
      .op("OnClaimPrize", &DailyRewardsInterface::OnClaimPrize)
      .op("DebugAdvanceDay", &DailyRewardsInterface::DebugAdvanceDay)
      .op("DebugAdvanceHour", &DailyRewardsInterface::DebugAdvanceHour)
      .op("DebugReset", &DailyRewardsInterface::DebugReset)
      .op("DebugReloadScene", &DailyRewardsInterface::DebugReloadScene);
}

namespace {
void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void DailyRewardsInterface::on_created() { dailyRewards = tl::Ref<DailyRewards>(get<DailyRewards>()); }

void DailyRewardsInterface::on_enabled() {
  // The subscriptions must be in place before DailyRewards raises onInitialize on its first frame,
  // or the first view is not set up.
  if (!dailyRewards) return;
  tl::Ref<DailyRewardsInterface> me(this);
  // The callback holds a Ref and tests it, so a call that arrives after this component is gone
  // does nothing.
  dailyRewards->onClaimPrize.subscribe(this, [me](int day) {
    if (me) me->OnClaimPrize(day);
  });
  dailyRewards->onInitialize.subscribe(this, [me](bool error, std::string message) {
    if (me) me->OnInitialize(error, std::move(message));
  });
}

void DailyRewardsInterface::on_disabled() {
  if (!dailyRewards) return;
  dailyRewards->onClaimPrize.unsubscribe(this);
  dailyRewards->onInitialize.unsubscribe(this);
}

void DailyRewardsInterface::on_first_frame() {
  if (dailyRewards) {
    const int n = static_cast<int>(dailyRewards->rewards.size());
    // Stops at the shorter of the two lists, so spare cells keep their own day and spare rewards
    // get no cell.
    for (int i = 0; i < n && i < static_cast<int>(dailyRewardsUI.size()); ++i)
      if (auto& cell = dailyRewardsUI[static_cast<size_t>(i)]) {
        cell->day = i + 1;
        cell->reward = dailyRewards->GetReward(i + 1);
      }
  }
  set_active(panelDebug, isDebug);
  // The buttons name their handlers by the text registered with op above, so a rename has to be
  // made in both places.
  if (buttonAdvanceDay) buttonAdvanceDay->on_click.add(*this, "DebugAdvanceDay");
  if (buttonAdvanceHour) buttonAdvanceHour->on_click.add(*this, "DebugAdvanceHour");
  if (buttonReset) buttonReset->on_click.add(*this, "DebugReset");
  if (buttonReloadScene) buttonReloadScene->on_click.add(*this, "DebugReloadScene");
}

void DailyRewardsInterface::on_frame() {
  if (!dailyRewards) return;
  // The clock moves first, so the countdown below shows this frame's time.
  dailyRewards->TickTime();
  CheckTimeDifference();
}

void DailyRewardsInterface::DebugAdvanceDay() {
  if (!dailyRewards) return;
  dailyRewards->AdvanceDebugDay();
  UpdateUI();
}

void DailyRewardsInterface::DebugAdvanceHour() {
  if (!dailyRewards) return;
  dailyRewards->AdvanceDebugHour();
  UpdateUI();
}

void DailyRewardsInterface::DebugReset() {
  if (!dailyRewards) return;
  dailyRewards->Reset();
  dailyRewards->debugTime = DailyRewards::Span{0};
  // A zeroed claim time lies far more than 24 hours before a present-day clock. With readyToClaim
  // false, the next frame therefore finds no wait left and calls UpdateUI, which offers day 1 from
  // the emptied store.
  dailyRewards->lastRewardTime = DailyRewards::Clock{};
  readyToClaim = false;
}

void DailyRewardsInterface::DebugReloadScene() {
  if (scene().build_index() >= 0) engine().load_scene(scene().name());
}

void DailyRewardsInterface::ButtonClaimFunc() {
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(click);
  // ClaimPrize raises onClaimPrize, so the popup is already up when CheckUI redraws the cells.
  // UpdateUI would close the panel here, as nothing is left to claim.
  if (dailyRewards) dailyRewards->ClaimPrize();
  CheckUI();
}

void DailyRewardsInterface::RewardOffFun() {
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(click);
  set_active(DailyRewardPanel, false);
  set_active(MainMenuPanel, true);
}

void DailyRewardsInterface::OnInitialize(bool error, std::string) {
  if (error || !dailyRewards) return;
  const bool keep_open = dailyRewards->keepOpen;
  const int available = dailyRewards->availableReward;
  UpdateUI();
  // Overrides what UpdateUI just chose: keepOpen can hold the panel open with nothing to claim,
  // and the main menu is shown in either case.
  set_active(DailyRewardPanel, keep_open || available > 0);
  set_active(MainMenuPanel, true);
  CheckTimeDifference();
}

bool DailyRewardsInterface::refresh_cells() {
  bool offered = false;
  const int available = dailyRewards ? dailyRewards->availableReward : 0;
  const int last = dailyRewards ? dailyRewards->lastReward : 0;
  for (auto& cell : dailyRewardsUI) {
    if (!cell) continue;
    // The available day is tested first because it is also greater than last. With available 3 and
    // last 2, cells 1 and 2 are claimed, 3 is available and 4 onwards must wait. Once 3 is
    // claimed, available is 0 and last is 3, so cell 3 turns claimed.
    if (cell->day == available) {
      cell->state = DailyRewardUI::DailyRewardState::UNCLAIMED_AVAILABLE;
      offered = true;
    } else if (cell->day > last) {
      cell->state = DailyRewardUI::DailyRewardState::UNCLAIMED_UNAVAILABLE;
    } else {
      cell->state = DailyRewardUI::DailyRewardState::CLAIMED;
    }
    cell->Refresh();
  }
  return offered;
}

void DailyRewardsInterface::UpdateUI() {
  if (!dailyRewards) return;
  dailyRewards->CheckRewards();
  if (refresh_cells()) {
    set_active(DailyRewardPanel, true);
    set_active(MainMenuPanel, false);
    if (textTimeDue) textTimeDue->text = "CLAIM YOUR REWARD";
    if (DayTimerText) DayTimerText->text = "REWARD IS READY";
    // Stops the countdown, which would otherwise overwrite these labels on the next frame.
    readyToClaim = true;
  } else {
    set_active(MainMenuPanel, true);
    set_active(DailyRewardPanel, false);
    readyToClaim = false;
  }
  dayNum = dailyRewards->availableReward;
}

void DailyRewardsInterface::CheckUI() {
  if (!dailyRewards) return;
  // Uses the values DailyRewards already holds, so CheckRewards must have run first; ClaimPrize
  // ends with that call.
  if (refresh_cells()) {
    if (textTimeDue) textTimeDue->text = "CLAIM YOUR REWARD";
    if (DayTimerText) DayTimerText->text = "REWARD IS READY";
    readyToClaim = true;
  } else {
    readyToClaim = false;
  }
  dayNum = dailyRewards->availableReward;
}

void DailyRewardsInterface::CheckTimeDifference() {
  if (readyToClaim || !dailyRewards) return;
  const DailyRewards::Span remaining = dailyRewards->GetTimeDifference();
  // Each pass rewrites both labels with the time left, for example 03:59:59 one second after the
  // wait falls to four hours.
  if (remaining > DailyRewards::Span{0}) {
    const std::string t = DailyRewards::GetFormattedTime(remaining);
    if (textTimeDue) textTimeDue->text = "COME NBACK IN " + t;
    if (DayTimerText) DayTimerText->text = t;
  } else {
    // No wait left means at least 24 hours have passed, which CheckRewards counts as one day or
    // more, so it sets availableReward to 1 or higher.
    readyToClaim = true;
    UpdateUI();
  }
}

void DailyRewardsInterface::OnClaimPrize(int day) {
  const Reward reward = dailyRewards ? dailyRewards->GetReward(day) : Reward{};
  if (day < 1 || day > 7) return;
  set_active(panelReward, true);
  // A reward below 1 still opens the popup but leaves its texts alone and pays nothing.
  if (reward.reward >= 1) {
    if (textReward) textReward->text = std::to_string(reward.reward);
    if (dayText) dayText->text = "DAY" + std::to_string(day);
    // Names the day after the claimed one: claiming day 3 shows 04DAY.
    if (MM_RewardDay) MM_RewardDay->text = "0" + std::to_string(day + 1) + "DAY";
    // DailyRewards itself adds no coins; this listener does, while ClaimPrize is still inside its
    // claim step.
    if (tl::Store* s = engine().store) tl::player_state::add_coins(*s, reward.reward);
  }
}
