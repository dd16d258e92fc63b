/*
 * Runs one `shot-card` step of a script on the card and recorder found in the scene. Closing needs
 * only the card; the other actions also need a recorded shot that has finished. Wrong arguments
 * give the usage text, unmet conditions a plain failure.
 */
#include "app/ShotCardCommand.h"

#include "app/Scenario.h"
#include "hud/ShotCard.h"

namespace tl {

std::string shot_card_command(App& app, const std::vector<std::string>& args) {
  const std::string usage = std::string(ScenarioRunner::kUsagePrefix) + "shot-card takes " + kShotCardUsage;
  if (args.empty()) return usage;
  ShotCard* card = app.engine().find_first<ShotCard>();
  if (!card) return "shot-card: this scene has no shot card";
  const std::string& what = args[0];
  if (what == "close") {
    if (args.size() != 1) return usage;
    card->CloseShotCard();
    return {};
  }
  ShotRecorder* rec = app.engine().find_first<ShotRecorder>();
  if (!rec || !rec->has_shot()) return "shot-card: no shot has been fired yet";
  if (!rec->last().finished) return "shot-card: the last shot is still flying";
  if (what == "open" || what == "replay") {
    if (args.size() != 1) return usage;
    // A replay also goes through here, so a closed card is opened before ReplayShot() is called.
    if (!card->is_open()) card->OpenShotCard();
    if (what == "replay") card->ReplayShot();
    return {};
  }
  if (what == "says") {
    if (args.size() < 2) return usage;
    std::string want;
    // Joins the words with single spaces: says, two, words looks for "two words" anywhere in the
    // verdict.
    for (size_t i = 1; i < args.size(); ++i) want += (i > 1 ? " " : "") + args[i];
    if (!card->is_open() && !card->replaying()) return "shot-card says: the card is not open";
    const std::string& verdict = card->reading().verdict;
    if (verdict.find(want) == std::string::npos) return "shot-card says: expected \"" + want + "\" in \"" + verdict + "\"";
    return {};
  }
  return usage;
}

}  // namespace tl
