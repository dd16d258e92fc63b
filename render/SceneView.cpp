/*
 * Turns the engine's live objects into the DrawList for one frame. build resets the list, walks
 * the active and the persistent scene for meshes, particles, trails, ground, light and cameras,
 * then adds the camera views, the interface and the house ads. The walk has to come first, because
 * the camera step reads the cameras and the outline look it gathered. Texture ids are cached by
 * name and outlive a frame, while the gathered cameras and the light and outline flags are reset
 * on each build.
 */
#include "render/SceneView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ads/HouseAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/core/GroundCover.h"
#include "platform/core/UiPictures.h"
#include "render/GlRenderer.h"
#include "render/SkinnedView.h"
#include "render/Text.h"
#include "render/UiSprites.h"

namespace tl {

namespace {

ClearMode clear_mode(CameraClear c) {
  switch (c) {
    case CameraClear::Skybox: return ClearMode::Sky;
    case CameraClear::SolidColor: return ClearMode::Color;
    case CameraClear::DepthOnly: return ClearMode::DepthOnly;
    case CameraClear::Nothing: return ClearMode::Nothing;
  }
  // Reached only by a value outside the cases above, which is then treated as sky.
  return ClearMode::Sky;
}

// Splits one of the nine anchors into its two axes; for any other value h and v stay as the caller
// set them.
void align(TextAnchor a, HAlign& h, VAlign& v) {
  switch (a) {
    case TextAnchor::UpperLeft: h = HAlign::Left, v = VAlign::Top; break;
    case TextAnchor::UpperCenter: h = HAlign::Center, v = VAlign::Top; break;
    case TextAnchor::UpperRight: h = HAlign::Right, v = VAlign::Top; break;
    case TextAnchor::MiddleLeft: h = HAlign::Left, v = VAlign::Middle; break;
    case TextAnchor::MiddleCenter: h = HAlign::Center, v = VAlign::Middle; break;
    case TextAnchor::MiddleRight: h = HAlign::Right, v = VAlign::Middle; break;
    case TextAnchor::LowerLeft: h = HAlign::Left, v = VAlign::Bottom; break;
    case TextAnchor::LowerCenter: h = HAlign::Center, v = VAlign::Bottom; break;
    case TextAnchor::LowerRight: h = HAlign::Right, v = VAlign::Bottom; break;
  }
}

// t is not clamped: 0 gives a, 1 gives b, and alpha is blended like the colours.
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Rect to_rect(const UiRect& r) { return {r.x, r.y, r.w, r.h}; }

// Exact comparison is enough for tracking clips: a tiny difference only costs an extra clip
// change.
bool same_rect(const UiRect& a, const UiRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

template <class T>
bool has_child(const Object& o) {
  // Only direct children count, and inactive ones are passed over.
  for (auto& ch : o.children())
    if (ch->active_self() && ch->get<T>()) return true;
  return false;
}

// The widget's own turn about the screen normal, clockwise on screen.
float screen_rotation(const Object& o) {
  // Angles above 180 become negative turns, so 350 is read as -10 and returned as 10. Turns under
  // a hundredth of a degree become exactly 0.
  float z = o.rotation().euler_angles().z;
  if (z > 180) z -= 360;
  return std::fabs(z) < 0.01f ? 0.0f : -z;
}

// How a selectable shows its state.
Color state_tint(const Object& o, const Object* pressed) {
  // Not interactable is tested first, so a disabled widget keeps its half-transparent look even
  // while pressed.
  if (auto* s = o.get<Selectable>()) {
    if (!s->interactable) return {0.78f, 0.78f, 0.78f, 0.5f};
    if (pressed == &o) return {0.78f, 0.78f, 0.78f, 1};
  }
  return Color::white();
}

}  // namespace

// Rewrites the numbers in size tags so they grow with the rest of the text: at scale 1.5,
// "<size=20>" becomes "<size=30>". Text between the tags is copied unchanged.
std::string scale_size_tags(const std::string& text, float scale) {
  if (scale == 1.0f || text.find("<size=") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    size_t at = text.find("<size=", i);
    if (at == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, at - i);
    size_t close = text.find('>', at);
    // Without a closing bracket the number stays empty, which the test below treats as no tag.
    std::string num = close == std::string::npos ? std::string() : text.substr(at + 6, close - at - 6);
    char* end = nullptr;
    float v = num.empty() ? 0 : std::strtof(num.c_str(), &end);
    // The whole string must parse, so "20px" is refused because end stops at the p. Writing !(v >
    // 0) also catches NaN, which v <= 0 would let through.
    if (num.empty() || !end || *end || !(v > 0) || !std::isfinite(v)) {
      // Not a size tag after all: the text shows it as written.
      out.append(text, at, 6);
      // Only the opening six characters are passed, so a proper tag starting inside a broken one
      // is still found on the next round.
      i = at + 6;
      continue;
    }
    char buf[32];
    // Rounded to a tenth: 13 at scale 1.25 is 16.25 and is written as 16.3. %g leaves off trailing
    // zeros.
    std::snprintf(buf, sizeof buf, "<size=%g>", static_cast<double>(std::round(v * scale * 10) / 10));
    out += buf;
    i = close + 1;
  }
  return out;
}

// renderer may be null: texture then returns 0 and text_width falls back to an estimate.
SceneView::SceneView(GlRenderer* renderer) : renderer_(renderer), text_(renderer ? &renderer->text() : nullptr) {}

// Looks a name up once and remembers whatever id came back, 0 included. A picture that changes
// later under the same name is therefore not fetched again.
TextureId SceneView::texture(const std::string& name) {
  if (name.empty() || !renderer_) return 0;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  // The renderer's own textures first; interface pictures it lacks are drawn here.
  const auto& builtin = procedural_texture_names();
  TextureId id = 0;
  Image8 img;
  // An interface picture wins over anything else of that name. Names of built-in textures skip the
  // sprite maker and go to the renderer, as do names that no sprite is made for.
  if (auto pic = find_ui_picture(name)) {
    img.width = pic->width;
    img.height = pic->height;
    img.rgba = pic->rgba;
    id = renderer_->create_texture(name, img);
  } else if (std::find(builtin.begin(), builtin.end(), name) == builtin.end() && make_ui_sprite(name, img))
    id = renderer_->create_texture(name, img);
  else
    id = renderer_->texture(name);
  textures_.emplace(name, id);
  return id;
}

float SceneView::text_width(const std::string& s, float size) {
  if (text_ && text_->ok()) return text_->measure(s, size).width;
  // Without a usable font a character counts as 0.55 of the size, so ten at size 20 measure 110.
  // Tags are stripped first because they take no room.
  return static_cast<float>(strip_rich_text(s).size()) * size * 0.55f;
}

void SceneView::build(Engine& e, int width, int height, DrawList& out) {
  out.clear();
  out.background = Color::black();
  // These are raw pointers from the previous build, whose cameras may be gone by now, so they are
  // dropped before the walk refills the list.
  cameras_.clear();
  any_outline_ = false;
  light_found_ = false;
  out.light = DirectionalLight{};

  const RenderSettings& rs = e.render_settings;
  const int quality = e.quality.level;
  out.ambient = rs.ambient;
  out.fog = Fog{};
  if (rs.fog) {
    out.fog.mode = FogMode::Linear;
    out.fog.color = rs.fog_color;
    out.fog.density = rs.fog_density;
    out.fog.start = rs.fog_start;
    // Keeps the fog range at least 1 wide: start 50 with end 50 becomes 50 to 51.
    out.fog.end = std::max(rs.fog_end, rs.fog_start + 1);
  }
  out.sky = Sky{};
  float exposure = 1;
  if (const MaterialPtr& sky = rs.skybox) {
    // The three sky bands are derived from one material colour, pulled a quarter toward deep blue,
    // half toward white and 0.6 toward an earthy grey.
    Color c = sky->color;
    out.sky.top = mix(c, Color{0.1f, 0.2f, 0.45f, 1}, 0.25f);
    out.sky.horizon = mix(c, Color::white(), 0.5f);
    out.sky.ground = mix(c, Color{0.3f, 0.29f, 0.26f, 1}, 0.6f);
    out.sky.rotation = sky->get_float("_Rotation", 0);
    // Exposure is relative to the nominal one: a sky at the nominal value, or without the
    // property, gives 1, and one at twice the nominal gives 2.
    exposure = std::clamp(sky->get_float("_Exposure", kNominalExposure) / kNominalExposure, 0.0f, 4.0f);
    out.sky.exposure = exposure;
    bool snowy = sky->main_texture.find("snow") != std::string::npos || sky->name.find("Snow") != std::string::npos;
    out.sky.clouds = snowy ? 0.8f : 0.5f;
  }
  // Lower quality thins the clouds: none at level 0, and at level 1 the usual 0.5 becomes 0.35.
  if (quality <= 0) out.sky.clouds = 0;
  else if (quality == 1) out.sky.clouds *= 0.7f;

  auto walk = [&](Scene* s) {
    if (!s) return;
    for (auto& r : s->roots()) walk_world(e, *r, {}, out);
  };
  // The active scene goes first, so its directional light and ground are taken ahead of those in
  // the persistent scene. A null active scene is skipped.
  walk(e.active_scene());
  walk(&e.persistent_scene());
  // The sky's brightness is the daylight's: a storm darkens the land and a flash lights it.
  out.light.intensity *= std::clamp(exposure, 0.5f, 1.5f);

  // Needs the finished walk: it reads cameras_ and the outline colour and width found there.
  add_cameras(e, out);
  add_ui(e, width, height, out);
  add_ads(e, width, height, out);
}

// Depth-first walk. inh is passed by value, so a look set here reaches this object and its
// descendants but not its siblings. An inactive object ends the walk for its whole branch.
void SceneView::walk_world(Engine& e, Object& o, Inherited inh, DrawList& out) {
  if (!o.active_self()) return;
  const int quality = e.quality.level;
  // Inherited looks first: they apply to this object's own renderers too.
  for (auto& c : o.components()) {
    // An enabled outline replaces the one handed down by a parent; a disabled one leaves the
    // parent's in force.
    Component* comp = c.get();
    if (dynamic_cast<ThermalSignature*>(comp)) inh.hot = true;
    else if (auto* ol = dynamic_cast<OutlineEffect*>(comp); ol && ol->enabled()) inh.outline = ol;
  }
  for (auto& c : o.components()) {
    Component* comp = c.get();
    if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
      if (!mr->enabled() || !mr->mesh) continue;
      MeshInstance mi;
      mi.mesh = mr->mesh;
      // Coarser copies the mesh carries for the distance (the ground's tiles): nearest first.
      for (const MeshData* m = mi.mesh.get(); m->far_detail && !m->far_detail->skinned(); m = m->far_detail.get())
        mi.lods.push_back({m->far_detail, m->far_from});
      mi.world = o.local_to_world();
      mi.layer = o.layer;
      mi.draw_distance = mr->draw_distance;
      // At the lowest quality a distance of 100 becomes 60. Zero or less is passed on unchanged.
      if (mi.draw_distance > 0 && quality <= 0) mi.draw_distance *= 0.6f;
      if (const MaterialPtr& m = mr->material()) {
        mi.material.color = m->color;
        mi.material.texture = texture(m->main_texture);
        mi.material.texture_offset = m->texture_offset("_MainTex");
        mi.material.unlit = m->unlit;
        mi.material.emissive = m->emissive;
        // A material marked transparent whose colour is still fully opaque is given 0.6; one with
        // a lower alpha in its colour keeps that instead.
        if (m->transparent && m->color.a >= 0.999f) mi.material.alpha = 0.6f;
      }
      // Comes after the material is copied, so inherited heat wins over a material that is not
      // emissive.
      if (inh.hot) mi.material.emissive = true;
      if (inh.outline) {
        mi.outline = true;
        // The first outlined mesh found decides the colour and width for the frame, since the
        // camera views carry one outline look. Later meshes are still marked but share it.
        if (!any_outline_) {
          outline_color_ = inh.outline->color;
          outline_width_ = inh.outline->width;
        }
        any_outline_ = true;
      }
      // mi is moved into the list only when add_skinned_instance returns false, so a mesh it
      // accepts is not added twice.
      if (!add_skinned_instance(o, mi, out)) out.meshes.push_back(std::move(mi));
    } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
      // Only collected here; add_cameras sorts them once both scenes have been walked.
      if (cam->enabled()) cameras_.push_back(cam);
    } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
      const auto& parts = ps->particles();
      if (parts.empty()) continue;
      ParticleBatch b;
      b.layer = o.layer;
      // Low quality draws every other particle, a thinner effect for less fill.
      size_t step = quality <= 0 ? 2 : 1;
      // The extra one covers odd counts: five particles at step 2 use indices 0, 2 and 4, and 5 /
      // 2 + 1 is 3.
      b.particles.reserve(parts.size() / step + 1);
      for (size_t i = 0; i < parts.size(); i += step) {
        const Particle& p = parts[i];
        Particle3D q;
        q.position = p.position;
        q.size = p.size;
        q.color = p.color;
        // A particle without a lifetime counts as newborn, which avoids dividing by zero and
        // leaves its alpha whole.
        float life = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 0.0f;
        // The fade is slow at first and quick at the end: at half its life a particle keeps 0.75
        // of its alpha, at nine tenths 0.19.
        q.color.a *= 1 - life * life;
        b.particles.push_back(q);
      }
      out.particles.push_back(std::move(b));
    } else if (auto* tr = dynamic_cast<TrailRenderer*>(comp)) {
      const auto& pts = tr->points();
      if (pts.size() < 2) continue;
      Trail t;
      t.layer = o.layer;
      t.width = tr->width;
      t.end_color = tr->color;  // newest point
      t.color = tr->color;
      t.color.a = 0;            // the oldest point has faded
      t.points.reserve(pts.size());
      for (auto& p : pts) t.points.push_back(p.position);
      out.trails.push_back(std::move(t));
    } else if (auto* lr = dynamic_cast<LineRenderer*>(comp)) {
      // A line reuses the trail type with one colour at both ends, so it does not fade; below two
      // points there is no segment to draw.
      if (lr->positions.size() < 2) continue;
      Trail t;
      t.layer = o.layer;
      t.width = lr->width;
      t.color = t.end_color = lr->color;
      t.points = lr->positions;
      out.trails.push_back(std::move(t));
    } else if (auto* gc = dynamic_cast<GroundCover*>(comp)) {
      // One closed ground is enough to bound the sky by; the first found is used.
      if (gc->enabled() && !out.ground.valid) out.ground = {true, o.layer, gc->min, gc->max, gc->lowest};
    } else if (auto* l = dynamic_cast<Light*>(comp)) {
      // One directional light serves the whole list: the first one found wins, and other kinds are
      // ignored.
      if (!l->directional || light_found_) continue;
      light_found_ = true;
      out.light.direction = o.forward();
      out.light.color = l->color;
      out.light.intensity = l->intensity;
    }
  }
  for (auto& ch : o.children()) walk_world(e, *ch, inh, out);
}

