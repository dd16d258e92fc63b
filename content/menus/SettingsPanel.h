#pragma once
// The player's settings popup: sound, look, keys and display, four pages behind tabs. Each
// change takes effect at once and is written to the settings file. The main menu's settings
// popup and the gameplay pause panel open it.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace menus_ui {

class PlayerSettingsPanel : public tl::Behaviour {
  TL_COMPONENT(PlayerSettingsPanel, tl::Behaviour)
 public:
  void Open();
  void Close();
  void ShowPage(std::string page);  // "sound", "look", "keys", "display"
  // "sound.master +" / "sound.master -": one step up or down.
  void Step(std::string key_and_direction);
  void Toggle(std::string key);       // a true/false setting
  void Rebind(std::string action);    // waits for the next key
  bool waiting_for_key() const { return !rebinding_.empty(); }
  const std::string& message() const { return message_; }

  void on_frame() override;
  void on_late_frame() override;

  // Filled by the builder.
  struct Row {
    std::string key;  // setting key, or "keys.<action>"
    tl::Ref<tl::Text> value;
  };
  std::vector<Row> rows;
  std::vector<std::pair<std::string, tl::Ref<tl::Object>>> pages;
  std::vector<std::pair<std::string, tl::Ref<tl::Image>>> tabs;
  tl::Ref<tl::Text> message_text;
  tl::AudioClipPtr click;

 private:
  void say(std::string m) { message_ = std::move(m); }
  void play_click();
  std::string rebinding_;
  std::string message_;
  std::string page_ = "sound";
};

// Builds the popup, hidden, on a canvas of its own over the scene's others; returns its
// controller.
PlayerSettingsPanel& build_player_settings_panel(tl::Scene& s);

// What a setting reads as on the panel ("80%", "1.25", "ON", "1920 x 1080", "LEFT SHIFT").
std::string settings_label(const std::string& key);

}  // namespace menus_ui
