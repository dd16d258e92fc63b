/*
 * Shows the player's settings as rows of text and turns button presses into changes to
 * tl::Settings. The builder wires each button to a method by name and files value texts, pages and
 * tabs in the panel's lists. Step and Toggle write a new value, Rebind only starts a wait that
 * on_frame ends with the next key, and a refusal from the settings becomes the message. No row
 * stores its value: on_late_frame reads them back through settings_label, so the texts follow the
 * settings. The builder must run before Open.
 */
#include "content/menus/SettingsPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "content/menus/MenuParts.h"
#include "content/menus/MenuUi.h"
#include "platform/settings/PlayerSettings.h"

namespace menus_ui {

// The builder's buttons name these operations as strings, so a renamed string here has to change
// there too.
TL_DESCRIBE(PlayerSettingsPanel) {
  // Ahead of the scene's controllers, so the back key that closes this popup goes no further
  // (the main menu would open its exit question on it).
  t.order(-100)
      .op("Open", &PlayerSettingsPanel::Open)
      .op("Close", &PlayerSettingsPanel::Close)
      .op("ShowPage", &PlayerSettingsPanel::ShowPage)
      .op("Step", &PlayerSettingsPanel::Step)
      .op("Toggle", &PlayerSettingsPanel::Toggle)
      .op("Rebind", &PlayerSettingsPanel::Rebind);
}

namespace {

// Kept in rising order because Step moves one place along the list: tenths up to 1, quarters up to
// 2, then halves up to 5.
const std::vector<float> kSensitivities{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                        1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
// Window sizes the panel offers, wide ones first, then 4:3.
const std::vector<std::pair<int, int>> kSizes{{960, 540},   {1280, 720},  {1366, 768},  {1600, 900}, {1920, 1080},
                                              {2560, 1440}, {3840, 2160}, {1024, 768},  {1440, 1080}};

// Keys a binding may take, by the names the window gives them.
const std::vector<std::string>& bindable_keys() {
  // Built on the first call and shared afterwards. The order matters when two keys go down in one
  // frame: on_frame takes the first match, so a letter wins over a digit.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (char c = 'a'; c <= 'z'; ++c) k.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) k.emplace_back(1, c);
    for (int i = 1; i <= 12; ++i) k.push_back("f" + std::to_string(i));
    for (int i = 0; i <= 9; ++i) k.push_back("keypad " + std::to_string(i));
    for (const char* n : {"space", "tab", "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
                          "capslock", "insert", "delete", "home", "end", "pageup", "pagedown", "`", "-", "=", "[", "]",
                          "\\", ";", "'", ",", ".", "/", "escape", "return", "backspace", "up", "down", "left", "right"})
      k.emplace_back(n);
    return k;
  }();
  return keys;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, hence the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string action_label(const std::string& a) {
  std::string s = upper(a);
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// Finds the entry a stored value belongs to even when the value isn't in the list. On a tie the
// earlier entry stays, as only a strictly smaller distance replaces it. An empty list still gives
// 0, so callers must pass at least one entry.
template <class T>
size_t nearest(const std::vector<T>& list, const T& v, float (*distance)(const T&, const T&)) {
  size_t best = 0;
  for (size_t i = 1; i < list.size(); ++i)
    if (distance(list[i], v) < distance(list[best], v)) best = i;
  return best;
}

float float_distance(const float& a, const float& b) { return std::fabs(a - b); }
// Adds the differences of both sides: 1300 x 730 is 30 away from 1280 x 720 and 104 from 1366 x
// 768, so it counts as the former.
float size_distance(const std::pair<int, int>& a, const std::pair<int, int>& b) {
  return static_cast<float>(std::abs(a.first - b.first) + std::abs(a.second - b.second));
}
// A cap of 0 means none and ranks as 100000. A cap of 20 is thus 99980 away from "none" instead of
// 20, and a low cap isn't mistaken for it.
float cap_distance(const int& a, const int& b) {
  // No cap sits past the highest.
  auto rank = [](int c) { return c == 0 ? 100000.0f : static_cast<float>(c); };
  return std::fabs(rank(a) - rank(b));
}

}  // namespace

std::string settings_label(const std::string& key) {
  const tl::PlayerSettings& s = tl::Settings::get().effective();
  char buf[48];
  // The size is two settings shown as one row, so it is put together here instead of being looked
  // up by key.
  if (key == "display.size") {
    std::snprintf(buf, sizeof buf, "%d x %d", s.window_width, s.window_height);
    return buf;
  }
  if (key == "display.frame_cap") return s.frame_cap == 0 ? "NONE" : std::to_string(s.frame_cap) + " FPS";
  if (key.rfind("keys.", 0) == 0) {
    auto v = s.get(key);
    return v ? upper(*v) : "-";
  }
  auto v = s.get(key);
  if (!v) return "?";
  // Switch values must return before the number formats below, since stof throws on text that
  // isn't a number.
  if (*v == "true") return "ON";
  if (*v == "false") return "OFF";
  if (key.rfind("sound.", 0) == 0) {
    // Rounds to the nearest percent instead of cutting: 0.556 reads as 56%, not 55%.
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::lround(std::stof(*v) * 100)));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(std::stof(*v)));
  return buf;
}

void PlayerSettingsPanel::play_click() {
  if (!click) return;
  if (auto* a = get<tl::AudioSource>()) a->play_one_shot(click);
}

// Comes back to the page shown last, kept in page_. The click is left to ShowPage, which plays it
// itself.
void PlayerSettingsPanel::Open() {
  object().set_active(true);
  rebinding_.clear();
  say("");
  ShowPage(page_);
}

void PlayerSettingsPanel::Close() {
  play_click();
  rebinding_.clear();
  object().set_active(false);
}

// Changing page also drops a pending key wait and the old message. A name that matches no page
// hides them all and leaves every tab steel.
void PlayerSettingsPanel::ShowPage(std::string page) {
  play_click();
  page_ = page;
  rebinding_.clear();
  say("");
  for (auto& [name, obj] : pages)
    if (obj) obj->set_active(name == page);
  for (auto& [name, img] : tabs)
    if (img) img->color = name == page ? palette::moss : palette::steel;
}

// Splits the argument at its first space into key and direction; without a space only the click
// happens. Each branch starts from the value in effect, and an accepted change clears the previous
// message.
void PlayerSettingsPanel::Step(std::string arg) {
  play_click();
  size_t space = arg.find(' ');
  if (space == std::string::npos) return;
  std::string key = arg.substr(0, space);
  // Anything but "-" after the space counts as a step up.
  int dir = arg.substr(space + 1) == "-" ? -1 : 1;
  tl::Settings& st = tl::Settings::get();
  const tl::PlayerSettings& s = st.effective();
  std::optional<std::string> refused;
  char buf[32];
  if (key.rfind("sound.", 0) == 0) {
    float v = std::stof(*s.get(key));
    // Snaps to whole tenths while stepping: 0.73 with "+" gives round(8.3) / 10 = 0.8, and with
    // "-" it gives 0.6. The clamp stops at 0 and 1.
    v = std::clamp(std::round(v * 10 + static_cast<float>(dir)) / 10, 0.0f, 1.0f);
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    refused = st.change(key, buf);
  } else if (key == "look.hip_sensitivity" || key == "look.scope_sensitivity") {
    // An unlisted value steps from its nearest neighbour: 1.1 counts as 1.0, so "+" leads to 1.25.
    // The index is clamped, so the ends of the list hold.
    size_t i = nearest(kSensitivities, std::stof(*s.get(key)), &float_distance);
    i = static_cast<size_t>(std::clamp(static_cast<int>(i) + dir, 0, static_cast<int>(kSensitivities.size()) - 1));
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(kSensitivities[i]));
    refused = st.change(key, buf);
  } else if (key == "display.size") {
    size_t i = nearest(kSizes, std::pair{s.window_width, s.window_height}, &size_distance);
    // Sizes wrap around instead of stopping. Adding the list size keeps the sum positive before
    // the unsigned remainder: from index 0, "-" gives (0 + 9 + 8) % 9 = 8, the last entry.
    i = (i + kSizes.size() + static_cast<size_t>(dir + static_cast<int>(kSizes.size()))) % kSizes.size();
    refused = st.change("display.width", std::to_string(kSizes[i].first));
    // The height is only tried once the width has been accepted, so the first refusal is the one
    // shown.
    if (!refused) refused = st.change("display.height", std::to_string(kSizes[i].second));
  } else if (key == "display.frame_cap") {
    const auto& caps = tl::PlayerSettings::frame_caps();
    size_t i = nearest(caps, s.frame_cap, &cap_distance);
    i = static_cast<size_t>(std::clamp(static_cast<int>(i) + dir, 0, static_cast<int>(caps.size()) - 1));
    refused = st.change(key, std::to_string(caps[i]));
  }
  say(refused ? *refused : "");
}

