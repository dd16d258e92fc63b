#pragma once
// The outside services the application plugs into an engine (Engine::services points at
// one of these). A missing service is simply absent: ads off, analytics off.
#include "platform/core/Engine.h"

namespace tl {

class AdNetwork;
class AltAdNetwork;
class AnalyticsService;

struct ServiceSet {
  AdNetwork* ads = nullptr;
  AltAdNetwork* alt_ads = nullptr;
  AnalyticsService* engine_analytics = nullptr;
  AnalyticsService* remote_analytics = nullptr;
};

inline ServiceSet* services_of(const Engine& e) { return e.services; }

}  // namespace tl
