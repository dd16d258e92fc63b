/*
 * Declares static calls, so callers can report an event without holding an instance. MainMenu and
 * CustomEventModified take their text from the caller, while the other public operations take an
 * integer for the vehicle, mode or level.
 */
#pragma once
// Engine analytics: each operation sends one named custom event with no event data.
#include <string>

#include "platform/core/Engine.h"

class CustomAnalytics : public tl::Behaviour {
  TL_COMPONENT(CustomAnalytics, tl::Behaviour)
 public:
  static void MainMenu(std::string EventName);
  static void CustomEventModified(std::string EventName);
  static void VehicleSelection(int VehicleName);
  static void ModeSelection(int ModeName);
  static void LevelSelection(int level);
  static void LevelStarted(int level);
  static void LevelPause(int level);
  static void LevelResume(int level);
  static void LevelFail(int level);
  static void LevelComplete(int level);
  static void Restart(int level);
  static void NextLevel(int level);

 private:
  static void send(const std::string& name);
};
