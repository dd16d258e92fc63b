#pragma once
// What the analytics wrappers ask of an analytics service: send one named event.
// A send may throw AnalyticsError; the wrappers decide what to do with it.
#include <stdexcept>
#include <string>
#include <string_view>

namespace tl {

struct AnalyticsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class AnalyticsResult {
  Ok,
  NotInitialized,
  AnalyticsDisabled,
  TooManyItems,
  SizeLimitReached,
  TooManyRequests,
  InvalidData,
  UnsupportedPlatform,
};
std::string_view analytics_result_name(AnalyticsResult r);

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual AnalyticsResult send(std::string_view event_name) = 0;
};

}  // namespace tl
