/*
 * Turns the interface's commands into an ordered list of quads that needs less blending and fewer
 * draw calls. Planner first records the commands as items in painting order, keeping plain upright
 * rectangles apart from pictures, text and turned shapes. When flattening, hide_and_lift() drops
 * covered draws and gives the rest a sort key, compose() merges the rectangles into regions and
 * sorts by those keys, and group_batches() gathers quads of the same state. The keys link these
 * steps, so they must run in that order. Texture cells, worked out beforehand per image, let large
 * pictures be cut into clear, one-colour and textured parts.
 */
#include "render/UiDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/Text.h"

namespace tl {

namespace {

// Colours go to the GPU as bytes: what rounds to 255 is opaque, to 0 is nothing.
bool solid(float a) { return a >= 254.5f / 255.0f; }
// Written as a negated comparison so that a NaN alpha counts as invisible.
bool invisible(float a) { return !(a >= 0.5f / 255.0f); }

// Holds two corners, not a size. The negated tests make a box with NaN coordinates empty.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x1 > x0) || !(y1 > y0); }
  double area() const { return empty() ? 0.0 : static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0); }
};
// Boxes that do not meet give an inverted result, which empty() reports and area() counts as 0.
Box meet(const Box& a, const Box& b) { return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)}; }
// Boxes that merely share an edge do not overlap.
bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }
bool contains(const Box& outer, const Box& in) { return outer.x0 <= in.x0 && outer.y0 <= in.y0 && outer.x1 >= in.x1 && outer.y1 >= in.y1; }

struct Item {
  bool plain = false;      // a rectangle of one colour: composed by regions
  Box box;                 // plain: its pixels; otherwise bounds
  Color color;             // plain: its colour
  UiQuadOut quad;          // otherwise: the quad as drawn
  bool any_tint = false;   // takes any tint (its colour is all it has); else only darkening
  bool dropped = false;
  // Place in the final order: plain rectangle i has 2 * i, any other draw an odd number that falls
  // between two rectangles.
  int key = 0;
};

// Corners run from the top left clockwise, the same order as `local` and `uv`, which are left
// untouched.
void set_rect(UiQuadOut& q, const Box& b) {
  q.corners[0] = {b.x0, b.y0};
  q.corners[1] = {b.x1, b.y0};
  q.corners[2] = {b.x1, b.y1};
  q.corners[3] = {b.x0, b.y1};
}

// Not turned: its corners are its bounds'.
bool upright(const UiQuadOut& q) {
  return q.corners[0].y == q.corners[1].y && q.corners[1].x == q.corners[2].x && q.corners[2].y == q.corners[3].y &&
         q.corners[3].x == q.corners[0].x;
}

// Ignores the clip, and for a turned quad is larger than the shape itself.
Box bounds(const UiQuadOut& q) {
  Box b{q.corners[0].x, q.corners[0].y, q.corners[0].x, q.corners[0].y};
  for (const Vec2& c : q.corners) {
    b.x0 = std::min(b.x0, c.x);
    b.y0 = std::min(b.y0, c.y);
    b.x1 = std::max(b.x1, c.x);
    b.y1 = std::max(b.y1, c.y);
  }
  return b;
}

// One colour stacked over another, premultiplied: what lies below is kept by `keep`.
struct Stack {
  // Layers are added from the bottom up. Opaque white then black at alpha 0.5 gives r = 0.5 and
  // keep = 0: solid mid grey in a single quad.
  float r = 0, g = 0, b = 0, keep = 1;
  void over(const Color& c) {
    r = c.r * c.a + (1 - c.a) * r;
    g = c.g * c.a + (1 - c.a) * g;
    b = c.b * c.a + (1 - c.a) * b;
    keep *= 1 - c.a;
  }
  // Exact comparison is enough: the same colours stacked in the same order give the same floats,
  // and a near miss only costs an extra quad.
  bool operator==(const Stack& o) const { return r == o.r && g == o.g && b == o.b && keep == o.keep; }
  // Undoes the premultiplication, since quads carry plain colour and alpha; an empty stack would
  // divide by zero.
  Color straight() const {
    float a = 1 - keep;
    return a > 0 ? Color{r / a, g / a, b / a, a} : Color{0, 0, 0, 0};
  }
};

// Rectangles merged into one quad for a region; `key` is that of the topmost rectangle among them.
struct Piece {
  int key;
  Stack s;
  bool operator==(const Piece& o) const { return key == o.key && s == o.s; }
};

// Meant for a single run(): items and clips are not cleared between runs. The text engine and
// texture table are held by reference and must outlive it.
class Planner {
 public:
  Planner(TextEngine& text, const UiTextureTable& textures, const UiPlanOptions& o) : text_(text), textures_(textures), opt_(o) {}

