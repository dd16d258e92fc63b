/*
 * Counts the remaining time down each frame and writes it to the label. At zero it raises the
 * shared timeOver flag, shows Timeup and reports the failure to the current LevelListener. That
 * same flag, tested at the top of on_frame, keeps the failure from being reported twice.
 */
#include "level/Timer.h"

#include <cmath>

#include "level/LevelListener.h"
#include "state/Global_Scripts.h"

TL_DESCRIBE(Timer) {
  t.field("timerText", &Timer::timerText)
      .field("time", &Timer::time)
      .field("Timeup", &Timer::Timeup)
      .field("minutes", &Timer::minutes)
      .field("seconds", &Timer::seconds)
      .static_field("timemanager", &Timer::timemanager);
}

std::string Timer::clock_text(float remaining, std::string* minutes_out, std::string* seconds_out) {
  if (remaining < 0) remaining = 0;
  // Minutes come from the whole seconds: 125.4 becomes 125, which is 2 minutes, and the rest of
  // 5.4 reads 5.
  int whole = static_cast<int>(remaining);
  std::string m = std::to_string(whole / 60);
  // Seconds are rounded, so 59.6 reads 0:60.
  double rest = std::fmod(static_cast<double>(remaining), 60.0);
  std::string s = std::to_string(static_cast<long long>(std::floor(rest + 0.5)));
  if (minutes_out) *minutes_out = m;
  if (seconds_out) *seconds_out = s;
  return m + ":" + s;
}

void Timer::on_created() {
  time = 300;
  timemanager = this;
  // Frozen until the cut scene's first frame.
  engine().time().time_scale = 0.0000001f;
}

void Timer::on_frame() {
  if (Global_Scripts::timeOver || !Global_Scripts::GameStarted) return;
  std::string text = clock_text(time, &minutes, &seconds);
  if (timerText) timerText->text = text;
  time -= engine().time().delta_time;
  if (time < 10 && timerText) timerText->color = tl::Color::red();
  if (time <= 0 && !Global_Scripts::timeOver) {
    Global_Scripts::timeOver = true;
    if (Timeup) Timeup->set_active(true);
    if (LevelListener* hud = LevelListener::current()) hud->Level_Failed();
  }
}
