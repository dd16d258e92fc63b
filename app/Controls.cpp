// The player's controls as scenario commands: aim, fire, zoom, zoom-toggle, zoom-step,
// reload, hold-breath, focus-lost (the window losing the focus); and `screen W H`, the size
// of the device's screen.
#include <cmath>
#include <cstdlib>

#include "app/Scenario.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "render/DesktopControls.h"

namespace tl {

namespace {
// The prefix marks a message as a wrong use of the command, as distinct from a control that the
// scene refused.
std::string usage(const std::string& text) { return ScenarioRunner::kUsagePrefix + text; }

// Far above any rifle's number of zoom steps; the rifle refuses steps it lacks.
constexpr int kMaxZoomStep = 100;

// Turns a control's outcome into the text a command returns: empty for success, otherwise "fire: "
// and the reason, with a general reason when the control gave none.
std::string result(bool ok, const std::string& why, const std::string& what) {
  if (ok) return {};
  return what + ": " + (why.empty() ? "the scene cannot take it" : why);
}
}  // namespace

void install_player_controls() {
  auto& c = ScenarioRunner::controls();
  // "fire" stands for the whole set: if it is present, a repeated call leaves the table untouched.
  if (c.count("fire")) return;
  c["aim"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (a.size() != 1) return usage("aim takes an object path");
    Object* o = app.engine().find_any(a[0]);
    if (!o) return "no object \"" + a[0] + "\" to aim at";
    std::string why;
    // The position is read once, when the command runs; an object that moves later is not followed
    // by this command.
    Vec3 p = o->position();
    return result(shooting_controls::aim_at(app.engine(), p, &why), why, "aim");
  };
  // Builds a command from a control that needs only the engine. The name and function pointer are
  // captured by value because the command stays in the table after this function returns.
  auto simple = [](bool (*fn)(Engine&, std::string*), std::string name) {
    return [fn, name](App& app, const std::vector<std::string>& a) -> std::string {
      if (!a.empty()) return usage(name + " takes no arguments");
      std::string why;
      return result(fn(app.engine(), &why), why, name);
    };
  };
  c["fire"] = simple(&shooting_controls::fire, "fire");
  c["zoom"] = simple(&shooting_controls::zoom, "zoom");
  c["zoom-toggle"] = simple(&shooting_controls::zoom_toggle, "zoom-toggle");
  c["reload"] = simple(&shooting_controls::reload, "reload");
  c["zoom-step"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    // A wrong argument count and a bad number both end up as an empty n, so one message serves
    // both. "2.0" passes as step 2, "1.5" fails the floor test, and the text is quoted only when
    // there was exactly one argument.
    const auto n = a.size() == 1 ? parse_decimal(a[0]) : std::nullopt;
    if (!n || *n != std::floor(*n) || *n < 0 || *n > kMaxZoomStep)
      return usage("zoom-step takes a step number from 0 to " + std::to_string(kMaxZoomStep) +
                   (a.size() == 1 ? ", not \"" + a[0] + "\"" : std::string()));
    std::string why;
    return result(shooting_controls::set_zoom_step(app.engine(), static_cast<int>(*n), &why), why, "zoom-step");
  };
  c["focus-lost"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (!a.empty()) return usage("focus-lost takes no arguments");
    window_focus_lost(app.engine());
    return {};
  };
  // Help lives in its own table under the same names, so a new control needs an entry in both.
  auto& help = ScenarioRunner::control_help();
  help["aim"] = {"PATH", "turn the player's sight onto that object"};
  help["fire"] = {"", "fire the rifle"};
  help["zoom"] = {"", "the zoom button: scope up or down"};
  help["zoom-toggle"] = {"", "next zoom step, leaving the scope after the last"};
  help["zoom-step"] = {"N", "move the zoom slider to step N (0: no magnification)"};
  help["reload"] = {"", "reload the rifle"};
  help["hold-breath"] = {"on|off", "hold the breath to steady the scope"};
  help["screen"] = {"W H", "pretend the device's screen is W x H pixels"};
  help["focus-lost"] = {"", "the window losing the focus"};
  // Anything but the exact words on and off is a usage error, so a misspelt "off" cannot be taken
  // for a release.
  c["hold-breath"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return usage("hold-breath takes on or off");
    std::string why;
    return result(shooting_controls::hold_breath(app.engine(), a[0] == "on", &why), why, "hold-breath");
  };
  // Pretends the device has a screen of this size, as if it had been launched on it: the
  // resolution the game remembers as the screen's own follows.
  c["screen"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    // Checks the argument count before touching a[i], so calling it for both indexes is fine even
    // when the script gave none. Whole numbers from 16 to 8192 pass: "1280" does, "1280.5" and "8"
    // do not.
    auto pixels = [&](size_t i) -> std::optional<double> {
      const auto x = a.size() == 2 ? parse_decimal(a[i]) : std::nullopt;
      if (!x || *x != std::floor(*x) || *x < 16 || *x > 8192) return std::nullopt;
      return x;
    };
    const auto w = pixels(0), h = pixels(1);
    if (!w || !h)
      return usage("screen takes a width and a height in pixels, 16 to 8192" +
                   (a.size() == 2 ? ", not \"" + a[0] + " " + a[1] + "\"" : std::string()));
    ScreenState& sc = app.engine().screen;
    // Native and current size change together, after both numbers have passed, so a refused
    // command leaves the screen as it was.
    sc.native_width = sc.width = static_cast<int>(*w);
    sc.native_height = sc.height = static_cast<int>(*h);
    Store& store = app.store();
    // The stored original size is rewritten only if the store already holds the kGotOriginals key;
    // otherwise nothing is written to the store here.
    if (store.has_key(player_state::kGotOriginals)) {
      store.set_int(player_state::kOriginalResolutionWidth, sc.width);
      store.set_int(player_state::kOriginalResolutionHeight, sc.height);
    }
    return {};
  };
}

}  // namespace tl