  std::vector<UiQuadOut> run(const std::vector<UiCommand>& commands, UiPlanStats* stats, const UiBackdrop* backdrop) {
    // The backdrop comes first, as solid rectangles that are only composed with, never drawn.
    if (backdrop && opt_.flatten && solid(backdrop->color.a))
      for (const Rect& r : backdrop->rects) {
        Item it;
        it.plain = true;
        it.box = {r.x, r.y, r.x + r.w, r.y + r.h};
        it.color = backdrop->color;
        if (!it.box.empty()) items_.push_back(it);
      }
    // Taken before any command is added, so a smaller index means backdrop from here on.
    backdrop_items_ = static_cast<int>(items_.size());
    for (const UiCommand& cmd : commands) {
      if (auto* q = std::get_if<UiQuad>(&cmd)) add_quad(*q);
      else if (auto* t = std::get_if<UiText>(&cmd)) add_text(*t);
      else if (auto* c = std::get_if<UiPushClip>(&cmd)) push_clip(c->rect);
      else if (!clips_.empty()) clips_.pop_back();
    }
    std::vector<UiQuadOut> out;
    // Without flattening the items come out one for one, in command order.
    if (!opt_.flatten) {
      for (Item& it : items_) {
        if (it.plain) {
          UiQuadOut q;
          set_rect(q, it.box);
          q.color = it.color;
          out.push_back(q);
        } else {
          out.push_back(it.quad);
        }
      }
    } else {
      hide_and_lift();
      out = compose();
    }
    if (stats) {
      // The pixel counts add to what the caller passed, while `quads` is overwritten. Items that
      // were dropped as hidden still count as input.
      for (size_t i = static_cast<size_t>(backdrop_items_); i < items_.size(); ++i) stats->pixels_in += items_[i].box.area();
      for (const UiQuadOut& q : out) stats->pixels_out += meet(bounds(q), clip_box(q)).area();
      stats->quads = static_cast<int>(out.size());
    }
    return out;
  }

 private:
  TextEngine& text_;
  const UiTextureTable& textures_;
  UiPlanOptions opt_;
  std::vector<Item> items_;
  int backdrop_items_ = 0;  // the first items: what lies under the interface
  std::vector<Rect> clips_;

  // Without a clip the box is practically endless, so meeting it changes nothing.
  static Box clip_box(const UiQuadOut& q) {
    if (!q.clipped) return {-1e30f, -1e30f, 1e30f, 1e30f};
    return {static_cast<float>(q.clip[0]), static_cast<float>(q.clip[1]), static_cast<float>(q.clip[2]), static_cast<float>(q.clip[3])};
  }

