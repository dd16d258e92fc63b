/*
 * Shares the text and game link through the device, one request at a time. The work runs as a
 * sequence that starts at the end of the frame, logs a time-stamped path and then passes the
 * joined text on.
 */
#include "menus/NativeShareScrript.h"

#include <ctime>

#include "platform/device/Device.h"
#include "platform/store/Store.h"

TL_DESCRIBE(NativeShareScrript) {
  t.field("isProcessing", &NativeShareScrript::isProcessing)
      .field("shareText", &NativeShareScrript::shareText)
      .field("gameLink", &NativeShareScrript::gameLink)
      .op("shareImage", &NativeShareScrript::shareImage);
}

void NativeShareScrript::shareImage() {
  // Presses during a running share are dropped; the sequence clears the flag as its last step,
  // with or without a device.
  if (isProcessing) return;
  isProcessing = true;
  start_sequence(ShareTextInAnroid());
}

tl::Sequence NativeShareScrript::ShareTextInAnroid() {
  co_await tl::end_of_frame();
  tl::Device* device = engine().device;
  // Named after the local time; no picture is written, the path is only logged.
  const tl::LocalTime now = device ? device->now() : tl::Device::local_time_of(
                                                         std::chrono::time_point_cast<tl::LocalTime::Duration>(
                                                             std::chrono::system_clock::now()));
  // The local wall time is treated as if it were UTC, so gmtime_r splits it without shifting the
  // zone a second time. The formatted name takes 17 characters and fits the buffer.
  const std::time_t wall = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(now.wall()));
  std::tm tm{};
  gmtime_r(&wall, &tm);
  char name[32];
  std::strftime(name, sizeof name, "%Y-%m-%d-%H%M%S", &tm);
  std::filesystem::path folder = engine().store && !engine().store->file().empty()
                                     ? engine().store->file().parent_path()
                                     : tl::Store::default_data_dir();
  log((folder / (std::string(name) + ".png")).string());
  if (device) {
    // The window puts it on the clipboard and says when it has.
    log("Share requested: " + device->share_text(shareText + gameLink));
  }
  isProcessing = false;
}
