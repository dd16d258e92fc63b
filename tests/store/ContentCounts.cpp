// These tests link the store alone, without the content that tells the stored-progress
// rules how many levels and rifles there are: they run with the shipped game's counts.
#include <gtest/gtest.h>

#include "platform/store/PlayerState.h"

namespace {

class ShippedCounts : public ::testing::Environment {
 public:
  void SetUp() override { tl::player_state::set_content_counts(20, 10); }
};

[[maybe_unused]] ::testing::Environment* const shipped_counts = ::testing::AddGlobalTestEnvironment(new ShippedCounts);

}  // namespace
