#pragma once
// Every key of the stored player state, and the rules on them that several
// screens share (menu header, name label, avatar, level completion, coins).
#include <string>
#include <string_view>

#include "platform/store/Store.h"

namespace tl::player_state {

// Key spellings are the contract with players' existing data: never rename.
inline constexpr std::string_view kCoins = "Coins";
inline constexpr std::string_view kLevelScore = "LevelScore";
inline constexpr std::string_view kUnlocked = "Unlocked";
inline constexpr std::string_view kSelectedGun = "SelectedGun";
inline constexpr std::string_view kLevel = "Level";
inline constexpr std::string_view kCurrentMission = "CurrentMission";
inline constexpr std::string_view kPressed = "Pressed";
inline constexpr std::string_view kFace = "Face";
inline constexpr std::string_view kAvatarName = "avatarname";
inline constexpr std::string_view kMyName = "myname";
inline constexpr std::string_view kGuest = "guest";
inline constexpr std::string_view kRewardType = "RewardType";
inline constexpr std::string_view kConsent = "Consent";
inline constexpr std::string_view kLowQuality = "LowQuality";
inline constexpr std::string_view kGotOriginals = "GotOriginals";
inline constexpr std::string_view kOriginalResolutionWidth = "OriginalResolutionWidth";
inline constexpr std::string_view kOriginalResolutionHeight = "OriginalResolutionHeight";
inline constexpr std::string_view kScreenResolutionWidth = "ScreenResolutionWidth";
inline constexpr std::string_view kScreenResolutionHeight = "ScreenResolutionHeight";
inline constexpr std::string_view kScreenResolutionCounter = "ScreenResolutionCounter";
inline constexpr std::string_view kLastRewardTime = "LastRewardTime";
inline constexpr std::string_view kLastReward = "LastReward";
inline constexpr std::string_view kDebugTime = "DebugTime";

// How many levels and rifles the rules below count. The content layer tells them once it
// has read its data files; asked before that, they come from the content registry (which
// reads the files then). Without content they are 0.
void set_content_counts(int levels, int rifles);
int level_count();
int rifle_count();

// The ownership key of rifle `index`: "Gun1", "Gun2", ... one per shop rifle. Empty for
// rifle 0 (always owned) and for indexes outside the shop.
std::string gun_key(int index);
bool gun_owned(const Store& store, int index);

// "Unlocked" within 0..level_count(): a value below 0 reads as 0 (level 1 stays
// playable), one above the count as the count.
int unlocked(const Store& store);

struct HeaderInfo {
  int unlocked = 0;       // the stored value, for the level list's locks
  int level_index = 0;    // 0..level_count() - 1, what the header shows
  std::string number_text;    // "5"
  std::string progress_text;  // "5/20" with twenty levels
};

// Writes "Unlocked" = 0 when it reads 0, so the key exists after the first menu.
// "Unlocked" equals the level count once the last level is done; the header then stays
// on the last level ("20", "20/20") rather than showing a level that does not exist.
HeaderInfo level_header(Store& store);

// "myname" 1 shows "avatarname"; "guest" 1 then shows "GUEST" and wins.
std::string name_label(const Store& store, std::string current);

// The avatar to show out of `picture_count`. A stored index out of range is
// clamped into the list; -1 only when the list is empty.
int face_index(const Store& store, int picture_count);

// Unlocks the next level when `level_index` is the newest playable one.
// Indexes outside 0..level_count() - 1 change nothing.
void complete_level(Store& store, int level_index);

// Adds a reward and returns the new balance. The balance saturates at INT_MAX
// instead of wrapping negative; negative amounts are refused (only buying spends).
int add_coins(Store& store, int amount);

// Takes `price` only when the balance covers it.
bool spend_coins(Store& store, int price);

// A purchase: takes `price` and marks rifle `index` owned, in one transaction.
// False (nothing stored) when the balance is short or the rifle has no key.
bool buy_rifle(Store& store, int index, int price);

}  // namespace tl::player_state
