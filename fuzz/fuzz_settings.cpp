// Fuzz target: the player's settings file. Any bytes must load (defaults for what
// cannot be read, never a crash), and what the game then writes must load back as
// the same settings with no complaint.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/settings/PlayerSettings.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    char name[] = "/tmp/tl-fuzz-settings-XXXXXX";
    return std::filesystem::path(mkdtemp(name) ? name : "/tmp/tl-fuzz-settings");
  }();
  return dir;
}

void write(const std::filesystem::path& p, const char* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = folder() / "settings.toml";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder(), ec)) std::filesystem::remove(e.path(), ec);
  write(file, reinterpret_cast<const char*>(data), size);
  const tl::SettingsLoad first = tl::load_settings(file);

  const std::string text = tl::settings_toml(first.settings);
  write(file, text.data(), text.size());
  const tl::SettingsLoad again = tl::load_settings(file);
  if (!again.message.empty() || !(again.settings == first.settings)) std::abort();
  return 0;
}
