#pragma once
// The profile scene: the player's name and avatar face, handed to the stored state.
#include <vector>

#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class ProfilePanel : public tl::Behaviour {
  TL_COMPONENT(ProfilePanel, tl::Behaviour)
 public:
  tl::Ref<tl::InputField> UserName;
  tl::Ref<tl::Object> checkboxon, checkboxoff;
  tl::Ref<tl::Object> acceptbtn;   // carries the accept Button
  tl::Ref<tl::Object> acceptbtn2;  // covers the accept button while the box is not ticked
  int activeindex = 0;
  std::vector<tl::Ref<tl::Object>> totalface;
  tl::AudioClipPtr click;
  std::vector<tl::Ref<tl::Object>> countryselected;  // each carries an Image
  tl::Ref<tl::Text> loadingText;
  tl::Ref<tl::Object> loadingBar, loadingPanel;

  void acceptbtnfun();
  void leftbtfun();
  void rightfun();
  void checkboxonfun();
  void checkboxoffun();
  void activecountry(int n);
  void offallcountry();
  void OpenPrivacyURL();
  void setalloff(std::vector<tl::Ref<tl::Object>>& mlist);
  void setallon(std::vector<tl::Ref<tl::Object>>& mlist, int n);

  tl::Sequence LoadScene();

  void on_created() override;
  void on_first_frame() override;

 private:
  void play_click();
  void show_face(int index);
};
