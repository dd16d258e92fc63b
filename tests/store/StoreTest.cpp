/*
 * Checks a key-value store that answers from memory and keeps its values in a SQLite file. A test
 * that wants proof of saving therefore drops the store and opens another on the same folder, or
 * looks into the file with its own connection. The cases go from plain round trips to kills,
 * parallel writers, a disk that refuses to grow, and damaged, read-only or unusable locations.
 * Steps that kill the process, drop its user rights or limit its file size run in an EXPECT_EXIT
 * child, whose exit code tells which check failed.
 */
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/store/TempDir.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Gives each test its own folder. No store is open at the start, because many tests must prepare
// or damage the files first.
class StoreTest : public ::testing::Test {
 protected:
  // Every call makes an independent store on the same folder. To read what was saved, the earlier
  // store has to go out of scope or be reset first.
  std::unique_ptr<Store> open(std::string* message = nullptr) { return Store::open(dir_.path(), message); }
  fs::path db_file() const { return dir_.path() / Store::kFileName; }

  // Checks the file with a connection of its own, not through the store.
  std::string integrity() const {
    sqlite3* db = nullptr;
    // Stays the result if the open, the prepare or the step fails, so a failure cannot be mistaken
    // for the "ok" that SQLite reports for a sound database.
    std::string result = "cannot open";
    if (sqlite3_open_v2(db_file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      // The text returned by SQLite lives until the statement is finalized, so it has been copied
      // into result before this.
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
  }

  // Keys present in the main database file alone, ignoring anything still in the WAL.
  int keys_in_main_file() const {
    sqlite3* db = nullptr;
    int count = -1;
    // With immutable=1 SQLite takes the file as unchanging and does not look at the WAL. The
    // parameter is part of a URI, which is why the open call below needs SQLITE_OPEN_URI.
    const std::string uri = "file:" + db_file().string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM kv", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int(st, 0);
      else
        count = 0;  // no table yet
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    // -1 means the file could not be opened, which differs from 0 for a database without keys or
    // without the table.
    return count;
  }

  TempDir dir_;
};

TEST_F(StoreTest, ValuesSurviveReopen) {
  const std::string big(100000, 'x');
  // Covers both ends of int, an empty key, an empty text, quotes, SQL inside key and value, and
  // text longer than a database page. The text with a null byte is built with its length, since
  // otherwise it would end at "a".
  const std::vector<Store::Entry> written = {
      {"", Store::Type::Int, 7, ""},
      {"Coins", Store::Type::Int, INT_MAX, ""},
      {"Low", Store::Type::Int, INT_MIN, ""},
      {"Zero", Store::Type::Int, 0, ""},
      {"avatarname", Store::Type::Text, 0, "Zoë \"the\" hunter"},
      {"empty", Store::Type::Text, 0, ""},
      {"big", Store::Type::Text, 0, big},
      {"nul", Store::Type::Text, 0, std::string("a\0b", 3)},
      {"x'); DROP TABLE kv; --", Store::Type::Text, 0, "'); DELETE FROM kv; --"},
      {"key with spaces ?1 %s", Store::Type::Int, -42, ""},
  };
  {
    // Starts with some text to show that a successful open empties the message.
    std::string message = "stale";
    auto store = open(&message);
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(message, "");
    for (const auto& e : written) {
      if (e.type == Store::Type::Int)
        store->set_int(e.key, e.int_value);
      else
        store->set_text(e.key, e.text_value);
    }
    // Checked while the store is still open, so the values are written by the set calls and do not
    // wait for the close.
    EXPECT_EQ(store->pending_writes(), 0u);
  }
  auto store = open();
  const auto read = store->entries();
  // The loop below looks up just the written keys, so this is the check that would notice an extra
  // entry.
  ASSERT_EQ(read.size(), written.size());
  for (const auto& e : written) {
    SCOPED_TRACE(e.key);
    ASSERT_TRUE(store->has_key(e.key));
    if (e.type == Store::Type::Int)
      EXPECT_EQ(store->get_int(e.key, 12345), e.int_value);
    else
      EXPECT_EQ(store->get_text(e.key, "default"), e.text_value);
  }
  // The written list is not in key order, so the order comes from entries() itself.
  EXPECT_TRUE(std::is_sorted(read.begin(), read.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  EXPECT_EQ(integrity(), "ok");
}

TEST_F(StoreTest, ReadOfTheOtherTypeGivesTheDefault) {
  {
    auto store = open();
    store->set_int("n", 5);
    store->set_text("t", "text");
    store->set_int("changed", 1);
    // Writing the other type replaces the entry, so the integer 1 is gone and get_int() returns
    // its default from then on.
    store->set_text("changed", "now a text");
    EXPECT_EQ(store->get_text("n", "def"), "def");
    EXPECT_EQ(store->get_int("t", 9), 9);
    EXPECT_EQ(store->get_int("missing"), 0);
    EXPECT_EQ(store->get_text("missing"), "");
  }
  // Repeats the checks on values loaded from the file, which shows that the type is saved along
  // with the value.
  auto store = open();
  EXPECT_EQ(store->get_text("n", "def"), "def");
  EXPECT_EQ(store->get_int("n", 9), 5);
  EXPECT_EQ(store->get_int("t", 9), 9);
  EXPECT_EQ(store->get_int("changed", -1), -1);
  EXPECT_EQ(store->get_text("changed"), "now a text");
}

TEST_F(StoreTest, DeletedKeysStayDeleted) {
  {
    auto store = open();
    store->set_int("ScreenResolutionWidth", 1280);
    store->set_int("ScreenResolutionCounter", 2);
    store->set_int("keep", 1);
    store->delete_key("ScreenResolutionWidth");
    // Deleting a key that does not exist is allowed and must not disturb the others.
    store->delete_key("never-written");
    EXPECT_FALSE(store->has_key("ScreenResolutionWidth"));
    EXPECT_EQ(store->get_int("ScreenResolutionWidth", -1), -1);
  }
  {
    auto store = open();
    EXPECT_FALSE(store->has_key("ScreenResolutionWidth"));
    EXPECT_TRUE(store->has_key("ScreenResolutionCounter"));
    EXPECT_TRUE(store->has_key("keep"));
    store->delete_all();
    EXPECT_TRUE(store->entries().empty());
    // The store stays usable after delete_all(). Finding exactly this one entry after the reopen
    // shows that the deletion reached the file as well.
    store->set_int("after-reset", 3);
  }
  auto store = open();
  ASSERT_EQ(store->entries().size(), 1u);
  EXPECT_EQ(store->get_int("after-reset"), 3);
}

TEST_F(StoreTest, MissingDataFolderIsCreated) {
  // None of the three nested folders exists yet, so the parents have to be created too.
  const fs::path nested = dir_.path() / "a" / "b" / "timberline";
  std::string message = "stale";
  auto store = Store::open(nested, &message);
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(message, "");
  EXPECT_EQ(store->file(), nested / Store::kFileName);
  store->set_int("x", 1);
  EXPECT_TRUE(fs::is_regular_file(nested / Store::kFileName));
}

TEST_F(StoreTest, KilledProcessLosesNothingCommitted) {
  constexpr int kKeys = 300;
  // The block runs in a child process, and SIGKILL lets no destructor or handler run. The parent
  // therefore finds just what the set calls had already written by themselves.
  EXPECT_EXIT(
      {
        auto store = open();
        for (int i = 0; i < kKeys; ++i) store->set_int("k" + std::to_string(i), i * 3);
        store->set_text("last", "written just before the kill");
        raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  // The store never closed, so what it wrote is still only in the WAL.
  EXPECT_TRUE(fs::exists(dir_.path() / "player.db-wal"));
  auto store = open();
  // The default of -1 matters for k0, whose real value is 0 and would otherwise look the same as a
  // missing key.
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(store->get_int("k" + std::to_string(i), -1), i * 3) << i;
  EXPECT_EQ(store->get_text("last"), "written just before the kill");
}

TEST_F(StoreTest, WritesWaitInTheWalUntilACheckpoint) {
  // More frames than SQLite's automatic checkpoint would ever let pile up.
  constexpr int kKeys = 1500;
  auto store = open();
  for (int i = 0; i < kKeys; ++i) store->set_int("k" + std::to_string(i), i);
  // The result is also 0 when the table itself has not yet left the WAL.
  EXPECT_EQ(keys_in_main_file(), 0);
  store->checkpoint_passive();
  EXPECT_EQ(keys_in_main_file(), kKeys);
  store->set_int("after", 1);
  // Closing the store moves the rest over: the key written after the checkpoint brings the main
  // file to 1501.
  store.reset();
  EXPECT_EQ(keys_in_main_file(), kKeys + 1);
}

// The content is a std::string because the cases contain null bytes, which would cut a plain C
// string short.
struct DamagedCase {
  const char* name;
  std::string bytes;
};

class StoreDamagedFileTest : public StoreTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(StoreDamagedFileTest, IsMovedAsideForAFreshStore) {
  const std::string garbage = GetParam().bytes;
  write_file(db_file(), garbage);
  // A leftover WAL belongs to the database by its name. Left in place, it would lie beside the
  // fresh file, so it has to be moved together with the damaged one.
  write_file(dir_.path() / "player.db-wal", "not a wal either");

  std::string message;
  auto store = open(&message);
  ASSERT_TRUE(store->persistent());
  EXPECT_TRUE(store->entries().empty());

  std::vector<fs::path> moved;
  for (const auto& e : fs::directory_iterator(dir_.path()))
    if (e.path().filename().string().starts_with("player.db.corrupt-")) moved.push_back(e.path());
  // The damaged file and its companions (-wal, and -shm if SQLite made one).
  std::sort(moved.begin(), moved.end());
  ASSERT_GE(moved.size(), 2u) << message;
  // The companions have the same name plus a suffix, and a shorter name sorts before a longer one
  // that begins with it, so the first entry is the database file.
  const fs::path aside = moved[0];
  EXPECT_EQ(read_file(aside), garbage);
  EXPECT_EQ(read_file(aside.string() + "-wal"), "not a wal either");
  EXPECT_NE(message.find("damaged"), std::string::npos) << message;
  EXPECT_NE(message.find(aside.string()), std::string::npos) << message;
  // The message has to fit on one line.
  EXPECT_EQ(message.find('\n'), std::string::npos);

  // The replacement must be a working store on disk, not just an empty one in memory.
  store->set_int("Coins", 10);
  store.reset();
  EXPECT_EQ(open()->get_int("Coins"), 10);
  EXPECT_EQ(integrity(), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Garbage, StoreDamagedFileTest,
    ::testing::Values(DamagedCase{"RandomBytes",
                                  [] {
                                    std::string s(8192, '\0');
                                    unsigned x = 12345;
                                    // A generator with a fixed start gives the same bytes in each
                                    // run, so a failure can be repeated. The top byte is taken
                                    // because the low bits of such a generator repeat after a few
                                    // steps.
                                    for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
                                    return s;
                                  }()},
                      DamagedCase{"Text", "Coins=100\nUnlocked=4\n"},
                      DamagedCase{"TruncatedHeader", std::string("SQLite format 3\0\x10\0", 19)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, DamagedPageKeepsWhatIsReadable) {
  constexpr int kKeys = 300;
  // The text is derived from the index, so each recovered entry can be checked against its own
  // key. 300 values of more than 200 bytes fill at least 15 pages of 4096 bytes.
  auto value_of = [](int i) { return std::to_string(i) + std::string(200, 'v'); };
  {
    auto store = open();
    for (int i = 0; i < kKeys; ++i) store->set_text("k" + std::to_string(1000 + i), value_of(i));
  }
  // Wreck one leaf page in the middle of the table.
  std::string bytes = read_file(db_file());
  const std::size_t pages = bytes.size() / 4096;
  ASSERT_GT(pages, 8u);
  // The division comes first and drops the remainder, which keeps the offset on a page boundary:
  // 17 pages give 8 * 4096 = 32768. A page filled with 0xff has no valid page type.
  std::fill_n(bytes.begin() + static_cast<long>(pages / 2 * 4096), 4096, '\xff');
  write_file(db_file(), bytes);

  std::string message;
  auto store = open(&message);
  ASSERT_TRUE(store->persistent());
  EXPECT_NE(message.find("damaged"), std::string::npos) << message;
  EXPECT_NE(message.find("recovered"), std::string::npos) << message;
  const auto entries = store->entries();
  // Both bounds are strict: some entries must survive, and some must be missing, or the damage did
  // not hit any data.
  EXPECT_GT(entries.size(), 0u);
  EXPECT_LT(entries.size(), static_cast<std::size_t>(kKeys));
  for (const auto& e : entries) {
    // Undoes the key format, so "k1007" gives 7.
    const int i = std::stoi(e.key.substr(1)) - 1000;
    EXPECT_EQ(e.text_value, value_of(i)) << e.key;
  }
  store.reset();
  EXPECT_EQ(integrity(), "ok");
  // The recovered entries must have been saved to the new file, not just loaded into memory.
  EXPECT_EQ(open()->entries().size(), entries.size());
}

// One way to make the data folder unusable. The lambdas in the list capture nothing, which lets
// them convert to this plain function pointer.
struct UnusableCase {
  const char* name;
  // Prepares the temp folder and returns the data folder to open.
  fs::path (*prepare)(const fs::path& tmp);
};

class StoreUnusableFolderTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(StoreUnusableFolderTest, RunsInMemoryWithAMessage) {
  TempDir tmp;
  const fs::path data_dir = GetParam().prepare(tmp.path());
  std::string message;
  auto store = Store::open(data_dir, &message);
  // The caller gets a usable store even here, so no null check is needed after a failed open.
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->persistent());
  EXPECT_NE(message.find("in memory"), std::string::npos) << message;
  EXPECT_NE(message.find(data_dir.string()), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  store->set_int("Coins", 30);
  store->set_text("avatarname", "Ann");
  EXPECT_EQ(store->get_int("Coins"), 30);
  EXPECT_EQ(store->get_text("avatarname"), "Ann");
  // With no file behind the store there is nothing to move, and the call must simply return.
  store->checkpoint_passive();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StoreUnusableFolderTest,
    ::testing::Values(UnusableCase{"ParentIsAFile",
                                   [](const fs::path& tmp) {
                                     // A folder cannot be created below a regular file, whatever
                                     // the user's rights, so this also works for root.
                                     write_file(tmp / "file", "x");
                                     return tmp / "file" / "timberline";
                                   }},
                      UnusableCase{"FolderIsAFile",
                                   [](const fs::path& tmp) {
                                     write_file(tmp / "timberline", "x");
                                     return tmp / "timberline";
                                   }},
                      UnusableCase{"DatabaseIsAFolder",
                                   [](const fs::path& tmp) {
                                     // Here the folder is fine, but the name of the database file
                                     // is taken by a directory.
                                     fs::create_directories(tmp / "timberline" / Store::kFileName);
                                     return tmp / "timberline";
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Root ignores file modes, so the child drops to an unprivileged user first.
void become_unprivileged() {
  if (geteuid() != 0) return;
  const passwd* nobody = getpwnam("nobody");
  // The group goes first, because after setuid() the process no longer has the right to change it.
  // Code 90 stays apart from the numbers the tests use for their own checks.
  if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(90);
}

// One combination of modes for the data folder and the database file, with the part of the message
// that must name the cause.
struct ReadOnlyCase {
  const char* name;
  fs::perms folder;
  fs::perms file;
  const char* reason;
};

class StoreReadOnlyTest : public StoreTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(StoreReadOnlyTest, KeepsSavedProgressInMemory) {
  {
    auto store = open();
    store->set_int("Coins", 250);
    store->set_text("avatarname", "Ann");
  }
  // Taken after the store has closed, so the bytes include both entries and can be compared at the
  // end.
  const std::string before = read_file(db_file());
  // Execute permission for group and others lets the unprivileged child pass through the temporary
  // folder to the data folder inside it.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path data = dir_.path() / "data";
  fs::create_directory(data);
  fs::rename(db_file(), data / Store::kFileName);
  fs::permissions(data / Store::kFileName, GetParam().file);
  fs::permissions(data, GetParam().folder);

  // Each check has its own exit code. The store must load both saved entries and accept new values
  // in memory. The last argument is a pattern for the child's error output, so the store has to
  // report its state there as well.
  EXPECT_EXIT(
      {
        become_unprivileged();
        std::string message;
        auto store = Store::open(data, &message);
        if (store->persistent()) _exit(1);
        if (message.find("in memory") == std::string::npos) _exit(2);
        if (message.find("2 saved entries loaded") == std::string::npos) _exit(3);
        if (message.find(GetParam().reason) == std::string::npos) _exit(6);
        if (store->get_int("Coins") != 250 || store->get_text("avatarname") != "Ann") _exit(4);
        store->set_int("Coins", 300);
        if (store->get_int("Coins") != 300) _exit(5);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "in memory only");
  // The child set Coins to 300, and none of that may show in the file.
  EXPECT_EQ(read_file(data / Store::kFileName), before);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StoreReadOnlyTest,
    ::testing::Values(ReadOnlyCase{"ReadOnlyFile", fs::perms::all,
                                   fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                                   "player.db is read-only"},
                      ReadOnlyCase{"ReadOnlyFolder",
                                   fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                                   fs::perms::all, "data folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ReadOnlyRunLeavesNoJournalFilesAndCountsWhatItCouldNotSave) {
  // The temporary store closes at the end of this statement, before the modes change, so the file
  // holds 250 by then.
  open()->set_int("Coins", 250);
  fs::permissions(db_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_.path(), fs::perms::all);
  // The count goes by keys that differ from the file, not by calls. Two writes to Coins and one to
  // Gun1 give 2, and setting Coins back to the saved 250 leaves 1.
  EXPECT_EXIT(
      {
        become_unprivileged();
        auto store = open();
        if (store->persistent() || store->get_int("Coins") != 250) _exit(1);
        if (store->unsaved_values() != 0) _exit(2);
        store->set_int("Coins", 300);
        store->set_int("Coins", 310);
        store->atomically([&] { store->set_int("Gun1", 1); });
        if (store->unsaved_values() != 2) _exit(3);
        if (store->save_problem().find("read-only") == std::string::npos) _exit(4);
        store->set_int("Coins", 250);  // back to what the file holds: nothing lost there
        if (store->unsaved_values() != 1) _exit(5);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "in memory only");
  // A writable run afterwards must find nothing in its way.
  EXPECT_FALSE(fs::exists(dir_.path() / "player.db-wal"));
  EXPECT_FALSE(fs::exists(dir_.path() / "player.db-shm"));
}

struct LeftoverCase {
  const char* name;
  bool foreign;  // owned by another user, so its mode cannot be changed
};

class StoreLeftoverJournalTest : public StoreTest, public ::testing::WithParamInterface<LeftoverCase> {};

// Read-only -wal and -shm files from an earlier run must not make every write of a
// writable run fail.
TEST_P(StoreLeftoverJournalTest, WritesLandAfterward) {
  // Giving a file to another user needs root, so without it just the case with the user's own
  // files can run.
  if (GetParam().foreign && geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  open()->set_int("Coins", 250);
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // As root, the child will switch to this user, who must own the folder and the database to write
  // to them.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chown(db_file().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path p = db_file().string() + suffix;
    write_file(p, suffix == std::string("-shm") ? std::string(32768, '\0') : std::string());
    // In the foreign case the journal files stay with root. The child then cannot change their
    // mode, but as owner of the folder it can still remove or rename them.
    if (geteuid() == 0 && !GetParam().foreign) {
      ASSERT_EQ(chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  // Being persistent is not enough: both writes must reach the file, with none held back. The
  // child must also mention the leftover files in its error output.
  EXPECT_EXIT(
      {
        become_unprivileged();
        auto store = open();
        if (!store->persistent()) _exit(1);
        store->set_int("Coins", 300);
        store->set_int("Face", 2);
        if (store->pending_writes() != 0 || store->unsaved_values() != 0) _exit(2);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "leftover journal files");
  auto store = open();
  EXPECT_EQ(store->get_int("Coins"), 300);
  EXPECT_EQ(store->get_int("Face"), 2);
}

INSTANTIATE_TEST_SUITE_P(Owners, StoreLeftoverJournalTest,
                         ::testing::Values(LeftoverCase{"Own", false}, LeftoverCase{"Foreign", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, TwoStoresOnOneFolderBothLand) {
  {
    auto a = open();
    auto b = open();
    ASSERT_TRUE(a->persistent());
    ASSERT_TRUE(b->persistent());
    // The two connections take turns, so each one must have released its lock by the time the
    // other writes, or values would be left pending.
    for (int i = 0; i < 50; ++i) {
      a->set_int("a" + std::to_string(i), i);
      b->set_int("b" + std::to_string(i), -i);
      a->set_int("shared", i);
      b->set_text("shared-text", "b" + std::to_string(i));
    }
    EXPECT_EQ(a->pending_writes(), 0u);
    EXPECT_EQ(b->pending_writes(), 0u);
    // Each keeps its own copy until it reopens.
    EXPECT_FALSE(a->has_key("b0"));
  }
  auto store = open();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(store->get_int("a" + std::to_string(i), -1), i);
    // The stored numbers are 0 or negative, so the default of 1 cannot match one by accident.
    EXPECT_EQ(store->get_int("b" + std::to_string(i), 1), -i);
  }
  // The last round wrote 49, and no later write touched the key.
  EXPECT_EQ(store->get_int("shared"), 49);
  EXPECT_EQ(store->get_text("shared-text"), "b49");
  EXPECT_EQ(integrity(), "ok");
}

TEST_F(StoreTest, TwoProcessesWritingAtOnceBothLand) {
  constexpr int kKeys = 400;
  open()->set_int("created", 1);  // both sides start from an existing file
  // Each process opens its own store inside this function, after the fork, because a SQLite
  // connection must not be carried from parent to child. The store closes when the function
  // returns, before the exit code is set.
  auto write_all = [this](const std::string& prefix) {
    auto store = open();
    if (!store->persistent()) return false;
    for (int i = 0; i < kKeys; ++i) {
      store->set_int(prefix + std::to_string(i), i);
      store->set_int("shared", i);
    }
    return store->pending_writes() == 0;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit() ends the child here, so it neither goes on with the test nor runs the destructors of
  // its copy of the fixture.
  if (child == 0) _exit(write_all("child") ? 0 : 1);
  const bool parent_ok = write_all("parent");
  int status = 0;
  // The parent has written its keys by now and waits for the child, so that both are finished
  // before the file is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(parent_ok);

  auto store = open();
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ(store->get_int("child" + std::to_string(i), -1), i);
    ASSERT_EQ(store->get_int("parent" + std::to_string(i), -1), i);
  }
  // Both sides write the same series, so the final value is 399 whichever of them was last.
  EXPECT_EQ(store->get_int("shared"), kKeys - 1);
  EXPECT_EQ(integrity(), "ok");
}

TEST_F(StoreTest, FailedWriteIsHeldAndSavedOnceTheDiskRecovers) {
  // Much larger than what is left under the limit set below, so saving it has to fail.
  const std::string big(64 * 1024, 'b');
  // Ignoring SIGXFSZ turns a write past the limit into an error instead of a signal that ends the
  // process. Only the soft limit is lowered, so it can be raised again. Two failed values are
  // held, and the next successful set saves them too. The pattern is anchored at both ends: two
  // failures give one message, and the recovery gives a second.
  EXPECT_EXIT(
      {
        auto store = open();
        store->set_int("before", 1);
        // A full disk: no file may grow past its current size.
        signal(SIGXFSZ, SIG_IGN);
        const auto wal_size = fs::file_size(dir_.path() / "player.db-wal");
        rlimit limit{};
        limit.rlim_cur = static_cast<rlim_t>(wal_size);
        limit.rlim_max = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        store->set_text("big", big);
        store->set_int("Coins", 77);
        if (store->get_text("big") != big || store->get_int("Coins") != 77) _exit(11);
        if (store->pending_writes() != 2) _exit(12);
        limit.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(13);
        store->set_int("after", 1);
        if (store->pending_writes() != 0) _exit(14);
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^store: could not save \"big\" to [^\n]*player.db \\([^\n]*\\); keeping it in memory[^\n]*\n"
      "store: saving to [^\n]* works again[^\n]*\n$");
  // The child left through _exit() with its store open, so the held values were saved by the later
  // set call and not by a close.
  auto store = open();
  EXPECT_EQ(store->get_text("big"), big);
  EXPECT_EQ(store->get_int("Coins"), 77);
  EXPECT_EQ(store->get_int("after"), 1);
}

// A null pointer stands for an unset variable and "" for one that is set but empty; the two are
// separate cases.
struct DataDirCase {
  const char* name;
  const char* xdg;
  const char* home;
  const char* expected;
};

// The environment belongs to the whole process, so the two variables are saved before and restored
// after each case, or later tests would see changed paths.
class StoreDataDirTest : public ::testing::TestWithParam<DataDirCase> {
 protected:
  void SetUp() override {
    for (const char* var : {"XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(var);
      // The value is copied because the pointer from getenv() may become invalid once the variable
      // is changed. An empty optional records that it was not set, so TearDown() removes it again.
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [var, v] : saved_) {
      if (v)
        setenv(var.c_str(), v->c_str(), 1);
      else
        unsetenv(var.c_str());
    }
  }
  static void put(const char* var, const char* value) {
    if (value)
      setenv(var, value, 1);
    else
      unsetenv(var);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(StoreDataDirTest, FollowsTheXdgRules) {
  put("XDG_DATA_HOME", GetParam().xdg);
  put("HOME", GetParam().home);
  // An absolute XDG path wins. A relative or empty one is skipped in favour of the home folder,
  // and with neither variable the result is a path relative to the working directory.
  EXPECT_EQ(Store::default_data_dir(), fs::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Env, StoreDataDirTest,
    ::testing::Values(DataDirCase{"Xdg", "/xdg", "/home/u", "/xdg/timberline"},
                      DataDirCase{"RelativeXdgIgnored", "rel", "/home/u", "/home/u/.local/share/timberline"},
                      DataDirCase{"EmptyXdgIgnored", "", "/home/u", "/home/u/.local/share/timberline"},
                      DataDirCase{"HomeOnly", nullptr, "/home/u", "/home/u/.local/share/timberline"},
                      DataDirCase{"Neither", nullptr, nullptr, "timberline-data"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tl
