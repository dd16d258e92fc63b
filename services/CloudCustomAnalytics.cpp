/*
 * Builds an event name from the level texts and hands it to the remote analytics service of the
 * current engine. Everything goes through one helper, which looks the service up anew for each
 * event, sends, and then writes the given log lines. A missing service and a refused event take
 * the same path: an exception thrown and caught inside the helper, leaving one error line in the
 * log. The callers differ only in the event name, the log lines and whether spaces are replaced.
 */
#include "services/CloudCustomAnalytics.h"

#include <algorithm>
#include <initializer_list>

#include "platform/ads/ServiceSet.h"
#include "platform/analytics/AnalyticsService.h"

namespace {

void log_line(const std::string& line) {
  // Without a current engine there is nowhere to log, so the line is dropped.
  if (tl::Engine* e = tl::current_engine()) e->log(line);
}

std::string underscored(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '_');
  return s;
}

// Sends one event and writes its success lines; any failure is logged and swallowed.
void report(const std::string& event, std::initializer_list<std::string> success_lines) {
  try {
    tl::Engine* e = tl::current_engine();
    auto* s = e ? tl::services_of(*e) : nullptr;
    tl::AnalyticsService* svc = s ? s->remote_analytics : nullptr;
    // A missing engine, service set or service all end up here as null.
    if (!svc) throw tl::AnalyticsError("remote analytics is not set up");
    const tl::AnalyticsResult r = svc->send(event);
    // A result other than Ok is turned into an exception so that it shares the logging below; the
    // success lines are then skipped.
    if (r != tl::AnalyticsResult::Ok)
      throw tl::AnalyticsError("event " + event + " not sent: " + std::string(tl::analytics_result_name(r)));
    for (const std::string& line : success_lines) log_line(line);
  } catch (const std::exception& ex) {
    log_line(std::string("Analytics: Error in Analytics: ") + ex.what());
  }
}

}  // namespace

void CloudCustomAnalytics::logLevelStarted(std::string level) {
  // Logged before sending, so this line appears even when the event fails.
  log_line("level  " + level);
  report("level_started_" + level, {"Analytics: level_started" + level, "Analytics: logLevelStarted:" + level});
}

void CloudCustomAnalytics::logLevelSelection(std::string level) {
  log_line("level  " + level);
  // The level goes in unchanged here, so spaces stay in the event name.
  report("level_selection_" + level, {"Analytics: level_selection" + level, "Analytics: logLevelSelection:" + level});
}

void CloudCustomAnalytics::logNotificationOpened(std::string level) {
  log_line("level  " + level);
  report("Open_" + level, {"Analytics: Open_" + level});
}

void CloudCustomAnalytics::logLevelStarted(std::string world, std::string level, std::string levelNo) {
  level = underscored(level);
  (void)world;  // names the world in no event
  // "Deep Woods" with number "3" sends level_started_Deep_Woods_3.
  report("level_started_" + level + "_" + levelNo, {"Analytics: level_started" + level + "_" + levelNo});
}

void CloudCustomAnalytics::logLevelFailed(std::string level) {
  level = underscored(level);
  report("level_failed_" + level, {"Analytics: level_failed_" + level});
}

void CloudCustomAnalytics::logLevelFailed(std::string world, std::string level, std::string levelNo) {
  level = underscored(level);
  // The world appears only in the second log line, not in the event, so equal level names in two
  // worlds send the same event.
  report("level_failed_" + level + "_" + levelNo,
         {"Analytics: level_failed_" + level + "_" + levelNo,
          "Analytics: logLevelFailed:" + world + ":" + level + ":" + levelNo});
}

void CloudCustomAnalytics::logSelectVehicle(std::string level) {
  level = underscored(level);
  report("select_vehicle_" + level, {"Analytics: select_vehicle_" + level});
}

void CloudCustomAnalytics::logLevelCompleted(std::string level) {
  level = underscored(level);
  // Unlike the three-argument form, this event carries no level number.
  report("level_completed_" + level, {"Analytics: level_completed_" + level});
}

void CloudCustomAnalytics::logLevelCompleted(std::string world, std::string level, std::string levelNo) {
  level = underscored(level);
  (void)world;
  report("level_completed_" + level + "_" + levelNo, {"Analytics: level_completed_" + level + "_" + levelNo});
}

void CloudCustomAnalytics::logLevelPaused(std::string level) {
  level = underscored(level);
  report("level_Paused_" + level, {"Analytics: level_Paused_" + level});
}

void CloudCustomAnalytics::logDesignEvent(std::string eventName) {
  // The whole name is the event, with no prefix added: "Shop Open" is sent as Shop_Open.
  eventName = underscored(eventName);
  report(eventName, {"Analytics: " + eventName});
}
