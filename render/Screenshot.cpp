/*
 * Reads back the last frame and encodes it as a PNG with four channels; failure is false plus a
 * reason in `error`, which may be null.
 */
#include "render/Screenshot.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "render/GlRenderer.h"

namespace tl {

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
  // The product is taken in size_t so a big frame cannot overflow int; 2 x 2 pixels need 16 bytes.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    if (error) *error = "no image to write to " + path;
    return false;
  }
  if (path.empty()) {
    if (error) *error = "no file name for the screenshot";
    return false;
  }
  // Cleared first, so an errno left by some earlier call is not reported as the cause.
  errno = 0;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

bool save_screenshot(const GlRenderer& renderer, const std::string& path, std::string* error) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!renderer.read_pixels(rgba, w, h)) {
    if (error) *error = "nothing has been rendered yet";
    return false;
  }
  return write_png(path, w, h, rgba, error);
}

}  // namespace tl
