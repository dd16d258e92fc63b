/*
 * Renders a contact sheet of animal and rifle models into one PNG without a visible window. Three
 * steps run in order: open sets up the GL window, renderer, engine, light and camera; add_subjects
 * builds the models, leaves them inactive and lays out the cells; draw renders the cells one at a
 * time and copies their pixels into the sheet. The cells share one scene and one camera, so each
 * picture activates its subject, frames it and hides it again before the next.
 */
#include "render/Gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "content/animals/AnimalModel.h"
#include "content/animals/AnimalTemplates.h"
#include "content/shooting/ShootingParts.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Render.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Screenshot.h"
#include "render/Window.h"

namespace tl {

namespace {

constexpr int kAnimalCellW = 256, kAnimalCellH = 176;
constexpr int kRifleCellW = 512, kRifleCellH = 140;
constexpr int kAnimalsPerRow = 2;
constexpr int kRiflesPerRow = 4;
const Color kBackdrop{0.58f, 0.64f, 0.68f, 1};

// World bounds of everything drawn under `o`.
bool drawn_bounds(const Object& o, Vec3& lo, Vec3& hi) {
  // Stays false until the first corner seeds lo and hi; with no mesh found they are left untouched
  // and the caller must fill them.
  bool any = false;
  std::function<void(const Object&)> walk = [&](const Object& x) {
    // An inactive object hides its whole subtree, so its children are not walked either.
    if (!x.active_self()) return;
    if (auto* r = x.get<MeshRenderer>(); r && r->mesh && !r->mesh->positions.empty()) {
      Mat4 w = x.local_to_world();
      Vec3 c = r->mesh->bounds.center, e = r->mesh->bounds.extents;
      // Bits 0, 1 and 2 of i pick the sign on x, y and z: i = 5 is the corner +x, -y, +z. All
      // eight are transformed because a rotated box can have any of them outermost.
      for (int i = 0; i < 8; ++i) {
        Vec3 p = w.transform_point({c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), c.z + (i & 4 ? e.z : -e.z)});
        if (!any) lo = hi = p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        any = true;
      }
    }
    for (auto& ch : x.children()) walk(*ch);
  };
  walk(o);
  return any;
}

std::vector<MeshRenderer*> renderers_under(Object& o) {
  std::vector<MeshRenderer*> out;
  o.get_all_in_children<MeshRenderer>(out, true);
  return out;
}

// What the picture draws: the near meshes, or the far ones where there are.
size_t triangles_under(Object& o, bool far) {
  // A mesh with no far detail counts its near triangles, matching what draw_cell leaves in place.
  size_t n = 0;
  for (MeshRenderer* r : renderers_under(o))
    if (r->mesh) n += (far && r->mesh->far_detail ? r->mesh->far_detail : r->mesh)->triangle_count();
  return n;
}

bool has_far_detail(Object& o) {
  for (MeshRenderer* r : renderers_under(o))
    if (r->mesh && r->mesh->far_detail) return true;
  return false;
}

// One picture on the sheet. The position and size are sheet pixels from the top left; the subject
// is not owned, and the four cells of an animal point to the same one.
struct Cell {
  Object* subject = nullptr;
  bool front = false;   // looking at its face instead of its flank
  bool far = false;     // the coarser level of detail
  std::string label;
  int x = 0, y = 0, w = 0, h = 0;
};

class Gallery {
 public:
  bool open(std::string* error) {
    // A driver already set in the environment wins. This has to come before the window opens,
    // because SDL reads the variable when it starts video.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = 64;
    wo.height = 64;
    window_ = Window::open(wo, error);
    // The renderer is tried only once a window exists, so a failure of either leaves renderer_
    // null and is caught by the one test below.
    if (window_) renderer_ = GlRenderer::create(error);
    if (!renderer_) return false;
    view_ = std::make_unique<SceneView>(renderer_.get());
    ContentRegistry::install_headless(e_, *store_, dev_);
    e_.register_scene("Gallery", 90, [](Scene&) {});
    e_.open_scene("Gallery");
    Scene& s = *e_.active_scene();
    Object& sun = s.create("Sun");
    sun.local_rotation = Quat::euler(40, -35, 0);
    sun.add<Light>().intensity = 1.05f;
    e_.render_settings.ambient = {0.45f, 0.46f, 0.5f, 1};
    e_.render_settings.fog = false;
    cam_obj_ = &s.create("GalleryCamera");
    cam_ = &cam_obj_->add<Camera>();
    cam_->clear_flags = CameraClear::SolidColor;
    cam_->background = kBackdrop;
    cam_->field_of_view = 25;
    cam_->near_clip = 0.05f;
    cam_->far_clip = 400;
    return true;
  }