  // Stores the overlap with the clip around it, so looking at the innermost entry is enough. Clips
  // that do not meet get size zero rather than a negative one.
  void push_clip(Rect r) {
    if (!clips_.empty()) {
      const Rect& o = clips_.back();
      float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
      float x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
      r = {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
    }
    clips_.push_back(r);
  }

  // The scissor of the current clip (whole pixels), or false when nothing may show.
  bool scissor(UiQuadOut& q) const {
    if (clips_.empty()) return true;
    const Rect& c = clips_.back();
    q.clipped = true;
    // Rounds outwards: a clip from 10.3 to 20.2 becomes 10 to 21, so pixels it covers in part are
    // kept.
    q.clip[0] = static_cast<int>(std::floor(c.x));
    q.clip[1] = static_cast<int>(std::floor(c.y));
    q.clip[2] = static_cast<int>(std::ceil(c.x + c.w));
    q.clip[3] = static_cast<int>(std::ceil(c.y + c.h));
    return q.clip[2] > q.clip[0] && q.clip[3] > q.clip[1];
  }

  // The item's box is the part left after clipping and serves the hiding and overlap tests; the
  // quad keeps its full corners and its clip. Draws clipped away entirely are not recorded.
  void add_other(UiQuadOut q, bool any_tint) {
    Item it;
    it.box = meet(bounds(q), clip_box(q));
    if (it.box.empty()) return;
    if (!opt_.flatten) q.blend = true;
    it.quad = q;
    it.any_tint = any_tint;
    items_.push_back(it);
  }

  void add_quad(const UiQuad& in) {
    // The negated size tests also refuse NaN.
    if (in.color.a <= 0 || !(in.rect.w > 0) || !(in.rect.h > 0)) return;
    float amount = std::clamp(std::isfinite(in.fill_amount) ? in.fill_amount : 0.0f, 0.0f, 1.0f);
    if (in.fill != FillMode::None && amount <= 0) return;
    UiQuadOut q;
    q.color = in.color;
    if (!scissor(q)) return;
    // Local 0..1 corners (top-left, top-right, bottom-right, bottom-left), cut for linear fills.
    float lx0 = 0, ly0 = 0, lx1 = 1, ly1 = 1;
    // Position and texture coordinates are cut by the same fractions, so a fill reveals the
    // picture without squeezing it. Horizontal from the right at 0.25 sets lx0 to 0.75: the right
    // quarter, showing the texture's right quarter.
    if (in.fill == FillMode::Horizontal) {
      if (in.fill_origin == FillOrigin::Right) lx0 = 1 - amount;
      else lx1 = amount;
    } else if (in.fill == FillMode::Vertical) {
      if (in.fill_origin == FillOrigin::Top) ly1 = amount;
      else ly0 = 1 - amount;
    }
    const float locals[4][2] = {{lx0, ly0}, {lx1, ly0}, {lx1, ly1}, {lx0, ly1}};
    // The pivot is the centre of the whole rectangle, so a partly filled quad turns about the same
    // point as a full one.
    float cx = in.rect.x + in.rect.w * 0.5f, cy = in.rect.y + in.rect.h * 0.5f;
    float rot = std::isfinite(in.rotation) ? std::fmod(in.rotation, 360.0f) : 0.0f;
    float ca = std::cos(rot * kDeg2Rad), sa = std::sin(rot * kDeg2Rad);
    for (int k = 0; k < 4; ++k) {
      q.local[k][0] = locals[k][0];
      q.local[k][1] = locals[k][1];
      q.uv[k][0] = in.u0 + (in.u1 - in.u0) * locals[k][0];
      q.uv[k][1] = in.v0 + (in.v1 - in.v0) * locals[k][1];
      // Texture rows are stored top first, so v grows downwards like the screen.
      float x = in.rect.x + in.rect.w * locals[k][0] - cx, y = in.rect.y + in.rect.h * locals[k][1] - cy;
      q.corners[k] = rot == 0 ? Vec2{cx + x, cy + y} : Vec2{cx + x * ca - y * sa, cy + x * sa + y * ca};
    }
    // A nearly full circle is drawn as an ordinary quad, which may then go unblended or be cut.
    if (in.fill == FillMode::Radial360 && amount < 0.9999f) {
      static const float start[] = {kPi, 0, kPi / 2, -kPi / 2};  // Left, Right, Bottom, Top (y down)
      q.radial = true;
      q.params[1] = in.fill_clockwise ? 1.0f : 2.0f;
      q.params[2] = amount;
      q.params[3] = start[static_cast<int>(in.fill_origin)];
    }
    bool plain = textures_.plain(in.texture);
    if (plain && !q.radial && rot == 0) {
      Item it;
      it.plain = true;
      // The clip goes into the box itself, so a plain rectangle needs no scissor later.
      it.box = meet(bounds(q), clip_box(q));
      it.color = in.color;
      if (!it.box.empty()) items_.push_back(it);
      return;
    }
    if (plain) {
      // A radial fill leaves part of its quad uncovered, so it blends even when its colour is
      // solid.
      q.blend = !(solid(in.color.a) && !q.radial);
      add_other(q, true);
      return;
    }
    q.shade = UiShade::Texture;
    q.texture = in.texture;
    const UiTextureCells* cells = textures_.find(in.texture);
    q.blend = !(cells && cells->opaque && solid(in.color.a) && !q.radial);
    // Cutting needs an upright, complete picture of at least 9216 pixels, the area of a 96 by 96
    // square.
    if (opt_.flatten && cells && !cells->empty() && !q.radial && rot == 0 && bounds(q).area() >= 96.0 * 96.0)
      add_cut(q, *cells);
    else
      add_other(q, false);
  }

  // A picture cut along its texture's cells: clear cells are left out, solid ones unblended.
  void add_cut(const UiQuadOut& q, const UiTextureCells& cells) {
    float u0 = q.uv[0][0], v0 = q.uv[0][1], u1 = q.uv[2][0], v1 = q.uv[2][1];
    Box b = bounds(q);
    // The edge calculation divides by these spans and expects them to rise, so mirrored or flat
    // coordinates are drawn whole.
    if (!(u1 > u0) || !(v1 > v0)) return add_other(q, false);
    // Screen positions of the cell edges that fall inside the quad, the quad's own edges first and last.
    auto edges = [](float t0, float t1, float s0, float s1, int n, std::vector<float>& at, std::vector<int>& cell) {
      // Leaves one more edge in `at` than cells in `cell`. With t from 0.1 to 0.6, n = 4 and s
      // from 0 to 100, the cells are 0, 1 and 2 and the edges 0, 30, 80, 100. The last edge is set
      // to s1 exactly, so rounding cannot leave a seam at the border.
      at.assign(1, s0);
      cell.clear();
      int c0 = std::clamp(static_cast<int>(std::floor(t0 * static_cast<float>(n))), 0, n - 1);
      int c1 = std::clamp(static_cast<int>(std::ceil(t1 * static_cast<float>(n))) - 1, c0, n - 1);
      for (int c = c0; c <= c1; ++c) {
        cell.push_back(c);
        float t = c == c1 ? t1 : static_cast<float>(c + 1) / static_cast<float>(n);
        at.push_back(c == c1 ? s1 : s0 + (s1 - s0) * (t - t0) / (t1 - t0));
      }
    };
    std::vector<float> xs, ys;
    std::vector<int> cx, cy;
    edges(u0, u1, b.x0, b.x1, cells.cols, xs, cx);
    edges(v0, v1, b.y0, b.y1, cells.rows, ys, cy);
    auto uv_at = [&](float s, float s0, float s1, float t0, float t1) { return t0 + (t1 - t0) * (s - s0) / (s1 - s0); };
    // Runs of like cells along each row, then runs alike in consecutive rows as one.
    struct Run {
      size_t c0, c1, r0, r1;
      uint8_t kind;  // clear, uniform or picture
      Color tone;
    };
    // Opaque cells of varied colour need the texture just as mixed ones do, so they count as one
    // kind and form longer runs.
    auto kind_of = [&](size_t r, size_t c) {
      uint8_t k = cells.cell[static_cast<size_t>(cy[r] * cells.cols + cx[c])];
      return k == UiTextureCells::kSolid ? static_cast<uint8_t>(UiTextureCells::kMixed) : k;
    };
    auto tone_of = [&](size_t r, size_t c) { return cells.uniform[static_cast<size_t>(cy[r] * cells.cols + cx[c])]; };
    auto same_tone = [](const Color& a, const Color& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // `open` holds the runs that reach the current row, `runs` the finished ones. A 4 by 4 grid
    // with a clear border around a mixed 2 by 2 centre ends as five runs: top, left, centre, right
    // and bottom, of which only the centre is drawn.
    std::vector<Run> runs, open, row;
    for (size_t r = 0; r < cy.size(); ++r) {
      row.clear();
      for (size_t c = 0; c < cx.size();) {
        uint8_t kind = kind_of(r, c);
        Color tone = tone_of(r, c);
        size_t e = c + 1;
        while (e < cx.size() && kind_of(r, e) == kind && (kind != UiTextureCells::kUniform || same_tone(tone_of(r, e), tone))) ++e;
        row.push_back({c, e, r, r + 1, kind, tone});
        c = e;
      }
      std::vector<Run> carried;
      for (Run& n : row) {
        auto it = std::find_if(open.begin(), open.end(), [&](const Run& o) {
          return o.c0 == n.c0 && o.c1 == n.c1 && o.kind == n.kind && (n.kind != UiTextureCells::kUniform || same_tone(o.tone, n.tone));
        });
        if (it != open.end()) {
          it->r1 = r + 1;
          carried.push_back(*it);
          open.erase(it);
        } else {
          carried.push_back(n);
        }
      }
      // Runs the new row continued were taken out of `open`, so what is left has ended.
      runs.insert(runs.end(), open.begin(), open.end());
      open = std::move(carried);
    }
    runs.insert(runs.end(), open.begin(), open.end());
    // Every quad costs its setup: cut only where what it saves outweighs the extra quads.
    constexpr double kPixelsPerQuad = 500;
    // Clear and one-colour areas count as saved, as neither samples the texture. Four pieces must
    // save at least 1500 pixels. A picture that is clear throughout has no pieces and produces no
    // draw.
    double saved = 0;
    int pieces = 0;
    for (const Run& n : runs) {
      double area = static_cast<double>(xs[n.c1] - xs[n.c0]) * static_cast<double>(ys[n.r1] - ys[n.r0]);
      if (n.kind != UiTextureCells::kClear) ++pieces;
      if (n.kind != UiTextureCells::kMixed) saved += area;
    }
    if (saved < kPixelsPerQuad * (pieces - 1)) return add_other(q, false);
    for (const Run& n : runs) {
      Box pb{xs[n.c0], ys[n.r0], xs[n.c1], ys[n.r1]};
      if (n.kind == UiTextureCells::kUniform) {
        // One colour throughout: a plain rectangle of the picture's colour times the tint.
        Item it;
        it.plain = true;
        it.box = meet(pb, clip_box(q));
        it.color = {q.color.r * n.tone.r, q.color.g * n.tone.g, q.color.b * n.tone.b, q.color.a * n.tone.a};
        if (!it.box.empty() && !invisible(it.color.a)) items_.push_back(it);
      } else if (n.kind == UiTextureCells::kMixed) {
        // The copy keeps tint, texture, blending and clip; corners and texture coordinates are
        // narrowed together so the pieces join up as the whole picture.
        UiQuadOut p = q;
        set_rect(p, pb);
        float pu0 = uv_at(pb.x0, b.x0, b.x1, u0, u1), pu1 = uv_at(pb.x1, b.x0, b.x1, u0, u1);
        float pv0 = uv_at(pb.y0, b.y0, b.y1, v0, v1), pv1 = uv_at(pb.y1, b.y0, b.y1, v0, v1);
        const float uvs[4][2] = {{pu0, pv0}, {pu1, pv0}, {pu1, pv1}, {pu0, pv1}};
        std::copy(&uvs[0][0], &uvs[0][0] + 8, &p.uv[0][0]);
        add_other(p, false);
      }
    }
  }

  void add_text(const UiText& t) {
    if (!text_.ok() || t.text.empty() || t.color.a <= 0) return;
    TextStyle st;
    st.size = t.font_size;
    st.bold = t.bold;
    st.color = t.color;
    st.halign = t.halign;
    st.valign = t.valign;
    st.wrap = t.wrap;
    st.line_spacing = t.line_spacing;
    st.visible_chars = t.visible_chars;
    TextLayout lay = text_.layout(t.text, st, t.rect);
    UiQuadOut base;
    base.shade = UiShade::Glyph;
    base.params[0] = 1;
    if (!scissor(base)) return;
    const float locals[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::copy(&locals[0][0], &locals[0][0] + 8, &base.local[0][0]);
    auto glyph = [&](const GlyphQuad& g, float dx, float dy, Color col) {
      UiQuadOut q = base;
      set_rect(q, {g.rect.x + dx, g.rect.y + dy, g.rect.x + g.rect.w + dx, g.rect.y + g.rect.h + dy});
      const float uvs[4][2] = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
      std::copy(&uvs[0][0], &uvs[0][0] + 8, &q.uv[0][0]);
      q.color = col;
      // For glyphs this field holds the page index in the text engine, counted from 0, not a
      // texture id.
      q.texture = static_cast<uint32_t>(g.page);
      add_other(q, true);
    };
    if (t.outline) {
      // The outline is the glyph drawn eight times around its place, 1 pixel away for small text
      // and 2 at size 48. All outlines are added before the first letter, so none covers a
      // neighbour.
      float w = std::max(1.0f, std::round(t.font_size / 24.0f));
      static const float offs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
      for (const GlyphQuad& g : lay.glyphs)
        for (auto& o : offs) {
          Color oc = t.outline_color;
          // Text faded by a colour tag fades its outline with it.
          oc.a *= g.color.a;
          glyph(g, o[0] * w, o[1] * w, oc);
        }
    }
    for (const GlyphQuad& g : lay.glyphs) glyph(g, 0, 0, g.color);
  }

  // Leaves out what a later opaque rectangle hides, and lifts the rest above the later
  // translucent rectangles that hold them whole (tinted as those would have tinted them),
  // up to the first later draw they cannot pass.
  void hide_and_lift() {
    // Plain rectangles are not dropped here; compose() finds out where they are hidden.
    const int n = static_cast<int>(items_.size());
    Tiles tiles(items_);
    std::vector<int> near;
    for (int i = 0; i < n; ++i) {
      Item& it = items_[static_cast<size_t>(i)];
      if (it.plain) {
        it.key = 2 * i;
        continue;
      }
      tiles.later(i, near);
      for (int j : near) {
        const Item& o = items_[static_cast<size_t>(j)];
        // `o` may be dropped in turn, but whatever hides it contains this item as well.
        if (hides(o) && contains(o.box, it.box)) {
          it.dropped = true;
          break;
        }
      }
      if (it.dropped) continue;
      // Above every rectangle, whose highest key is 2 * n - 2. It holds unless a later draw blocks
      // the way.
      it.key = 2 * n - 1;
      for (int j : near) {
        const Item& o = items_[static_cast<size_t>(j)];
        // Sharing a tile only means being near, so the boxes are compared as well.
        if (!overlap(o.box, it.box)) continue;
        if (!o.plain || !contains(o.box, it.box) || !tint(it, o.color)) {
          // Directly below item j. A draw 3 stopped by rectangle 7 gets 13, between rectangle 6 at
          // 12 and rectangle 7 at 14. If j is not a rectangle its own key is at least 2 * j + 1,
          // so the order holds there too. Tints from rectangles already passed stay in the colour.
          it.key = 2 * j - 1;
          break;
        }
      }
    }
  }

  // Whether a draw covers its whole box with solid colour.
  static bool hides(const Item& o) {
    if (o.plain) return solid(o.color.a);
    // A turned quad leaves the corners of its box open, so it cannot hide what the box contains.
    const UiQuadOut& q = o.quad;
    return !q.blend && !q.radial && upright(q);
  }

  // Items by the screen tiles they touch, so a draw meets only the draws near it.
  class Tiles {
   public:
    explicit Tiles(const std::vector<Item>& items) : items_(items) {
      if (items.empty()) return;
      Box all = items[0].box;
      for (const Item& it : items) all = {std::min(all.x0, it.box.x0), std::min(all.y0, it.box.y0), std::max(all.x1, it.box.x1), std::max(all.y1, it.box.y1)};
      origin_ = {all.x0, all.y0};
      // Tiles are square and sized by the longer side: 1920 by 1080 gives 60 pixels, using 32
      // columns and 18 rows. The minimum of 1 avoids a division by zero.
      size_ = std::max({(all.x1 - all.x0) / kSide, (all.y1 - all.y0) / kSide, 1.0f});
      lists_.resize(kSide * kSide);
      // Filling in index order keeps each list sorted, which the binary search in later() relies
      // on.
      for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        int x0, y0, x1, y1;
        span(items[static_cast<size_t>(i)].box, x0, y0, x1, y1);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) lists_[static_cast<size_t>(y * kSide + x)].push_back(i);
      }
    }
    // The items after `i` that share a tile with it, in order.
    void later(int i, std::vector<int>& out) const {
      out.clear();
      int x0, y0, x1, y1;
      span(items_[static_cast<size_t>(i)].box, x0, y0, x1, y1);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const std::vector<int>& l = lists_[static_cast<size_t>(y * kSide + x)];
          out.insert(out.end(), std::upper_bound(l.begin(), l.end(), i), l.end());
        }
      // An item that spans several tiles turns up several times. Sorting also restores painting
      // order, without which the first blocker found might not be the lowest.
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }

   private:
    static constexpr int kSide = 32;
    const std::vector<Item>& items_;
    Vec2 origin_;
    float size_ = 1;
    std::vector<std::vector<int>> lists_;
    void span(const Box& b, int& x0, int& y0, int& x1, int& y1) const {
      // The far edge would land on tile 32; clamping puts it in the last one.
      auto at = [&](float v, float o) { return std::clamp(static_cast<int>((v - o) / size_), 0, kSide - 1); };
      x0 = at(b.x0, origin_.x);
      y0 = at(b.y0, origin_.y);
      x1 = at(b.x1, origin_.x);
      y1 = at(b.y1, origin_.y);
    }
  };

