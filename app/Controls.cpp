// The player's controls as scenario commands: aim, fire, zoom, zoom-toggle, zoom-step,
// reload, hold-breath, focus-lost (the window losing the focus); and `screen W H`, the size
// of the device's screen.
#include <cstdlib>

#include "app/Scenario.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "render/DesktopControls.h"

namespace tl {

namespace {
std::string result(bool ok, const std::string& why, const std::string& what) {
  if (ok) return {};
  return what + ": " + (why.empty() ? "the scene cannot take it" : why);
}
}  // namespace

void install_player_controls() {
  auto& c = ScenarioRunner::controls();
  if (c.count("fire")) return;
  c["aim"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (a.size() != 1) return "aim takes an object path";
    Object* o = app.engine().find_any(a[0]);
    if (!o) return "no object \"" + a[0] + "\" to aim at";
    std::string why;
    Vec3 p = o->position();
    return result(shooting_controls::aim_at(app.engine(), p, &why), why, "aim");
  };
  auto simple = [](bool (*fn)(Engine&, std::string*), std::string name) {
    return [fn, name](App& app, const std::vector<std::string>& a) -> std::string {
      if (!a.empty()) return name + " takes no arguments";
      std::string why;
      return result(fn(app.engine(), &why), why, name);
    };
  };
  c["fire"] = simple(&shooting_controls::fire, "fire");
  c["zoom"] = simple(&shooting_controls::zoom, "zoom");
  c["zoom-toggle"] = simple(&shooting_controls::zoom_toggle, "zoom-toggle");
  c["reload"] = simple(&shooting_controls::reload, "reload");
  c["zoom-step"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    char* end = nullptr;
    if (a.size() != 1) return "zoom-step takes a step number";
    long n = std::strtol(a[0].c_str(), &end, 10);
    if (!end || *end) return "zoom-step takes a step number";
    std::string why;
    return result(shooting_controls::set_zoom_step(app.engine(), static_cast<int>(n), &why), why, "zoom-step");
  };
  c["focus-lost"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (!a.empty()) return "focus-lost takes no arguments";
    window_focus_lost(app.engine());
    return {};
  };
  c["hold-breath"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return "hold-breath takes on or off";
    std::string why;
    return result(shooting_controls::hold_breath(app.engine(), a[0] == "on", &why), why, "hold-breath");
  };
  // Pretends the device has a screen of this size, as if it had been launched on it: the
  // resolution the game remembers as the screen's own follows.
  c["screen"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    char* end_w = nullptr;
    char* end_h = nullptr;
    long w = a.size() == 2 ? std::strtol(a[0].c_str(), &end_w, 10) : 0;
    long h = a.size() == 2 ? std::strtol(a[1].c_str(), &end_h, 10) : 0;
    if (a.size() != 2 || *end_w || *end_h || w < 16 || h < 16 || w > 8192 || h > 8192)
      return "screen takes a width and a height in pixels, 16 to 8192";
    ScreenState& sc = app.engine().screen;
    sc.native_width = sc.width = static_cast<int>(w);
    sc.native_height = sc.height = static_cast<int>(h);
    Store& store = app.store();
    if (store.has_key(player_state::kGotOriginals)) {
      store.set_int(player_state::kOriginalResolutionWidth, sc.width);
      store.set_int(player_state::kOriginalResolutionHeight, sc.height);
    }
    return {};
  };
}

}  // namespace tl
