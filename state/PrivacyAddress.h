#pragma once
// The privacy-policy address the splash opens; the settings service supplies it.
#include <functional>
#include <string>

namespace tl {
// The settings layer installs the real source at start-up.
std::string privacy_address();
void set_privacy_address_source(std::function<std::string()> source);
}  // namespace tl