  // Every subject sits at the origin; only the one being drawn is active.
  void add_subjects() {
    Scene& s = *e_.active_scene();
    int row = 0, col = 0;
    for (int k = 0; k < kAnimalKindCount; ++k) {
      auto kind = static_cast<AnimalKind>(k);
      AnimalBuild b = build_display_animal(s, nullptr, kind);
      b.root->set_active(false);
      std::string name(animal_shape(kind).id);
      // In the order of v: odd values look at the front, 2 and up use the far detail.
      const char* views[4][2] = {{"side", "near"}, {"front", "near"}, {"side", "far"}, {"front", "far"}};
      for (int v = 0; v < 4; ++v) {
        Cell c;
        c.subject = b.root;
        c.front = v % 2 == 1;
        c.far = v >= 2;
        c.label = name + " " + views[v][0] + " " + views[v][1] + (v >= 2 && !has_far_detail(*b.root) ? " (one detail)" : "") + ", " +
                  std::to_string(triangles_under(*b.root, v >= 2)) + " tris";
        c.w = kAnimalCellW;
        c.h = kAnimalCellH;
        // An animal takes four cells side by side, so the second one in a row starts at 4 * 256 =
        // 1024.
        c.x = (col * 4 + v) * kAnimalCellW;
        c.y = row * kAnimalCellH;
        cells_.push_back(c);
      }
      if (++col == kAnimalsPerRow) col = 0, ++row;
    }
    // A partly filled last row still takes its height: five animals at two a row make 3 rows, so
    // the rifles start at 3 * 176 = 528.
    if (col != 0) ++row;
    int top = row * kAnimalCellH;
    Object& rack = s.create("Rifles");
    for (int r = 0; r < rifle_count(); ++r) {
      Object& gun = shooting_parts::dummy_model(s, rack, r);
      gun.set_active(false);
      Cell c;
      c.subject = &gun;
      c.label = rifle_stats(r).name;
      c.w = kRifleCellW;
      c.h = kRifleCellH;
      // Rifle 5 lands in column 1 of the second row: x = 512, y = top + 140.
      c.x = (r % kRiflesPerRow) * kRifleCellW;
      c.y = top + (r / kRiflesPerRow) * kRifleCellH;
      cells_.push_back(c);
    }
    for (const Cell& c : cells_) {
      width_ = std::max(width_, c.x + c.w);
      height_ = std::max(height_, c.y + c.h);
    }
  }

  bool draw(const std::string& path, GallerySheet* sheet, std::string* error) {
    // Four bytes a pixel, dark grey where no cell lies; the loop below then makes the alpha
    // opaque.
    std::vector<uint8_t> out(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 40);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    int empty = 0;
    for (const Cell& c : cells_) {
      std::vector<uint8_t> px;
      int w = 0, h = 0;
      if (!draw_cell(c, px, w, h)) {
        if (error) *error = "gallery: the renderer could not read back " + c.label;
        return false;
      }
      if (looks_empty(px)) ++empty;
      // Copied row by row, since a cell is narrower than the sheet and its rows are not adjacent
      // there.
      for (int y = 0; y < h && c.y + y < height_; ++y)
        std::copy_n(&px[static_cast<size_t>(y * w) * 4], static_cast<size_t>(w) * 4,
                    &out[(static_cast<size_t>(c.y + y) * static_cast<size_t>(width_) + static_cast<size_t>(c.x)) * 4]);
    }
    // Filled in before the file is written, so the caller has the counts even when writing fails.
    if (sheet) *sheet = {width_, height_, static_cast<int>(cells_.size()), empty};
    return write_png(path, width_, height_, out, error);
  }

