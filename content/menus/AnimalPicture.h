#pragma once
// Side views of the animals for the level tiles, drawn on the CPU once per kind: the
// interface is drawn over every camera on the level list, so a camera cannot show them.
#include <memory>
#include <string>

#include "content/animals/AnimalKinds.h"
#include "platform/core/Engine.h"
#include "platform/core/UiPictures.h"

namespace menus_ui {

// The tile pictures' shape in pixels (an image showing one keeps this 2:1 shape).
inline constexpr int kAnimalPictureWidth = 192, kAnimalPictureHeight = 96;

// The kind seen from its left side, head to the right, on a transparent ground: its mesh
// in orthographic projection with a depth buffer, vertex colours lit by a fixed light.
// Built afresh every call.
tl::UiPicture draw_animal_side(AnimalKind kind, int width, int height);

// The picture's sprite name ("animal_Moose"); the first call per kind draws it and hands
// it to the window's pictures.
std::string animal_picture_sprite(AnimalKind kind);

// Dims a tile's picture to a shadow while the tile's lock overlay shows.
class LockedPictureShade : public tl::Behaviour {
  TL_COMPONENT(LockedPictureShade, tl::Behaviour)
 public:
  tl::Ref<tl::Object> lock;
  void on_late_frame() override;
};

}  // namespace menus_ui