// Flips the value in effect; an unknown key changes nothing, and any value other than "true" turns
// into "true".
void PlayerSettingsPanel::Toggle(std::string key) {
  play_click();
  auto v = tl::Settings::get().effective().get(key);
  if (!v) return;
  auto refused = tl::Settings::get().change(key, *v == "true" ? "false" : "true");
  say(refused ? *refused : "");
}

// Changes no binding yet. It stores the action in rebinding_, which puts on_frame into its waiting
// state; Open, Close and ShowPage cancel the wait by clearing it.
void PlayerSettingsPanel::Rebind(std::string action) {
  play_click();
  rebinding_ = action;
  say("PRESS A KEY FOR " + action_label(action) + " (ESCAPE KEEPS " + settings_label("keys." + action) + ")");
}

void PlayerSettingsPanel::on_frame() {
  tl::Input& in = engine().input();
  if (rebinding_.empty()) {
    if (in.back_pressed) {
      // The back key closes this popup and goes no further.
      in.back_pressed = false;
      Close();
    }
    return;
  }
  // Cancelling never reaches bind, so the old key stays. The back press is used up here as well,
  // or the same press could go on to close something else.
  if (in.back_pressed || in.key_down("escape")) {
    in.back_pressed = false;
    rebinding_.clear();
    say("");
    return;
  }
  for (const std::string& k : bindable_keys()) {
    if (!in.key_down(k)) continue;
    // Copied first because the wait ends before bind runs, while the action is still needed for
    // the call and the message. A refused key therefore also ends the wait.
    std::string action = rebinding_;
    rebinding_.clear();
    auto refused = tl::Settings::get().bind(action, k);
    say(refused ? upper(*refused) : action_label(action) + " IS NOW " + upper(k));
    return;
  }
}

