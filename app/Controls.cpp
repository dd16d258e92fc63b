// The player's controls as scenario commands: aim, fire, zoom, zoom-toggle, zoom-step,
// reload, hold-breath.
#include <cstdlib>

#include "app/Scenario.h"
#include "platform/shooting/ScriptControls.h"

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
  c["hold-breath"] = [](App& app, const std::vector<std::string>& a) -> std::string {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return "hold-breath takes on or off";
    std::string why;
    return result(shooting_controls::hold_breath(app.engine(), a[0] == "on", &why), why, "hold-breath");
  };
}

}  // namespace tl