 private:
  bool draw_cell(const Cell& c, std::vector<uint8_t>& px, int& w, int& h) {
    // Activation and the mesh swap both come before measuring: drawn_bounds skips inactive
    // objects, and the camera must fit the mesh that is really drawn.
    c.subject->set_active(true);
    // The far cells show the distant model up close: swap it in for this picture.
    std::vector<std::pair<MeshRenderer*, std::shared_ptr<const MeshData>>> swapped;
    if (c.far)
      for (MeshRenderer* r : renderers_under(*c.subject))
        if (r->mesh && r->mesh->far_detail) {
          // Remembers the near mesh so that it can be put back; the animal's other cells use the
          // same renderers.
          swapped.emplace_back(r, r->mesh);
          r->mesh = r->mesh->far_detail;
        }
    e_.screen.width = e_.screen.native_width = c.w;
    e_.screen.height = e_.screen.native_height = c.h;
    Vec3 lo, hi;
    // With nothing to measure the box shrinks to the origin, and the cell is still rendered.
    if (!drawn_bounds(*c.subject, lo, hi)) lo = hi = {};
    Vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    // Half the view height at distance 1, about 0.22 for 25 degrees; times the aspect it is half
    // the width.
    float t = std::tan(cam_->field_of_view * kDeg2Rad * 0.5f), aspect = static_cast<float>(c.w) / static_cast<float>(c.h);
    // Points from the subject to the camera, slightly raised in both views.
    Vec3 dir = c.front ? Vec3{0.15f, 0.12f, 1} : Vec3{1, 0.1f, 0};
    dir = dir.normalized();
    const Quat look = Quat::look_rotation(-dir);
    const Vec3 right = look * Vec3{1, 0, 0}, up = look * Vec3{0, 1, 0};
    // Back off until every corner of the bounds is in the lens with a margin: a long, low
    // body seen end-on (a crocodile) has its near end much closer than its middle.
    float d = 0;
    for (int i = 0; i < 8; ++i) {
      const Vec3 p{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z};
      const float toward = dot(p, dir);
      // A corner fits when its offset is at most (d - toward) * t, solved here for d with 15
      // percent spare sideways and 25 percent vertically. A corner 1 nearer the camera and 0.5 up
      // needs 1 + 0.5 * 1.25 / 0.22, about 3.84.
      d = std::max({d, toward + std::abs(dot(p, right)) * 1.15f / (t * aspect), toward + std::abs(dot(p, up)) * 1.25f / t});
    }
    cam_obj_->set_position(centre + dir * d);
    cam_obj_->set_rotation(look);
    DrawList list;
    view_->build(e_, c.w, c.h, list);
    UiText& label = list.text({6, 4, static_cast<float>(c.w) - 12, 20}, c.label, 14, Color{0.05f, 0.07f, 0.08f, 1});
    label.wrap = false;
    renderer_->render(list, c.w, c.h);
    // Undone before the read back, so a failed read still leaves the scene as it was.
    for (auto& [r, mesh] : swapped) r->mesh = mesh;
    c.subject->set_active(false);
    return renderer_->read_pixels(px, w, h);
  }

  // Nothing but the backdrop and the label strip.
  static bool looks_empty(const std::vector<uint8_t>& px) {
    // A pixel differs when red, green or blue is more than 6 steps from the backdrop. Under 2
    // percent of such pixels counts as empty, which leaves room for the label: in a 256x176 cell
    // the limit is 901.
    size_t differ = 0, n = px.size() / 4;
    auto near = [](uint8_t v, float f) { return std::abs(static_cast<int>(v) - static_cast<int>(std::lround(f * 255))) <= 6; };
    for (size_t i = 0; i < n; ++i)
      if (!near(px[i * 4], kBackdrop.r) || !near(px[i * 4 + 1], kBackdrop.g) || !near(px[i * 4 + 2], kBackdrop.b)) ++differ;
    return differ < n / 50;
  }

  // Declaration order matters, as members are destroyed in reverse: the engine goes before the
  // store and device it was given, the view before its renderer, and the renderer while its window
  // still exists.
  std::unique_ptr<Store> store_ = Store::in_memory();
  Device dev_;
  Engine e_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<SceneView> view_;
  Object* cam_obj_ = nullptr;
  Camera* cam_ = nullptr;
  std::vector<Cell> cells_;
  int width_ = 0, height_ = 0;
};

}  // namespace

bool render_gallery(const std::string& path, GallerySheet* sheet, std::string* error) {
  Gallery g;
  if (!g.open(error)) {
    if (error) *error = "gallery: no offscreen renderer here (" + *error + ")";
    return false;
  }
  g.add_subjects();
  return g.draw(path, sheet, error);
}

}  // namespace tl
