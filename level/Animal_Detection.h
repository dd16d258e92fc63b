#pragma once
// A marker for objects the scene needs to tell apart as animals; it does nothing.
#include "platform/core/Engine.h"

class Animal_Detection : public tl::Behaviour {
  TL_COMPONENT(Animal_Detection, tl::Behaviour)
};
