#pragma once
// How the interface is drawn: the frame's UI commands turned into quads that shade as few
// pixels as give the same picture. On a software GL every blended pixel counts, and menus
// stack full-screen dims, panels and cards on top of each other.
//   - Plain rectangles (one colour, not rotated) are cut into the regions their edges make;
//     each region gets one quad with the colour of everything stacked there, and nothing
//     under an opaque one.
//   - Glyphs and pictures inside a later translucent rectangle are drawn above it with
//     their colour tinted as the rectangle would have tinted them, so the rectangle's
//     region below them stays one quad.
//   - Whatever a later opaque rectangle hides is left out; opaque quads are not blended.
//   - Big pictures are cut into cells of their texture: clear cells are skipped, solid
//     ones drawn unblended.
// Pure CPU, no GL: the renderer uploads and draws the result.
#include <cstdint>
#include <functional>
#include <vector>

#include "render/DrawList.h"
#include "render/ProceduralTextures.h"

namespace tl {

class TextEngine;

// How a quad's fragments are shaded.
enum class UiShade : uint8_t { Plain, Texture, Glyph };

struct UiQuadOut {
  Vec2 corners[4];             // top-left, top-right, bottom-right, bottom-left (screen pixels, y down)
  float uv[4][2] = {};
  float local[4][2] = {};      // 0..1 across the original quad (radial fills)
  Color color;                 // straight alpha
  float params[4] = {0, 0, 1, 0};  // glyph?, radial (0 off, 1 cw, 2 ccw), amount, start angle
  UiShade shade = UiShade::Plain;
  uint32_t texture = 0;        // TextureId (Texture) or glyph page (Glyph)
  bool blend = true;
  bool radial = false;
  bool clipped = false;
  int clip[4] = {};            // scissor x0, y0, x1, y1 in pixels, y down
};

// What the plan knows of a texture: its size and, over a coarse grid of cells, which
// cells are fully clear, fully solid, of one colour throughout, or mixed.
struct UiTextureCells {
  static constexpr int kGrid = 32;   // cells per side at most
  enum Kind : uint8_t { kClear, kSolid, kMixed, kUniform };
  int width = 0, height = 0;
  int cols = 0, rows = 0;
  std::vector<uint8_t> cell;         // rows * cols, a Kind
  std::vector<Color> uniform;        // rows * cols: the colour of a kUniform cell
  bool opaque = false;               // every texel solid
  bool empty() const { return cols == 0; }
};
UiTextureCells ui_texture_cells(const Image8& img);

// Per texture id; ids it does not know draw as opaque-unknown (blended, uncut).
class UiTextureTable {
 public:
  void note(uint32_t id, const Image8& img);
  const UiTextureCells* find(uint32_t id) const;
  void set_plain(uint32_t id) { plain_ = id; }   // the white texture: draws as no texture
  bool plain(uint32_t id) const { return id == 0 || id == plain_; }

 private:
  std::vector<UiTextureCells> cells_;
  uint32_t plain_ = 0;
};

struct UiPlanOptions {
  bool flatten = true;         // false: every command as its own blended quads, in order (reference)
};

struct UiPlanStats {
  double pixels_in = 0;        // pixels the commands cover, drawn one by one
  double pixels_out = 0;       // pixels the planned quads cover
  int quads = 0;
};

// What is known to lie under the interface: rectangles of one opaque colour (the frame's
// background where no camera draws). Translucent rectangles over it are composed with it
// and drawn unblended; the backdrop itself is not drawn again.
struct UiBackdrop {
  Color color;
  std::vector<Rect> rects;  // screen pixels, y down, not overlapping
};

// The quads to draw, in order. `text` lays out UiText commands.
std::vector<UiQuadOut> plan_ui(const std::vector<UiCommand>& commands, TextEngine& text, const UiTextureTable& textures,
                               const UiPlanOptions& options = {}, UiPlanStats* stats = nullptr,
                               const UiBackdrop* backdrop = nullptr);

// The quads of a plan that replace every pixel they cover: unblended, not pie-filled, cut
// to their clip. Whatever is drawn there before the interface never shows, so the cameras
// can leave those pixels out.
std::vector<UiQuadOut> ui_hiding_quads(const std::vector<UiQuadOut>& plan);

}  // namespace tl