void SceneView::add_cameras(Engine& e, DrawList& out) {
  // Cameras of equal depth keep the order of the walk. Sorting first also matters to the overlay
  // test below, which compares a camera only with views already added.
  std::stable_sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  for (Camera* cam : cameras_) {
    const Object& o = cam->object();
    CameraView v;
    v.position = o.position();
    v.rotation = o.rotation();
    v.fov = cam->field_of_view;
    v.near_clip = cam->near_clip;
    v.far_clip = cam->far_clip;
    v.viewport_x = cam->viewport_x;
    v.viewport_y = cam->viewport_y;
    v.viewport_w = cam->viewport_w;
    v.viewport_h = cam->viewport_h;
    v.depth = cam->depth;
    v.clear = clear_mode(cam->clear_flags);
    v.clear_color = cam->background;
    v.culling_mask = cam->culling_mask;
    if (auto* tint = o.get<ColorTintEffect>(); tint && tint->enabled()) {
      // The thermal view: a dark tinted world with the warm bodies glowing.
      v.effects.thermal = true;
      v.effects.tint = tint->tint;
      // The strength is clamped, then halved, so 0.8 gives 0.4. A strength of 0 still leaves the
      // thermal view on.
      v.effects.tint_strength = std::clamp(tint->strength, 0.0f, 1.0f) * 0.5f;
    }
    if (auto* blur = o.get<RadialBlurEffect>(); blur && blur->enabled()) {
      v.effects.radial_blur = std::max(blur->amount, 0.0f);
      v.effects.blur_center = blur->center;
    }
    // Set on each view that is added, whether or not that camera sees the outlined mesh.
    if (any_outline_) {
      v.effects.outline = true;
      v.effects.outline_color = outline_color_;
      v.effects.outline_width = outline_width_;
    }
    // A camera drawn over a thermal camera that sees what it sees, from the same spot, is
    // the thermal overlay: drawn as it stands it would paint the ungraded world back over
    // the thermal picture, which already shows the warm bodies the overlay is there for.
    if (!v.effects.thermal && v.effects.radial_blur <= 0) {
      bool folded = false;
      for (const CameraView& below : out.cameras) {
        if (!below.effects.thermal) continue;
        // Small tolerances absorb rounding in position, angle and lens. The mask test asks that
        // the lower camera sees at least the same layers: 0111 below covers 0101, but not 1001.
        if (distance(below.position, v.position) < 1e-3f && Quat::angle(below.rotation, v.rotation) < 0.05f &&
            std::fabs(below.fov - v.fov) < 0.5f && (below.culling_mask & v.culling_mask) == v.culling_mask &&
            below.viewport_x == v.viewport_x && below.viewport_y == v.viewport_y && below.viewport_w == v.viewport_w &&
            below.viewport_h == v.viewport_h) {
          folded = true;
          break;
        }
      }
      // The folded camera is left out of the list entirely.
      if (folded) continue;
    }
    out.cameras.push_back(v);
  }
}

