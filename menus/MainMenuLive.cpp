/*
 * Runs three camera shots as an endless chain of delayed calls. Each scene step shows its shot and
 * schedules a fade, the fade schedules its own end, and that end starts the next shot, the third
 * leading back to the first. One round takes 13 + 20 + 34 seconds plus three fades of 0.25, or
 * 67.75 seconds.
 */
#include "menus/MainMenuLive.h"

#include "menus/MM_Script.h"
#include "platform/core/Render.h"

// The chain passes these op names to invoke as strings, so a renamed step must change in both
// places.
TL_DESCRIBE(MainMenuLive) {
  t.field("Cameras", &MainMenuLive::Cameras)
      .field("TotalAnimals", &MainMenuLive::TotalAnimals)
      .op("ActiveScene1", &MainMenuLive::ActiveScene1)
      .op("ActiveScene2", &MainMenuLive::ActiveScene2)
      .op("ActiveScene3", &MainMenuLive::ActiveScene3)
      .op("ActiveFade1", &MainMenuLive::ActiveFade1)
      .op("ActiveFade2", &MainMenuLive::ActiveFade2)
      .op("ActiveFade3", &MainMenuLive::ActiveFade3)
      .op("DeActiveFade1", &MainMenuLive::DeActiveFade1)
      .op("DeActiveFade2", &MainMenuLive::DeActiveFade2)
      .op("DeActiveFade3", &MainMenuLive::DeActiveFade3);
}

void MainMenuLive::on_first_frame() { invoke("ActiveScene1", 0); }

// One index picks from both lists, so camera and animal group must share a position. Cameras are
// switched by component, animals by whole object.
void MainMenuLive::show_shot(int index) {
  for (int i = 0; i < static_cast<int>(Cameras.size()); ++i)
    if (auto& c = Cameras[static_cast<size_t>(i)])
      if (auto* cam = c->get<tl::Camera>()) cam->set_enabled(i == index);
  for (int i = 0; i < static_cast<int>(TotalAnimals.size()); ++i)
    if (auto& a = TotalAnimals[static_cast<size_t>(i)]) a->set_active(i == index);
}

// The fade object belongs to MM_Script; without it the shots still advance, just unfaded.
void MainMenuLive::set_fade(bool on) {
  if (auto mm = MM_Script::instance)
    if (mm->CameraFade) mm->CameraFade->set_active(on);
}

void MainMenuLive::ActiveScene1() {
  show_shot(0);
  invoke("ActiveFade1", 13);
}
void MainMenuLive::ActiveFade1() {
  set_fade(true);
  invoke("DeActiveFade1", 0.25f);
}
void MainMenuLive::DeActiveFade1() {
  set_fade(false);
  invoke("ActiveScene2", 0);
}
void MainMenuLive::ActiveScene2() {
  show_shot(1);
  invoke("ActiveFade2", 20);
}
void MainMenuLive::ActiveFade2() {
  set_fade(true);
  invoke("DeActiveFade2", 0.25f);
}
void MainMenuLive::DeActiveFade2() {
  set_fade(false);
  invoke("ActiveScene3", 0);
}
void MainMenuLive::ActiveScene3() {
  show_shot(2);
  invoke("ActiveFade3", 34);
}
void MainMenuLive::ActiveFade3() {
  set_fade(true);
  invoke("DeActiveFade3", 0.25f);
}
void MainMenuLive::DeActiveFade3() {
  set_fade(false);
  invoke("ActiveScene1", 0);
}