  // The colour `it` shows when `over` lies on it, as long as blending keeps it linear.
  static bool tint(Item& it, const Color& over) {
    Color& c = it.quad.color;
    float a = over.a;
    // A multiplier cannot add light, so a picture is refused once the tint would add more than
    // half a byte step to a channel. The colour is still unchanged at that point.
    if (!it.any_tint) {
      // A picture's colour multiplies its texture: only a darkening tint stays a colour.
      if (over.r * a > 0.5f / 255 || over.g * a > 0.5f / 255 || over.b * a > 0.5f / 255) return false;
    }
    // Alpha stays as it is: the background gets the same tint in compose(), so blending the tinted
    // colour over it gives the same result. White text under black at 0.25 becomes 0.75 grey.
    c.r = over.r * a + (1 - a) * c.r;
    c.g = over.g * a + (1 - a) * c.g;
    c.b = over.b * a + (1 - a) * c.b;
    return true;
  }

  // Cuts the plain rectangles into the regions their edges make and gives each region one
  // quad per stretch between the other draws that cross it.
  std::vector<UiQuadOut> compose() {
    // Sorted by `key`; `order` settles ties.
    struct Placed {
      int key, order;
      UiQuadOut q;
    };
    std::vector<Placed> placed;
    std::vector<int> plains, others;
    std::vector<float> xs, ys;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      const Item& it = items_[static_cast<size_t>(i)];
      if (it.dropped) continue;
      if (!it.plain) {
        others.push_back(i);
        placed.push_back({it.key, i, it.quad});
        continue;
      }
      plains.push_back(i);
      // Two rectangles spanning 0 to 100 and 50 to 200 give the edges 0, 50, 100 and 200, hence
      // three columns. Inside a cell the set of covering rectangles does not change.
      xs.insert(xs.end(), {it.box.x0, it.box.x1});
      ys.insert(ys.end(), {it.box.y0, it.box.y1});
    }
    // The cell walk below passes these with one index that only moves forward, so they must be in
    // key order.
    std::stable_sort(others.begin(), others.end(), [&](int a, int b) { return items_[static_cast<size_t>(a)].key < items_[static_cast<size_t>(b)].key; });
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Hundreds of scattered rectangles would make a region grid too big to walk each
    // frame: then each is drawn as it is, in its place.
    constexpr double kMaxRegions = 65536;
    // 128 rectangles with no edge in common give 256 by 256 and still pass; 300 give 600 by 600
    // and do not.
    if (static_cast<double>(xs.size()) * static_cast<double>(ys.size()) > kMaxRegions) {
      for (int i : plains) {
        const Item& it = items_[static_cast<size_t>(i)];
        if (i < backdrop_items_) continue;
        UiQuadOut q;
        set_rect(q, it.box);
        q.color = it.color;
        q.blend = !solid(it.color.a);
        placed.push_back({2 * i, i, q});
      }
      // Without edges there are no bands or columns, so the region pass below does nothing.
      xs.clear();
      ys.clear();
    }

