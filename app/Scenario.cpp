#include "app/Scenario.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ads/HouseAdNetwork.h"
#include "platform/core/Ui.h"
#include "services/GameServices.h"
#include "platform/store/Store.h"

namespace tl {

namespace {

constexpr int kMaxFramesPerWait = 2'000'000;

bool parse_number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}

std::string join(const std::vector<std::string>& w, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < w.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += w[i];
  }
  return s;
}

const std::vector<std::string> kComparators{"==", "!=", "<=", ">=", "<", ">"};

}  // namespace

std::vector<std::string> split_words(const std::string& line, bool keep_quotes) {
  std::vector<std::string> out;
  std::string cur;
  bool in_quote = false, have = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (in_quote) {
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        cur += line[++i];
      } else if (c == '"') {
        in_quote = false;
        if (keep_quotes) cur += '"';
      } else {
        cur += c;
      }
    } else if (c == '"') {
      in_quote = true;
      have = true;
      if (keep_quotes) cur += '"';
    } else if (c == ' ' || c == '\t') {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

std::map<std::string, ScenarioRunner::Control>& ScenarioRunner::controls() {
  static std::map<std::string, Control> m;
  return m;
}

std::function<std::string(App&, const std::string&)>& ScenarioRunner::screenshot_hook() {
  static std::function<std::string(App&, const std::string&)> h;
  return h;
}

ScenarioResult ScenarioRunner::run_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    ScenarioResult r;
    r.exit_code = 2;
    r.message = "cannot read scenario file " + path;
    return r;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return run_text(ss.str(), path);
}

void ScenarioRunner::advance_frames(int n) {
  for (int i = 0; i < n; ++i) {
    app_.frame(app_.options().frame_time);
    ++frames_;
  }
}

ScenarioResult ScenarioRunner::run_text(const std::string& text, const std::string& name) {
  ScenarioResult result;
  std::vector<std::pair<int, std::string>> lines;
  {
    std::istringstream in(text);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) {
      ++n;
      // '#' starts a comment, unless inside quotes.
      bool q = false;
      for (size_t i = 0; i < l.size(); ++i) {
        if (l[i] == '"') q = !q;
        if (l[i] == '#' && !q) {
          l.resize(i);
          break;
        }
      }
      while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.pop_back();
      size_t s = l.find_first_not_of(" \t");
      if (s == std::string::npos) continue;
      lines.push_back({n, l.substr(s)});
    }
  }
  // A script starts like a launch, at the splash, unless its first command names a scene.
  bool first_is_scene = !lines.empty() && split_words(lines.front().second).front() == "scene";
  if (!first_is_scene) {
    app_.start();
    started_ = true;
  }
  for (auto& [num, line] : lines) {
    auto words = split_words(line);
    if (app_.options().verbose) std::printf("%s:%d: %s\n", name.c_str(), num, line.c_str());
    Failure f{0, {}};
    if (!step(words, line, f)) {
      result.exit_code = f.code;
      result.message = name + ":" + std::to_string(num) + ": " + f.text;
      result.expectations = expectations_;
      result.frames = frames_;
      return result;
    }
  }
  result.expectations = expectations_;
  result.frames = frames_;
  result.message = name + ": passed, " + std::to_string(expectations_) + " expectation" +
                   (expectations_ == 1 ? "" : "s") + " over " + std::to_string(frames_) + " frames";
  return result;
}

