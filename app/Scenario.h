#pragma once
// Scenario scripts: one command a line, run headless against the real frame loop.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"

namespace tl {

struct ScenarioResult {
  int exit_code = 0;  // 0 every expectation held, 1 one failed, 2 script or usage error
  std::string message;
  int expectations = 0;
  int frames = 0;
};

void install_player_controls();

class ScenarioRunner {
 public:
  explicit ScenarioRunner(App& app) : app_(app) { install_player_controls(); }
  ScenarioResult run_file(const std::string& path);
  ScenarioResult run_text(const std::string& text, const std::string& name = "script");

  // Player controls the shooting layer supplies (aim, fire, zoom, reload ...). Each gets the
  // command's arguments and returns an error text, empty on success.
  // An error text that starts with kUsagePrefix is a script error (exit 2), any other
  // one a failed step (exit 1).
  using Control = std::function<std::string(App&, const std::vector<std::string>&)>;
  static constexpr const char* kUsagePrefix = "usage: ";
  static std::map<std::string, Control>& controls();
  // Usage and help line of a control, for the command list (name -> {usage, help}).
  static std::map<std::string, std::pair<std::string, std::string>>& control_help();
  // Every command with its arguments and a line of help: what `run --help` lists.
  static std::string commands_help();
  // Draws the current frame to a PNG; installed by the window layer.
  static std::function<std::string(App&, const std::string&)>& screenshot_hook();
  // The active scene as JSON: objects, components and their fields (the `dump` command).
  std::string dump_json();
  bool dumped() const { return dumped_; }
  // Stops a run (exit 2) once it has advanced this many frames in all; -1 for no limit.
  void set_frame_budget(int frames) { frame_budget_ = frames; }

 private:
  friend struct ScenarioCommands;
  struct Failure {
    int code;
    std::string text;
  };
  bool step(const std::vector<std::string>& words, const std::string& line, Failure& f);
  void advance_frames(int n);
  bool evaluate(const std::vector<std::string>& expr, bool& holds, std::string& actual, std::string& expected,
                std::string& err);
  std::string read_value(const std::vector<std::string>& lhs, bool& ok, std::string& err);

  App& app_;
  int frames_ = 0;
  int frame_budget_ = -1;
  int expectations_ = 0;
  size_t log_mark_ = 0;
  bool started_ = false;
  bool dumped_ = false;
};

// Splits a line into words; quoted words keep their spaces (and lose the quotes unless asked).
std::vector<std::string> split_words(const std::string& line, bool keep_quotes = false);

}  // namespace tl
