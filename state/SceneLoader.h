#pragma once
// The loading-screen sequence every scene controller runs to leave its scene: the bar
// fills one fixed step per frame, the text shows its percentage, and the new scene takes
// over once both the engine's load (held at 0.9) and the bar are complete.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace tl {

// `bar` is the object carrying the filled Image; `text` shows "<size=35>{0}%</size>".
Sequence run_scene_loader(Behaviour& owner, Ref<Object> bar, Ref<Text> text, std::string target, float step);

// The percentage text for a fill amount, rounded to a whole number.
std::string loading_percent_text(float fill);

}  // namespace tl
