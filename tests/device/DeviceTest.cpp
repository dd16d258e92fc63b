/*
 * Checks that the device layer reads and writes ISO times exactly, and that its clock, network
 * state and memory size can be overridden and given back to the real machine. Overrides belong to
 * one Device object, while time parsing and interface classification are static and need none. The
 * local zone tests change the TZ variable of the whole process, so their fixture restores it. The
 * address tests swap the desktop's opener for a script and learn what it received through a file,
 * which they have to wait for.
 */
#include "platform/device/Device.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/store/TempDir.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// The text must come back character for character, including its offset and all seven fraction
// digits. The list covers both ends of the calendar, a leap day and the widest offsets. The 1969
// entry lies half a second before the epoch, where rounding toward zero instead of down would give
// the wrong second.
TEST(DeviceTimeTest, RoundTripFormatSurvivesParsing) {
  const char* texts[] = {
      "2026-12-23T10:00:00.0000000+02:00", "2026-12-23T10:00:00.1234567-05:30", "2024-02-29T23:59:59.9999999+14:00",
      "2026-06-01T00:00:00.0000001-12:00", "0001-01-01T00:00:00.0000000+00:00", "9999-12-31T23:59:59.9999999+00:00",
      "1969-12-31T23:59:59.5000000+00:00",
  };
  for (const char* text : texts) {
    const auto t = Device::parse_iso_time(text);
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(Device::format_round_trip(*t), text);
    EXPECT_EQ(Device::parse_iso_time(Device::format_round_trip(*t)), t) << text;
  }
}

