#pragma once
// What the game asks of the machine: network reachability, memory size, the
// local clock, opening an address in the browser, quitting and sharing a text.
// Each reading can be overridden (command line, tests).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

enum class Reachability { NotReachable = 0, ViaCarrier = 1, ViaLocalArea = 2 };

// An instant together with the UTC offset of the wall clock it was read from.
// Counted in 100 ns ticks, the resolution of the round-trip text, which also
// spans years 1 to 9999 (nanoseconds would overflow outside 1678-2262).
struct LocalTime {
  using Duration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

  TimePoint time;
  std::chrono::seconds utc_offset{0};

  // The wall-clock reading, as a time point counted from the local epoch.
  TimePoint wall() const { return time + utc_offset; }
  bool operator==(const LocalTime&) const = default;
};

struct NetworkInterface {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool has_routable_address = false;  // IPv4/IPv6, not link-local
};

struct UrlOpen {
  bool launched = false;
  std::string message;  // one line when not launched
};

class Device {
 public:
  Device() = default;
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Reachability reachability() const;
  void set_reachability_override(std::optional<Reachability> value) { reachability_override_ = value; }
  // Mobile-data interfaces (wwan*, rmnet*...) count as carrier, anything else up
  // with a routable address as local area.
  static Reachability classify(const std::vector<NetworkInterface>& interfaces);
  static std::vector<NetworkInterface> network_interfaces();

  // Total system memory in MB.
  int memory_mb() const;
  // Negative values are refused.
  bool set_memory_mb_override(std::optional<int> mb);

  // The overridden clock stands still until advance() moves it, so runs and
  // tests are repeatable. advance() without an override starts one at the real
  // current time.
  LocalTime now() const;
  void set_clock_override(std::optional<LocalTime> value) { clock_override_ = value; }
  // Accepts what parse_iso_time accepts; false (and no change) otherwise.
  bool set_clock_override(std::string_view iso_text);
  void advance(LocalTime::Duration by);
  bool clock_overridden() const { return clock_override_.has_value(); }

  // "YYYY-MM-DDTHH:MM:SS", optionally with a 1-9 digit fraction (kept to 100 ns),
  // then an optional "Z" or "+HH:MM"/"-HH:MM". Without an offset the text is
  // local time in this machine's zone.
  static std::optional<LocalTime> parse_iso_time(std::string_view text);
  // Round-trip form: "2026-12-23T10:00:00.0000000+02:00" (100 ns resolution).
  static std::string format_round_trip(const LocalTime& t);
  static LocalTime local_time_of(LocalTime::TimePoint instant);

  // Hands an http, https or mailto address to the desktop's opener (xdg-open),
  // started directly, never through a shell. Returns at once.
  UrlOpen open_url(std::string_view url);
  static bool is_openable_url(std::string_view url);
  // The program run to open addresses; tests point it at a recorder.
  void set_url_opener(std::string program) { opener_ = std::move(program); }

  void request_quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

  // The window layer takes the text and puts it on the clipboard.
  const std::string& share_text(std::string_view text);
  std::optional<std::string> take_share_request();

 private:
  void reap_children();

  std::optional<Reachability> reachability_override_;
  std::optional<int> memory_override_;
  std::optional<LocalTime> clock_override_;
  std::string opener_ = "xdg-open";
  std::vector<pid_t> children_;
  bool quit_requested_ = false;
  std::optional<std::string> share_request_;
};

}  // namespace tl
