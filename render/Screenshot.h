#pragma once
// Frames to PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace tl {

class GlRenderer;

// Rows top first, RGBA. False with a reason when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error);
// The renderer's last frame.
bool save_screenshot(const GlRenderer& renderer, const std::string& path, std::string* error);

}  // namespace tl
