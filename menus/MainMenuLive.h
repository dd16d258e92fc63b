#pragma once
// The main menu's 3D backdrop: three camera shots with their animal groups, a fade between.
#include <vector>

#include "platform/core/Engine.h"

class MainMenuLive : public tl::Behaviour {
  TL_COMPONENT(MainMenuLive, tl::Behaviour)
 public:
  std::vector<tl::Ref<tl::Object>> Cameras;       // each carries a Camera
  std::vector<tl::Ref<tl::Object>> TotalAnimals;

  void ActiveScene1();
  void ActiveScene2();
  void ActiveScene3();
  void ActiveFade1();
  void ActiveFade2();
  void ActiveFade3();
  void DeActiveFade1();
  void DeActiveFade2();
  void DeActiveFade3();

  void on_first_frame() override;

 private:
  void show_shot(int index);
  void set_fade(bool on);
};
