#pragma once
// An analytics service for the desktop: every event goes to the device log with the
// service's prefix and, as one JSON line {"time","service","name"}, to an events file in
// the data folder. While the device has no network nothing is logged or written.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/analytics/AnalyticsService.h"

namespace tl {

class Device;

class EventFileAnalytics : public AnalyticsService {
 public:
  struct Options {
    std::string service;                  // "engine", "remote": the JSON "service" field
    std::string log_prefix;               // before the event name in the log
    std::filesystem::path events_file;    // empty: log only
    const Device* device = nullptr;       // reachability and clock; none means offline
    std::function<void(std::string_view)> log;
  };
  explicit EventFileAnalytics(Options options);

  AnalyticsResult send(std::string_view event_name) override;

  int events_sent() const { return sent_; }
  // The JSON line written for an event (also used by tests).
  static std::string json_line(std::string_view time, std::string_view service, std::string_view name);

 private:
  Options o_;
  int sent_ = 0;
  bool write_problem_logged_ = false;
};

}  // namespace tl
