#pragma once
// The hunter's log screen of the main menu: the best trophy of each kind, the longest
// shot and the share of kills made with a heart shot, read from the log when opened.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class HuntersLogScreen : public tl::Behaviour {
  TL_COMPONENT(HuntersLogScreen, tl::Behaviour)
 public:
  tl::Ref<tl::Object> Panel;
  std::vector<tl::Ref<tl::Text>> Trophies;
  tl::Ref<tl::Text> Longest, HeartShots, Empty;

  void OpenHuntersLog();
  void CloseHuntersLog();
};

// The side menu's log button and the screen it opens.
HuntersLogScreen& build_hunters_log(tl::Scene& s, tl::Object& canvas, tl::Object& side_menu);
