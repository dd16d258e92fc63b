/*
 * Answers questions about the machine from system calls unless an override is set, converts
 * between ISO text and instants with a UTC offset, and starts a program to open addresses. A clock
 * text passes through parse_iso_time into the override, which now() returns and advance() moves.
 * Programs started by open_url stay listed in children_ until a later open_url or the destructor
 * collects them. Nothing here locks, so calls that change one Device must not overlap with others
 * on it.
 */
#include "platform/device/Device.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

extern char** environ;

namespace tl {

namespace {

using namespace std::chrono;

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z in 100 ns ticks since 1970.
constexpr int64_t kEarliestTicks = -62'135'596'800LL * 10'000'000;
constexpr int64_t kLatestTicks = 253'402'300'799LL * 10'000'000;

// Takes exactly count digits, with no sign or space, and leaves out untouched on failure. Running
// past the end of the text is a failure, so callers may pass a position near the end.
bool read_digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Folds only s, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool is_carrier_name(std::string_view name) {
  for (std::string_view prefix : {"wwan", "rmnet", "ccmni"})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

bool routable(const sockaddr* addr) {
  if (addr == nullptr) return false;
  if (addr->sa_family == AF_INET) {
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    const bool link_local = (a >> 16) == 0xA9FE;  // 169.254/16
    const bool loopback = (a >> 24) == 127;
    return a != 0 && !link_local && !loopback;
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    return !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a);
  }
  return false;
}

}  // namespace

// Children that are still running are neither waited for nor killed.
Device::~Device() { reap_children(); }

std::vector<NetworkInterface> Device::network_interfaces() {
  std::vector<NetworkInterface> out;
  ifaddrs* list = nullptr;
  // A failed query gives an empty list, which classify() turns into NotReachable.
  if (getifaddrs(&list) != 0) return out;
  std::map<std::string, NetworkInterface> by_name;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_name == nullptr) continue;
    // getifaddrs returns an entry per address, so one interface can appear several times. They are
    // merged by name, and one routable address is enough whatever the other entries hold.
    NetworkInterface& n = by_name[i->ifa_name];
    n.name = i->ifa_name;
    // IFF_RUNNING: the link is there, not just administratively up.
    n.up = (i->ifa_flags & IFF_UP) != 0 && (i->ifa_flags & IFF_RUNNING) != 0;
    n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    n.has_routable_address = n.has_routable_address || routable(i->ifa_addr);
  }
  freeifaddrs(list);
  for (auto& [name, n] : by_name) out.push_back(std::move(n));
  return out;
}

Reachability Device::classify(const std::vector<NetworkInterface>& interfaces) {
  bool carrier = false;
  for (const NetworkInterface& n : interfaces) {
    if (!n.up || n.loopback || !n.has_routable_address) continue;
    // A usable local interface decides at once, while a carrier is only remembered. With both
    // wlan0 and rmnet0 usable the answer is ViaLocalArea in either order.
    if (!is_carrier_name(n.name)) return Reachability::ViaLocalArea;
    carrier = true;
  }
  return carrier ? Reachability::ViaCarrier : Reachability::NotReachable;
}

Reachability Device::reachability() const {
  if (reachability_override_) return *reachability_override_;
  return classify(network_interfaces());
}

int Device::memory_mb() const {
  if (memory_override_) return *memory_override_;
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  // The total is counted in units of mem_unit bytes, hence the 64-bit product: 2,000,000 units of
  // 4096 bytes give 7812 MB.
  const uint64_t mb = static_cast<uint64_t>(si.totalram) * si.mem_unit / (1024 * 1024);
  return static_cast<int>(std::min<uint64_t>(mb, INT_MAX));
}

bool Device::set_memory_mb_override(std::optional<int> mb) {
  if (mb && *mb < 0) return false;
  memory_override_ = mb;
  return true;
}

LocalTime Device::local_time_of(LocalTime::TimePoint instant) {
  // Rounds down, not towards zero, so half a second before 1970 becomes second -1. Only the offset
  // is taken from the result; the instant keeps its fraction.
  const std::time_t t = static_cast<std::time_t>(floor<seconds>(instant).time_since_epoch().count());
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {instant, seconds{0}};
  return {instant, seconds{tm.tm_gmtoff}};
}

LocalTime Device::now() const {
  if (clock_override_) return *clock_override_;
  return local_time_of(floor<LocalTime::Duration>(system_clock::now()));
}

bool Device::set_clock_override(std::string_view iso_text) {
  const auto t = parse_iso_time(iso_text);
  if (!t) return false;
  clock_override_ = t;
  return true;
}

void Device::advance(LocalTime::Duration by) {
  if (!clock_override_) clock_override_ = now();
  // The clock stays within years 1 to 9999, which every date text can show; a
  // step past either end stops there instead of overflowing the tick count.
  const int64_t lo = kEarliestTicks, hi = kLatestTicks;
  // An override set directly as a LocalTime may lie outside the range. Bringing it inside first
  // also keeps the subtractions below from overflowing.
  const int64_t at = std::clamp<int64_t>(clock_override_->time.time_since_epoch().count(), lo, hi);
  const int64_t step = by.count();
  // Compares the step with the room left before adding, since signed overflow is undefined. Five
  // ticks before the end, a step of 10 exceeds the room of 5 and lands on hi.
  const int64_t to = step > 0 ? (step > hi - at ? hi : at + step) : (step < lo - at ? lo : at + step);
  clock_override_->time = LocalTime::TimePoint(LocalTime::Duration(to));
}

