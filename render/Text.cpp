/*
 * Turns tagged UTF-8 text into positioned glyph quads and keeps the rasterised glyphs in shared
 * pages. layout() splits the text into styled characters, fetches a cached glyph for each, wraps
 * them into lines of indices, then aligns the lines and emits quads. One tag walker serves both
 * parsing and stripping, so the two agree on what is a tag and what is plain text. Laying out or
 * measuring can add glyphs to the pages, so dirty pages have to be uploaded after layout and
 * before the quads are drawn. Without a regular face the layout stays empty.
 */
#include "render/Text.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tl {

// `info` points into `data`, so the bytes have to stay unchanged and alive for as long as the font
// is used. The three metrics are in font units and need scaling to pixels.
struct TextEngine::Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, gap = 0;
};

namespace {

// Decodes the code point at `i`, which must be inside `s`, and moves `i` past it. Malformed or
// cut-off sequences give U+FFFD and skip a single byte, so a valid character right after is still
// found. Example: E2 82 AC has length 3 and builds 0x2, 0x82, 0x20AC.
uint32_t next_utf8(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = b(i + static_cast<size_t>(k));
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  i += static_cast<size_t>(len);
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

// Takes a lower-case name, #rrggbb or #rrggbbaa, each with or without double quotes, and writes
// `out` only on success. "#ff8000" gives 1, 128/255, 0, and alpha 1 because the fourth value
// starts at 255.
bool parse_color(std::string_view v, Color& out) {
  struct Named {
    const char* name;
    Color c;
  };
  static const Named names[] = {{"red", {1, 0, 0, 1}},       {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},
                                {"white", {1, 1, 1, 1}},     {"black", {0, 0, 0, 1}},      {"yellow", {1, 1, 0, 1}},
                                {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
                                {"cyan", {0, 1, 1, 1}},      {"magenta", {1, 0, 1, 1}},    {"lime", {0, 1, 0, 1}}};
  if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
  for (auto& n : names)
    if (v == n.name) {
      out = n.c;
      return true;
    }
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != '#') return false;
  unsigned vals[4] = {0, 0, 0, 255};
  for (size_t k = 0; k < (v.size() - 1) / 2; ++k) {
    unsigned x = 0;
    for (size_t d = 0; d < 2; ++d) {
      char ch = v[1 + k * 2 + d];
      int h = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
      if (h < 0) return false;
      x = x * 16 + static_cast<unsigned>(h);
    }
    vals[k] = x;
  }
  out = {vals[0] / 255.0f, vals[1] / 255.0f, vals[2] / 255.0f, vals[3] / 255.0f};
  return true;
}

enum class TagKind { None, Size, SizeEnd, Bold, BoldEnd, Italic, ItalicEnd, ColorTag, ColorEnd };

// `length` counts the bytes from '<' through '>'. It can be set while `kind` is None, so test the
// kind first.
struct Tag {
  TagKind kind = TagKind::None;
  float size = 0;
  Color color;
  size_t length = 0;
};

// A recognised tag at s[i] == '<', or kind None (then the '<' is plain text).
Tag read_tag(std::string_view s, size_t i) {
  Tag t;
  size_t close = s.find('>', i);
  // A '>' more than 40 bytes away does not close a tag, so a stray '<' in prose stays text.
  if (close == std::string_view::npos || close - i > 40) return t;
  std::string_view body = s.substr(i + 1, close - i - 1);
  t.length = close - i + 1;
  if (body == "b") t.kind = TagKind::Bold;
  else if (body == "/b") t.kind = TagKind::BoldEnd;
  else if (body == "i") t.kind = TagKind::Italic;
  else if (body == "/i") t.kind = TagKind::ItalicEnd;
  else if (body == "/size") t.kind = TagKind::SizeEnd;
  else if (body == "/color") t.kind = TagKind::ColorEnd;
  else if (body.substr(0, 5) == "size=") {
    std::string num(body.substr(5));
    char* end = nullptr;
    float v = std::strtof(num.c_str(), &end);
    // The whole value has to be a finite number above zero: "12px" stops at 'p' and is refused,
    // and the negated comparison also catches NaN.
    if (num.empty() || !end || *end != '\0' || !(v > 0) || !std::isfinite(v)) return {};
    t.kind = TagKind::Size;
    t.size = v;
  } else if (body.substr(0, 6) == "color=") {
    if (!parse_color(body.substr(6), t.color)) return {};
    t.kind = TagKind::ColorTag;
  }
  return t;
}

// Walks the text; calls `on_char(cp, index_in_text)` for plain characters and `on_tag` for tags
// that apply (a closing tag with nothing open is plain text).
template <class OnChar, class OnTag>
void walk_rich(std::string_view text, int& open_size, int& open_bold, int& open_italic, int& open_color, OnChar on_char, OnTag on_tag) {
  // The four counters belong to the caller and must start at zero. A closing tag applies only
  // while its counter is positive, so none goes negative: "a</b>" yields five plain characters.
  // `on_char` gets the byte offsets before and after the character.
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      Tag t = read_tag(text, i);
      bool applies = t.kind != TagKind::None;
      if (t.kind == TagKind::SizeEnd) applies = open_size > 0;
      if (t.kind == TagKind::BoldEnd) applies = open_bold > 0;
      if (t.kind == TagKind::ItalicEnd) applies = open_italic > 0;
      if (t.kind == TagKind::ColorEnd) applies = open_color > 0;
      if (applies) {
        switch (t.kind) {
          case TagKind::Size: ++open_size; break;
          case TagKind::SizeEnd: --open_size; break;
          case TagKind::Bold: ++open_bold; break;
          case TagKind::BoldEnd: --open_bold; break;
          case TagKind::Italic: ++open_italic; break;
          case TagKind::ItalicEnd: --open_italic; break;
          case TagKind::ColorTag: ++open_color; break;
          case TagKind::ColorEnd: --open_color; break;
          case TagKind::None: break;
        }
        on_tag(t);
        i += t.length;
        continue;
      }
    }
    size_t at = i;
    // Moves `i` by at least one byte even on malformed input, which guarantees that the loop ends.
    uint32_t cp = next_utf8(text, i);
    on_char(cp, at, i);
  }
}

}  // namespace

