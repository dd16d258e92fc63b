#pragma once
// The level's animal as a trophy on the briefing and the win panels: a copy of it stands on
// a small lit stage away from the hunting ground, and a camera of its own shows it inside a
// frame of the panel on show.
#include <vector>

#include "content/animals/AnimalKinds.h"
#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/core/Ui.h"

class TrophyView : public tl::Behaviour {
  TL_COMPONENT(TrophyView, tl::Behaviour)
 public:
  std::vector<tl::Ref<tl::Object>> frames;  // picture frames on the panels; the first shown wins
  tl::Ref<tl::Object> animal;
  void on_late_frame() override;

 private:
  bool framed_ = false;
};

// The stage and its camera; each panel adds its frame with trophy_frame.
TrophyView& build_trophy_stage(tl::Scene& s, AnimalKind kind);
// A picture frame on `panel` at `pos` (reference units from its centre).
tl::Object& trophy_frame(tl::Scene& s, tl::Object& panel, TrophyView& view, tl::Vec2 pos, tl::Vec2 size);
