#pragma once
// The briefing typewriters' shared heart: a message typed into a text one character per
// pause of scaled time, with the clock set to normal speed first.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace typewriter {

// Holds the pieces of a typewriter by reference; they live in its behaviour.
struct Parts {
  tl::Behaviour& owner;
  std::string& char_text;
  std::string& complete_text;
  tl::Ref<tl::Text>& bar;
  float& pause;
};

// Clears the bar, takes the message and starts typing it.
void show(Parts p, std::string message);
// The typing itself, for a behaviour's own named sequence.
tl::Sequence type(Parts p);

}  // namespace typewriter
