// "ProfilePanel": the player's name, face and country, with the privacy tick box.
#include "content/menus/MenuParts.h"
#include "menus/ProfilePanel.h"
#include "platform/core/ContentRegistry.h"

namespace {

using namespace menus_ui;

// Builds the whole screen around one ProfilePanel component. The controller comes first because
// the buttons below take it as their click target, and each part it has to change is stored in one
// of its references. The operation names are plain strings and must match what ProfilePanel
// registers.
void build_profile(tl::Scene& s) {
  tl::Object& controller = s.create("ProfilePanel");
  auto& pp = controller.add<ProfilePanel>();
  controller.add<tl::AudioSource>();
  pp.click = click_clip();

  tl::Object& ui = canvas(s, "Canvas");
  fill_image(s, ui, "Background", tl::Color{0.09f, 0.12f, 0.1f, 1}, "lodge");
  text(s, ui, "Title", "YOUR PROFILE", anchor::top, {0, -46}, {700, 64}, 44, palette::amber);

  // Name.
  tl::Object& name = image(s, ui, "UserName", anchor::top, {-36, -136}, {470, 100}, palette::snow).object();
  auto& field = name.add<tl::InputField>();
  field.placeholder = "ENTER YOUR NAME";
  field.character_limit = 16;
  pp.UserName = tl::Ref<tl::InputField>(&field);

  // Faces, one shown at a time.
  tl::Object& faces = rect(s, ui, "Faces", anchor::centre, {0, 36}, {460, 236});
  for (size_t i = 0; i < avatar_sprites().size(); ++i) {
    tl::Image& f = image(s, faces, "Face" + std::to_string(i), anchor::centre, {0, 0}, {216, 216}, avatar_colors()[i],
                         avatar_sprites()[i]);
    // All faces share one spot and start hidden, so none shows until the controller activates one.
    // They are stored in sprite order, which makes an index into totalface an avatar index too.
    f.object().set_active(false);
    pp.totalface.push_back(f.object().ref());
  }
  button(s, faces, "Left", "<", anchor::left, {50, 0}, {100, 140}, palette::steel, &pp, "leftbtfun");
  button(s, faces, "Right", ">", anchor::right, {-50, 0}, {100, 140}, palette::steel, &pp, "rightfun");

  // Country flags; the selected one wears a frame. The lower rows keep to the right: the
  // large banner sits in the bottom left corner.
  const char* flags[6] = {"flag_ca", "flag_us", "flag_no", "flag_fi", "flag_de", "flag_nz"};
  tl::Object& row = rect(s, ui, "Countries", anchor::bottom_right, {-327, 166}, {606, 96});
  for (int i = 0; i < 6; ++i) {
    // The loop index is the click's argument and also the position of this flag's frame in
    // countryselected, so the two must stay in step. Buttons 96 wide at steps of 102 leave gaps of
    // 6, and six of them fill the row's 606 exactly.
    tl::Button& b = button(s, row, flags[i], "", anchor::left, {48.0f + i * 102.0f, 0}, {96, 96},
                           tl::Color{1, 1, 1, 0.08f}, &pp, "activecountry", i);
    // Neither the flag nor the frame takes touches, so a tap reaches the button they cover.
    image(s, b.object(), "Flag", anchor::centre, {0, 0}, {92, 62}, tl::Color::white(), flags[i]).raycast_target = false;
    tl::Image& frame = image(s, b.object(), "Selected", anchor::centre, {0, 0}, {96, 96}, tl::Color{1, 0.8f, 0.2f, 0.5f});
    frame.raycast_target = false;
    // Here the image component is disabled while its object stays active, unlike the faces.
    // Marking a country therefore means enabling the Image; activating the stored object would
    // change nothing.
    frame.set_enabled(false);
    pp.countryselected.push_back(frame.object().ref());
  }

  // The tick box in front of the accept button.
  tl::Object& consent = rect(s, ui, "Consent", anchor::bottom_right, {-284, 66}, {520, 100});
  tl::Object& box_on = button(s, consent, "checkboxon", "", anchor::left, {50, 0}, {100, 100}, palette::snow, &pp,
                              "checkboxonfun")
                           .object();
  tl::Object& box_off = button(s, consent, "checkboxoff", "X", anchor::left, {50, 0}, {100, 100}, palette::amber, &pp,
                               "checkboxoffun")
                            .object();
  // The two buttons occupy the same rectangle and one is shown at a time. The empty box is visible
  // at first, so the screen opens unticked, and tapping it calls checkboxonfun.
  box_off.set_active(false);
  text(s, consent, "Label", "I HAVE READ THE", anchor::left, {200, 0}, {180, 40}, 17, palette::snow,
       tl::TextAnchor::MiddleLeft);
  button(s, consent, "PrivacyLink", "PRIVACY POLICY", anchor::left, {410, 0}, {200, 100}, palette::steel, &pp,
         "OpenPrivacyURL");
  pp.checkboxon = box_on.ref();
  pp.checkboxoff = box_off.ref();

  tl::Button& accept = button(s, ui, "acceptbtn", "ACCEPT", anchor::top_right, {-154, -136}, {200, 100}, palette::moss, &pp,
                              "acceptbtnfun");
  // Matches the unticked start: the button does not respond and the cover below tells the player
  // why. Opening it up takes both steps, making it interactable and hiding the cover.
  accept.interactable = false;
  // A child of the accept button with the same size, so it moves and hides along with it.
  tl::Object& cover = image(s, accept.object(), "acceptbtn2", anchor::centre, {0, 0}, {200, 100},
                            tl::Color{0.2f, 0.2f, 0.2f, 0.97f})
                          .object();
  text(s, cover, "Text", "TICK THE BOX FIRST", anchor::centre, {0, 0}, {190, 90}, 20, palette::snow);
  pp.acceptbtn = accept.object().ref();
  pp.acceptbtn2 = cover.ref();

  // The controller receives the panel, bar and text to show progress when leaving; the panel stays
  // hidden until then.
  LoadingRefs loading = build_loading_panel(s, ui, "Back to the lodge...");
  pp.loadingPanel = loading.panel;
  pp.loadingBar = loading.bar;
  pp.loadingText = loading.text;
}

}  // namespace

// build_profile has internal linkage, so this registration is what makes it reachable from
// outside, under the scene name and its build position.
TL_REGISTER_SCENE("ProfilePanel", tl::build_position::kProfilePanel, &build_profile);