std::string ScenarioRunner::read_value(const std::vector<std::string>& lhs, bool& ok, std::string& err) {
  ok = false;
  Engine& e = app_.engine();
  if (lhs.empty()) {
    err = "nothing to read";
    return {};
  }
  const std::string& k = lhs[0];
  if (k == "store") {
    if (lhs.size() < 2) {
      err = "store needs a key";
      return {};
    }
    std::string type = lhs.size() >= 3 ? lhs[1] : "";
    const std::string& key = lhs.back();
    ok = true;
    if (type == "int") return std::to_string(app_.store().get_int(key));
    if (type == "text") return app_.store().get_text(key);
    if (!app_.store().has_key(key)) return "0";
    std::string t = app_.store().get_text(key);
    return t.empty() ? std::to_string(app_.store().get_int(key)) : t;
  }
  if (k == "scene") {
    ok = true;
    return e.active_scene() ? e.active_scene()->name() : "";
  }
  if (k == "text" || k == "active" || k == "fill" || k == "slider" || k == "interactable") {
    if (lhs.size() < 2) {
      err = k + " needs an object path";
      return {};
    }
    Object* o = e.find_any(lhs[1]);
    if (!o) {
      err = "no object \"" + lhs[1] + "\"";
      return {};
    }
    ok = true;
    if (k == "active") return o->active_in_hierarchy() ? "true" : "false";
    if (k == "text") {
      if (auto* t = o->get<Text>()) return t->text;
      if (auto* f = o->get<InputField>()) return f->text;
      ok = false;
      err = "\"" + lhs[1] + "\" has no text";
      return {};
    }
    if (k == "fill") {
      if (auto* im = o->get<Image>()) return value_to_text(im->fill_amount());
      ok = false;
      err = "\"" + lhs[1] + "\" has no image";
      return {};
    }
    if (k == "interactable") {
      if (auto* s = o->get<Selectable>()) return s->interactable ? "true" : "false";
      ok = false;
      err = "\"" + lhs[1] + "\" is not a control";
      return {};
    }
    if (auto* s = o->get<Slider>()) return value_to_text(s->value());
    ok = false;
    err = "\"" + lhs[1] + "\" has no slider";
    return {};
  }
  // Class.field
  size_t dot = k.find('.');
  if (dot == std::string::npos) {
    err = "cannot read \"" + k + "\"";
    return {};
  }
  std::string cls = k.substr(0, dot), field = k.substr(dot + 1);
  if (cls == "Time") {
    const Time& t = e.time();
    ok = true;
    if (field == "timeScale") return value_to_text(t.time_scale);
    if (field == "time") return value_to_text(static_cast<float>(t.time));
    if (field == "fixedDeltaTime") return value_to_text(t.fixed_delta_time);
    if (field == "frameCount") return std::to_string(t.frame_count);
    if (field == "unscaledTime") return value_to_text(static_cast<float>(t.unscaled_time));
    ok = false;
    err = "unknown Time field " + field;
    return {};
  }
  const TypeInfo* type = TypeRegistry::get().find(cls);
  if (!type) {
    err = "no class \"" + cls + "\"";
    return {};
  }
  const FieldInfo* f = type->find_field(field);
  if (!f) {
    err = "no field \"" + field + "\" on " + cls;
    return {};
  }
  if (f->is_static) {
    ok = true;
    return value_to_text(f->get(nullptr));
  }
  Component* c = e.find_component(*type);
  if (!c) {
    err = "no live " + cls + " in the scene";
    return {};
  }
  ok = true;
  return value_to_text(f->get(c));
}