// Missing fraction digits are filled with zeros, and digits past the seventh are cut off rather
// than rounded: .123456789 becomes .1234567, not .1234568. Z is written back as +00:00.
TEST(DeviceTimeTest, ShorterFormsReadTheSameInstant) {
  const struct {
    const char* text;
    const char* round_trip;
  } cases[] = {
      {"2026-12-23T10:00:00+02:00", "2026-12-23T10:00:00.0000000+02:00"},
      {"2026-12-23T08:00:00Z", "2026-12-23T08:00:00.0000000+00:00"},
      {"2026-12-23T08:00:00.5Z", "2026-12-23T08:00:00.5000000+00:00"},
      {"2026-12-23T08:00:00.123456789+00:00", "2026-12-23T08:00:00.1234567+00:00"},
  };
  for (const auto& c : cases) {
    const auto t = Device::parse_iso_time(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(Device::format_round_trip(*t), c.round_trip);
  }
  // Only the instants are compared here, as the two values carry different offsets: 10:00 at
  // +02:00 is 08:00 UTC.
  EXPECT_EQ(Device::parse_iso_time("2026-12-23T10:00:00+02:00")->time,
            Device::parse_iso_time("2026-12-23T08:00:00Z")->time);
  EXPECT_EQ(Device::parse_iso_time("2026-12-23T10:00:00+02:00")->time,
            sys_days{2026y / December / 23} + 8h);
}

// Puts the process in a fixed zone for each test, so that local time does not depend on the
// machine, and puts the old zone back afterwards.
class DeviceLocalZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because setenv may invalidate the pointer from getenv. An empty saved_
    // means TZ was not set at all, and TearDown then removes it instead of setting it to an empty
    // string.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    // A rule-based zone needs no zone files: UTC-5, UTC-4 in summer.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // Makes the C library read TZ again. Without it, conversions might go on using the zone read
    // earlier.
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(DeviceLocalZoneTest, TextWithoutOffsetIsLocalTime) {
  const auto winter = Device::parse_iso_time("2026-12-23T10:00:00");
  ASSERT_TRUE(winter);
  EXPECT_EQ(Device::format_round_trip(*winter), "2026-12-23T10:00:00.0000000-05:00");
  // 10:00 at five hours behind UTC is 15:00 UTC. The July text below gets -04:00 from the same
  // rule, so the offset must be looked up for the date in the text and not for today.
  EXPECT_EQ(winter->time, sys_days{2026y / December / 23} + 15h);
  const auto summer = Device::parse_iso_time("2026-07-01T10:00:00.25");
  ASSERT_TRUE(summer);
  EXPECT_EQ(Device::format_round_trip(*summer), "2026-07-01T10:00:00.2500000-04:00");
  EXPECT_EQ(Device::local_time_of(winter->time).utc_offset, -5h);
}

// Each text breaks the strict form in some way: field widths, separators, stray spaces, days that
// do not exist, a fraction of no digits or of more than nine, or an offset incomplete or beyond
// 14:00. The last one has full-width digits, which are not ASCII.
TEST(DeviceTimeTest, BadTextIsRefused) {
  const char* texts[] = {
      "",
      "2026-12-23",
      "2026-12-23 10:00:00",
      "2026-12-23t10:00:00",
      " 2026-12-23T10:00:00",
      "2026-12-23T10:00:00 ",
      "2026-13-01T00:00:00",
      "2026-00-10T00:00:00",
      "2026-02-30T00:00:00",
      "2025-02-29T00:00:00",
      "0000-01-01T00:00:00",
      "-026-12-23T10:00:00",
      "2026-12-23T24:00:00",
      "2026-12-23T10:60:00",
      "2026-12-23T10:00:60",
      "2026-1-23T10:00:00",
      "2026-12-23T10:00:00.",
      "2026-12-23T10:00:00.1234567890",
      "2026-12-23T10:00:00.12a",
      "2026-12-23T10:00:00+2:00",
      "2026-12-23T10:00:00+02",
      "2026-12-23T10:00:00+0200",
      "2026-12-23T10:00:00+15:00",
      "2026-12-23T10:00:00+14:30",
      "2026-12-23T10:00:00+02:60",
      "2026-12-23T10:00:00+02:00x",
      "2026-12-23T10:00:00Z+01:00",
      "２０２６-12-23T10:00:00",
  };
  for (const char* text : texts) EXPECT_FALSE(Device::parse_iso_time(text)) << '"' << text << '"';
  // The time itself is 19 characters, so a length of 20 takes in the zero byte. It counts as a
  // stray character, not as the end of the text.
  EXPECT_FALSE(Device::parse_iso_time(std::string_view("2026-12-23T10:00:00\0", 20)));
}

TEST(DeviceClockTest, OverrideStandsStillUntilAdvanced) {
  Device device;
  ASSERT_TRUE(device.set_clock_override("2026-12-23T10:00:00+02:00"));
  // An overridden clock does not run: the sleep must leave it unchanged, and only advance moves
  // it. The offset from the override text is kept as well.
  const LocalTime first = device.now();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(device.now(), first);
  device.advance(24h + 30min);
  EXPECT_EQ(Device::format_round_trip(device.now()), "2026-12-24T10:30:00.0000000+02:00");

  // A text that cannot be read is refused and leaves the earlier override, with its advance, in
  // place.
  EXPECT_FALSE(device.set_clock_override("tomorrow"));
  EXPECT_EQ(Device::format_round_trip(device.now()), "2026-12-24T10:30:00.0000000+02:00");

  device.set_clock_override(std::nullopt);
  EXPECT_FALSE(device.clock_overridden());
  // The system clock may tick finer than LocalTime, so it is rounded down to the same unit before
  // comparing. Five seconds leave room for a slow machine.
  EXPECT_LT(abs(device.now().time - floor<LocalTime::Duration>(system_clock::now())), 5s);

  // Advancing the real clock freezes it at that point.
  device.advance(1h);
  EXPECT_TRUE(device.clock_overridden());
  EXPECT_LT(abs(device.now().time - (floor<LocalTime::Duration>(system_clock::now()) + 1h)), 5s);
}

TEST(DeviceClockTest, HugeStepsStopAtTheEndsOfTheCalendar) {
  Device device;
  ASSERT_TRUE(device.set_clock_override("2026-12-23T10:00:00Z"));
  const LocalTime::Duration huge(INT64_MAX);
  device.advance(huge);
  device.advance(huge);  // a second step past the end must not wrap round
  // The upper stop is the last whole second of year 9999, without a fraction, so the result can
  // still be written and parsed.
  EXPECT_EQ(Device::format_round_trip(device.now()), "9999-12-31T23:59:59.0000000+00:00");
  EXPECT_TRUE(Device::parse_iso_time(Device::format_round_trip(device.now())));
  device.advance(-huge);
  // INT64_MIN has no positive counterpart, so code that negates the step would overflow on it. It
  // is tried on a clock already at the lower end.
  device.advance(LocalTime::Duration(INT64_MIN));
  EXPECT_EQ(Device::format_round_trip(device.now()), "0001-01-01T00:00:00.0000000+00:00");
  // Stopping at an end is not final: a normal step moves on from there.
  device.advance(24h);
  EXPECT_EQ(Device::format_round_trip(device.now()), "0001-01-02T00:00:00.0000000+00:00");
}

TEST(DeviceReachabilityTest, ClassifiesInterfaces) {
  using I = NetworkInterface;
  // After the name the flags are up, loopback, and whether there is an address beyond link-local.
  const I lo{"lo", true, true, true};
  const I eth{"eth0", true, false, true};
  const I eth_down{"eth0", false, false, true};
  const I eth_link_local{"eth0", true, false, false};
  // Has the same flags as eth, so the name is all that marks it as a carrier link.
  const I wwan{"wwan0", true, false, true};
  const I rmnet_down{"rmnet0", false, false, true};
  const struct {
    std::vector<I> interfaces;
    Reachability expected;
  } cases[] = {
      {{}, Reachability::NotReachable},
      {{lo}, Reachability::NotReachable},
      {{lo, eth}, Reachability::ViaLocalArea},
      {{lo, eth_down}, Reachability::NotReachable},
      {{eth_link_local}, Reachability::NotReachable},
      {{lo, wwan}, Reachability::ViaCarrier},
      {{rmnet_down}, Reachability::NotReachable},
      {{wwan, eth}, Reachability::ViaLocalArea},
  };
  // An interface counts only if it is up, is not loopback and has a usable address. When both
  // kinds count, the local network wins whatever the order, as the last case lists the carrier
  // first.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Device::classify(cases[i].interfaces), cases[i].expected) << "case " << i;
}

TEST(DeviceReachabilityTest, OverrideWinsAndClears) {
  Device device;
  // The real state is taken first, so that clearing the override can be checked against it on any
  // machine, connected or not.
  const Reachability real = Device::classify(Device::network_interfaces());
  EXPECT_EQ(device.reachability(), real);
  device.set_reachability_override(Reachability::ViaCarrier);
  EXPECT_EQ(device.reachability(), Reachability::ViaCarrier);
  device.set_reachability_override(Reachability::NotReachable);
  EXPECT_EQ(device.reachability(), Reachability::NotReachable);
  device.set_reachability_override(std::nullopt);
  EXPECT_EQ(device.reachability(), real);
  // This machine always has a loopback interface, which never counts.
  bool saw_loopback = false;
  for (const auto& n : Device::network_interfaces()) saw_loopback = saw_loopback || n.loopback;
  EXPECT_TRUE(saw_loopback);
}

TEST(DeviceMemoryTest, RealSizeAndOverride) {
  Device device;
  const int real = device.memory_mb();
  EXPECT_GT(real, 64);
  EXPECT_TRUE(device.set_memory_mb_override(512));
  EXPECT_EQ(device.memory_mb(), 512);
  // A negative size is refused and the override of 512 stays, while nullopt is accepted and brings
  // back the real size.
  EXPECT_FALSE(device.set_memory_mb_override(-1));
  EXPECT_EQ(device.memory_mb(), 512);
  EXPECT_TRUE(device.set_memory_mb_override(std::nullopt));
  EXPECT_EQ(device.memory_mb(), real);
}

// Stands in for the desktop's opener and writes down the one argument it got.
class DeviceUrlTest : public ::testing::Test {
 protected:
  // The script writes the number of arguments and the first of them to args.tmp, then renames it
  // to args. The rename within one directory happens in one step, so a test that sees args never
  // reads a half-written file.
  void SetUp() override {
    const fs::path script = tmp_.path() / "opener";
    testing::write_file(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + (tmp_.path() / "args.tmp").string() +
                                    "' && mv '" + (tmp_.path() / "args.tmp").string() + "' '" + args().string() +
                                    "'\n");
    // The script must be executable, or it could not be started as the opener.
    fs::permissions(script, fs::perms::owner_all);
    device_.set_url_opener(script.string());
  }
  fs::path args() const { return tmp_.path() / "args"; }
  std::optional<std::string> wait_for_args() {
    // The opener runs as its own process and may write after open_url has returned, so this polls
    // for up to five seconds, 500 times 10 ms.
    for (int i = 0; i < 500 && !fs::exists(args()); ++i) std::this_thread::sleep_for(10ms);
    if (!fs::exists(args())) return std::nullopt;
    std::string s = testing::read_file(args());
    // Removed so that the next address in a loop waits for its own file instead of reading this
    // one.
    fs::remove(args());
    return s;
  }

  testing::TempDir tmp_;
  Device device_;
};

TEST_F(DeviceUrlTest, OnlyWebAndMailAddressesAreOpened) {
  const char* refused[] = {
      "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "-h", "--help", "http:/example.com",
      "http://", "https:///etc/passwd", "mailto:", "http://a b", "http://a\nb", "http://a\tb", "", "example.com",
      "chrome://settings",
  };
  for (const char* url : refused) {
    const UrlOpen r = device_.open_url(url);
    EXPECT_FALSE(r.launched) << url;
    // The word tells a refusal from an opener that failed to start. The message must stay on one
    // line even for the address that contains a newline.
    EXPECT_NE(r.message.find("refusing"), std::string::npos) << url;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << url;
  }
  // The length of 10 keeps the zero byte and the b after it, so the whole view is judged and not
  // just the part before the zero.
  EXPECT_FALSE(device_.open_url(std::string_view("http://a\0b", 10)).launched);
  // Gives an opener started by mistake time to leave its file before the check that there is none.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(args()));
}

TEST_F(DeviceUrlTest, AddressReachesTheOpenerUntouched) {
  // The first address is full of shell syntax. If a shell ever evaluated it, the touch would
  // create /tmp/owned, which is checked at the end. The second shows that the scheme is matched in
  // either case but passed on as written.
  const char* accepted[] = {
      "https://example.com/rate?app=timberline&x=$(touch${IFS}/tmp/owned);`id`'\"|;",
      "HTTP://EXAMPLE.COM/",
      "mailto:support@example.com?subject=Hi",
  };
  for (const char* url : accepted) {
    const UrlOpen r = device_.open_url(url);
    ASSERT_TRUE(r.launched) << url << ": " << r.message;
    // The leading 1 proves that the address arrived as a single argument, neither split nor joined
    // by options.
    EXPECT_EQ(wait_for_args(), "1|" + std::string(url));
  }
  EXPECT_FALSE(fs::exists("/tmp/owned"));
}

TEST_F(DeviceUrlTest, MissingOpenerIsReportedInOneLine) {
  device_.set_url_opener("timberline-no-such-opener");
  const UrlOpen r = device_.open_url("https://example.com");
  EXPECT_FALSE(r.launched);
  EXPECT_NE(r.message.find("timberline-no-such-opener is not installed"), std::string::npos) << r.message;
  EXPECT_EQ(r.message.find('\n'), std::string::npos);
}

TEST(DeviceRequestTest, QuitAndShareAreRecordedForTheWindow) {
  Device device;
  EXPECT_FALSE(device.quit_requested());
  device.request_quit();
  EXPECT_TRUE(device.quit_requested());

  EXPECT_FALSE(device.take_share_request());
  EXPECT_EQ(device.share_text("first"), "first");
  // Only one share is kept: the second text replaces the first, which nobody had taken. Taking it
  // empties the slot, so a window that asks again gets nothing.
  EXPECT_EQ(device.share_text("I scored 5000 in Timberline"), "I scored 5000 in Timberline");
  EXPECT_EQ(device.take_share_request(), "I scored 5000 in Timberline");
  EXPECT_FALSE(device.take_share_request());
}

}  // namespace
}  // namespace tl