// Sizes and colours are stacks with the base value at the bottom. The walker passes on a closing
// tag only when one is open, so the base is never popped and back() stays valid. With base 24,
// "<size=30>a<size=20>b</size>c</size>d" gives 30, 20, 30, 24. Italic tags are removed but leave
// no mark on the characters.
std::vector<StyledChar> parse_rich_text(std::string_view text, float base_size, bool bold, Color color) {
  std::vector<StyledChar> out;
  std::vector<float> sizes{base_size};
  std::vector<Color> colors{color};
  int bold_depth = 0;
  int os = 0, ob = 0, oi = 0, oc = 0;
  walk_rich(
      text, os, ob, oi, oc,
      [&](uint32_t cp, size_t, size_t) { out.push_back({cp, sizes.back(), bold || bold_depth > 0, colors.back()}); },
      [&](const Tag& t) {
        switch (t.kind) {
          case TagKind::Size: sizes.push_back(t.size); break;
          case TagKind::SizeEnd: sizes.pop_back(); break;
          case TagKind::Bold: ++bold_depth; break;
          case TagKind::BoldEnd: --bold_depth; break;
          case TagKind::ColorTag: colors.push_back(t.color); break;
          case TagKind::ColorEnd: colors.pop_back(); break;
          default: break;
        }
      });
  return out;
}

// Copies the source bytes of each plain character rather than re-encoding it, so malformed bytes
// come through unchanged.
std::string strip_rich_text(std::string_view text) {
  std::string out;
  int os = 0, ob = 0, oi = 0, oc = 0;
  walk_rich(
      text, os, ob, oi, oc, [&](uint32_t, size_t from, size_t to) { out.append(text.substr(from, to - from)); },
      [](const Tag&) {});
  return out;
}

