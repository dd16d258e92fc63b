/*
 * Computes the interface's icons, flags, backdrops and overlays as RGBA images, with no image
 * files read. make_ui_sprite picks a branch by name and hands fill a function that gives the
 * colour at a point, with u to the right and v downwards, both from 0 to 1. Most figures are
 * signed distances, joined with min and turned into soft coverage by cover; textures come from
 * hashed noise with fixed seeds, so a name gives the same picture each time. A name that isn't
 * known returns false and leaves the image untouched.
 */
#include "render/UiSprites.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace tl {

namespace {

constexpr float kPi = 3.14159265f;

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

// Calls fn once for each pixel and sizes the image itself, so whatever the image held before is
// replaced.
void fill(Image8& out, int w, int h, const std::function<Rgba(float, float, float)>& fn) {
  out.width = w;
  out.height = h;
  out.tiles = false;
  out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  // One pixel of the shorter side in shape units, which cover uses as its softness: 1/64 for a 96
  // by 64 flag.
  const float px = 1.0f / static_cast<float>(std::min(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The half moves the sample to the pixel's centre, so a figure symmetric about 0.5 comes out
      // symmetric in the image.
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
      Rgba c = fn(u, v, px);
      uint8_t* p = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 128. Colours outside 0 to 1 are
      // clamped, so the drawing functions may overshoot.
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
}

// Coverage of a shape from its signed distance (negative inside), about one pixel soft.
float cover(float d, float px) { return std::clamp(0.5f - d / (1.5f * px), 0.0f, 1.0f); }

float sd_circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float sd_box(float x, float y, float x0, float y0, float x1, float y1) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
  // How far the point lies past the sides on each axis, negative within. For a box from 0 to 1,
  // the point 1.3, 1.4 gives 0.3 and 0.4, so a distance of 0.5; the centre gives -0.5.
  float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
  return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}
float sd_ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  // Good enough near the edge for soft coverage.
  float k = std::hypot((x - cx) / rx, (y - cy) / ry);
  // k is 1 on the edge, so the result changes sign there. Scaling by the smaller radius makes it
  // exact for a circle and approximate otherwise.
  return (k - 1) * std::min(rx, ry);
}

struct P {
  float x, y;
};
// The distance is that to the nearest edge; the sign comes from counting how many edges a ray to
// the right crosses, an odd count meaning inside.
float sd_polygon(float x, float y, const std::vector<P>& poly) {
  float d = 1e9f;
  bool inside = false;
  // j starts at the last point, so the closing edge is included and callers needn't repeat the
  // first point.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    P a = poly[j], b = poly[i];
    float ex = b.x - a.x, ey = b.y - a.y, wx = x - a.x, wy = y - a.y;
    // Clamped so that the nearest point stays on the edge. Two equal neighbouring points would
    // divide by zero here, so outlines have to avoid them.
    float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
    // A horizontal edge fails the first test, so the division by ey isn't reached when ey is 0.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
  }
  return inside ? -d : d;
}

