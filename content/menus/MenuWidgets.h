#pragma once
// Scene glue for the menu art: behaviours that only dress widgets, no game rules.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/core/Ui.h"

namespace menus_ui {

// Shows a slider's value in its "Fill" child, a filled image.
class SliderFill : public tl::Behaviour {
  TL_COMPONENT(SliderFill, tl::Behaviour)
 public:
  void on_late_frame() override;
};

// Lets animation clips move a widget: the object's local position (which clips key) is
// added to the widget's resting anchored position.
class AnimatedOffset : public tl::Behaviour {
  TL_COMPONENT(AnimatedOffset, tl::Behaviour)
 public:
  void on_created() override;
  void on_late_frame() override;

 private:
  tl::Vec2 rest_;
  bool have_rest_ = false;
};

}  // namespace menus_ui

namespace menus_ui {

// A close button for a popup that has no controller of its own.
class Dismiss : public tl::Behaviour {
  TL_COMPONENT(Dismiss, tl::Behaviour)
 public:
  void Close() { object().set_active(false); }
};

}  // namespace menus_ui

namespace menus_ui {

// Marks the environment chosen for the next hunt, and dresses the level list in its look:
// the backdrop and the tiles' colour follow the choice.
class EnvironmentMarks : public tl::Behaviour {
  TL_COMPONENT(EnvironmentMarks, tl::Behaviour)
 public:
  tl::Ref<tl::Object> snow_mark, forest_mark;
  tl::Ref<tl::Image> backdrop;
  std::vector<tl::Ref<tl::Image>> tiles;
  void on_late_frame() override;
};

// Cameras that draw a model into the rectangle of a widget each (a thumbnail): each camera
// draws while its widget shows, and only there.
class ModelThumbnails : public tl::Behaviour {
  TL_COMPONENT(ModelThumbnails, tl::Behaviour)
 public:
  struct Picture {
    tl::Ref<tl::Object> frame;
    tl::Ref<tl::Camera> camera;
  };
  std::vector<Picture> pictures;
  void on_late_frame() override;
};

// Chevrons at the ends of a scrolling row that show while more of the row lies that way.
class ScrollHint : public tl::Behaviour {
  TL_COMPONENT(ScrollHint, tl::Behaviour)
 public:
  tl::Ref<tl::Object> left, right;
  void on_late_frame() override;
};

}  // namespace menus_ui

namespace menus_ui {

// The name of the rifle the gun shop has on show.
class RifleNameLabel : public tl::Behaviour {
  TL_COMPONENT(RifleNameLabel, tl::Behaviour)
 public:
  void on_late_frame() override;
};

}  // namespace menus_ui

namespace menus_ui {

// Widens a showcase camera's view on screens narrower than 16:9, so the model on show keeps
// the same share of the screen's width and stays clear of the panels at the sides.
class ShowcaseFraming : public tl::Behaviour {
  TL_COMPONENT(ShowcaseFraming, tl::Behaviour)
 public:
  float wide_fov = 35;  // at 16:9 and wider
  void on_late_frame() override;
};

}  // namespace menus_ui