    struct Run {
      Box box;
      std::vector<Piece> pieces;
    };
    // `next` holds the runs of the current band, `open` those reaching down to its top, and `done`
    // the ones that have ended.
    std::vector<Run> done, open, next;
    // Each rectangle and draw listed under the bands, then the cells of a band, it reaches.
    auto first_after = [](const std::vector<float>& v, float x) { return static_cast<size_t>(std::upper_bound(v.begin(), v.end(), x) - v.begin()); };
    auto first_at = [](const std::vector<float>& v, float x) { return static_cast<size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin()); };
    size_t bands = ys.size() > 1 ? ys.size() - 1 : 0, cols = xs.size() > 1 ? xs.size() - 1 : 0;
    std::vector<std::vector<int>> band_plains(bands), band_others(bands), col_plains(cols), col_others(cols);
    auto spread = [&](const std::vector<float>& edges, float lo, float hi, auto&& put) {
      // Calls `put` for each interval that lo to hi reaches into. With edges 0, 50, 100 and a span
      // of 20 to 60 these are 0 and 1. It starts one edge back because pictures and glyphs need
      // not begin on a rectangle's edge.
      size_t from = first_after(edges, lo), to = first_at(edges, hi);
      for (size_t k = from > 0 ? from - 1 : 0; k < to && k + 1 < edges.size(); ++k) put(k);
    };
    for (int i : plains) spread(ys, items_[static_cast<size_t>(i)].box.y0, items_[static_cast<size_t>(i)].box.y1, [&](size_t k) { band_plains[k].push_back(i); });
    for (int i : others) spread(ys, items_[static_cast<size_t>(i)].box.y0, items_[static_cast<size_t>(i)].box.y1, [&](size_t k) { band_others[k].push_back(i); });
    std::vector<Piece> cell;
    for (size_t b = 0; b < bands; ++b) {
      float ya = ys[b], yb = ys[b + 1];
      for (auto& l : col_plains) l.clear();
      for (auto& l : col_others) l.clear();
      // Copying from the ordered band lists keeps the column lists ordered too: rectangles by
      // index, other draws by key.
      for (int i : band_plains[b]) spread(xs, items_[static_cast<size_t>(i)].box.x0, items_[static_cast<size_t>(i)].box.x1, [&](size_t k) { col_plains[k].push_back(i); });
      for (int i : band_others[b]) spread(xs, items_[static_cast<size_t>(i)].box.x0, items_[static_cast<size_t>(i)].box.x1, [&](size_t k) { col_others[k].push_back(i); });
      next.clear();
      for (size_t c = 0; c < cols; ++c) {
        if (col_plains[c].empty()) continue;
        float xa = xs[c], xb = xs[c + 1];
        const Box here{xa, ya, xb, yb};
        cell.clear();
        Stack s;
        int last = -1;
        // A stack of backdrop alone is there already.
        auto flush = [&] {
          // The merged quad takes the place of its topmost rectangle. A translucent rectangle over
          // the backdrop comes out solid here and needs no blending.
          if (last >= backdrop_items_ && !invisible(1 - s.keep)) cell.push_back({2 * last, s});
          s = Stack{};
          last = -1;
        };
        // Another draw crossing this cell splits the stack there; a solid one hides what is below.
        size_t oi = 0;
        auto pass_others = [&](int below_key) {
          // Passes the draws that lie below the given key. With rectangles 0 and 4 and a glyph
          // held at key 7, the cell gets a quad at 0 and another at 8; had the glyph been lifted
          // past 4, one quad at 8 would do.
          for (; oi < col_others[c].size() && items_[static_cast<size_t>(col_others[c][oi])].key < below_key; ++oi) {
            const Item& o = items_[static_cast<size_t>(col_others[c][oi])];
            flush();
            if (hides(o) && contains(o.box, here)) cell.clear();
          }
        };
        for (int i : col_plains[c]) {
          const Item& p = items_[static_cast<size_t>(i)];
          pass_others(2 * i);
          // A solid rectangle makes everything collected beneath it in this cell needless.
          if (solid(p.color.a)) {
            cell.clear();
            s = Stack{};
          }
          s.over(p.color);
          last = i;
        }
        flush();
        // A bound above every key, so draws over the topmost rectangle can still hide the cell.
        pass_others(1 << 30);
        if (cell.empty()) continue;
        // Neighbouring cells with equal pieces become one wider run.
        if (!next.empty() && next.back().box.x1 == xa && next.back().pieces == cell) next.back().box.x1 = xb;
        else next.push_back({{xa, ya, xb, yb}, cell});
      }
      // Runs that carry on from the band above grow downwards.
      std::vector<Run> carried;
      // Both lists are ordered by their left edge, so one walk pairs them. A run continues only
      // with the same left and right edges and the same pieces; otherwise it ends and a new one
      // begins.
      size_t k = 0;
      for (Run& r : next) {
        while (k < open.size() && open[k].box.x0 < r.box.x0) done.push_back(std::move(open[k++]));
        if (k < open.size() && open[k].box.x0 == r.box.x0 && open[k].box.x1 == r.box.x1 && open[k].box.y1 == ya && open[k].pieces == r.pieces) {
          open[k].box.y1 = yb;
          carried.push_back(std::move(open[k++]));
        } else {
          carried.push_back(std::move(r));
        }
      }
      while (k < open.size()) done.push_back(std::move(open[k++]));
      open = std::move(carried);
    }
    for (Run& r : open) done.push_back(std::move(r));

    int order = static_cast<int>(items_.size());
    for (const Run& r : done)
      for (const Piece& p : r.pieces) {
        UiQuadOut q;
        set_rect(q, r.box);
        q.color = p.s.straight();
        q.blend = !solid(q.color.a);
        placed.push_back({p.key, order++, q});
      }
    // Same place in the stack: unblended first, so batches stay long.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      if (a.key != b.key) return a.key < b.key;
      // Region quads sharing an even key have the same topmost rectangle and lie in separate
      // regions, so they may swap. Draws with an odd key may overlap and keep their order.
      if ((a.key & 1) == 0 && a.q.blend != b.q.blend) return !a.q.blend;
      return a.order < b.order;
    });
    std::vector<UiQuadOut> out;
    out.reserve(placed.size());
    for (Placed& p : placed) out.push_back(p.q);
    return group_batches(out);
  }

  // Each change of program, texture, blending or clip costs a draw call: a quad joins the
  // latest batch of its kind when nothing drawn after that batch overlaps it.
  static std::vector<UiQuadOut> group_batches(const std::vector<UiQuadOut>& quads) {
    // `members` are indices into `quads`, `box` encloses them all, and `first` stands for the
    // state they share.
    struct Batch {
      const UiQuadOut* first;
      Box box;
      std::vector<size_t> members;
    };
    auto same = [](const UiQuadOut& a, const UiQuadOut& b) {
      if (a.shade != b.shade || a.radial != b.radial || a.blend != b.blend || a.clipped != b.clipped) return false;
      // Plain quads sample nothing, so a differing texture does not separate them.
      if (a.shade != UiShade::Plain && a.texture != b.texture) return false;
      return !a.clipped || std::equal(a.clip, a.clip + 4, b.clip);
    };
    // Limits on the search per quad. Reaching one can only leave more batches, never a wrong
    // order.
    constexpr size_t kLookBack = 16, kMembersChecked = 64;
    std::vector<Box> boxes(quads.size());
    std::vector<Batch> batches;
    for (size_t i = 0; i < quads.size(); ++i) {
      const UiQuadOut& q = quads[i];
      boxes[i] = meet(bounds(q), clip_box(q));
      const Box& b = boxes[i];
      size_t target = batches.size();
      // Walks back from the newest batch. For glyph A, rectangle B, glyph C, C joins A when it
      // does not touch B, making two batches instead of three. Overlapping its own batch does no
      // harm, as it is drawn after the earlier members.
      for (size_t k = batches.size(), seen = 0; k-- > 0 && seen < kLookBack; ++seen) {
        Batch& t = batches[k];
        if (same(*t.first, q)) {
          target = k;
          break;
        }
        if (!overlap(t.box, b)) continue;
        // A crowded batch whose box overlaps counts as a hit without testing its members.
        bool hit = t.members.size() > kMembersChecked;
        for (size_t m = 0; m < t.members.size() && !hit; ++m) hit = overlap(boxes[t.members[m]], b);
        if (hit) break;
      }
      if (target == batches.size()) batches.push_back({&q, b, {}});
      Batch& t = batches[target];
      t.members.push_back(i);
      t.box = {std::min(t.box.x0, b.x0), std::min(t.box.y0, b.y0), std::max(t.box.x1, b.x1), std::max(t.box.y1, b.y1)};
    }
    std::vector<UiQuadOut> out;
    out.reserve(quads.size());
    for (const Batch& t : batches)
      for (size_t m : t.members) out.push_back(quads[m]);
    return out;
  }
};

}  // namespace

