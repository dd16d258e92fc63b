/*
 * Runs scripts against the live app: the text is cut into numbered lines, each line into words,
 * and the commands run in order until one fails. Built-in commands act through the app's engine,
 * store, device and services, and advance frames through one counter that may have a budget.
 * Checks read a value back as text and compare it, as numbers where both sides are numbers. A
 * failing command carries exit code 1 when the game did not do what was asked and 2 when the
 * script or its setup is wrong. The command table that drives the lookup also feeds the help text.
 */
#include "app/Scenario.h"
#include "app/ShotCardCommand.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/ads/HouseAdNetwork.h"
#include "platform/core/Ui.h"
#include "services/GameServices.h"
#include "platform/store/Store.h"

namespace tl {

namespace {

// Caps both kinds of wait: it ends a wait whose clock stands still, and it keeps a timeout's frame
// count well inside an int.
constexpr int kMaxFramesPerWait = 2'000'000;

// The whole word must be used up: "12" passes, while "12m" stops at the m and fails. An empty
// string is refused first, since strtod would consume nothing and still end on the terminator.
bool parse_number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}

// Joins words [from, to) with single spaces. A `to` past the end is clipped, and an empty range
// gives an empty string.
std::string join(const std::vector<std::string>& w, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < w.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += w[i];
  }
  return s;
}

// Compared with whole words, so an operator needs blanks around it: `a==b` is one word and holds
// no comparator.
const std::vector<std::string> kComparators{"==", "!=", "<=", ">=", "<", ">"};

}  // namespace

// Splits on spaces and tabs outside quotes. Quotes may start inside a word, so a"b c"d is the
// single word ab cd, and a quote left open runs to the end of the line. With keep_quotes the
// enclosing quotes stay in the word, which lets a caller tell quoted text from a bare number.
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
      // An opening quote counts as a word at once, so "" yields an empty word instead of
      // vanishing.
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

// Player controls by command name. The map is built on the first call, so code that registers
// during static initialization finds it ready whatever the order. Built-in commands are looked up
// first and win over a control of the same name.
std::map<std::string, ScenarioRunner::Control>& ScenarioRunner::controls() {
  static std::map<std::string, Control> m;
  return m;
}

// Empty until something that can draw sets it; the screenshot command checks for that before
// calling. The hook returns an error text, or an empty string when the picture was written.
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

namespace {
// Thrown from the frame counter so that a wait deep inside a command stops at once, without each
// handler having to pass the condition up. run_text catches it around each step and turns it into
// an ordinary failure.
struct FrameBudgetSpent {};
}  // namespace

void ScenarioRunner::advance_frames(int n) {
  for (int i = 0; i < n; ++i) {
    // A negative budget means no limit. The test comes before the frame, so a budget of 100 runs
    // exactly 100 frames and the request for the next one throws.
    if (frame_budget_ >= 0 && frames_ >= frame_budget_) throw FrameBudgetSpent{};
    app_.frame(app_.options().frame_time);
    ++frames_;
  }
}

// Works in two passes: first the usable lines are collected with their numbers, then they run in
// order. The first failure ends the run with its code and a message of the form name:line: reason.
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
  // When the first command is `scene`, the start is left to that command's handler, which starts
  // the app directly in the named scene.
  if (!first_is_scene) {
    app_.start();
    started_ = true;
  }
  for (auto& [num, line] : lines) {
    auto words = split_words(line);
    if (app_.options().verbose) std::printf("%s:%d: %s\n", name.c_str(), num, line.c_str());
    Failure f{0, {}};
    bool ok = false;
    try {
      ok = step(words, line, f);
    } catch (const FrameBudgetSpent&) {
      // A spent budget is reported with code 2, apart from the code 1 of a failed expectation.
      f = {2, "the run's budget of " + std::to_string(frame_budget_) + " frames is spent"};
    }
    if (!ok) {
      result.exit_code = f.code;
      result.message = name + ":" + std::to_string(num) + ": " + f.text;
      result.expectations = expectations_;
      result.frames = frames_;
      return result;
    }
  }
  result.expectations = expectations_;
  result.frames = frames_;
  // Whatever the script expected, a run that lost the player's data has not passed.
  Store& store = app_.store();
  store.checkpoint_passive();  // one more try for values held after a failed write
  // Reached only when every line passed. Values still unsaved turn the pass into exit code 1; the
  // counts are already in the result by then.
  if (const std::size_t lost = store.unsaved_values(); lost > 0) {
    result.exit_code = 1;
    result.message = name + ": " + std::to_string(lost) + (lost == 1 ? " value" : " values") +
                     " written by this run could not be saved: " + store.save_problem();
    return result;
  }
  result.message = name + ": passed, " + std::to_string(expectations_) + " expectation" +
                   (expectations_ == 1 ? "" : "s") + " over " + std::to_string(frames_) + " frames";
  return result;
}