bool ScenarioRunner::evaluate(const std::vector<std::string>& expr, bool& holds, std::string& actual,
                              std::string& expected, std::string& err) {
  if (expr.size() >= 3 && expr[0] == "log" && expr[1] == "contains") {
    std::string needle = join(expr, 2, expr.size());
    expected = "log containing \"" + needle + "\"";
    holds = false;
    for (auto& l : app_.engine().log_lines())
      if (l.find(needle) != std::string::npos) holds = true;
    actual = holds ? "found" : "not found";
    return true;
  }
  size_t op_at = expr.size();
  for (size_t i = 0; i < expr.size(); ++i)
    if (std::find(kComparators.begin(), kComparators.end(), expr[i]) != kComparators.end()) {
      op_at = i;
      break;
    }
  if (op_at == expr.size() || op_at == 0) {
    err = "an expectation reads: <what> == <value>";
    return false;
  }
  std::vector<std::string> lhs(expr.begin(), expr.begin() + static_cast<long>(op_at));
  const std::string& op = expr[op_at];
  expected = join(expr, op_at + 1, expr.size());
  bool ok = false;
  actual = read_value(lhs, ok, err);
  if (!ok) return false;
  double a = 0, b = 0;
  bool numeric = parse_number(actual, a) && parse_number(expected, b);
  if (actual == "true" || actual == "false") numeric = false;
  int cmp;
  if (numeric) {
    double tol = 1e-5 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
    cmp = std::fabs(a - b) <= tol ? 0 : (a < b ? -1 : 1);
  } else {
    cmp = actual == expected ? 0 : (actual < expected ? -1 : 1);
    if ((op != "==" && op != "!=")) {
      err = "\"" + actual + "\" and \"" + expected + "\" are not numbers";
      return false;
    }
  }
  if (op == "==") holds = cmp == 0;
  else if (op == "!=") holds = cmp != 0;
  else if (op == "<") holds = cmp < 0;
  else if (op == ">") holds = cmp > 0;
  else if (op == "<=") holds = cmp <= 0;
  else holds = cmp >= 0;
  if (op != "==") expected = op + " " + expected;
  return true;
}