// Only the regular face decides ok(). A bold or icon face that fails leaves a null slot, which
// layout() tests before choosing a font.
TextEngine::TextEngine(const std::string& regular, const std::string& bold) {
  fonts_[0] = std::make_unique<Font>();
  fonts_[1] = std::make_unique<Font>();
  ok_ = load(*fonts_[0], regular);
  // Without the bold face, bold text falls back to the regular one.
  if (ok_ && !load(*fonts_[1], bold)) {
    std::fprintf(stderr, "timberline: %s; bold text uses the regular face\n", error_.c_str());
    error_.clear();
    fonts_[1] = nullptr;
  }
  // Icons (pause, reload, scope ...) are glyphs of the icon font, drawn like any letter.
  fonts_[2] = std::make_unique<Font>();
  // load() overwrites `error_` on failure; putting the old value back keeps a missing icon face
  // out of error().
  std::string err = error_;
  if (ok_ && !load(*fonts_[2], find_font("fontawesome-webfont.ttf", kIconFont))) fonts_[2] = nullptr;
  error_ = err;
}

bool TextEngine::is_icon(uint32_t cp) { return cp >= 0xF000 && cp < 0xF300; }

// Defined here because deleting the fonts needs the full Font type, which the header only
// declares.
TextEngine::~TextEngine() = default;

bool TextEngine::load(Font& f, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "cannot read font " + path;
    return false;
  }
  f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file counts as unusable before stb_truetype gets to read any bytes. Index 0 picks the
  // first face of a collection.
  int offset = f.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(f.data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f.info, f.data.data(), offset)) {
    error_ = "not a usable TrueType font: " + path;
    return false;
  }
  stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.gap);
  return true;
}

// The key holds the font from bit 40, the pixel size from bit 24 and the code point below; code
// points need 21 bits and sizes stop at 256, so the fields cannot mix. The returned reference
// stays valid while more glyphs are added, because std::map does not move its nodes. The chosen
// font slot must not be null.
const TextEngine::Glyph& TextEngine::glyph(int font, int px, uint32_t cp) {
  uint64_t key = (static_cast<uint64_t>(font) << 40) | (static_cast<uint64_t>(px) << 24) | cp;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Font& f = *fonts_[font];
  Glyph g;
  float sc = stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(px));
  int gi = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
  // A code point the face lacks is shown as U+FFFD, or as '?' if that is missing too, and is
  // cached under the code point asked for.
  if (gi == 0 && cp != ' ') gi = stbtt_FindGlyphIndex(&f.info, 0xFFFD);
  if (gi == 0 && cp != ' ') gi = stbtt_FindGlyphIndex(&f.info, '?');
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&f.info, gi, &adv, &lsb);
  g.advance = static_cast<float>(adv) * sc;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&f.info, gi, sc, sc, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  // Glyphs without pixels, such as a space, and those too big for a page keep page -1: layout()
  // draws no quad for them but still advances.
  if (w > 0 && h > 0 && w < GlyphPage::kSize - 2 && h < GlyphPage::kSize - 2) {
    if (pages_.empty()) pages_.emplace_back();
    GlyphPage* p = &pages_.back();
    // Glyphs fill a page in rows, each as tall as its tallest glyph, with a one-pixel gap between
    // neighbours. At shelf_x 1000 a glyph 30 wide would need 1031 pixels, so it starts a new row.
    if (p->shelf_x + w + 1 > GlyphPage::kSize) {
      p->shelf_x = 1;
      p->shelf_y += p->shelf_h + 1;
      p->shelf_h = 0;
    }
    // Adding a page can move the others in memory, so `p` has to be taken again. Only the last
    // page receives glyphs.
    if (p->shelf_y + h + 1 > GlyphPage::kSize) {
      pages_.emplace_back();
      p = &pages_.back();
    }
    g.page = static_cast<int>(pages_.size()) - 1;
    g.x = p->shelf_x;
    g.y = p->shelf_y;
    g.w = w;
    g.h = h;
    stbtt_MakeGlyphBitmap(&f.info, &p->pixels[static_cast<size_t>(g.y * GlyphPage::kSize + g.x)], w, h, GlyphPage::kSize, sc, sc, gi);
    p->shelf_x += w + 1;
    p->shelf_h = std::max(p->shelf_h, h);
    p->dirty = true;
    ++p->revision;
  }
  g.xoff = static_cast<float>(x0);
  g.yoff = static_cast<float>(y0);
  return glyphs_.emplace(key, g).first->second;
}

