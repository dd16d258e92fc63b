#pragma once
// Small builders for the menu scenes' widgets: every widget is an object with a
// RectTransform, placed by anchor, position and size in 1280 x 720 reference pixels.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace menus_ui {

namespace anchor {
inline constexpr tl::Vec2 centre{0.5f, 0.5f};
inline constexpr tl::Vec2 top_left{0, 1};
inline constexpr tl::Vec2 top{0.5f, 1};
inline constexpr tl::Vec2 top_right{1, 1};
inline constexpr tl::Vec2 left{0, 0.5f};
inline constexpr tl::Vec2 right{1, 0.5f};
inline constexpr tl::Vec2 bottom_left{0, 0};
inline constexpr tl::Vec2 bottom{0.5f, 0};
inline constexpr tl::Vec2 bottom_right{1, 0};
}  // namespace anchor

namespace palette {
inline const tl::Color panel{0.07f, 0.09f, 0.08f, 0.92f};
inline const tl::Color dim{0, 0, 0, 0.65f};
inline const tl::Color wood{0.42f, 0.27f, 0.13f, 1};
inline const tl::Color moss{0.24f, 0.38f, 0.18f, 1};
inline const tl::Color amber{0.95f, 0.66f, 0.16f, 1};
inline const tl::Color snow{0.88f, 0.93f, 0.98f, 1};
inline const tl::Color steel{0.32f, 0.36f, 0.4f, 1};
inline const tl::Color red{0.72f, 0.16f, 0.12f, 1};
inline const tl::Color ink{0.08f, 0.08f, 0.08f, 1};
}  // namespace palette

tl::Object& canvas(tl::Scene& s, const std::string& name, int sort_order = 0);
// A plain widget rectangle with no picture.
tl::Object& rect(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size);
// A full-parent rectangle.
tl::Object& fill(tl::Scene& s, tl::Object& parent, const std::string& name);
tl::Image& image(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos,
                 tl::Vec2 size, tl::Color color, const std::string& sprite = {});
tl::Image& fill_image(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Color color,
                      const std::string& sprite = {});
tl::Text& text(tl::Scene& s, tl::Object& parent, const std::string& name, const std::string& value, tl::Vec2 anchor,
               tl::Vec2 pos, tl::Vec2 size, int font_size = 24, tl::Color color = tl::Color::white(),
               tl::TextAnchor align = tl::TextAnchor::MiddleCenter);
// A button with an optional label child named "Text"; the click calls `op` on `target`.
tl::Button& button(tl::Scene& s, tl::Object& parent, const std::string& name, const std::string& label,
                   tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size, tl::Color color, tl::Component* target = nullptr,
                   const std::string& op = {}, tl::Value arg = {});
tl::Slider& slider(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos,
                   tl::Vec2 size, float min_value, float max_value, tl::Color fill_color);
// An icon glyph with a small caption under it, as the label of a square button.
void icon_label(tl::Scene& s, tl::Object& button, const char* glyph, const std::string& caption, tl::Color color);
// A bar image that fills from the left (loading bars).
tl::Image& fill_bar(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos,
                    tl::Vec2 size, tl::Color color, float start_fill);

}  // namespace menus_ui