bool ScenarioRunner::step(const std::vector<std::string>& w, const std::string& line, Failure& f) {
  Engine& e = app_.engine();
  const std::string& cmd = w[0];
  auto error = [&](std::string t) {
    f = {2, std::move(t)};
    return false;
  };
  auto fail = [&](std::string t) {
    f = {1, std::move(t)};
    return false;
  };
  auto number = [&](size_t i, double& out) { return i < w.size() && parse_number(w[i], out); };

  if (cmd == "scene") {
    if (w.size() != 2) return error("scene takes one scene name");
    if (!e.has_scene(w[1])) return error("no scene \"" + w[1] + "\" in the build");
    if (!started_) {
      app_.start(w[1]);
      started_ = true;
    } else {
      e.load_scene(w[1]);
      advance_frames(1);
    }
    return true;
  }
  if (!started_) {
    app_.start();
    started_ = true;
  }
  if (cmd == "frames") {
    double n;
    if (!number(1, n) || n < 0 || n != std::floor(n)) return error("frames takes a whole number");
    advance_frames(static_cast<int>(n));
    return true;
  }
  if (cmd == "wait" || cmd == "wait-real") {
    double s;
    if (!number(1, s) || s < 0) return error(cmd + " takes seconds");
    bool real = cmd == "wait-real";
    double start = real ? e.time().unscaled_time : e.time().time;
    int guard = 0;
    while ((real ? e.time().unscaled_time : e.time().time) + 1e-9 < start + s) {
      advance_frames(1);
      if (++guard > kMaxFramesPerWait) return fail("wait " + w[1] + " did not end (is the time scale near 0?)");
    }
    return true;
  }
  if (cmd == "wait-until") {
    std::vector<std::string> expr(w.begin() + 1, w.end());
    double timeout = 30;
    if (expr.size() >= 2 && expr[expr.size() - 2] == "timeout") {
      if (!parse_number(expr.back(), timeout) || timeout <= 0) return error("timeout takes seconds");
      expr.resize(expr.size() - 2);
    }
    int max_frames = static_cast<int>(std::ceil(timeout / app_.options().frame_time));
    std::string actual, expected, err;
    for (int i = 0; i <= max_frames; ++i) {
      bool holds = false;
      if (!evaluate(expr, holds, actual, expected, err)) {
        // An object that does not exist yet may appear: keep waiting on lookups.
        if (err.rfind("no object", 0) != 0 && err.rfind("no live", 0) != 0) return error(err);
      } else if (holds) {
        ++expectations_;
        return true;
      }
      advance_frames(1);
    }
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", timeout);
    return fail(std::string("waited ") + secs + " s for " + join(expr, 0, expr.size()) +
                ": expected " + expected + ", actual " + (err.empty() ? actual : err));
  }
  if (cmd == "expect") {
    std::vector<std::string> expr(w.begin() + 1, w.end());
    bool holds = false;
    std::string actual, expected, err;
    if (!evaluate(expr, holds, actual, expected, err)) {
      if (err.rfind("an expectation", 0) == 0) return error(err);
      return fail(join(expr, 0, expr.size()) + ": " + err);
    }
    ++expectations_;
    if (!holds) {
      size_t op_at = 0;
      while (op_at < expr.size() && std::find(kComparators.begin(), kComparators.end(), expr[op_at]) == kComparators.end())
        ++op_at;
      std::string what = expr.size() >= 2 && expr[0] == "log" ? std::string("log") : join(expr, 0, op_at);
      return fail(what + ": expected " + expected + ", actual \"" + actual + "\"");
    }
    return true;
  }
  if (cmd == "press") {
    if (w.size() != 2) return error("press takes an object path");
    Object* o = e.find_any(w[1]);
    if (!o) return fail("no object \"" + w[1] + "\" to press");
    auto* b = o->get<Button>();
    if (!b) {
      if (auto* t = o->get<Toggle>()) {
        if (!t->interactable || !o->active_in_hierarchy()) return fail("\"" + w[1] + "\" cannot be pressed now");
        t->set_is_on(!t->is_on());
        return true;
      }
      return error("\"" + w[1] + "\" is not a button");
    }
    if (!o->active_in_hierarchy()) return fail("button \"" + w[1] + "\" is not on screen");
    if (!b->interactable) return fail("button \"" + w[1] + "\" is not interactable");
    b->click();
    return true;
  }
  if (cmd == "call") {
    if (w.size() < 2) return error("call takes Class.operation [argument]");
    size_t dot = w[1].find('.');
    if (dot == std::string::npos) return error("call takes Class.operation");
    std::string cls = w[1].substr(0, dot), op = w[1].substr(dot + 1);
    const TypeInfo* type = TypeRegistry::get().find(cls);
    if (!type) return error("no class \"" + cls + "\"");
    const OpInfo* info = type->find_op(op);
    if (!info) return error("no operation \"" + op + "\" on " + cls);
    Component* c = e.find_component(*type);
    if (!c) return fail("no live " + cls + " to call " + op + " on");
    auto qw = split_words(line, true);
    Value arg = qw.size() >= 3 ? parse_value(join(qw, 2, qw.size())) : Value{};
    if (!info->call(c, arg)) return error("bad argument for " + cls + "." + op);
    return true;
  }
  if (cmd == "set") {
    if (w.size() < 3) return error("set takes Class.field VALUE");
    size_t dot = w[1].find('.');
    if (dot == std::string::npos) return error("set takes Class.field VALUE");
    std::string cls = w[1].substr(0, dot), field = w[1].substr(dot + 1);
    auto qw = split_words(line, true);
    Value v = parse_value(join(qw, 2, qw.size()));
    if (cls == "Time") {
      auto fv = value_as_float(v);
      if (!fv) return error("Time fields take numbers");
      if (field == "timeScale") e.time().time_scale = *fv;
      else if (field == "fixedDeltaTime") e.time().fixed_delta_time = *fv;
      else return error("unknown Time field " + field);
      return true;
    }
    const TypeInfo* type = TypeRegistry::get().find(cls);
    if (!type) return error("no class \"" + cls + "\"");
    const FieldInfo* fi = type->find_field(field);
    if (!fi) return error("no field \"" + field + "\" on " + cls);
    if (!fi->set) return error(cls + "." + field + " cannot be set from a script");
    void* target = nullptr;
    if (!fi->is_static) {
      target = e.find_component(*type);
      if (!target) return fail("no live " + cls + " to set " + field + " on");
    }
    if (!fi->set(target, v)) return error("bad value for " + cls + "." + field);
    return true;
  }
  if (cmd == "set-store") {
    if (w.size() != 4 || (w[1] != "int" && w[1] != "text")) return error("set-store takes int|text KEY VALUE");
    if (w[1] == "int") {
      double n;
      if (!parse_number(w[3], n) || n != std::floor(n)) return error("set-store int takes a whole number");
      app_.store().set_int(w[2], static_cast<int>(n));
    } else {
      app_.store().set_text(w[2], w[3]);
    }
    return true;
  }
  if (cmd == "axis") {
    double v;
    if (w.size() != 3 || !number(2, v)) return error("axis takes a name and a value");
    e.input().set_axis(w[1], static_cast<float>(v));
    return true;
  }
  if (cmd == "key") {
    if (w.size() != 2) return error("key takes a key name");
    if (w[1] == "back") {
      e.input().back_pressed = true;
      advance_frames(1);
      return true;
    }
    e.input().press_key(w[1]);
    advance_frames(1);
    e.input().release_key(w[1]);
    return true;
  }
  if (cmd == "clock") {
    if (w.size() != 2) return error("clock takes a local time like 2026-12-23T10:00:00");
    if (!app_.device().set_clock_override(w[1])) return error("clock cannot read \"" + w[1] + "\"");
    return true;
  }
  if (cmd == "advance-clock") {
    double hours;
    if (!number(1, hours)) return error("advance-clock takes hours");
    app_.device().advance(std::chrono::duration_cast<LocalTime::Duration>(std::chrono::duration<double, std::ratio<3600>>(hours)));
    return true;
  }
  if (cmd == "ad") {
    if (w.size() != 2 || w[1] != "close") return error("ad takes: close");
    HouseAdNetwork* house = app_.services().house_ads();
    if (!house) return fail("no house ads in this run (--ads " + app_.options().ads + ")");
    if (!house->press_close()) return fail("no full-screen ad is open");
    advance_frames(1);
    return true;
  }
  if (cmd == "screenshot") {
    if (w.size() != 2) return error("screenshot takes a file name");
    auto& hook = screenshot_hook();
    if (!hook) return error("screenshot needs the window or the offscreen renderer");
    std::string err = hook(app_, w[1]);
    if (!err.empty()) return fail(err);
    return true;
  }
  if (cmd == "dump") {
    std::puts(dump_json().c_str());
    return true;
  }
  auto it = controls().find(cmd);
  if (it != controls().end()) {
    std::string err = it->second(app_, std::vector<std::string>(w.begin() + 1, w.end()));
    if (!err.empty()) return fail(err);
    return true;
  }
  return error("unknown command \"" + cmd + "\"");
}

