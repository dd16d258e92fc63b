#pragma once
// Tiny helpers for laying out the gameplay interface in reference pixels (1280 x 720).
#include <string>

#include "platform/core/Scene.h"
#include "platform/core/Ui.h"

namespace gui {

// Anchors by name: a widget's anchor point inside its parent (0..1, y up).
inline constexpr tl::Vec2 kCenter{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0}, kLeft{0, 0.5f}, kRight{1, 0.5f},
    kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0};

tl::Object& widget(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size);
tl::Object& panel(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Color color, bool active);
tl::Text& text(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
               const std::string& value, int font_size = 28, tl::Color color = tl::Color::white());
tl::Image& image(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
                 tl::Color color, const std::string& sprite = {});
// A button with a label; `target`'s operation `op` runs on a tap.
tl::Button& button(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
                   const std::string& label, tl::Component& target, const std::string& op);
tl::Slider& slider(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
                   float max_value);

}  // namespace gui
