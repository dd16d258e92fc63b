// "Gun Selection": the ten rifles on a stand, thumbnails, four stat bars, buy and select.
#include <algorithm>
#include <cmath>

#include "content/menus/MenuParts.h"
#include "content/menus/MenuWidgets.h"
#include "content/menus/ShopRangeCard.h"
#include "content/shooting/RifleTable.h"
#include "content/shooting/ShootingParts.h"
#include "effects/Rotate.h"
#include "menus/Guns_Selection.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/MeshData.h"
#include "platform/core/Render.h"

namespace {

using namespace menus_ui;
using tl::Color;
using tl::Quat;
using tl::Vec3;
namespace mg = tl::meshgen;

// Bakes position, rotation and scale into the vertices, so several parts can be merged into one
// mesh.
tl::MeshData placed(tl::MeshData m, tl::Vec3 pos, tl::Quat rot = {}, tl::Vec3 scale = tl::Vec3::one()) {
  return mg::transformed(std::move(m), tl::Mat4::trs(pos, rot, scale));
}

// The rifle on the stand is the one the player will hold, built from the same description.
std::shared_ptr<const tl::MeshData> rifle_mesh(int i) { return tl::shooting_parts::rifle_display_mesh(i); }

// The material is white so that the mesh's own colours show unchanged.
tl::Object& mesh_object(tl::Scene& s, tl::Object* parent, const std::string& name,
                        std::shared_ptr<const tl::MeshData> mesh, Vec3 pos) {
  tl::Object& o = s.create(name, parent);
  o.local_position = pos;
  auto& r = o.add<tl::MeshRenderer>();
  r.mesh = std::move(mesh);
  r.set_material(tl::make_material(name, Color::white()));
  return o;
}

// A rifle on a stand of its own far below the shop, with the camera that draws its thumbnail.
void add_thumbnail(tl::Scene& s, ModelThumbnails& pictures, tl::Object& frame, int i) {
  // Rifles stand 6 apart, so rifle 3 is at x 18 and its neighbours stay outside its camera's
  // narrow view.
  const Vec3 at{static_cast<float>(i) * 6.0f, -800, 0};
  auto mesh = rifle_mesh(i);
  tl::Object& model = mesh_object(s, nullptr, "Thumb" + std::to_string(i) + "Rifle", mesh, at);
  // The rifle's length runs along its own z; a quarter turn lays it across the camera's view.
  model.local_rotation = Quat::euler(0, 90, 0);
  // Side-on, the whole length in the square with a little room.
  float length = 1.2f;
  // Without vertices the length stays 1.2, so the camera distance below is still usable.
  if (mesh && !mesh->positions.empty()) {
    float lo = 1e9f, hi = -1e9f;
    for (const Vec3& p : mesh->positions) lo = std::min(lo, p.z), hi = std::max(hi, p.z);
    length = hi - lo;
  }
  tl::Object& eye = s.create("Thumb" + std::to_string(i) + "Camera");
  auto& cam = eye.add<tl::Camera>();
  cam.field_of_view = 30;
  cam.clear_flags = tl::CameraClear::SolidColor;
  cam.background = i % 2 ? Color{0.34f, 0.23f, 0.13f, 1} : Color{0.3f, 0.2f, 0.11f, 1};
  cam.depth = 40;
  // Half the length over the tangent of half the 30-degree view is the distance that just fits it;
  // 1.15 adds room. For a length of 1.2 that is 0.6 / 0.268 = 2.24, times 1.15, or about 2.58.
  const float dist = length * 0.5f / std::tan(15 * tl::kDeg2Rad) * 1.15f;
  cam.far_clip = dist + 2;
  eye.set_position(at + Vec3{0, 0.04f, -dist});
  eye.look_at(at + Vec3{0, 0.02f, 0});
  // Off from the start; the entry pushed next gives ModelThumbnails the camera together with the
  // button it belongs to.
  cam.set_enabled(false);
  pictures.pictures.push_back({frame.ref(), tl::Ref<tl::Camera>(&cam)});
}

// Fills Gun_Model, GunsPrefebs and BulletPack of the component; build_gun_selection sets the other
// fields.
void build_showcase(tl::Scene& s, Guns_Selection& gs) {
  tl::Object& cam = s.create("ShopCamera");
  cam.set_position({0, 0.35f, -2.2f});
  // Looking a little low puts the rifle high, between the title and the panels below it.
  cam.look_at({0, -0.12f, 0});
  cam.add<tl::Camera>().field_of_view = 40;
  // The same 40 as the camera's own field of view; change both together.
  cam.add<ShowcaseFraming>().wide_fov = 40;
  tl::Object& light = s.create("ShopLight");
  light.set_rotation(Quat::euler(35, 20, 0));
  light.add<tl::Light>();
  mesh_object(s, nullptr, "Stand", std::make_shared<tl::MeshData>(mg::box({2.4f, 0.1f, 1.2f}, {0.2f, 0.16f, 0.12f, 1})),
              {0, -0.35f, 0.3f});

  tl::Object& guns = s.create("GunsPrefebs");
  guns.add<Rotate>().speed = 20;  // the rifle turns slowly on its stand
  for (int i = 0; i < tl::rifle_count(); ++i) {
    // Pushed in rifle order, so an index into Gun_Model is a rifle number. Every model starts
    // hidden.
    tl::Object& model = mesh_object(s, &guns, "Gun" + std::to_string(i), rifle_mesh(i), {0, 0, 0});
    model.local_rotation = Quat::euler(0, 90, 0);
    model.set_active(false);
    gs.Gun_Model.push_back(model.ref());
  }
  std::vector<tl::MeshData> rounds;
  // Centres run from -0.05 to 0.05 in steps of 0.025, so the row is centred on the pack's origin.
  for (int k = 0; k < 5; ++k)
    rounds.push_back(placed(mg::capsule(0.012f, 0.08f, 6, 2, {0.8f, 0.62f, 0.25f, 1}),
                                     Vec3{-0.05f + k * 0.025f, 0, 0}, Quat{}, Vec3::one()));
  // Five rounds merged into one mesh make one object to show or hide. As a child of guns it turns
  // with the rifles.
  tl::Object& pack = mesh_object(s, &guns, "BulletPack", std::make_shared<tl::MeshData>(mg::merge(rounds)),
                                 {0.55f, -0.25f, -0.2f});
  pack.set_active(false);
  gs.GunsPrefebs = guns.ref();
  gs.BulletPack = pack.ref();
}

// The component comes first, because the buttons made later are bound to it by method name and the
// widgets are stored in its fields as they are built.
void build_gun_selection(tl::Scene& s) {
  tl::Object& controller = s.create("Guns_Selection");
  auto& gs = controller.add<Guns_Selection>();
  controller.add<tl::AudioSource>();
  gs.Click = click_clip();
  gs.GunClick = tl::make_clip("bolt_start", 0.2f);
  gs.ShopClick = tl::make_clip("coin", 0.3f);
  gs.SelectClick = tl::make_clip("bolt_end", 0.25f);
  gs.Header.TotalSprites = avatar_sprites();
  // These six lists are parallel: entry i of each belongs to rifle i of the table.
  for (const tl::RifleStats& r : tl::rifle_table()) {
    gs.GunPrice.push_back(r.price);
    gs.GunPriceText.push_back(std::string(r.price_label));
    gs.MaxDamage.push_back(r.stat_damage);
    gs.MaxReload.push_back(r.stat_reload);
    gs.MaxShooting.push_back(r.stat_shooting);
    gs.MaxMagazine.push_back(r.stat_magazine);
  }
  build_showcase(s, gs);

  tl::Object& ui = canvas(s, "Canvas");
  HeaderRefs h = build_header(s, ui, "Header", anchor::top_left, {344, -72});
  gs.Header.main = h.copy;
  h.profile_button->on_click.add(gs, "ProfileBtn");

  text(s, ui, "Title", "GUN SHOP", anchor::top, {0, -152}, {400, 50}, 36, palette::amber);
  gs.GunNoText = text(s, ui, "GunNoText", "01", anchor::top, {0, -198}, {200, 40}, 30, palette::snow);
  tl::Text& name = text(s, ui, "RifleName", "", anchor::top, {0, -238}, {500, 36}, 24, palette::snow);
  name.object().add<RifleNameLabel>();

  button(s, ui, "Previous", "<", anchor::left, {114, 130}, {100, 140}, palette::steel, &gs, "PreviousModleBtn");
  button(s, ui, "Next", ">", anchor::right, {-114, 130}, {100, 140}, palette::steel, &gs, "NextModleBtn");

  // Stats, at the bottom right above the buy and select buttons, clear of the rifle.
  tl::Object& stats = image(s, ui, "Stats", anchor::bottom_right, {-200, 256}, {272, 180}, palette::panel).object();
  // Holds the addresses of the component's fields, so one loop can build each row and store its
  // slider and text straight into gs.
  struct Stat {
    const char* label;
    tl::Ref<tl::Slider>* slider;
    tl::Ref<tl::Text>* text;
  };
  const Stat list[4] = {{"DAMAGE", &gs.DamageSlider, &gs.DamageText},
                        {"RELOAD", &gs.ReloadSlider, &gs.ReloadText},
                        {"SHOOTING", &gs.ShootingSlider, &gs.ShootingText},
                        {"MAGAZINE", &gs.MagazineSlider, &gs.MagazineText}};
  for (int i = 0; i < 4; ++i) {
    // The rows fall at -26, -68, -110 and -152, inside the panel's height of 180.
    const float y = -26.0f - i * 42.0f;
    text(s, stats, std::string(list[i].label) + "Label", list[i].label, anchor::top_left, {62, y}, {110, 30}, 17,
         palette::snow, tl::TextAnchor::MiddleLeft);
    *list[i].slider = tl::Ref<tl::Slider>(
        &slider(s, stats, std::string(list[i].label) + "Slider", anchor::top_left, {166, y}, {90, 14}, 0, 100,
                palette::amber));
    (*list[i].slider)->interactable = false;
    *list[i].text = tl::Ref<tl::Text>(&text(s, stats, std::string(list[i].label) + "Text", "0%", anchor::top_left,
                                            {240, y}, {56, 30}, 17, palette::amber));
  }

  build_shop_range_card(s, ui);

  // Buy and select.
  tl::Object& actions = rect(s, ui, "Actions", anchor::bottom_right, {-200, 66}, {272, 100});
  // Buy and select fill the same place, so only one of them is meant to show at a time; select
  // starts hidden.
  tl::Object& buy = button(s, actions, "GunsBuy", "", anchor::centre, {0, 0}, {272, 100}, palette::amber, &gs,
                           "buy_Guns")
                        .object();
  text(s, buy, "BuyLabel", "BUY", anchor::left, {60, 0}, {80, 60}, 26, palette::ink);
  gs.CashRequired = text(s, buy, "CashRequired", "", anchor::right, {-80, 0}, {140, 60}, 24, palette::ink);
  tl::Object& select = button(s, actions, "Selectbtn", "SELECT", anchor::centre, {0, 0}, {272, 100}, palette::moss,
                              &gs, "onSelect")
                           .object();
  select.set_active(false);
  tl::Image& lock_img = image(s, actions, "LockImage", anchor::left, {24, 0}, {40, 40}, palette::red, "lock");
  // Taps pass through the icon to the button under it.
  lock_img.raycast_target = false;
  tl::Object& lock = lock_img.object();
  lock.set_active(false);
  // Spans 118 to 158 above the bottom edge, between the buttons' top at 116 and the stats panel's
  // bottom at 166.
  gs.cash = text(s, actions, "cash", "", anchor::top, {0, 22}, {272, 40}, 24, palette::amber);
  // This and the low-cash text share one spot, and both start hidden.
  tl::Object& purchased =
      text(s, ui, "PurchasedText", "PURCHASED!", anchor::centre, {0, 90}, {500, 60}, 40, palette::amber).object();
  purchased.set_active(false);
  tl::Object& low =
      text(s, ui, "LowCashText", "NOT ENOUGH COINS", anchor::centre, {0, 90}, {600, 60}, 40, palette::red).object();
  low.set_active(false);
  gs.GunsBuy = buy.ref();
  gs.Selectbtn = select.ref();
  gs.LockImage = lock.ref();
  gs.PurchasedText = purchased.ref();
  gs.LowCashText = low.ref();

  // Thumbnails, two rows of five at the bottom left: each shows its rifle's own model,
  // drawn by a camera of its own (the buttons are all but clear so the picture shows).
  tl::Object& thumbs = image(s, ui, "Thumbnails", anchor::bottom_left, {338, 124}, {548, 216}, tl::Color{0, 0, 0, 0.02f}).object();
  auto& pictures = s.create("RifleThumbnails").add<ModelThumbnails>();
  for (int i = 0; i < tl::rifle_count(); ++i) {
    // Column i % 5, row i / 5: index 7 lands at x 58 + 216 = 274, y -54 - 108 = -162. The panel is
    // two rows high, so an eleventh rifle would fall below it. The index goes along to
    // GunModelsBtn, which tells the buttons apart.
    tl::Button& b = button(s, thumbs, "Thumb" + std::to_string(i), "", anchor::top_left,
                           {58.0f + (i % 5) * 108.0f, -54.0f - (i / 5) * 108.0f}, {100, 100}, tl::Color{1, 1, 1, 0.02f}, &gs,
                           "GunModelsBtn", i);
    // The button itself is the frame, so the picture lies where the tap lands.
    add_thumbnail(s, pictures, b.object(), i);
    tl::Image& hover = image(s, b.object(), "Hover", anchor::centre, {0, 0}, {100, 100}, tl::Color{1, 0.8f, 0.2f, 0.3f});
    hover.raycast_target = false;
    // Only the image component is off, not its object; GunHover keeps a reference to that
    // component, in rifle order.
    hover.set_enabled(false);
    text(s, b.object(), "Number", "0" + std::to_string(i + 1), anchor::top, {0, -14}, {96, 24}, 16, palette::snow);
    const tl::RifleStats& r = tl::rifle_stats(i);
    // The first rifle reads FREE whatever label the table gives it.
    text(s, b.object(), "Price", i == 0 ? std::string("FREE") : std::string(r.price_label), anchor::bottom, {0, 14},
         {98, 24}, 14, palette::amber);
    gs.GunHover.push_back(tl::Ref<tl::Image>(&hover));
  }

  button(s, ui, "Back", "BACK", anchor::top_right, {-124, -66}, {120, 100}, palette::red, &gs, "backButton");

  PopupRefs profile = build_yes_no(s, ui, "ProfilePanel", "OPEN YOUR PROFILE?", gs, "ProfileYesBtn", "ProfileNoBtn");
  gs.ProfilePanel = profile.panel;

  LoadingRefs loading = build_loading_panel(s, ui, "Aim for the heart or the brain: they pay the most.");
  gs.loadingPanel = loading.panel;
  gs.loadingBar = loading.bar;
  gs.loadingText = loading.text;
  // Takes the same anchor and offset as the main header, so a change to one position belongs in
  // both. gs.Header keeps both copies.
  HeaderRefs h1 = build_header(s, *loading.content, "Header1", anchor::top_left, {344, -72});
  gs.Header.loading = h1.copy;
}

}  // namespace

// The builder is local to this file, so this registration is what makes the scene reachable from
// outside.
TL_REGISTER_SCENE("Gun Selection", tl::build_position::kGunSelection, &build_gun_selection);
