/*
 * Static calls without shared state, so they can be made from anywhere and need no setup order;
 * without an engine or service the event is simply not sent.
 */
#pragma once
// Remote analytics: each operation logs one named event; errors never reach the caller.
#include <string>

class CloudCustomAnalytics {
 public:
  // This form sends the level text as given; the three-argument one replaces its spaces with
  // underscores.
  static void logLevelStarted(std::string level);
  static void logLevelSelection(std::string level);
  static void logNotificationOpened(std::string level);
  static void logLevelStarted(std::string world, std::string level, std::string levelNo);
  static void logLevelFailed(std::string level);
  static void logLevelFailed(std::string world, std::string level, std::string levelNo);
  static void logSelectVehicle(std::string level);
  static void logLevelCompleted(std::string level);
  // `world` does not become part of the event name.
  static void logLevelCompleted(std::string world, std::string level, std::string levelNo);
  static void logLevelPaused(std::string level);
  static void logDesignEvent(std::string eventName);
};