// Sorts an image into a grid of at most kGrid cells a side, so that add_cut() can tell which parts
// need the texture. An image without size or with too few bytes gets no cells.
UiTextureCells ui_texture_cells(const Image8& img) {
  UiTextureCells t;
  t.width = img.width;
  t.height = img.height;
  if (img.width <= 0 || img.height <= 0 || img.rgba.size() < static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4)
    return t;
  auto texel = [&](int x, int y) { return &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4]; };
  t.opaque = true;
  for (size_t i = 3; i < img.rgba.size() && t.opaque; i += 4) t.opaque = img.rgba[i] == 255;
  // Repeating textures are sampled across their edges and with mipmaps: not cut.
  if (img.tiles) return t;
  t.cols = std::min(UiTextureCells::kGrid, img.width);
  t.rows = std::min(UiTextureCells::kGrid, img.height);
  t.cell.assign(static_cast<size_t>(t.cols * t.rows), UiTextureCells::kMixed);
  t.uniform.assign(t.cell.size(), Color{});
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.cols; ++c) {
      // One texel more on every side: linear filtering reads the neighbours at a cell's edge.
      int x0 = std::max(c * img.width / t.cols - 1, 0), x1 = std::min((c + 1) * img.width / t.cols + 1, img.width);
      // With 4 rows over 64 texels, row 1 covers 16 to 32 and is examined from 15 to 33.
      int y0 = std::max(r * img.height / t.rows - 1, 0), y1 = std::min((r + 1) * img.height / t.rows + 1, img.height);
      bool clear = true, full = true, same = true;
      const uint8_t* first = texel(x0, y0);
      for (int y = y0; y < y1 && (clear || full || same); ++y)
        for (int x = x0; x < x1; ++x) {
          const uint8_t* p = texel(x, y);
          clear = clear && p[3] == 0;
          full = full && p[3] == 255;
          same = same && std::equal(p, p + 4, first);
        }
      size_t at = static_cast<size_t>(r * t.cols + c);
      // The order matters: texels without alpha are clear whatever their colours, and an opaque
      // cell of one colour counts as uniform, so it can become a plain rectangle.
      t.cell[at] = clear ? UiTextureCells::kClear : same ? UiTextureCells::kUniform : full ? UiTextureCells::kSolid : UiTextureCells::kMixed;
      if (t.cell[at] == UiTextureCells::kUniform) t.uniform[at] = {first[0] / 255.0f, first[1] / 255.0f, first[2] / 255.0f, first[3] / 255.0f};
    }
  return t;
}