std::optional<LocalTime> Device::parse_iso_time(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test comes first because the separators are then read by index, up to 16.
  if (s.size() < 19 || !read_digits(s, 0, 4, year) || s[4] != '-' || !read_digits(s, 5, 2, month) || s[7] != '-' ||
      !read_digits(s, 8, 2, day) || s[10] != 'T' || !read_digits(s, 11, 2, hour) || s[13] != ':' ||
      !read_digits(s, 14, 2, minute) || s[16] != ':' || !read_digits(s, 17, 2, second))
    return std::nullopt;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // date.ok() rejects days such as 30 February. Second 60 is refused too.
  if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  std::size_t pos = 19;
  nanoseconds fraction{0};
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    int64_t ns = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9) ns = ns * 10 + (s[pos++] - '0');
    const std::size_t count = pos - start;
    if (count == 0) return std::nullopt;
    // Pads the digits to nanoseconds: ".25" reads as 25 and is multiplied by ten seven times,
    // giving 250,000,000. A tenth digit is left unread and fails the end-of-text test below.
    for (std::size_t i = count; i < 9; ++i) ns *= 10;
    fraction = nanoseconds{ns};
  }

  std::optional<seconds> offset;
  if (pos < s.size() && s[pos] == 'Z') {
    offset = seconds{0};
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh = 0, om = 0;
    // Offsets reach 14:00 at most, in either direction.
    if (!read_digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !read_digits(s, pos + 4, 2, om) || oh > 14 || om > 59 || (oh == 14 && om != 0))
      return std::nullopt;
    offset = hours{oh} + minutes{om};
    if (s[pos] == '-') *offset = -*offset;
    pos += 6;
  }
  if (pos != s.size()) return std::nullopt;

  const LocalTime::TimePoint wall = sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
  const auto frac = floor<LocalTime::Duration>(fraction);
  // The text holds wall time, so the offset is subtracted to get the instant: 10:00 at +02:00 is
  // 08:00 UTC.
  if (offset) return LocalTime{wall - *offset + frac, *offset};

  // No offset: the wall clock of this machine's zone at that date.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime decide whether summer time applies at that date.
  tm.tm_isdst = -1;
  // -1 is also the valid result for the last second before 1970, so errno is cleared here to tell
  // that from a failure.
  errno = 0;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  return LocalTime{LocalTime::TimePoint{seconds{t}} + frac, seconds{tm.tm_gmtoff}};
}

std::string Device::format_round_trip(const LocalTime& t) {
  const auto wall = t.wall();
  // Rounding down keeps the time of day non-negative for dates before 1970.
  const auto day = floor<days>(wall);
  const year_month_day date{day};
  const hh_mm_ss<LocalTime::Duration> hms{wall - day};
  const long ticks = static_cast<long>(hms.subseconds().count());
  const long off = static_cast<long>(t.utc_offset.count());
  const long off_abs = off < 0 ? -off : off;
  char buf[64];
  // The sign is printed apart from the absolute offset, so -19800 seconds becomes -05:30.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%07ld%c%02ld:%02ld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                static_cast<long>(hms.seconds().count()), ticks, off < 0 ? '-' : '+', off_abs / 3600,
                off_abs % 3600 / 60);
  return buf;
}

bool Device::is_openable_url(std::string_view url) {
  if (url.size() > 8192) return false;
  // Spaces and control characters have no place in an address and could smuggle
  // extra arguments or headers through the opener.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (starts_with_nocase(url, scheme)) return url.size() > scheme.size() && url[scheme.size()] != '/';
  }
  return starts_with_nocase(url, "mailto:") && url.size() > 7;
}

UrlOpen Device::open_url(std::string_view url) {
  reap_children();
  UrlOpen result;
  if (!is_openable_url(url)) {
    // The refused text is cut to 200 bytes and its control characters replaced, which keeps the
    // message short and on one line.
    std::string shown(url.substr(0, 200));
    std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
                    '?');
    result.message = "refusing to open \"" + shown + "\": only http, https and mailto addresses";
    return result;
  }
  std::string program = opener_;
  std::string address(url);
  // argv needs writable, null-terminated strings, and a string_view promises neither, hence the
  // copies above.
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  // Searches PATH for the program and returns the error number itself instead of setting errno.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    result.message = rc == ENOENT ? program + " is not installed, so " + address + " cannot be opened"
                                  : "cannot start " + program + " to open " + address + ": " + std::strerror(rc);
    std::fprintf(stderr, "device: %s\n", result.message.c_str());
    return result;
  }
  children_.push_back(pid);
  result.launched = true;
  return result;
}

void Device::reap_children() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // Forgets a child that has ended or that was already collected elsewhere (ECHILD). A result of
    // 0 means it still runs, so it stays listed for the next call.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

const std::string& Device::share_text(std::string_view text) {
  // Replaces a text not yet taken. The returned reference is to the pending text itself, so it
  // must not be used after take_share_request().
  share_request_ = std::string(text);
  return *share_request_;
}

std::optional<std::string> Device::take_share_request() {
  std::optional<std::string> out = std::move(share_request_);
  // Moving from an optional leaves it holding a value, so without this reset a second call would
  // report another request.
  share_request_.reset();
  return out;
}

}  // namespace tl
