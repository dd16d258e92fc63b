/*
 * Turns menu and level actions into named events for the engine's own analytics service. Each
 * public operation only builds a name; send() does the rest, trying once and, if that throws, a
 * second time to log the result's name. No exception from either try leaves send().
 */
#include "services/CustomAnalytics.h"

#include "platform/ads/ServiceSet.h"
#include "platform/analytics/AnalyticsService.h"

TL_DESCRIBE(CustomAnalytics) {}

namespace {

tl::AnalyticsService* service(tl::Engine* e) {
  auto* s = e ? tl::services_of(*e) : nullptr;
  // Null when there is no engine, no service set or no analytics service in it; callers check just
  // this one result.
  return s ? s->engine_analytics : nullptr;
}

void log_line(tl::Engine* e, const std::string& line) {
  if (e) e->log(line);
}

}  // namespace

void CustomAnalytics::send(const std::string& name) {
  // Fetched outside the try so that the handlers below can still log through it.
  tl::Engine* e = tl::current_engine();
  try {
    tl::AnalyticsService* svc = service(e);
    // Goes straight to the handler below, which finds the service missing again and logs the name
    // of NotInitialized.
    if (!svc) throw tl::AnalyticsError("engine analytics is not set up");
    svc->send(name);
    log_line(e, "Analytics Work");
  } catch (...) {
    // Once more, to learn the service's own verdict. A second failure is logged too:
    // a report must never take a button press down with it.
    try {
      tl::AnalyticsService* svc = service(e);
      // The second try does not throw for a missing service, so the log gets a result name instead
      // of an exception text.
      const tl::AnalyticsResult r = svc ? svc->send(name) : tl::AnalyticsResult::NotInitialized;
      log_line(e, std::string(tl::analytics_result_name(r)));
    } catch (const std::exception& ex) {
      log_line(e, std::string("Analytics: Error in Analytics: ") + ex.what());
    } catch (...) {
      // Catches what is not a std::exception, so nothing can escape from the handler either.
      log_line(e, "Analytics: Error in Analytics: unknown error");
    }
  }
}

// The caller's text is the whole event name, with no prefix and no change to spaces.
void CustomAnalytics::MainMenu(std::string EventName) { send(EventName); }
void CustomAnalytics::CustomEventModified(std::string EventName) { send(EventName); }
// The number follows the prefix with no separator: 3 sends Selected_Vehicle3.
void CustomAnalytics::VehicleSelection(int VehicleName) { send("Selected_Vehicle" + std::to_string(VehicleName)); }
void CustomAnalytics::ModeSelection(int ModeName) { send("Selected_Mode" + std::to_string(ModeName)); }
void CustomAnalytics::LevelSelection(int level) { send("Selected_Level" + std::to_string(level)); }
// The level operations differ only in their prefix, so one level's events share the ending:
// Started_Level5, Paused_Level5, Failed_Level5.
void CustomAnalytics::LevelStarted(int level) { send("Started_Level" + std::to_string(level)); }
void CustomAnalytics::LevelPause(int level) { send("Paused_Level" + std::to_string(level)); }
void CustomAnalytics::LevelResume(int level) { send("Resumed_Level" + std::to_string(level)); }
void CustomAnalytics::LevelFail(int level) { send("Failed_Level" + std::to_string(level)); }
void CustomAnalytics::LevelComplete(int level) { send("Completed_Level" + std::to_string(level)); }
void CustomAnalytics::Restart(int level) { send("Restarted_Level" + std::to_string(level)); }
void CustomAnalytics::NextLevel(int level) { send("Next_Level" + std::to_string(level)); }