// Reads the left side of an expectation as text. `ok` starts false and is set once the value is
// known to be readable; otherwise `err` holds the reason. Callers test how some of these reasons
// begin, so their first words are part of the contract.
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
    // The key is the last word, and `int` or `text` may stand before it. Without a type, a missing
    // key reads as "0" and a key whose text is empty is read as an int, so `store coins == 0`
    // holds for a key that was never written.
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
    // With no active scene this is still a successful read, of an empty name.
    return e.active_scene() ? e.active_scene()->name() : "";
  }
  if (k == "text" || k == "active" || k == "fill" || k == "slider" || k == "interactable") {
    if (lhs.size() < 2) {
      err = k + " needs an object path";
      return {};
    }
    Object* o = e.find_any(lhs[1]);
    if (!o) {
      // wait-until recognizes this reason by its opening words "no object" and keeps waiting.
      // Reword it here alone and such a wait would stop at once with a script error.
      err = "no object \"" + lhs[1] + "\"";
      return {};
    }
    ok = true;
    if (k == "active") return o->active_in_hierarchy() ? "true" : "false";
    if (k == "text") {
      // A Text component wins over an InputField when the object has both.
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
  // Splits at the first dot: `Time.timeScale` gives class Time and field timeScale. Time is
  // answered from the engine's clock before the type registry is asked.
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
  // A static field is read without an instance, so it works even when no component of the class is
  // live. Any other field needs one, and its absence gives the "no live" reason that wait-until
  // also waits on.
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

// Returns whether the expression could be evaluated at all; `holds` says whether it is true.
// Callers need the two apart, because a false comparison may become true later while a malformed
// one cannot. `actual` and `expected` come back as text for the failure message.
bool ScenarioRunner::evaluate(const std::vector<std::string>& expr, bool& holds, std::string& actual,
                              std::string& expected, std::string& err) {
  if (expr.size() >= 3 && expr[0] == "log" && expr[1] == "contains") {
    // The rest of the words form one search text joined by single spaces, so exact spacing needs
    // quotes. It has to lie within a single log line.
    std::string needle = join(expr, 2, expr.size());
    expected = "log containing \"" + needle + "\"";
    holds = false;
    for (auto& l : app_.engine().log_lines())
      if (l.find(needle) != std::string::npos) holds = true;
    actual = holds ? "found" : "not found";
    return true;
  }
  // The first comparator word splits the expression, and later ones belong to the expected value.
  // Nothing before it is an error, but nothing after it is allowed and means an empty text: `text
  // Title ==` checks that the text is empty.
  size_t op_at = expr.size();
  for (size_t i = 0; i < expr.size(); ++i)
    if (std::find(kComparators.begin(), kComparators.end(), expr[i]) != kComparators.end()) {
      op_at = i;
      break;
    }
  if (op_at == expr.size() || op_at == 0) {
    // `expect` looks for the opening words "an expectation" to tell a badly written line (exit 2)
    // from a value that could not be read (exit 1).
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
    // The tolerance grows with the larger magnitude but never falls below 1e-5. 100 and 100.0005
    // differ by less than about 0.001 and count as equal; 0 and 0.00002 do not. The result feeds
    // every operator, so < is false for two values this close and <= is true.
    double tol = 1e-5 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
    cmp = std::fabs(a - b) <= tol ? 0 : (a < b ? -1 : 1);
  } else {
    // Text compares exactly, and only == and != accept it; an ordering operator on text makes the
    // evaluation fail.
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
  // Puts the operator into the message, as in "expected < 5"; plain equality shows just the value.
  if (op != "==") expected = op + " " + expected;
  return true;
}

// ---------------------------------------------------------------- script numbers

namespace {

// What a script may write for a number: plain decimals within the command's range,
// checked before any conversion so no value can overflow what it lands in.
struct NumberRule {
  // Both bounds are allowed values. `whole` refuses fractions, so a value that passes such a rule
  // converts to int without loss.
  double lo, hi;
  bool whole;
};

constexpr NumberRule kFrameCount{0, 1'000'000, true};
constexpr NumberRule kSeconds{0, 86'400, false};
// The lower bound lies above zero, so a timeout always comes to at least one frame.
constexpr NumberRule kTimeout{1e-6, 86'400, false};
// A double holds every 32-bit integer exactly, so the ends of this range survive the check and the
// cast.
constexpr NumberRule kStoredInt{INT_MIN, INT_MAX, true};
constexpr NumberRule kAxis{-1000, 1000, false};
// About a hundred years either way; the device clock then stays well inside its range.
constexpr NumberRule kClockHours{-876'000, 876'000, false};
constexpr NumberRule kTimeScale{0, 100, false};
constexpr NumberRule kFixedStep{1e-5, 1, false};
// Fields and arguments set from a script: big enough for any game value, small enough
// that a field's own arithmetic (seconds to minutes, coins to text) cannot overflow.
constexpr double kFieldMagnitude = 1e9;

// Fifteen significant digits keep the limits readable: 1000000 prints in full, where plain %g
// would print 1e+06.
std::string number_text(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  return buf;
}

std::string rule_text(const NumberRule& r) {
  return std::string(r.whole ? "a whole number" : "a number") + " from " + number_text(r.lo) + " to " +
         number_text(r.hi);
}

// Empty when `word` is a number the rule allows (then in `out`), else the reason.
std::string check_number(const std::string& word, const NumberRule& r, double& out) {
  const auto x = parse_decimal(word);
  if (!x) {
    // Negative zero gets its own reason. "-0.00" reads as zero and is named as such, while "-0.5x"
    // reads as -0.5 and falls through to the general message.
    if (word == "-0" || word.starts_with("-0.") || word.starts_with("-.")) {
      if (std::strtod(word.c_str(), nullptr) == 0) return "negative zero \"" + word + "\" is not allowed";
    }
    return "\"" + word + "\" is not a plain decimal number";
  }
  if (r.whole && *x != std::floor(*x)) return "\"" + word + "\" is not whole";
  if (*x < r.lo || *x > r.hi) return word + " is out of range";
  // `out` is written only on success, so a refused word leaves the caller's value as it was.
  out = *x;
  return {};
}

// A value for a field or an operation: numbers only in plain decimals and within
// kFieldMagnitude; anything else (text, vectors, true/false) passes as it is.
std::string check_field_value(const std::string& word, const Value& v) {
  if (const float* f = std::get_if<float>(&v)) {
    if (std::fabs(*f) > kFieldMagnitude) return word + " is out of range (at most " + number_text(kFieldMagnitude) + ")";
  }
  if (const int* i = std::get_if<int>(&v)) {
    // Widened before abs because the lowest int has no positive counterpart in int: -2147483648
    // would overflow, but as a long long it becomes 2147483648 and is refused.
    if (std::abs(static_cast<long long>(*i)) > static_cast<long long>(kFieldMagnitude))
      return word + " is out of range (at most " + number_text(kFieldMagnitude) + ")";
  }
  // Words that read as a number but not a plain decimal one: 0x10, inf, nan, -0, 1e99999.
  if (std::holds_alternative<std::string>(v) && !word.empty() && word.front() != '"') {
    // If strtod uses up the whole word, it was meant as a number that parse_value did not take as
    // one. A word that begins with a quote skips this test, so "0x10" in quotes may still be
    // passed as text.
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    if (end && *end == 0) return "\"" + word + "\" is not a plain decimal number";
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- the commands

// Handlers of the built-in commands; a friend, so each is a plain function in this file.
struct ScenarioCommands {
  // What a handler gets for one script line. It holds references to the runner, the words and the
  // failure of the current step, so it must not be kept beyond that step.
  struct Line {
    ScenarioRunner& r;
    const std::vector<std::string>& w;
    const std::string& text;
    ScenarioRunner::Failure& f;

    // For a line that is itself wrong or cannot work in this run: code 2. It returns false so that
    // a handler can leave with `return l.error(...)`.
    bool error(std::string t) {
      f = {2, std::move(t)};
      return false;
    }
    // For a well-formed line that the game did not satisfy: code 1.
    bool fail(std::string t) {
      f = {1, std::move(t)};
      return false;
    }
    // Argument `i` as a number under `rule`; on a bad one the line fails with exit 2.
    bool number(size_t i, const NumberRule& rule, double& out, const std::string& what) {
      if (i >= w.size()) return error(what + " takes " + rule_text(rule));
      const std::string why = check_number(w[i], rule, out);
      if (!why.empty()) return error(what + " takes " + rule_text(rule) + ": " + why);
      return true;
    }
    Engine& engine() { return r.app_.engine(); }
    App& app() { return r.app_; }
  };

  // One built-in command: its lookup name, the usage and help shown to the user, and its handler.
  // A handler returns true on success, or false after filling in the failure.
  struct Entry {
    const char* name;
    const char* usage;
    const char* help;
    bool (*run)(Line&);
  };

  static const std::vector<Entry>& table();

  // Works in two ways. As the first command it starts the app in that scene; later it loads the
  // scene into the running engine and advances one frame before the next command. The name is
  // checked beforehand, so an unknown scene neither starts nor loads anything.
  static bool scene(Line& l) {
    if (l.w.size() != 2) return l.error("scene takes one scene name");
    if (!l.engine().has_scene(l.w[1])) return l.error("no scene \"" + l.w[1] + "\" in the build");
    if (!l.r.started_) {
      l.app().start(l.w[1]);
      l.r.started_ = true;
    } else {
      l.engine().load_scene(l.w[1]);
      l.r.advance_frames(1);
    }
    return true;
  }

  static bool frames(Line& l) {
    double n;
    if (!l.number(1, kFrameCount, n, "frames")) return false;
    l.r.advance_frames(static_cast<int>(n));
    return true;
  }

  // Serves both `wait` and `wait-real`; the command word picks scaled or unscaled time. `wait 0`
  // advances no frame.
  static bool wait(Line& l) {
    const std::string& cmd = l.w[0];
    double s;
    if (!l.number(1, kSeconds, s, cmd)) return false;
    const bool real = cmd == "wait-real";
    Engine& e = l.engine();
    const double start = real ? e.time().unscaled_time : e.time().time;
    int guard = 0;
    // The small allowance absorbs rounding in the summed time. Ten steps of 0.1 add up to
    // 0.9999999999999999 in doubles, and without it a wait of 1 second would take an eleventh
    // frame.
    while ((real ? e.time().unscaled_time : e.time().time) + 1e-9 < start + s) {
      l.r.advance_frames(1);
      // At a time scale of 0 scaled time never moves, so without this count the loop would not end
      // unless a frame budget stopped it.
      if (++guard > kMaxFramesPerWait) return l.fail("wait " + l.w[1] + " did not end (is the time scale near 0?)");
    }
    return true;
  }

  // Tests the expression before each frame, so one that already holds costs no frame. The timeout
  // is turned into a number of frames by the run's frame time, which keeps it independent of the
  // game's time scale.
  static bool wait_until(Line& l) {
    std::vector<std::string> expr(l.w.begin() + 1, l.w.end());
    double timeout = 30;
    // Only the last two words can be the timeout, and they are cut off before the expression is
    // evaluated; otherwise they would become part of the expected value.
    if (expr.size() >= 2 && expr[expr.size() - 2] == "timeout") {
      const std::string why = check_number(expr.back(), kTimeout, timeout);
      if (!why.empty()) return l.error("timeout takes seconds, " + rule_text(kTimeout) + ": " + why);
      expr.resize(expr.size() - 2);
    }
    const double frames = std::ceil(timeout / l.app().options().frame_time);
    // Written as a negated <= so that infinity and NaN are refused too, before the cast to int,
    // which is undefined for them.
    if (!(frames <= kMaxFramesPerWait))
      return l.error("timeout " + number_text(timeout) + " s is more than " + std::to_string(kMaxFramesPerWait) +
                     " frames");
    const int max_frames = static_cast<int>(frames);
    std::string actual, expected, err;
    // Both ends are included: a timeout of 1 s at 0.25 s a frame gives 4 frames and 5 tests, the
    // last one after the fourth frame.
    for (int i = 0; i <= max_frames; ++i) {
      bool holds = false;
      if (!l.r.evaluate(expr, holds, actual, expected, err)) {
        // An object that does not exist yet may appear: keep waiting on lookups.
        if (err.rfind("no object", 0) != 0 && err.rfind("no live", 0) != 0) return l.error(err);
      } else if (holds) {
        ++l.r.expectations_;
        return true;
      }
      l.r.advance_frames(1);
    }
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", timeout);
    return l.fail(std::string("waited ") + secs + " s for " + join(expr, 0, expr.size()) + ": expected " + expected +
                  ", actual " + (err.empty() ? actual : err));
  }

  static bool expect(Line& l) {
    std::vector<std::string> expr(l.w.begin() + 1, l.w.end());
    bool holds = false;
    std::string actual, expected, err;
    if (!l.r.evaluate(expr, holds, actual, expected, err)) {
      if (err.rfind("an expectation", 0) == 0) return l.error(err);
      return l.fail(join(expr, 0, expr.size()) + ": " + err);
    }
    // Counts each expectation that could be evaluated, whether or not it holds.
    ++l.r.expectations_;
    if (!holds) {
      size_t op_at = 0;
      // Finds the comparator again so that the message names only the left side, as in "store
      // coins: expected 5".
      while (op_at < expr.size() &&
             std::find(kComparators.begin(), kComparators.end(), expr[op_at]) == kComparators.end())
        ++op_at;
      std::string what = expr.size() >= 2 && expr[0] == "log" ? std::string("log") : join(expr, 0, op_at);
      return l.fail(what + ": expected " + expected + ", actual \"" + actual + "\"");
    }
    return true;
  }

  // A Button is tried first and a Toggle only when there is none. Both must be active in the
  // hierarchy and interactable, as for a real tap. No frame is advanced here, so effects that need
  // an update show only after a later command runs one.
  static bool press(Line& l) {
    if (l.w.size() != 2) return l.error("press takes an object path");
    const std::string& path = l.w[1];
    Object* o = l.engine().find_any(path);
    if (!o) return l.fail("no object \"" + path + "\" to press");
    auto* b = o->get<Button>();
    if (!b) {
      if (auto* t = o->get<Toggle>()) {
        if (!t->interactable || !o->active_in_hierarchy()) return l.fail("\"" + path + "\" cannot be pressed now");
        t->set_is_on(!t->is_on());
        return true;
      }
      return l.error("\"" + path + "\" is not a button");
    }
    if (!o->active_in_hierarchy()) return l.fail("button \"" + path + "\" is not on screen");
    if (!b->interactable) return l.fail("button \"" + path + "\" is not interactable");
    b->click();
    return true;
  }

  static bool call(Line& l) {
    if (l.w.size() < 2) return l.error("call takes Class.operation [argument]");
    const size_t dot = l.w[1].find('.');
    if (dot == std::string::npos) return l.error("call takes Class.operation");
    const std::string cls = l.w[1].substr(0, dot), op = l.w[1].substr(dot + 1);
    const TypeInfo* type = TypeRegistry::get().find(cls);
    if (!type) return l.error("no class \"" + cls + "\"");
    const OpInfo* info = type->find_op(op);
    if (!info) return l.error("no operation \"" + op + "\" on " + cls);
    // Split again with the quotes kept, so that quoted text stays distinguishable from a bare
    // number. All words after the operation are joined into one argument; without any, the
    // operation gets an empty Value.
    const auto qw = split_words(l.text, true);
    const std::string word = qw.size() >= 3 ? join(qw, 2, qw.size()) : std::string();
    const Value arg = qw.size() >= 3 ? parse_value(word) : Value{};
    // Checked before the component is looked up, so a bad argument is a script error even while no
    // such component is live.
    if (const std::string why = check_field_value(word, arg); !why.empty())
      return l.error("bad argument for " + cls + "." + op + ": " + why);
    Component* c = l.engine().find_component(*type);
    if (!c) return l.fail("no live " + cls + " to call " + op + " on");
    if (!info->call(c, arg)) return l.error("bad argument for " + cls + "." + op);
    return true;
  }

  static bool set(Line& l) {
    if (l.w.size() < 3) return l.error("set takes Class.field VALUE");
    const size_t dot = l.w[1].find('.');
    if (dot == std::string::npos) return l.error("set takes Class.field VALUE");
    const std::string cls = l.w[1].substr(0, dot), field = l.w[1].substr(dot + 1);
    const auto qw = split_words(l.text, true);
    const std::string word = join(qw, 2, qw.size());
    Engine& e = l.engine();
    if (cls == "Time") {
      // Time lives in the engine, not in the type registry, and only these two of its fields can
      // be set, each with its own range.
      const NumberRule* rule = field == "timeScale" ? &kTimeScale : field == "fixedDeltaTime" ? &kFixedStep : nullptr;
      if (!rule) return l.error("unknown Time field " + field);
      double x;
      const std::string why = check_number(word, *rule, x);
      if (!why.empty()) return l.error("Time." + field + " takes " + rule_text(*rule) + ": " + why);
      (field == "timeScale" ? e.time().time_scale : e.time().fixed_delta_time) = static_cast<float>(x);
      return true;
    }
    const Value v = parse_value(word);
    const TypeInfo* type = TypeRegistry::get().find(cls);
    if (!type) return l.error("no class \"" + cls + "\"");
    const FieldInfo* fi = type->find_field(field);
    if (!fi) return l.error("no field \"" + field + "\" on " + cls);
    if (!fi->set) return l.error(cls + "." + field + " cannot be set from a script");
    if (const std::string why = check_field_value(word, v); !why.empty())
      return l.error("bad value for " + cls + "." + field + ": " + why);
    // Stays null for a static field, which needs no live component; any other field is written on
    // the component found.
    void* target = nullptr;
    if (!fi->is_static) {
      target = e.find_component(*type);
      if (!target) return l.fail("no live " + cls + " to set " + field + " on");
    }
    if (!fi->set(target, v)) return l.error("bad value for " + cls + "." + field);
    return true;
  }

  static bool set_store(Line& l) {
    const auto& w = l.w;
    // Exactly four words, so a text value with blanks has to be quoted.
    if (w.size() != 4 || (w[1] != "int" && w[1] != "text")) return l.error("set-store takes int|text KEY VALUE");
    if (w[1] == "int") {
      double n;
      if (!l.number(3, kStoredInt, n, "set-store int")) return false;
      l.app().store().set_int(w[2], static_cast<int>(n));
    } else {
      l.app().store().set_text(w[2], w[3]);
    }
    return true;
  }

  static bool axis(Line& l) {
    if (l.w.size() != 3) return l.error("axis takes a name and a value");
    double v;
    if (!l.number(2, kAxis, v, "axis")) return false;
    l.engine().input().set_axis(l.w[1], static_cast<float>(v));
    return true;
  }

  static bool key(Line& l) {
    if (l.w.size() != 2) return l.error("key takes a key name");
    Engine& e = l.engine();
    if (l.w[1] == "back") {
      e.input().back_pressed = true;
      l.r.advance_frames(1);
      return true;
    }
    // The frame between press and release is what lets the game see the key down; without it no
    // update would run while the key is held.
    e.input().press_key(l.w[1]);
    l.r.advance_frames(1);
    e.input().release_key(l.w[1]);
    return true;
  }

  static bool clock(Line& l) {
    if (l.w.size() != 2) return l.error("clock takes a local time like 2026-12-23T10:00:00");
    if (!l.app().device().set_clock_override(l.w[1])) return l.error("clock cannot read \"" + l.w[1] + "\"");
    return true;
  }

  static bool advance_clock(Line& l) {
    double hours;
    if (!l.number(1, kClockHours, hours, "advance-clock")) return false;
    // Rounds to the nearest tick instead of truncating: 1.5 hours is 5400 seconds, or
    // 54,000,000,000 ticks. The largest allowed value gives about 3.2e16 ticks, which fits in 64
    // bits.
    const auto ticks = std::llround(hours * 3600.0 * 1e7);  // LocalTime counts 100 ns ticks
    l.app().device().advance(LocalTime::Duration(ticks));
    return true;
  }

  static bool ad(Line& l) {
    if (l.w.size() != 2 || l.w[1] != "close") return l.error("ad takes: close");
    // Null when the run has no house ads, which fails the line with code 1 and names the --ads
    // setting in use.
    HouseAdNetwork* house = l.app().services().house_ads();
    if (!house) return l.fail("no house ads in this run (--ads " + l.app().options().ads + ")");
    if (!house->press_close()) return l.fail("no full-screen ad is open");
    l.r.advance_frames(1);
    return true;
  }

  static bool screenshot(Line& l) {
    if (l.w.size() != 2) return l.error("screenshot takes a file name");
    auto& hook = ScenarioRunner::screenshot_hook();
    if (!hook) return l.error("screenshot needs the window or the offscreen renderer");
    const std::string err = hook(l.app(), l.w[1]);
    if (!err.empty()) return l.fail(err);
    return true;
  }

  static bool shot_card(Line& l) {
    const std::string err = shot_card_command(l.app(), std::vector<std::string>(l.w.begin() + 1, l.w.end()));
    // A reason that starts with the usage prefix means the line was badly written: the prefix is
    // cut off and the code is 2. Any other reason is a failure with code 1.
    if (err.starts_with(ScenarioRunner::kUsagePrefix)) return l.error(err.substr(std::string_view(ScenarioRunner::kUsagePrefix).size()));
    if (!err.empty()) return l.fail(err);
    return true;
  }

  static bool dump(Line& l) {
    std::puts(l.r.dump_json().c_str());
    return true;
  }
};

// Row order is both the order of the help text and the order of the lookup, where the first
// matching name wins.
const std::vector<ScenarioCommands::Entry>& ScenarioCommands::table() {
  static const std::vector<Entry> t{
      {"scene", "NAME", "start that scene (as the first line: instead of the splash)", &scene},
      {"frames", "N", "advance N frames", &frames},
      {"wait", "SECONDS", "advance until that much scaled time has passed", &wait},
      {"wait-real", "SECONDS", "advance until that much real (unscaled) time has passed", &wait},
      {"wait-until", "EXPR [timeout SECONDS]", "advance until the expression holds (default timeout 30 s)",
       &wait_until},
      {"expect", "EXPR", "check WHAT == VALUE (or != < > <= >=); WHAT: store KEY, text PATH, active PATH, "
                         "Class.field, Time.timeScale, scene; or: log contains \"...\"",
       &expect},
      {"press", "PATH", "tap the button (or toggle) on that object", &press},
      {"call", "Class.operation [ARG]", "call an operation of the live component of that class", &call},
      {"set", "Class.field VALUE", "write a static or a live component's field (or Time.timeScale)", &set},
      {"set-store", "int|text KEY VALUE", "write the stored player state", &set_store},
      {"axis", "NAME VALUE", "hold a virtual axis at VALUE for the following frames", &axis},
      {"key", "NAME", "press and release a key for one frame (\"back\": the device's back key)", &key},
      {"clock", "ISO-TIME", "set the device clock, which then stands still", &clock},
      {"advance-clock", "HOURS", "move the device clock by HOURS (negative: back)", &advance_clock},
      {"ad", "close", "close the full-screen house ad", &ad},
      {"screenshot", "FILE", "write the current frame as a PNG (window or offscreen renderer)", &screenshot},
      {"dump", "", "print the scene tree with components and fields as JSON", &dump},
      {"shot-card", kShotCardUsage, "open, close or replay the last shot's card; says: its sentence holds TEXT",
       &shot_card},
  };
  return t;
}

// Usage and help for player controls, keyed by the same names as controls(). An entry is optional:
// a control without one is still listed, with a general description.
std::map<std::string, std::pair<std::string, std::string>>& ScenarioRunner::control_help() {
  static std::map<std::string, std::pair<std::string, std::string>> m;
  return m;
}

std::string ScenarioRunner::commands_help() {
  // Called before the controls are read, so that those it registers appear in the list even if no
  // script has run.
  install_player_controls();
  std::vector<std::tuple<std::string, std::string, std::string>> rows;
  for (const auto& c : ScenarioCommands::table()) rows.emplace_back(c.name, c.usage, c.help);
  for (const auto& [name, control] : controls()) {
    const auto it = control_help().find(name);
    rows.emplace_back(name, it == control_help().end() ? "" : it->second.first,
                      it == control_help().end() ? "a player control" : it->second.second);
  }
  size_t width = 0;
  // The column fits the longest name, blank and usage together, so the resize below only pads and
  // never cuts text off.
  for (const auto& [name, usage, help] : rows) width = std::max(width, name.size() + 1 + usage.size());
  std::string out = "Scenario commands (one a line, # starts a comment):\n";
  for (const auto& [name, usage, help] : rows) {
    std::string left = usage.empty() ? name : name + " " + usage;
    left.resize(width, ' ');
    out += "  " + left + "  " + help + "\n";
  }
  return out;
}

// Runs one line. Built-in commands are searched first, then the player controls; a word found in
// neither is a script error. `w` must hold at least one word, which run_text ensures by dropping
// blank lines.
bool ScenarioRunner::step(const std::vector<std::string>& w, const std::string& line, Failure& f) {
  const std::string& cmd = w[0];
  ScenarioCommands::Line l{*this, w, line, f};
  if (cmd != "scene" && !started_) {
    app_.start();
    started_ = true;
  }
  for (const auto& c : ScenarioCommands::table())
    if (cmd == c.name) return c.run(l);
  auto it = controls().find(cmd);
  if (it != controls().end()) {
    std::string err = it->second(app_, std::vector<std::string>(w.begin() + 1, w.end()));
    // Controls report as shot-card does: empty for success, the usage prefix for a badly written
    // line, anything else for a failure in the game.
    if (err.starts_with(kUsagePrefix)) return l.error(err.substr(std::string_view(kUsagePrefix).size()));
    if (!err.empty()) return l.fail(err);
    return true;
  }
  return l.error("unknown command \"" + cmd + "\"");
}

std::string ScenarioRunner::dump_json() {
  using nlohmann::ordered_json;
  // A std::function, captured by reference, because the lambda has to call itself for the
  // children.
  std::function<ordered_json(const Object&)> obj = [&](const Object& x) {
    Vec3 p = x.position();
    ordered_json j{{"name", x.name}, {"tag", x.tag}, {"layer", x.layer}, {"active", x.active_self()},
                   {"position", {p.x, p.y, p.z}}};
    ordered_json comps = ordered_json::array();
    for (auto& c : x.components()) {
      ordered_json cj{{"type", c->type().name}};
      // Follows the base types upwards so that inherited fields are included. Static fields are
      // left out, since they belong to no single component. Every field value is written as text,
      // numbers included.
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
  // Without an active scene the dump is still valid JSON, with an empty name and no objects.
  ordered_json doc{{"scene", e.active_scene() ? e.active_scene()->name() : ""}, {"objects", ordered_json::array()}};
  if (e.active_scene())
    for (auto& root : e.active_scene()->roots()) doc["objects"].push_back(obj(*root));
  dumped_ = true;
  // Names are the game's own UTF-8; a stray byte is replaced rather than failing the dump.
  return doc.dump(1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace tl
