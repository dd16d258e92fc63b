/*
 * Works out which reward day can be claimed from the time and day kept in the store.
 * InitializeTimer reads the device clock, runs CheckRewards and then tells the listeners; after
 * that TickTime moves the clock on by frame time. CheckRewards sets availableReward, where 0 means
 * nothing to claim yet, and ClaimPrize notifies the listeners, writes the claim and checks again.
 * Time comparisons use shifted_now, the clock plus debugTime.
 */
#include "menus/DailyRewards.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/store/PlayerState.h"

TL_DESCRIBE(DailyRewards) {
  t.field("availableReward", &DailyRewards::availableReward)
      .field("lastReward", &DailyRewards::lastReward)
      .field("keepOpen", &DailyRewards::keepOpen)
      .field("isSingleton", &DailyRewards::isSingleton)
      .field("isInitialized", &DailyRewards::isInitialized)
      .static_field("instance", &DailyRewards::instance)
      .op("GiftBtn", &DailyRewards::GiftBtn)
      .op("CheckRewards", &DailyRewards::CheckRewards)
      .op("ClaimPrize", &DailyRewards::ClaimPrize)
      .op("Reset", &DailyRewards::Reset)
      .op("RefreshTime", &DailyRewards::RefreshTime)
      .op("AdvanceDebugDay", &DailyRewards::AdvanceDebugDay)
      .op("AdvanceDebugHour", &DailyRewards::AdvanceDebugHour);
}

namespace {
using std::chrono::hours;
using HoursF = std::chrono::duration<double, std::ratio<3600>>;
}  // namespace

void DailyRewards::on_created() {
  if (isSingleton) engine().keep_across_loads(object());
  // A second instance destroys its object and leaves the first one registered; on_first_frame
  // tests the same thing so that the duplicate does not initialise.
  if (instance && instance.get() != this) {
    scene().destroy(object());
    return;
  }
  instance = tl::Ref<DailyRewards>(this);
}

void DailyRewards::on_first_frame() {
  if (instance.get() != this) return;
  InitializeTimer();
}

void DailyRewards::InitializeTimer() {
  // The order matters: CheckRewards needs a current clock, and the onInitialize listeners read the
  // availableReward it sets.
  RefreshTime();
  isInitialized = true;
  CheckRewards();
  onInitialize.raise(false, "");
}

void DailyRewards::RefreshTime() {
  if (const tl::Device* d = engine().device) now = d->now();
}

void DailyRewards::TickTime() {
  // Unscaled time keeps the clock running when the scene's time scale is slowed or frozen.
  now.time += std::chrono::duration_cast<Span>(std::chrono::duration<double>(engine().time().unscaled_delta_time));
}

void DailyRewards::GiftBtn() { keepOpen = true; }

void DailyRewards::CheckRewards() {
  const tl::Store* store = engine().store;
  // A day outside the series would block the rewards for good; it starts the series over.
  lastReward = store ? store->get_int_within(LAST_REWARD, 0, static_cast<int>(rewards.size()), 0) : 0;
  const std::string stored = store ? store->get_text(LAST_REWARD_TIME) : std::string();
  if (stored.empty()) {
    // No stored time means no claim is on record, so day 1 is offered at once.
    availableReward = 1;
    return;
  }
  const auto parsed = tl::Device::parse_iso_time(stored);
  if (!parsed) {
    // Only an outside edit writes an unreadable time; the series starts over rather
    // than locking the player out, and the next claim writes a good time again.
    log("Daily rewards: unreadable LastRewardTime \"" + stored + "\", starting again at day 1");
    availableReward = 1;
    lastReward = 0;
    return;
  }
  lastRewardTime = *parsed;
  const double elapsed_hours = HoursF(shifted_now().time - lastRewardTime.time).count();
  // Whole days, cut down: 23.9 hours gives 0, 30 gives 1 and 49 gives 2. The absolute value makes
  // a clock set back by 30 hours count as 1 too.
  const long days = static_cast<long>(std::abs(elapsed_hours)) / 24;
  if (days == 0) {
    availableReward = 0;
  } else if (days == 1) {
    // After the last day the series wraps: with 7 rewards and lastReward 7, day 1 is offered and
    // lastReward returns to 0, so no cell still counts as claimed.
    if (lastReward == static_cast<int>(rewards.size())) {
      availableReward = 1;
      lastReward = 0;
    } else {
      availableReward = lastReward + 1;
      log(" Player can claim prize " + std::to_string(availableReward));
    }
  } else {
    availableReward = 1;
    lastReward = 0;
    log(" Prize reset ");
  }
}

void DailyRewards::ClaimPrize() {
  if (availableReward >= 1) {
    // The day's coins (paid by the claim's listeners) and the claimed day land together.
    auto claim = [&] {
      // Listeners run before the store is written, while availableReward still holds the day being
      // claimed.
      onClaimPrize.raise(availableReward);
      if (tl::Store* store = engine().store) {
        store->set_int(LAST_REWARD, availableReward);
        store->set_text(LAST_REWARD_TIME, tl::Device::format_round_trip(shifted_now()));
        store->set_int(DEBUG_TIME, static_cast<int>(std::chrono::duration_cast<hours>(debugTime).count()));
      }
    };
    if (tl::Store* store = engine().store)
      store->atomically(claim);
    else
      claim();
  } else {
    log("Error! The player is trying to claim the same reward twice.");
  }
  // Reads the fresh claim back from the store: no time has passed, so availableReward drops to 0
  // and a second press is refused.
  CheckRewards();
}

Reward DailyRewards::GetReward(int day) const {
  // Days count from 1 and the list from 0; a day outside the series yields a default Reward.
  if (day < 1 || day > static_cast<int>(rewards.size())) return Reward{};
  return rewards[static_cast<size_t>(day - 1)];
}

DailyRewards::Span DailyRewards::GetTimeDifference() const {
  // What is left of the 24 hours: 20 hours after a claim gives 4 hours, 30 hours after gives minus
  // 6.
  return std::chrono::duration_cast<Span>(hours(24)) - (shifted_now().time - lastRewardTime.time);
}

void DailyRewards::Reset() {
  // Clears only the stored keys; the values in memory stay until the caller resets them or
  // CheckRewards runs.
  if (tl::Store* store = engine().store) {
    store->atomically([&] {
      store->delete_key(LAST_REWARD_TIME);
      store->delete_key(LAST_REWARD);
      store->delete_key(DEBUG_TIME);
    });
  }
}

std::string DailyRewards::GetFormattedTime(Span span) {
  const auto total = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  // The sign is split off so that each part prints as positive: minus 5025 seconds reads
  // -01:23:45.
  const long long s = total < 0 ? -total : total;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", total < 0 ? "-" : "", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

void DailyRewards::AdvanceDebugDay() { debugTime += std::chrono::duration_cast<Span>(hours(24)); }
void DailyRewards::AdvanceDebugHour() { debugTime += std::chrono::duration_cast<Span>(hours(1)); }