std::vector<P> star_points(float cx, float cy, float outer, float inner, int points = 5) {
  std::vector<P> s;
  for (int i = 0; i < points * 2; ++i) {
    // Starts at -90 degrees, which is up because y grows downwards. Five points give ten corners
    // 36 degrees apart, outer and inner in turn.
    float a = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(points);
    float r = i % 2 ? inner : outer;
    s.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return s;
}

uint32_t hash(int x, int y, uint32_t seed) {
  // Done in unsigned arithmetic, where overflow wraps by definition; negative cells are converted
  // the same way.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 144665u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float value_noise(float x, float y, uint32_t seed) {
  // floor rather than a plain cast, so cells stay the same width below zero: -0.5 lies in cell -1
  // with a fraction of 0.5.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  auto r = [&](int a, int b) { return static_cast<float>(hash(xi + a, yi + b, seed) & 0xFFFF) / 65535.0f; };
  // Flattens the blend at cell borders so the grid doesn't show as creases: 0.25 becomes 0.156,
  // while 0, 0.5 and 1 stay put.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float top = r(0, 0) + (r(1, 0) - r(0, 0)) * sx, bottom = r(0, 1) + (r(1, 1) - r(0, 1)) * sx;
  return top + (bottom - top) * sy;
}
float fbm(float x, float y, uint32_t seed) {
  // The weights add up to 1, so the sum stays within 0 to 1 like each layer. Each layer has its
  // own seed, so they don't repeat one pattern at three sizes.
  return value_noise(x, y, seed) * 0.55f + value_noise(x * 2.1f, y * 2.1f, seed + 1) * 0.3f +
         value_noise(x * 4.3f, y * 4.3f, seed + 2) * 0.15f;
}

// An icon: light ground, the figure darker, so the image colour tints both.
Rgba icon(float figure) {
  // Ground 0 gives 0.95 and full figure 1 gives 0.35. The clamp lets callers pass sums and
  // differences of coverage.
  float l = 0.95f - 0.6f * std::clamp(figure, 0.0f, 1.0f);
  return {l, l, l, 1};
}
Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float lock_shape(float x, float y, float px, float shackle_lift) {
  // Taking 0.03 off the distance grows the box by that much and rounds its corners.
  float body = cover(sd_box(x, y, 0.27f, 0.46f, 0.73f, 0.86f) - 0.03f, px);
  // The absolute distance to a circle is zero along its line, so subtracting 0.045 leaves a band
  // 0.09 wide.
  float ring = std::fabs(sd_circle(x, y, 0.5f, 0.46f - shackle_lift, 0.16f)) - 0.045f;
  // Keeps just the upper part of the ring. With a lift of 0.1 the ring's centre rises to 0.36 but
  // the cut only to 0.48, so more of the sides show.
  float upper = y < 0.5f - shackle_lift * 0.2f ? cover(ring, px) : 0.0f;
  // The circle and the slot overlap, so their sum can reach 2; it is limited to 1 below before it
  // is cut out of the body.
  float hole = cover(sd_circle(x, y, 0.5f, 0.62f, 0.05f), px) + cover(sd_box(x, y, 0.48f, 0.62f, 0.52f, 0.75f), px);
  return std::max(std::max(body, upper) - std::min(hole, 1.0f) * body, upper);
}

float face_shape(float x, float y, float px, int hat) {
  float head = cover(sd_circle(x, y, 0.5f, 0.42f, 0.17f), px);
  // Centred on the bottom edge, so just the upper half of the ellipse is in the image.
  float shoulders = cover(sd_ellipse(x, y, 0.5f, 1.0f, 0.38f, 0.34f), px);
  float f = std::max(head, shoulders);
  switch (hat) {
    case 0:  // wide brim
      f = std::max({f, cover(sd_box(x, y, 0.24f, 0.27f, 0.76f, 0.31f), px), cover(sd_box(x, y, 0.37f, 0.16f, 0.63f, 0.29f) - 0.02f, px)});
      break;
    case 1:  // peaked cap
      f = std::max({f, cover(sd_ellipse(x, y, 0.5f, 0.29f, 0.18f, 0.08f), px), cover(sd_box(x, y, 0.5f, 0.3f, 0.74f, 0.33f), px)});
      break;
    case 2:  // knitted hat
      f = std::max({f, cover(sd_ellipse(x, y, 0.5f, 0.3f, 0.19f, 0.13f), px), cover(sd_circle(x, y, 0.5f, 0.15f, 0.04f), px)});
      break;
    // Other values leave the head bare, which make_ui_sprite uses by passing 3.
    default:
      break;
  }
  return f;
}

float rifle_shape(float x, float y, float px, int n) {
  // Longer barrels and bigger scopes further down the table.
  float barrel_end = 0.93f + 0.006f * static_cast<float>(n % 5);
  // Both lengths repeat, with periods 5 and 4: number 7 gets a barrel end of 0.942 and a scope of
  // 0.295, and number 5 has the barrel of number 0 again. The pair differs for all numbers from 0
  // to 9.
  float scope_len = 0.22f + 0.025f * static_cast<float>(n % 4);
  float stock = sd_polygon(x, y, {{0.04f, 0.5f}, {0.3f, 0.47f}, {0.36f, 0.56f}, {0.3f, 0.62f}, {0.04f, 0.72f}});
  float body = sd_box(x, y, 0.3f, 0.46f, 0.6f, 0.56f);
  float barrel = sd_box(x, y, 0.58f, 0.48f, barrel_end, 0.52f);
  float grip = sd_polygon(x, y, {{0.34f, 0.55f}, {0.4f, 0.55f}, {0.37f, 0.7f}, {0.32f, 0.69f}});
  float mag = sd_box(x, y, 0.45f, 0.55f, 0.51f, 0.66f);
  float scope = sd_box(x, y, 0.5f - scope_len / 2, 0.33f, 0.5f + scope_len / 2, 0.4f) - 0.01f;
  float mounts = std::min(sd_box(x, y, 0.43f, 0.39f, 0.45f, 0.47f), sd_box(x, y, 0.55f, 0.39f, 0.57f, 0.47f));
  float bell = std::min(sd_box(x, y, 0.5f - scope_len / 2 - 0.03f, 0.31f, 0.5f - scope_len / 2 + 0.01f, 0.42f),
                        sd_box(x, y, 0.5f + scope_len / 2 - 0.01f, 0.315f, 0.5f + scope_len / 2 + 0.04f, 0.415f));
  // The parts are joined as distances before cover is applied, so no soft seams appear where they
  // overlap.
  float d = std::min({stock, body, barrel, grip, mag, scope, mounts, bell});
  return cover(d, px);
}

// An unknown code returns before fill, so the image keeps its contents.
bool flag(std::string_view code, Image8& out) {
  const Rgba red{0.8f, 0.1f, 0.15f, 1}, white{0.97f, 0.97f, 0.97f, 1}, blue{0.0f, 0.2f, 0.55f, 1};
  const Rgba black{0.05f, 0.05f, 0.05f, 1}, gold{1.0f, 0.8f, 0.0f, 1}, fi_blue{0.0f, 0.2f, 0.5f, 1};
  std::function<Rgba(float, float, float)> fn;
  if (code == "de") {
    fn = [=](float, float v, float) { return v < 1.0f / 3 ? black : v < 2.0f / 3 ? red : gold; };
  } else if (code == "fi") {
    fn = [=](float u, float v, float) {
      bool cross = (u > 0.28f && u < 0.44f) || (v > 0.4f && v < 0.6f);
      return cross ? fi_blue : white;
    };
  } else if (code == "no") {
    fn = [=](float u, float v, float) {
      bool inner = (u > 0.31f && u < 0.41f) || (v > 0.44f && v < 0.56f);
      bool outer = (u > 0.27f && u < 0.45f) || (v > 0.38f && v < 0.62f);
      // The inner band lies within the outer one, so it has to be tested first.
      return inner ? blue : outer ? white : red;
    };
  } else if (code == "ca") {
    auto leaf = star_points(0.5f, 0.52f, 0.2f, 0.09f, 5);
    fn = [=](float u, float v, float px) {
      if (u < 0.25f || u > 0.75f) return red;
      // v is squeezed by about 64/96, so the star keeps its proportions in an image wider than it
      // is high.
      return mix(white, red, cover(sd_polygon(u, (v - 0.5f) * 0.67f + 0.5f, leaf), px));
    };
  } else if (code == "us") {
    fn = [=](float u, float v, float px) {
      if (u < 0.4f && v < 0.54f) {
        // Splits the corner field into about five by five cells, with sx and sy measured from the
        // middle of each.
        float sx = std::fmod(u * 12.5f, 1.0f) - 0.5f, sy = std::fmod(v * 9.3f, 1.0f) - 0.5f;
        // Distances here are in cells, not image units, so the softness is scaled by 10: a pixel
        // is about 0.13 of a cell wide.
        return mix(blue, white, cover(std::hypot(sx, sy) - 0.22f, px * 10));
      }
      // v stays below 1, so the stripe number runs from 0 to 12, and the even ones, top and bottom
      // included, are red.
      return static_cast<int>(v * 13) % 2 ? white : red;
    };
  } else if (code == "nz") {
    auto s1 = star_points(0.75f, 0.25f, 0.05f, 0.02f), s2 = star_points(0.66f, 0.5f, 0.05f, 0.02f);
    auto s3 = star_points(0.84f, 0.45f, 0.045f, 0.018f), s4 = star_points(0.75f, 0.78f, 0.055f, 0.022f);
    fn = [=](float u, float v, float px) {
      if (u < 0.5f && v < 0.5f) {
        bool red_cross = std::fabs(u - 0.25f) < 0.03f || std::fabs(v - 0.25f) < 0.05f;
        bool white_cross = std::fabs(u - 0.25f) < 0.055f || std::fabs(v - 0.25f) < 0.09f;
        return red_cross ? red : white_cross ? white : blue;
      }
      float st = std::min({sd_polygon(u, v, s1), sd_polygon(u, v, s2), sd_polygon(u, v, s3), sd_polygon(u, v, s4)});
      return mix(blue, red, cover(st, px));
    };
  } else {
    return false;
  }
  fill(out, 96, 64, fn);
  return true;
}

// Rows of pines against an evening sky.
void forest_backdrop(Image8& out, Rgba top, Rgba glow, Rgba ground = {0.03f, 0.07f, 0.07f, 1}) {
  fill(out, 512, 288, [top, glow, ground](float u, float v, float) {
    // The power holds the glow low in the sky: halfway to v = 0.7 it is mixed in by about 0.22,
    // not 0.5.
    Rgba c = mix(top, glow, std::pow(std::clamp(v / 0.7f, 0.0f, 1.0f), 2.2f));
    // Nearer rows darker and taller.
    for (int row = 0; row < 3; ++row) {
      // Rows are painted from far to near, at bases 0.62, 0.75 and 0.88, so nearer ones cover
      // those behind.
      float base = 0.62f + 0.13f * static_cast<float>(row);
      float spacing = 0.045f - 0.01f * static_cast<float>(row);
      float cell = std::floor(u / spacing);
      // Hashed from the cell and row, so all pixels of one tree agree on its height.
      float jitter = static_cast<float>(hash(static_cast<int>(cell), row, 3) & 255) / 255.0f;
      float cx = (cell + 0.5f) * spacing, height = (0.12f + 0.1f * jitter) * (1 + 0.5f * static_cast<float>(row));
      float top_y = base - height;
      // Zero at the tip and widening downwards. At 0.6 of the spacing a tree would outgrow its
      // cell, so near the base the row closes up without gaps.
      float half = spacing * 0.6f * std::clamp((v - top_y) / height, 0.0f, 1.0f);
      bool tree = v > top_y && std::fabs(u - cx) < half;
      // Below the base the row is solid ground, with a slightly uneven edge from the noise.
      if (tree || v > base + 0.02f * value_noise(u * 20, 0, static_cast<uint32_t>(row))) {
        // 2 for the farthest row and 0 for the nearest, so distance lightens the colour.
        float k = 2 - static_cast<float>(row);
        c = mix(c, Rgba{ground.r + 0.02f * k, ground.g + 0.03f * k, ground.b, 1}, 0.85f);
      }
    }
    return c;
  });
}

}  // namespace