// Walks the widgets in collected order and changes the clip only when it differs from the last
// one. The full screen stands for no clip, so at most one clip is pushed at a time.
void SceneView::add_ui(Engine& e, int width, int height, DrawList& out) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  ui_ = collect_ui(e, w, h);
  const UiRect full{0, 0, w, h};
  UiRect clip = full;
  for (const UiNode& n : ui_) {
    if (!same_rect(n.clip, clip)) {
      if (!same_rect(clip, full)) out.pop_clip();
      clip = n.clip;
      if (!same_rect(clip, full)) out.push_clip(to_rect(clip));
    }
    // Skipped only after the clip has been updated, so pushes and pops stay in step.
    if (n.clip.w <= 0 || n.clip.h <= 0) continue;
    add_widget(e, n, out);
  }
  // Closes a clip left open by the last widget, which would otherwise also cut the ads added next.
  if (!same_rect(clip, full)) out.pop_clip();
}

// One object may carry several of these components. They are added in a fixed order, picture first
// and text last.
void SceneView::add_widget(Engine& e, const UiNode& n, DrawList& out) {
  const Object& o = *n.object;
  const Rect r = to_rect(n.rect);
  const Color state = state_tint(o, pressed_);
  if (auto* img = o.get<Image>(); img && img->enabled()) {
    Color c = times(img->color, state);
    bool filled = img->image_type == ImageType::Filled;
    if (c.a > 0.001f && !(filled && img->fill_amount() <= 0)) {
      UiQuad& q = out.quad(r, c, texture(img->sprite));
      q.rotation = screen_rotation(o);
      if (filled) {
        q.fill_amount = img->fill_amount();
        // Only the amount comes from the image; where the fill starts is fixed by the method.
        switch (img->fill_method) {
          case FillMethod::Horizontal:
            q.fill = FillMode::Horizontal;
            q.fill_origin = FillOrigin::Left;
            break;
          case FillMethod::Vertical:
            q.fill = FillMode::Vertical;
            q.fill_origin = FillOrigin::Bottom;
            break;
          case FillMethod::Radial360:
            q.fill = FillMode::Radial360;
            q.fill_origin = FillOrigin::Top;
            q.fill_clockwise = true;
            break;
        }
      }
    }
  }

  if (auto* sl = o.get<Slider>(); sl && !has_child<Image>(o)) {
    // A bare slider: the game gave it no parts, so it gets a fill and a knob.
    bool vertical = r.h > r.w;
    float t = std::clamp(sl->normalized_value(), 0.0f, 1.0f);
    // Only when the object has no picture of its own, which the block above has already handled.
    if (!o.get<Image>()) out.quad(r, Color{0.15f, 0.15f, 0.15f, 0.8f});
    Rect f = r;
    // The fill sits inside a margin of a fifth of the short side: a 200 by 20 slider gets a 192 by
    // 12 track, and at a value of 0.25 the fill is 48 wide.
    float inset = std::min(r.w, r.h) * 0.2f;
    f.x += inset, f.y += inset, f.w -= 2 * inset, f.h -= 2 * inset;
    Color fill_c = times(Color{1, 0.8f, 0.25f, 0.9f}, state);
    Rect knob;
    if (vertical) {
      float fh = f.h * t;
      // y grows downward, so the fill's top is moved down by the unfilled part to make it rise
      // from the bottom.
      out.quad({f.x, f.y + f.h - fh, f.w, fh}, fill_c);
      float k = r.w * 1.1f;
      // Half of the knob's 0.6 k length lies on either side of the fill's end, which centres it
      // there.
      knob = {r.x + r.w / 2 - k / 2, f.y + f.h - fh - k * 0.3f, k, k * 0.6f};
    } else {
      float fw = f.w * t;
      out.quad({f.x, f.y, fw, f.h}, fill_c);
      float k = r.h * 1.1f;
      knob = {f.x + fw - k * 0.3f, r.y + r.h / 2 - k / 2, k * 0.6f, k};
    }
    out.quad(knob, times(Color{0.95f, 0.95f, 0.92f, 1}, state));
  }

  if (auto* tg = o.get<Toggle>(); tg && !has_child<Image>(o)) {
    // A tick box: before its label when it has one, else in the middle.
    bool labelled = has_child<Text>(o);
    // With a label, a 200 by 40 toggle gets a 24 pixel box; without one, 45 percent of the short
    // side gives 18.
    float s = labelled ? std::min(r.h * 0.6f, r.w) : std::min(r.w, r.h) * 0.45f;
    Rect box = labelled ? Rect{r.x + s * 0.35f, r.y + (r.h - s) / 2, s, s}
                        : Rect{r.x + (r.w - s) / 2, r.y + (r.h - s) / 2, s, s};
    // At least 2 pixels, so the frame does not thin away on a small box: at 24 pixels, 8 percent
    // would be only 1.92.
    float edge = std::max(2.0f, s * 0.08f);
    Color ink = times(Color{0.95f, 0.95f, 0.92f, 0.9f}, state);
    out.quad({box.x, box.y, box.w, edge}, ink);
    out.quad({box.x, box.y + box.h - edge, box.w, edge}, ink);
    out.quad({box.x, box.y, edge, box.h}, ink);
    out.quad({box.x + box.w - edge, box.y, edge, box.h}, ink);
    if (tg->is_on()) {
      float in = s * 0.22f;
      out.quad({box.x + in, box.y + in, box.w - 2 * in, box.h - 2 * in}, times(Color{1, 0.8f, 0.25f, 1}, state));
    }
  }

  if (auto* field = o.get<InputField>(); field && !has_child<Text>(o)) {
    float pad = 12 * n.scale;
    float size = std::max(r.h * 0.45f, 8.0f);
    bool empty = field->text.empty();
    // The width is held at 1 or more for a field narrower than its two margins.
    Rect tr{r.x + pad, r.y, std::max(r.w - 2 * pad, 1.0f), r.h};
    UiText& t = out.text(tr, empty ? field->placeholder : field->text, size,
                         empty ? Color{0.35f, 0.35f, 0.35f, 0.8f} : Color{0.08f, 0.08f, 0.08f, 1});
    t.valign = VAlign::Middle;
    t.wrap = false;
    // The caret shows for the first 0.55 of each second. Unscaled time keeps it blinking when game
    // time is slowed or stopped.
    if (field->focused && std::fmod(e.time().unscaled_time, 1.0) < 0.55) {
      // In an empty field the caret stands at the start, not after the placeholder. Below it is
      // held at the right margin when the text runs longer than the field.
      float x = tr.x + (empty ? 0 : text_width(field->text, size));
      out.quad({std::min(x + 1, r.x + r.w - pad), r.y + r.h * 0.2f, std::max(1.5f, 2 * n.scale), r.h * 0.6f},
               Color{0.08f, 0.08f, 0.08f, 1});
    }
  }

  if (auto* txt = o.get<Text>(); txt && txt->enabled() && !txt->text.empty() && txt->color.a > 0.001f) {
    // Font size and size tags take the same scale, so tagged words keep their proportion. A label
    // dims with a parent that is not interactable, but null for the pressed object means a press
    // does not tint it.
    UiText& t = out.text(r, scale_size_tags(txt->text, n.scale), static_cast<float>(txt->font_size) * n.scale,
                         times(txt->color, o.parent() ? state_tint(*o.parent(), nullptr) : Color::white()));
    align(txt->alignment, t.halign, t.valign);
    t.bold = txt->bold;
  }
}

