#include "platform/analytics/EventFileAnalytics.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/device/Device.h"

namespace tl {

namespace {

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

EventFileAnalytics::EventFileAnalytics(Options options) : o_(std::move(options)) {}

std::string EventFileAnalytics::json_line(std::string_view time, std::string_view service, std::string_view name) {
  std::string line = "{\"time\":";
  append_json_string(line, time);
  line += ",\"service\":";
  append_json_string(line, service);
  line += ",\"name\":";
  append_json_string(line, name);
  line += "}";
  return line;
}

AnalyticsResult EventFileAnalytics::send(std::string_view event_name) {
  if (!o_.device || o_.device->reachability() == Reachability::NotReachable) return AnalyticsResult::AnalyticsDisabled;
  if (event_name.empty()) return AnalyticsResult::InvalidData;
  if (o_.log) o_.log(o_.log_prefix + std::string(event_name));
  ++sent_;
  if (o_.events_file.empty()) return AnalyticsResult::Ok;

  std::error_code ec;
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
