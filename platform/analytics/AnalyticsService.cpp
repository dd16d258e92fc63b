/*
 * Maps each result code to its enumerator's spelling; the views point at string literals, so they
 * stay valid for the whole run.
 */
#include "platform/analytics/AnalyticsService.h"

namespace tl {

std::string_view analytics_result_name(AnalyticsResult r) {
  switch (r) {
    case AnalyticsResult::Ok: return "Ok";
    case AnalyticsResult::NotInitialized: return "NotInitialized";
    case AnalyticsResult::AnalyticsDisabled: return "AnalyticsDisabled";
    case AnalyticsResult::TooManyItems: return "TooManyItems";
    case AnalyticsResult::SizeLimitReached: return "SizeLimitReached";
    case AnalyticsResult::TooManyRequests: return "TooManyRequests";
    case AnalyticsResult::InvalidData: return "InvalidData";
    case AnalyticsResult::UnsupportedPlatform: return "UnsupportedPlatform";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

}  // namespace tl
