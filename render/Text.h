#pragma once
// Text layout with stb_truetype: rich-text tags, word wrap, alignment, and a glyph cache
// the renderer uploads as textures. Works without a GL context (measuring, tests).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/DrawList.h"
#include "render/Fonts.h"

namespace tl {

struct TextStyle {
  float size = 24;
  bool bold = false;
  Color color = Color::white();
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  bool wrap = true;
  float line_spacing = 1;
  int visible_chars = -1;
};

struct GlyphQuad {
  Rect rect;                        // screen pixels
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  Color color;
  int page = 0;
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;
  float width = 0, height = 0;      // of the laid-out block
  int lines = 0;
  // The text that made each line, tags removed (what the word wrap decided).
  std::vector<std::string> line_text;
};

// An 8-bit coverage page of the glyph cache.
struct GlyphPage {
  static constexpr int kSize = 1024;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kSize * kSize, 0);
  bool dirty = true;
  uint64_t revision = 0;           // bumps whenever glyphs are added
  int shelf_x = 1, shelf_y = 1, shelf_h = 0;
};

class TextEngine {
 public:
  static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr const char* kIconFont = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
  // Code points of the icon font's glyphs (a private-use block).
  static bool is_icon(uint32_t cp);

  // The fonts installed with the program win over the system's (render/Fonts.h).
  explicit TextEngine(const std::string& regular = find_font("DejaVuSans.ttf", kRegularFont),
                      const std::string& bold = find_font("DejaVuSans-Bold.ttf", kBoldFont));
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // False when a font file could not be read; `error()` says which.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Lays `text` out inside `box` (its x/y is where the block goes).
  TextLayout layout(std::string_view text, const TextStyle& style, Rect box);
  // Size of the block, wrapped at `wrap_width` when it is > 0.
  TextLayout measure(std::string_view text, float size, bool bold = false, float wrap_width = 0);

  const std::vector<GlyphPage>& pages() const { return pages_; }
  void mark_uploaded(int page) { pages_[static_cast<size_t>(page)].dirty = false; }

  static constexpr float kMinSize = 1, kMaxSize = 256;

 private:
  struct Font;
  struct Glyph {
    int page = -1;
    int x = 0, y = 0, w = 0, h = 0;  // in the page
    float xoff = 0, yoff = 0, advance = 0;
  };
  const Glyph& glyph(int font, int px, uint32_t cp);
  bool load(Font& f, const std::string& path);

  std::unique_ptr<Font> fonts_[3];
  std::map<uint64_t, Glyph> glyphs_;
  std::vector<GlyphPage> pages_;
  bool ok_ = false;
  std::string error_;
};

// Rich text split into styled characters; exposed for the typewriter and tests.
struct StyledChar {
  uint32_t codepoint;
  float size;
  bool bold;
  Color color;
};
std::vector<StyledChar> parse_rich_text(std::string_view text, float base_size, bool bold, Color color);
// The text without its recognised tags.
std::string strip_rich_text(std::string_view text);

}  // namespace tl
