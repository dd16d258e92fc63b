/*
 * Records events in up to two places: send() checks the device and the name, writes to the log,
 * then appends a JSON line to the file if one is set.
 */
#include "platform/analytics/EventFileAnalytics.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/device/Device.h"

namespace tl {

EventFileAnalytics::EventFileAnalytics(Options options) : o_(std::move(options)) {}

std::string EventFileAnalytics::json_line(std::string_view time, std::string_view service, std::string_view name) {
  nlohmann::ordered_json j{{"time", time}, {"service", service}, {"name", name}};
  // Indent -1 keeps the object on one line, and the replace handler substitutes invalid UTF-8
  // where the default would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AnalyticsResult EventFileAnalytics::send(std::string_view event_name) {
  if (!o_.device || o_.device->reachability() == Reachability::NotReachable) return AnalyticsResult::AnalyticsDisabled;
  if (event_name.empty()) return AnalyticsResult::InvalidData;
  if (o_.log) o_.log(o_.log_prefix + std::string(event_name));
  // Counts accepted events, including those whose file write fails below.
  ++sent_;
  if (o_.events_file.empty()) return AnalyticsResult::Ok;

  std::error_code ec;
  // The error_code overload reports failure without throwing; a folder that could not be made then
  // shows up as a failed open.
  if (o_.events_file.has_parent_path()) std::filesystem::create_directories(o_.events_file.parent_path(), ec);
  std::ofstream f(o_.events_file, std::ios::app | std::ios::binary);
  if (f) f << json_line(Device::format_round_trip(o_.device->now()), o_.service, event_name) << '\n';
  if (!f) {
    // The event reached the log; losing the file copy must not stop the game.
    if (!write_problem_logged_ && o_.log)
      o_.log(o_.log_prefix + "cannot write the events file " + o_.events_file.string());
    write_problem_logged_ = true;
    return AnalyticsResult::InvalidData;
  }
  return AnalyticsResult::Ok;
}

}  // namespace tl
