#pragma once
// The share control: hands the share text and the game's link to the system.
#include <string>

#include "platform/core/Engine.h"

class NativeShareScrript : public tl::Behaviour {
  TL_COMPONENT(NativeShareScrript, tl::Behaviour)
 public:
  bool isProcessing = false;
  std::string shareText;
  std::string gameLink;

  void shareImage();

 private:
  tl::Sequence ShareTextInAnroid();
};