const std::vector<std::string>& ui_sprite_names() {
  // Built on the first call and kept, so the reference stays valid. A name added here needs a
  // branch in make_ui_sprite as well; that function also accepts names outside this list, such as
  // rifle_12.
  static const std::vector<std::string> names{
      "crosshair",     "blood",         "star",         "coin",          "lock",          "tick",
      "avatar_hunter", "avatar_ranger", "avatar_tracker", "avatar_trapper", "avatar_scout", "avatar_warden",
      "flag_ca",       "flag_us",       "flag_no",      "flag_fi",       "flag_de",       "flag_nz",
      "mode_sniper",   "mode_safari",   "mode_classic", "mode_free",     "mode_open",     "splash_forest",
      "forest_dusk",   "lodge",         "rifle_0",      "rifle_1",       "rifle_2",       "rifle_3",
      "rifle_4",       "rifle_5",       "rifle_6",      "rifle_7",       "rifle_8",       "rifle_9",
      "minimap",       "view_cone",     "snow_dusk"};
  return names;
}

bool make_ui_sprite(std::string_view name, Image8& out) {
  if (name == "crosshair") {
    // White posts with a dark edge so the sight shows on snow and on shadow alike.
    fill(out, 64, 64, [](float u, float v, float px) {
      // Folding around the centre lets one quarter describe all four arms.
      float x = std::fabs(u - 0.5f), y = std::fabs(v - 0.5f);
      float arm = 1e9f;
      // Outside the span from 0.1 to 0.46 arm stays huge, which leaves a gap around the centre
      // dot.
      if (y > 0.1f && y < 0.46f) arm = std::min(arm, x);
      if (x > 0.1f && x < 0.46f) arm = std::min(arm, y);
      float line = arm - 0.018f;
      float dot = std::hypot(x, y) - 0.025f;
      float d = std::min(line, dot);
      // edge is the same shape grown by 0.025. Where ink is 0 and edge is 1, the pixel is black at
      // 0.7 alpha, which makes the rim.
      float ink = cover(d, px), edge = cover(d - 0.025f, px);
      return Rgba{ink, ink, ink, std::max(ink, edge * 0.7f)};
    });
  } else if (name == "blood") {
    fill(out, 256, 256, [](float u, float v, float px) {
      float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
      float n = fbm(u * 6, v * 6, 71);
      // r is 0 at the centre and 1 at the middle of each side. Noise shifts the result by 0.45 at
      // most, so it stays clear up to r = 0.2 and is solid in the corners.
      float a = std::clamp((r - 0.45f) * 1.8f + (n - 0.5f) * 0.9f, 0.0f, 1.0f);
      float drops = fbm(u * 18, v * 18, 72) > 0.72f && r > 0.55f ? 1.0f : 0.0f;
      return Rgba{1, 1, 1, std::max(a, drops)};
    });
  } else if (name == "star") {
    // The star reaches 0.48 above its centre but only about 0.39 below, so the centre sits a
    // little under the middle.
    auto s = star_points(0.5f, 0.53f, 0.48f, 0.2f);
    fill(out, 128, 128, [s](float u, float v, float px) { return Rgba{1, 1, 1, cover(sd_polygon(u, v, s), px)}; });
  } else if (name == "coin") {
    fill(out, 96, 96, [](float u, float v, float px) {
      float outer = cover(sd_circle(u, v, 0.5f, 0.5f, 0.46f), px);
      float ring = cover(std::fabs(sd_circle(u, v, 0.5f, 0.5f, 0.34f)) - 0.025f, px);
      // Falls from 1 at the top to 0.85 at the bottom, as if lit from above.
      float shade = 0.85f + 0.15f * (1 - v);
      Rgba gold{1.0f * shade, 0.78f * shade, 0.2f * shade, outer};
      return mix(gold, Rgba{0.7f, 0.5f, 0.1f, outer}, ring);
    });
  } else if (name == "lock") {
    fill(out, 96, 96, [](float u, float v, float px) { return Rgba{1, 1, 1, lock_shape(u, v, px, 0)}; });
  } else if (name.substr(0, 7) == "avatar_") {
    int hat = name == "avatar_hunter" || name == "avatar_warden" ? 0
              : name == "avatar_scout" || name == "avatar_ranger" ? 1
              : name == "avatar_trapper" ? 2
                                          : 3;
    fill(out, 128, 128, [hat](float u, float v, float px) { return icon(face_shape(u, v, px, hat)); });
  } else if (name.substr(0, 5) == "flag_") {
    return flag(name.substr(5), out);
  } else if (name.substr(0, 6) == "rifle_" && name.size() > 6 && std::isdigit(static_cast<unsigned char>(name[6]))) {
    // Copied into a string because atoi needs a terminated one and a string_view doesn't promise
    // that.
    int n = std::atoi(std::string(name.substr(6)).c_str());
    // 0.375 is 96/256: scaling v by it keeps the shape unstretched, and scaling px the same way
    // gives the width of one pixel, 1/256.
    fill(out, 256, 96, [n](float u, float v, float px) { return icon(rifle_shape(u, (v - 0.5f) * 0.375f + 0.5f, px * 0.375f, n)); });
  } else if (name == "mode_sniper") {
    fill(out, 128, 128, [](float u, float v, float px) {
      float ring = std::fabs(sd_circle(u, v, 0.5f, 0.5f, 0.3f)) - 0.025f;
      float cross = std::min(std::fabs(u - 0.5f), std::fabs(v - 0.5f)) - 0.012f;
      // Any distance well above zero draws nothing, so this ends the hair lines at radius 0.4.
      if (std::hypot(u - 0.5f, v - 0.5f) > 0.4f) cross = 1;
      return icon(cover(std::min(ring, cross), px));
    });
  } else if (name == "mode_safari") {
    fill(out, 128, 128, [](float u, float v, float px) {
      float sun = sd_circle(u, v, 0.64f, 0.38f, 0.13f);
      float hills = sd_ellipse(u, v, 0.35f, 0.95f, 0.5f, 0.3f);
      // The nearer shape decides the strength: the sun comes out at 0.59 brightness, the hills at
      // 0.35.
      return icon(cover(std::min(sun, hills), px) * (sun < hills ? 0.6f : 1.0f));
    });
  } else if (name == "mode_classic") {
    fill(out, 128, 128, [](float u, float v, float px) {
      float tiers = std::min({sd_polygon(u, v, {{0.5f, 0.12f}, {0.66f, 0.4f}, {0.34f, 0.4f}}),
                              sd_polygon(u, v, {{0.5f, 0.28f}, {0.72f, 0.6f}, {0.28f, 0.6f}}),
                              sd_polygon(u, v, {{0.5f, 0.44f}, {0.8f, 0.8f}, {0.2f, 0.8f}}), sd_box(u, v, 0.46f, 0.78f, 0.54f, 0.9f)});
      return icon(cover(tiers, px));
    });
  } else if (name == "mode_free" || name == "mode_open") {
    bool open = name == "mode_open";
    fill(out, 128, 128, [open](float u, float v, float px) {
      if (open) return icon(lock_shape(u, v, px, 0.1f));
      float peaks = std::min(sd_polygon(u, v, {{0.36f, 0.28f}, {0.66f, 0.8f}, {0.06f, 0.8f}}),
                             sd_polygon(u, v, {{0.66f, 0.4f}, {0.94f, 0.8f}, {0.38f, 0.8f}}));
      float snow = sd_polygon(u, v, {{0.36f, 0.28f}, {0.44f, 0.42f}, {0.28f, 0.42f}});
      // Snow lowers the figure from 1 to 0.4, which icon turns into a lighter 0.71. Where snow
      // spills past the peak, icon clamps the negative value.
      return icon(cover(peaks, px) - 0.6f * cover(snow, px));
    });
  } else if (name == "snow_dusk") {
    // The same pines under a pale winter sky, the ground white.
    forest_backdrop(out, {0.42f, 0.5f, 0.62f, 1}, {0.88f, 0.9f, 0.95f, 1}, {0.62f, 0.66f, 0.72f, 1});
  } else if (name == "splash_forest") {
    forest_backdrop(out, {0.08f, 0.16f, 0.2f, 1}, {0.85f, 0.55f, 0.3f, 1});
  } else if (name == "forest_dusk") {
    forest_backdrop(out, {0.1f, 0.1f, 0.22f, 1}, {0.75f, 0.4f, 0.35f, 1});
  } else if (name == "tick") {
    fill(out, 96, 96, [](float u, float v, float px) {
      auto segment = [](float x, float y, P a, P b) {
        float ex = b.x - a.x, ey = b.y - a.y;
        float t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        return std::hypot(x - a.x - ex * t, y - a.y - ey * t);
      };
      // Both strokes share the point 0.42, 0.76, so the elbow is closed; taking 0.07 off makes
      // them 0.14 thick with round ends.
      float d = std::min(segment(u, v, {0.18f, 0.52f}, {0.42f, 0.76f}), segment(u, v, {0.42f, 0.76f}, {0.84f, 0.26f})) - 0.07f;
      return Rgba{1, 1, 1, cover(d, px)};
    });
  } else if (name == "minimap") {
    // A round map: rings every third of its range and a north-south, east-west cross.
    fill(out, 256, 256, [](float u, float v, float px) {
      float r = std::hypot(u - 0.5f, v - 0.5f);
      float disc = cover(r - 0.49f, px);
      float ring = 0;
      for (float k : {0.163f, 0.326f, 0.49f}) ring = std::max(ring, cover(std::fabs(r - k) - 0.004f, px));
      float cross = std::max(cover(std::fabs(u - 0.5f) - 0.002f, px), cover(std::fabs(v - 0.5f) - 0.002f, px)) * 0.5f;
      // Lines brighten the ground up to 1.9 times, which takes green past 1; fill clamps it.
      float k = 1 + 0.9f * std::max(ring, cross);
      return Rgba{0.5f * k, 0.62f * k, 0.5f * k, disc};
    });
  } else if (name == "view_cone") {
    // What the hunter sees: a wedge opening upwards from the bottom centre, fading out.
    fill(out, 192, 128, [](float u, float v, float px) {
      float dx = u - 0.5f, dy = 1 - v;
      // 1.5 is 192/128, so the angle is true on screen. The limit of 0.55 radians below is about
      // 31 degrees to each side.
      float angle = std::atan2(std::fabs(dx) * 1.5f, std::max(dy, 1e-4f));
      float inside = cover(angle - 0.55f, px * 3);
      // Fades from nearly full at the bottom to about 0.2 at the top.
      return Rgba{1, 1, 1, inside * (1 - dy * 0.8f)};
    });
  } else if (name == "lodge") {
    fill(out, 256, 256, [](float u, float v, float px) {
      float plank = std::floor(v * 8);
      // Each plank gets its own offset into the noise, so the grain doesn't run on across a seam.
      // In the next line, the high factor on v draws the grain out lengthwise.
      float shift = static_cast<float>(hash(static_cast<int>(plank), 0, 9) & 255) / 255.0f;
      float grain = fbm(u * 3 + shift * 10, v * 40, 13);
      // Darkens the outer 4 percent at both edges of a plank. Planks are 32 rows high, so a seam
      // is two to three rows.
      float seam = std::fabs(std::fmod(v * 8, 1.0f) - 0.5f) > 0.46f ? 0.55f : 1.0f;
      float k = (0.75f + 0.35f * grain) * seam;
      return Rgba{0.42f * k, 0.27f * k, 0.15f * k, 1};
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace tl