void SceneView::add_ads(Engine& e, int width, int height, DrawList& out) {
  ServiceSet* services = services_of(e);
  auto* house = services ? dynamic_cast<HouseAdNetwork*>(services->ads) : nullptr;
  // Other ad networks, or none at all, add nothing here.
  if (!house) return;
  // Sized against a 720 pixel high screen: 1080 gives 1.5, smaller screens stay at 1, and 2160 or
  // more stops at 3.
  const float scale = std::clamp(static_cast<float>(height) / 720.0f, 1.0f, 3.0f);
  for (const VisibleAd& a : house->visible_ads(width, height)) {
    Rect r{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.width), static_cast<float>(a.height)};
    if (!a.full_screen) {
      out.quad(r, Color{0.1f, 0.16f, 0.12f, 0.95f});
      out.quad({r.x, r.y, r.w, 3 * scale}, Color{1, 0.8f, 0.25f, 1});
      // The headline takes about a third of the banner's height up to a cap: at scale 1, 50 pixels
      // give 16, while 100 would give 32 and is held at 26.
      UiText& t = out.text({r.x + 8 * scale, r.y, r.w - 16 * scale, r.h}, a.headline, std::min(r.h * 0.32f, 26 * scale));
      t.halign = HAlign::Center;
      t.valign = VAlign::Middle;
      UiText& tag = out.text({r.x + 4 * scale, r.y + 2 * scale, 40 * scale, 14 * scale}, "AD", 11 * scale,
                             Color{1, 0.8f, 0.25f, 1});
      tag.wrap = false;
      continue;
    }
    out.quad(r, Color{0.03f, 0.05f, 0.04f, 1});
    Rect card{r.x + r.w * 0.15f, r.y + r.h * 0.2f, r.w * 0.7f, r.h * 0.5f};
    out.quad(card, Color{0.12f, 0.2f, 0.14f, 1});
    UiText& head = out.text(card, a.headline, 40 * scale);
    head.halign = HAlign::Center;
    head.valign = VAlign::Middle;
    head.bold = true;
    std::string sub;
    if (a.kind == AdKind::Rewarded || a.kind == AdKind::AltVideo) {
      if (a.seconds_left > 0) {
        char buf[64];
        // Rounded up, so 4.2 seconds reads 5 and the count does not show 0 while time is left.
        std::snprintf(buf, sizeof buf, "Reward in %d s", static_cast<int>(std::ceil(a.seconds_left)));
        sub = buf;
      } else {
        sub = a.reward_earned ? "Reward earned - close to collect" : "Video finished";
      }
    } else {
      sub = "Advertisement";
    }
    UiText& st = out.text({r.x, card.y + card.h + 20 * scale, r.w, 40 * scale}, sub, 26 * scale, Color{1, 0.8f, 0.25f, 1});
    st.halign = HAlign::Center;
    if (a.has_close) {
      // Position and size are taken as the network gives them, without scale, so the drawn button
      // matches the reported one.
      Rect c{static_cast<float>(a.close_x), static_cast<float>(a.close_y), static_cast<float>(a.close_size),
             static_cast<float>(a.close_size)};
      out.quad(c, Color{0.85f, 0.85f, 0.85f, 0.95f});
      UiText& x = out.text(c, "X", c.h * 0.6f, Color{0.05f, 0.05f, 0.05f, 1});
      x.halign = HAlign::Center;
      x.valign = VAlign::Middle;
      x.bold = true;
    }
  }
}

}  // namespace tl