// Id n lives in slot n - 1, and 0 is not stored. Noting an id again replaces its cells.
void UiTextureTable::note(uint32_t id, const Image8& img) {
  if (id == 0) return;
  if (cells_.size() < id) cells_.resize(id);
  cells_[id - 1] = ui_texture_cells(img);
}

// The pointer leads into the table, so it may dangle once note() adds another texture.
const UiTextureCells* UiTextureTable::find(uint32_t id) const {
  if (id == 0 || id > cells_.size() || cells_[id - 1].width == 0) return nullptr;
  return &cells_[id - 1];
}

// Each call gets a fresh planner, so an unbalanced clip does not reach the next plan. Laying out
// text may add glyphs, so upload the pages after planning and before drawing. `stats` and
// `backdrop` may be null.
std::vector<UiQuadOut> plan_ui(const std::vector<UiCommand>& commands, TextEngine& text, const UiTextureTable& textures,
                               const UiPlanOptions& options, UiPlanStats* stats, const UiBackdrop* backdrop) {
  return Planner(text, textures, options).run(commands, stats, backdrop);
}

// Picks the quads that cover their pixels completely and returns them without a clip, leaving out
// blended, radial and glyph quads.
std::vector<UiQuadOut> ui_hiding_quads(const std::vector<UiQuadOut>& plan) {
  std::vector<UiQuadOut> out;
  for (const UiQuadOut& q : plan) {
    if (q.blend || q.radial || q.shade == UiShade::Glyph) continue;
    UiQuadOut h = q;
    if (q.clipped) {
      const Box b = bounds(q), c{static_cast<float>(q.clip[0]), static_cast<float>(q.clip[1]), static_cast<float>(q.clip[2]),
                                 static_cast<float>(q.clip[3])};
      if (!contains(c, b)) {
        // A rectangle cut at the clip's whole-pixel edges covers the same pixel centres as
        // the scissored one; a turned quad is left out.
        const Box m = meet(b, c);
        if (!upright(q) || m.empty()) continue;
        // Only the corners change, so a cut quad keeps the texture coordinates of the whole: use
        // it for the area it covers, not for its picture.
        set_rect(h, m);
      }
      h.clipped = false;
    }
    out.push_back(h);
  }
  return out;
}

}  // namespace tl
