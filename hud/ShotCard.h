#pragma once
// The shot card. Once a shot has flown, a HUD button offers it; opening it reads the
// last shot's record and lays out a side view and a top view of its path, the figures at
// the strike, the zones crossed and why it hit or missed. The replay shows the same path
// in the world, from the side, slowed down. Nothing is read or drawn until it is opened.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/core/Ui.h"
#include "shooting/ShotPath.h"
#include "shooting/ShotReading.h"


// One plot of the card: a frame whose children are placed in its own pixels.
struct ShotPlot {
  tl::Ref<tl::Object> frame;
  tl::Ref<tl::Object> bore;      // the line of the bore
  tl::Ref<tl::Object> outline;   // the animal across the line of fire
  tl::Ref<tl::Object> strike;
  std::vector<tl::Ref<tl::Object>> dots;  // the path
  tl::Ref<tl::Text> far_label;   // distance at the right end
  tl::Ref<tl::Text> span_label;  // what the height of the plot stands for
};

class ShotCard : public tl::Behaviour {
  TL_COMPONENT(ShotCard, tl::Behaviour)
 public:
  tl::Ref<tl::Object> OpenButton;
  tl::Ref<tl::Object> Card;
  tl::Ref<tl::Text> Verdict, Distance, FlightTime, Speed, Energy, Drop, Zones;
  ShotPlot Side, Top;
  // The replay: a camera, a marker and the path line in the world, and its own HUD strip.
  tl::Ref<tl::Object> ReplayRig;
  tl::Ref<tl::Camera> ReplayCamera;
  tl::Ref<tl::Object> ReplayMarker;
  tl::Ref<tl::LineRenderer> ReplayLine;
  tl::Ref<tl::Object> ReplayUi;
  float ReplaySlowdown = 40;   // real seconds per second of flight
  float ReplayHold = 1.5f;     // real seconds on the strike before the card returns

  void OpenShotCard();
  void CloseShotCard();
  void ReplayShot();
  void StopReplay();

  bool is_open() const { return Card && Card->active_self(); }
  bool replaying() const { return replaying_; }
  // What the open card shows.
  const shot::Reading& reading() const { return reading_; }

  void on_frame() override;

 private:
  ShotRecorder* recorder();
  void fill();
  void plot(ShotPlot& p, bool side);
  void place_replay(float flight_time);

  tl::Ref<ShotRecorder> recorder_;
  shot::Reading reading_;
  shot::Record shown_;  // the record the card was opened on
  bool replaying_ = false;
  float replay_clock_ = 0;
};
