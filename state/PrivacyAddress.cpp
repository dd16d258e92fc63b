/*
 * Keeps one replaceable address source in a function-local static; until one is installed, the
 * address is empty.
 */
#include "state/PrivacyAddress.h"

namespace tl {
namespace {
std::function<std::string()>& source() {
  static std::function<std::string()> s;
  return s;
}
}  // namespace

std::string privacy_address() { return source() ? source()() : std::string(); }
void set_privacy_address_source(std::function<std::string()> s) { source() = std::move(s); }
}  // namespace tl
