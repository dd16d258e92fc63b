/*
 * Draws an animal's side view in software and caches it as a named interface picture. On a kind's
 * first request animal_picture_sprite calls draw_animal_side, which fits the mesh to the picture,
 * fills triangles into an enlarged buffer with depth testing, averages that down and adds a rim.
 * Later requests return the stored name. LockedPictureShade only tints the finished image and does
 * not redraw it.
 */
#include "content/menus/AnimalPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "content/animals/AnimalModel.h"
#include "platform/core/Ui.h"

namespace menus_ui {
namespace {

// Drawn this many times larger, then averaged down for smooth edges.
constexpr int kSupersample = 2;

}  // namespace

tl::UiPicture draw_animal_side(AnimalKind kind, int width, int height) {
  tl::UiPicture out;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  std::shared_ptr<const tl::MeshData> mesh = animal_mesh(kind);
  // A kind without a mesh gets a fully transparent picture of the asked size.
  if (!mesh || mesh->positions.empty() || width <= 0 || height <= 0) return out;
  // The near model: the distant one loses the antlers' and horns' outline even at this size.
  const tl::MeshData& m = *mesh;

  // Seen from -X looking along +X: the animal's forward (+Z) is the picture's right.
  float lo_u = std::numeric_limits<float>::max(), hi_u = -lo_u, lo_v = lo_u, hi_v = -lo_u;
  for (const tl::Vec3& p : m.positions) {
    lo_u = std::min(lo_u, p.z);
    hi_u = std::max(hi_u, p.z);
    lo_v = std::min(lo_v, p.y);
    hi_v = std::max(hi_v, p.y);
  }
  const int W = width * kSupersample, H = height * kSupersample;
  // Two finished pixels stay free on each side, which leaves room for the rim added at the end.
  const float margin = 2.0f * kSupersample;
  const float span_u = std::max(hi_u - lo_u, 1e-4f), span_v = std::max(hi_v - lo_v, 1e-4f);
  // One scale for both axes keeps the proportions. At 192 by 96 the buffer is 384 by 192 with 376
  // by 184 usable; a body 2 long and 1.5 high gets min(188, 122.7), so height decides and off_u
  // centres the length.
  const float scale = std::min((W - 2 * margin) / span_u, (H - 2 * margin) / span_v);
  const float off_u = (W - span_u * scale) / 2, off_v = (H - span_v * scale) / 2;
  auto to_px = [&](const tl::Vec3& p) {
    // Rows count downwards, hence the flip of y. The third value is the model's x, kept as depth:
    // the viewer is on the -X side, so smaller is nearer.
    return tl::Vec3{off_u + (p.z - lo_u) * scale, H - (off_v + (p.y - lo_v) * scale), p.x};
  };

  // Light from above, in front and on the seen side; the shade never goes black.
  const tl::Vec3 light = tl::Vec3{-0.55f, 0.75f, 0.35f}.normalized();
  std::vector<float> depth(static_cast<size_t>(W) * static_cast<size_t>(H), std::numeric_limits<float>::max());
  std::vector<float> big(static_cast<size_t>(W) * static_cast<size_t>(H) * 4, 0);
  // Vertex colours count only when there is one for each position; otherwise the animal is drawn
  // white.
  const bool coloured = m.colors.size() == m.positions.size();
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
    if (ia >= m.positions.size() || ib >= m.positions.size() || ic >= m.positions.size()) continue;
    const tl::Vec3 n = tl::cross(m.positions[ib] - m.positions[ia], m.positions[ic] - m.positions[ia]);
    if (n.x >= 0) continue;  // faces away from the viewer
    // Ranges from 0.55 to 1.35, which is why the colours below are capped at 1.
    const float lit = 0.55f + 0.8f * std::max(0.0f, tl::dot(n.normalized(), light));
    const tl::Vec3 a = to_px(m.positions[ia]), b = to_px(m.positions[ib]), c = to_px(m.positions[ic]);
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // A triangle seen edge-on covers nothing and would lead to a division by zero.
    if (std::fabs(area) < 1e-6f) continue;
    const float inv_area = 1 / area;
    const tl::Color ca = coloured ? m.colors[ia] : tl::Color::white();
    const tl::Color cb = coloured ? m.colors[ib] : tl::Color::white();
    const tl::Color cc = coloured ? m.colors[ic] : tl::Color::white();
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        // Barycentric weights: dividing by the signed area makes them positive inside for either
        // winding. With a (0,0), b (4,0) and c (0,4) the area is 16, and the pixel centre (0.5,
        // 0.5) gets 0.75, 0.125 and 0.125.
        float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv_area;
        float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv_area;
        float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const float z = wa * a.z + wb * b.z + wc * c.z;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x);
        if (z >= depth[at]) continue;
        depth[at] = z;
        big[at * 4 + 0] = std::min(1.0f, (wa * ca.r + wb * cb.r + wc * cc.r) * lit);
        big[at * 4 + 1] = std::min(1.0f, (wa * ca.g + wb * cb.g + wc * cc.g) * lit);
        big[at * 4 + 2] = std::min(1.0f, (wa * ca.b + wb * cb.b + wc * cc.b) * lit);
        big[at * 4 + 3] = 1;
      }
    }
  }

  // Average each block; colour is weighted by coverage so edges do not darken.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0, cover = 0;
      for (int sy = 0; sy < kSupersample; ++sy) {
        for (int sx = 0; sx < kSupersample; ++sx) {
          const size_t at = (static_cast<size_t>(y * kSupersample + sy) * static_cast<size_t>(W) +
                             static_cast<size_t>(x * kSupersample + sx)) * 4;
          r += big[at] * big[at + 3];
          g += big[at + 1] * big[at + 3];
          b += big[at + 2] * big[at + 3];
          cover += big[at + 3];
        }
      }
      uint8_t* o = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      // Uncovered pixels keep the zeros from the initial fill, and cover is never a zero divisor.
      if (cover <= 0) continue;
      auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      o[0] = byte(r / cover);
      o[1] = byte(g / cover);
      o[2] = byte(b / cover);
      // Three covered samples of four give an alpha of 0.75, stored as 191.
      o[3] = byte(cover / (kSupersample * kSupersample));
    }
  }
  // A pale rim one pixel wide, so dark coats read on the dark tiles.
  const std::vector<uint8_t> body = out.rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float rim = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          rim = std::max(rim, body[(static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx)) * 4 + 3] / 255.0f);
        }
      rim *= 0.85f;
      uint8_t* o = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      // The rim is laid under the picture: an opaque pixel hides it, and an empty one beside a
      // solid body gets 0.85, stored as 217.
      const float a = o[3] / 255.0f, total = a + rim * (1 - a);
      if (total <= 0) continue;
      const float pale[3] = {0.96f, 0.91f, 0.78f};
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::lround((o[k] * a + pale[k] * 255 * rim * (1 - a)) / total));
      o[3] = static_cast<uint8_t>(std::lround(total * 255));
    }
  }
  return out;
}

std::string animal_picture_sprite(AnimalKind kind) {
  static std::mutex mutex;
  static std::map<int, std::string> drawn;
  // Held through the drawing too, so two threads cannot draw one kind twice. The mutex is not
  // recursive: nothing called below may come back into this function.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = drawn.find(static_cast<int>(kind));
  if (it != drawn.end()) return it->second;
  std::string name = "animal_" + animal_shape(kind).id;
  tl::set_ui_picture(name, std::make_shared<const tl::UiPicture>(
                               draw_animal_side(kind, kAnimalPictureWidth, kAnimalPictureHeight)));
  // Recorded last, so a draw that throws is tried again on the next call.
  drawn.emplace(static_cast<int>(kind), name);
  return name;
}

TL_DESCRIBE(LockedPictureShade) {}

void LockedPictureShade::on_late_frame() {
  auto* img = get<tl::Image>();
  if (!img) return;
  // Without a lock object the picture counts as unlocked. The colour is set afresh on each call,
  // so it returns to white once the overlay hides.
  const bool locked = lock && lock->active_self();
  img->color = locked ? tl::Color{0.16f, 0.16f, 0.18f, 0.8f} : tl::Color::white();
}

}  // namespace menus_ui
