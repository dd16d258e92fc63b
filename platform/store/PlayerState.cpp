/*
 * These rules read and write the player's keys through the `Store` passed in; the only state kept
 * here is the level and rifle counts. Those counts bound the valid gun keys, the unlocked value
 * and the header.
 */
#include "platform/store/PlayerState.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "platform/core/ContentRegistry.h"

namespace tl::player_state {

namespace {

struct Counts {
  int levels;
  int rifles;
};

std::optional<Counts>& told_counts() {
  static std::optional<Counts> c;
  return c;
}

const Counts& counts() {
  if (!told_counts()) {
    // Reading the sizes runs the content layer's reader, which tells us the counts.
    const ContentSizes& sizes = ContentRegistry::content_sizes();
    // The registry's sizes are used only if the read above left the counts unset. Either way they
    // are stored, so later calls skip the registry.
    if (!told_counts()) told_counts() = Counts{sizes.levels, sizes.rifles};
  }
  return *told_counts();
}

}  // namespace

void set_content_counts(int levels, int rifles) {
  told_counts() = Counts{std::max(levels, 0), std::max(rifles, 0)};
}

int level_count() { return counts().levels; }
int rifle_count() { return counts().rifles; }

std::string gun_key(int index) {
  // With 5 rifles the keys run from "Gun1" to "Gun4".
  if (index < 1 || index >= rifle_count()) return {};
  return "Gun" + std::to_string(index);
}

bool gun_owned(const Store& store, int index) {
  if (index == 0) return true;
  const std::string key = gun_key(index);
  return !key.empty() && store.get_int(key) == 1;
}

int unlocked(const Store& store) {
  const int levels = level_count();
  const int raw = store.get_int(kUnlocked);
  if (raw >= 0 && raw <= levels) return raw;
  // The last argument is the bound nearer to the stored value: with 20 levels, -3 passes 0 and 25
  // passes 20.
  return store.get_int_within(kUnlocked, 0, levels, raw < 0 ? 0 : levels);
}

HeaderInfo level_header(Store& store) {
  HeaderInfo h;
  h.unlocked = unlocked(store);
  if (h.unlocked == 0) store.set_int(kUnlocked, 0);
  const int levels = level_count();
  // The inner max keeps the upper bound from falling to -1 without content, since `clamp` needs
  // ordered bounds.
  h.level_index = std::clamp(h.unlocked, 0, std::max(levels - 1, 0));
  h.number_text = std::to_string(h.level_index + 1);
  h.progress_text = h.number_text + "/" + std::to_string(levels);
  return h;
}

std::string name_label(const Store& store, std::string current) {
  if (store.get_int(kMyName) == 1) current = store.get_text(kAvatarName);
  if (store.get_int(kGuest) == 1) current = "GUEST";
  return current;
}

int face_index(const Store& store, int picture_count) {
  if (picture_count <= 0) return -1;
  return std::clamp(store.get_int(kFace), 0, picture_count - 1);
}

void complete_level(Store& store, int level_index) {
  if (level_index < 0 || level_index >= level_count()) return;
  const int u = unlocked(store);
  // Replaying an older level changes nothing. With 3 unlocked, finishing index 3 stores 4. Since
  // `u` is at most `level_index`, which is below the count, the new value cannot exceed the count.
  if (level_index >= u) store.set_int(kUnlocked, u + 1);
}

int add_coins(Store& store, int amount) {
  const int balance = store.get_int(kCoins);
  if (amount < 0) return balance;
  // The sum is formed in 64 bits, so it cannot overflow before being capped.
  const auto sum = std::min<std::int64_t>(std::int64_t{balance} + amount, INT_MAX);
  store.set_int(kCoins, static_cast<int>(sum));
  return static_cast<int>(sum);
}

bool spend_coins(Store& store, int price) {
  const int balance = store.get_int(kCoins);
  // A negative price is refused because subtracting it would add coins.
  if (price < 0 || balance < price) return false;
  store.set_int(kCoins, balance - price);
  return true;
}

bool buy_rifle(Store& store, int index, int price) {
  const std::string key = gun_key(index);
  if (key.empty()) return false;
  return store.atomically([&] {
    // Payment comes first, so a refusal leaves before the rifle is marked owned.
    if (!spend_coins(store, price)) return false;
    store.set_int(key, 1);
    return true;
  });
}

}  // namespace tl::player_state