TextLayout TextEngine::layout(std::string_view text, const TextStyle& style, Rect box) {
  TextLayout out;
  if (!ok_) return out;
  float base = std::clamp(std::isfinite(style.size) ? style.size : 24.0f, kMinSize, kMaxSize);
  auto chars = parse_rich_text(text, base, style.bold, style.color);

  struct Item {
    const Glyph* g;
    int font, px;
    float advance;
  };
  // Runs parallel to `chars`: items[k] measures chars[k], and the lines below hold such indices.
  std::vector<Item> items(chars.size());
  for (size_t k = 0; k < chars.size(); ++k) {
    auto& c = chars[k];
    if (c.codepoint == '\t') c.codepoint = ' ';
    // An icon takes the icon face even in bold text; with that face missing it is treated like any
    // other letter.
    int font = is_icon(c.codepoint) && fonts_[2] ? 2 : c.bold && fonts_[1] ? 1 : 0;
    int px = static_cast<int>(std::lround(std::clamp(c.size, kMinSize, kMaxSize)));
    const Glyph& g = glyph(font, px, c.codepoint == '\n' || c.codepoint == '\r' ? ' ' : c.codepoint);
    // Line breaks keep a slot with zero advance, so indices still match the parsed text.
    items[k] = {&g, font, px, c.codepoint == '\n' || c.codepoint == '\r' ? 0.0f : g.advance};
  }
  auto metrics = [&](int font, int px, float& asc, float& desc, float& gap) {
    Font& f = *fonts_[font];
    float sc = stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(px));
    asc = static_cast<float>(f.ascent) * sc;
    desc = static_cast<float>(-f.descent) * sc;
    gap = static_cast<float>(f.gap) * sc;
  };

  // Greedy word wrap: break at the last space that fits, or inside a word longer than the box.
  std::vector<std::vector<size_t>> lines(1);
  float line_w = 0;
  // A box without width turns wrapping off instead of breaking after every character.
  bool wrap = style.wrap && box.w > 0;
  for (size_t k = 0; k < chars.size(); ++k) {
    uint32_t cp = chars[k].codepoint;
    if (cp == '\r') continue;
    if (cp == '\n') {
      lines.emplace_back();
      line_w = 0;
      continue;
    }
    auto& cur = lines.back();
    // Spaces never start a new line, and a character wider than the box still gets a line of its
    // own. With advances of 10 and a box of 80, the 'r' of "hello world" would reach 90: the line
    // is cut at the space, "wo" moves down and 'r' follows it.
    if (wrap && cp != ' ' && !cur.empty() && line_w + items[k].advance > box.w) {
      size_t space = cur.size();
      for (size_t j = cur.size(); j-- > 0;)
        if (chars[cur[j]].codepoint == ' ') {
          space = j;
          break;
        }
      std::vector<size_t> rest;
      // The space at the break is dropped from both lines. Without one, `rest` stays empty and the
      // word is split before this character.
      if (space < cur.size()) {
        rest.assign(cur.begin() + static_cast<long>(space) + 1, cur.end());
        cur.resize(space);
      }
      // `cur` may dangle after this push, so the code below goes through lines.back().
      lines.push_back(std::move(rest));
      line_w = 0;
      for (size_t j : lines.back()) line_w += items[j].advance;
    }
    lines.back().push_back(k);
    line_w += items[k].advance;
  }

  struct LineInfo {
    float width = 0, ascent = 0, height = 0;
  };
  std::vector<LineInfo> info(lines.size());
  float total_h = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    float asc, desc, gap;
    int base_px = static_cast<int>(std::lround(base));
    metrics(style.bold && fonts_[1] ? 1 : 0, base_px, asc, desc, gap);
    // An empty line keeps the height of the base font; any other takes the largest metrics among
    // its own characters.
    if (!lines[l].empty()) asc = desc = gap = 0;
    float w = 0, visible_w = 0;
    for (size_t k : lines[l]) {
      float a, d, g;
      metrics(items[k].font, items[k].px, a, d, g);
      asc = std::max(asc, a);
      desc = std::max(desc, d);
      gap = std::max(gap, g);
      w += items[k].advance;
      // Trailing spaces are left out of the width, so they do not shift centred or right-aligned
      // lines.
      if (chars[k].codepoint != ' ') visible_w = w;
    }
    info[l] = {visible_w, asc, (asc + desc + gap) * std::max(style.line_spacing, 0.0f)};
    total_h += info[l].height;
    out.width = std::max(out.width, visible_w);
  }
  out.height = total_h;
  out.lines = static_cast<int>(lines.size());

  float y = box.y;
  if (style.valign == VAlign::Middle) y += (box.h - total_h) * 0.5f;
  else if (style.valign == VAlign::Bottom) y += box.h - total_h;
  for (size_t l = 0; l < lines.size(); ++l) {
    float x = box.x;
    if (style.halign == HAlign::Center) x += (box.w - info[l].width) * 0.5f;
    else if (style.halign == HAlign::Right) x += box.w - info[l].width;
    float baseline = std::round(y + info[l].ascent);
    std::string txt;
    for (size_t k : lines[l]) {
      uint32_t cp = chars[k].codepoint;
      // Re-encode for line_text.
      char buf[4];
      // Continuation bytes are filled from the end, six bits each: U+20AC gives AC, then 82, then
      // the lead byte E2.
      int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
      if (n == 1) buf[0] = static_cast<char>(cp);
      else {
        static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (int b = n - 1; b > 0; --b) {
          buf[b] = static_cast<char>(0x80 | (cp & 0x3F));
          cp >>= 6;
        }
        buf[0] = static_cast<char>(lead[n] | cp);
      }
      txt.append(buf, static_cast<size_t>(n));
      const Glyph& g = *items[k].g;
      // Counts spaces and line breaks too, and a negative limit shows everything. Hidden
      // characters still take their place, so text does not reflow while it is revealed.
      bool visible = style.visible_chars < 0 || static_cast<int>(k) < style.visible_chars;
      if (g.page >= 0 && visible) {
        GlyphQuad q;
        // The pen is rounded for drawing only; `x` keeps its fraction so rounding errors do not
        // add up along the line.
        q.rect = {std::round(x) + g.xoff, baseline + g.yoff, static_cast<float>(g.w), static_cast<float>(g.h)};
        constexpr float inv = 1.0f / GlyphPage::kSize;
        q.u0 = static_cast<float>(g.x) * inv;
        q.v0 = static_cast<float>(g.y) * inv;
        q.u1 = static_cast<float>(g.x + g.w) * inv;
        q.v1 = static_cast<float>(g.y + g.h) * inv;
        q.color = chars[k].color;
        q.page = g.page;
        out.glyphs.push_back(q);
      }
      x += items[k].advance;
    }
    out.line_text.push_back(std::move(txt));
    y += info[l].height;
  }
  return out;
}

// Runs the full layout in a box at the origin, so it also fills the glyph cache.
TextLayout TextEngine::measure(std::string_view text, float size, bool bold, float wrap_width) {
  TextStyle s;
  s.size = size;
  s.bold = bold;
  s.wrap = wrap_width > 0;
  return layout(text, s, {0, 0, wrap_width, 0});
}

}  // namespace tl