void PlayerSettingsPanel::on_late_frame() {
  // The part after the last dot is compared with the awaited action, so "keys.jump" matches
  // "jump". The "keys." test keeps a setting that merely ends in the same word from showing the
  // dots.
  for (Row& r : rows)
    if (r.value) r.value->text = rebinding_ == r.key.substr(r.key.rfind('.') + 1) && r.key.rfind("keys.", 0) == 0
                                     ? "..."
                                     : settings_label(r.key);
  if (message_text) message_text->text = message_;
}

PlayerSettingsPanel& build_player_settings_panel(tl::Scene& s) {
  // Its own canvas, over every other one of the scene: it opens over the popups that open it.
  tl::Object& layer = canvas(s, "SettingsCanvas", 100);
  tl::Object& root = fill_image(s, layer, "PlayerSettings", palette::dim).object();
  root.add<tl::AudioSource>().ignore_listener_pause = true;
  auto& panel = root.add<PlayerSettingsPanel>();
  panel.click = click_clip();
  tl::Color opaque = palette::panel;
  opaque.a = 1;  // the popup that opened it stays behind, unread
  // Every control is a fingertip or more (96 units), as everywhere in the game.
  const tl::Vec2 finger{96, 96};
  tl::Object& box = image(s, root, "Box", anchor::centre, {0, 0}, {900, 700}, opaque).object();
  text(s, box, "Title", "SETTINGS", anchor::centre, {0, 300}, {500, 56}, 40, palette::amber);
  button(s, box, "Close", "X", anchor::centre, {395, 300}, finger, palette::red, &panel, "Close");

  // This order fixes the numbers given to page() below, and the names double as the arguments of
  // ShowPage. The first one matches the initial page_.
  const char* page_names[4] = {"sound", "look", "keys", "display"};
  for (int i = 0; i < 4; ++i) {
    std::string name = page_names[i];
    // Tab centres fall at -322.5, -107.5, 107.5 and 322.5, leaving 15 units between tabs 200 wide.
    tl::Button& tab = button(s, box, "Tab_" + name, upper(name), anchor::centre, {-322.5f + 215.0f * i, 196},
                             {200, 96}, palette::steel, &panel, "ShowPage", tl::Value(name));
    panel.tabs.push_back({name, tl::Ref<tl::Image>(tab.object().get<tl::Image>())});
    tl::Object& page = rect(s, box, "Page_" + name, anchor::centre, {0, 0}, {900, 700});
    page.set_active(i == 0);
    panel.pages.push_back({name, page.ref()});
  }
  auto page = [&](int i) -> tl::Object& { return *panel.pages[static_cast<size_t>(i)].second; };
  // Rows sit at 90, -14, -118 and -222: a pitch of 104 leaves 8 units between controls 96 tall.
  auto row_y = [](int index) { return 90.0f - 104.0f * static_cast<float>(index); };

  // A row: caption on the left, the value, and - / + (or one switch) on the right.
  auto row = [&](tl::Object& parent, int index, const std::string& caption, const std::string& key, bool toggle) {
    const float y = row_y(index);
    // Only object names get underscores; the row and the button arguments keep the dotted key the
    // settings know.
    std::string id = key;
    std::replace(id.begin(), id.end(), '.', '_');
    text(s, parent, "Caption_" + id, caption, anchor::centre, {-235, y}, {390, 56}, 26, palette::snow,
         tl::TextAnchor::MiddleLeft);
    // Created empty, as on_late_frame fills it through the row added next.
    tl::Text& value = text(s, parent, "Value_" + id, "", anchor::centre, {175, y}, {190, 56}, 30, palette::amber);
    panel.rows.push_back({key, tl::Ref<tl::Text>(&value)});
    if (toggle) {
      button(s, parent, "Toggle_" + id, "SWITCH", anchor::centre, {350, y}, {150, 96}, palette::wood, &panel, "Toggle",
             tl::Value(key));
      return;
    }
    // The key and sign are joined by one space, the form Step takes apart.
    button(s, parent, "Less_" + id, "-", anchor::centre, {26, y}, finger, palette::wood, &panel, "Step",
           tl::Value(key + " -"));
    button(s, parent, "More_" + id, "+", anchor::centre, {324, y}, finger, palette::wood, &panel, "Step",
           tl::Value(key + " +"));
  };
  row(page(0), 0, "MASTER VOLUME", "sound.master", false);
  row(page(0), 1, "EFFECTS", "sound.effects", false);
  row(page(0), 2, "AMBIENCE", "sound.ambience", false);
  row(page(1), 0, "LOOK SPEED", "look.hip_sensitivity", false);
  row(page(1), 1, "IN THE SCOPE", "look.scope_sensitivity", false);
  row(page(1), 2, "INVERT VERTICAL", "look.invert_vertical", true);
  row(page(3), 0, "WINDOW SIZE", "display.size", false);
  row(page(3), 1, "FULL SCREEN", "display.full_screen", true);
  row(page(3), 2, "FRAME CAP", "display.frame_cap", false);
  row(page(3), 3, "VSYNC", "display.vsync", true);

  // Keys: one button per action in three columns, the action over its key; a press waits
  // for the new key.
  const auto& actions = tl::PlayerSettings::actions();
  for (size_t i = 0; i < actions.size(); ++i) {
    const float x = -290.0f + 290.0f * static_cast<float>(i % 3);
    // Action 4 lands in column 1 of row 1, at x 0 and y -14. Four rows hold twelve actions; a
    // fifth would be centred at -326, over the message line at -315.
    const float y = row_y(static_cast<int>(i / 3));
    const std::string& a = actions[i];
    tl::Button& b = button(s, page(2), "Key_" + a, "-", anchor::centre, {x, y}, {280, 96}, palette::wood, &panel,
                           "Rebind", tl::Value(a));
    // The button's own label becomes the key text. A button without that child gets no row, so its
    // key would not be shown.
    if (tl::Object* label = b.object().find_child("Text")) {
      label->get<tl::RectTransform>()->stretch(0, 36, 0, 0);  // the lower part: the key
      panel.rows.push_back({"keys." + a, tl::Ref<tl::Text>(label->get<tl::Text>())});
    }
    tl::Text& caption = text(s, b.object(), "Action", action_label(a), anchor::top, {0, -22}, {270, 36}, 20, palette::snow);
    // Lets a press on the caption reach the button beneath it.
    caption.raycast_target = false;
  }
  panel.message_text =
      tl::Ref<tl::Text>(&text(s, box, "Message", "", anchor::centre, {0, -315}, {860, 40}, 22, palette::amber));
  root.set_active(false);
  return panel;
}

}  // namespace menus_ui