std::string ScenarioRunner::dump_json() {
  using nlohmann::ordered_json;
  std::function<ordered_json(const Object&)> obj = [&](const Object& x) {
    Vec3 p = x.position();
    ordered_json j{{"name", x.name}, {"tag", x.tag}, {"layer", x.layer}, {"active", x.active_self()},
                   {"position", {p.x, p.y, p.z}}};
    ordered_json comps = ordered_json::array();
    for (auto& c : x.components()) {
      ordered_json cj{{"type", c->type().name}};
      for (const TypeInfo* t = &c->type(); t; t = t->base)
        for (auto& f : t->fields)
          if (!f.is_static) cj[f.name] = value_to_text(f.get(c.get()));
      comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    ordered_json kids = ordered_json::array();
    for (int i = 0; i < x.child_count(); ++i) kids.push_back(obj(*x.child(i)));
    j["children"] = std::move(kids);
    return j;
  };
  Engine& e = app_.engine();
  ordered_json doc{{"scene", e.active_scene() ? e.active_scene()->name() : ""}, {"objects", ordered_json::array()}};
  if (e.active_scene())
    for (auto& root : e.active_scene()->roots()) doc["objects"].push_back(obj(*root));
  dumped_ = true;
  // Names are the game's own UTF-8; a stray byte is replaced rather than failing the dump.
  return doc.dump(1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace tl
