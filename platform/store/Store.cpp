/*
 * Serves reads from a hash map in memory and mirrors changes to it into the SQLite table kv.
 * Opening loads the whole table; a damaged file is moved aside and its readable rows are copied
 * into a new one, and when no file can be used the store runs from memory alone. A setter changes
 * the map first, then writes the key at once or, inside a transaction, leaves it to the outermost
 * end_transaction. Keys that could not be written wait in pending_, and flush_pending writes them,
 * a held reset and the attached tables' rows in one SQL transaction. after_write takes the
 * results, holds a failed key and logs when saving starts or stops failing.
 */
#include "platform/store/Store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tl {

namespace {

namespace fs = std::filesystem;

// How long SQLite keeps retrying a lock held by another connection before it reports busy. The
// wait happens on the calling thread, so a contended write can stall the caller for up to 2
// seconds.
constexpr int kBusyTimeoutMs = 2000;
// A safety valve for callers that never checkpoint: past this many WAL frames
// (about 40 MB) a passive checkpoint runs after the commit that crossed it.
constexpr int kWalSafetyFrames = 10000;

// A row fills only the value column that its type names and leaves the other NULL. IF NOT EXISTS
// lets this run on every open.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT"
    ") WITHOUT ROWID";
// read_entries takes these columns by position, 0 to 3, so the order here and there must change
// together.
constexpr const char* kSelectAll = "SELECT key, type, int_value, text_value FROM kv";
// The parameter numbers are the bind positions used in write_key. REPLACE rewrites the whole row,
// so a key that changes type keeps no old value in the other column.
constexpr const char* kUpsert = "INSERT OR REPLACE INTO kv (key, type, int_value, text_value) VALUES (?1, ?2, ?3, ?4)";
// The key is ?1 here as in the upsert, which lets write_key bind it the same way for either
// statement.
constexpr const char* kErase = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kEraseAll = "DELETE FROM kv";

// Messages are shown as one line; SQLite's reports and odd paths may hold breaks.
std::string one_line(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

void log_line(const std::string& line) { std::fprintf(stderr, "store: %s\n", one_line(line).c_str()); }

// Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT.
bool is_corrupt(int rc) {
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Covers both calling styles: sqlite3_exec succeeds with OK, while sqlite3_step succeeds with DONE
// or ROW.
bool is_ok(int rc) { return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW; }

// Prefers the connection's own message, which has more detail than the code. Another call on the
// connection replaces that message; after a successful ROLLBACK, for instance, the connection
// reports OK and the text comes from rc instead.
std::string describe(sqlite3* db, int rc) {
  if (db != nullptr && sqlite3_errcode(db) != SQLITE_OK) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// The checkpoint's own result is dropped on purpose: a code other than SQLITE_OK returned from
// this hook would surface as an error of a statement whose commit had already succeeded.
int wal_safety_hook(void*, sqlite3* db, const char* schema, int frames) {
  if (frames >= kWalSafetyFrames) sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

// The entries are usable whatever rc says; rc only tells whether they are the complete set.
struct Loaded {
  std::vector<Store::Entry> entries;
  int rc = SQLITE_OK;  // SQLITE_DONE when every row was read
};

// Reads rows until the end or the first error, so a damaged file still yields
// whatever it can.
Loaded read_entries(sqlite3* db) {
  Loaded out;
  sqlite3_stmt* st = nullptr;
  out.rc = sqlite3_prepare_v2(db, kSelectAll, -1, &st, nullptr);
  if (out.rc != SQLITE_OK) return out;
  while ((out.rc = sqlite3_step(st)) == SQLITE_ROW) {
    Store::Entry e;
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (key == nullptr) continue;
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size. Using the length also keeps keys with embedded zero bytes whole.
    e.key.assign(key, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    // Compared at 64 bits so that a huge type cannot wrap into a valid one: 4294967296 cut to 32
    // bits would read as 0, which is Int.
    const auto type = sqlite3_column_int64(st, 1);
    if (type == static_cast<int>(Store::Type::Int)) {
      e.type = Store::Type::Int;
      // SQLite integers have 64 bits, so a stored 3000000000 is read as 2147483647 rather than
      // wrapping to a negative number.
      e.int_value = static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(st, 2), INT_MIN, INT_MAX));
    } else if (type == static_cast<int>(Store::Type::Text)) {
      e.type = Store::Type::Text;
      if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 3)))
        e.text_value.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
    } else {
      continue;  // written by something else; not ours to interpret
    }
    out.entries.push_back(std::move(e));
  }
  sqlite3_finalize(st);
  return out;
}

enum class OpenStatus { Ok, Corrupt, ReadOnly, Unusable };

// The rows in loaded are complete for Ok, possibly partial for Corrupt and absent otherwise.
// Whoever receives a non-null db must close it.
struct Opened {
  sqlite3* db = nullptr;
  OpenStatus status = OpenStatus::Unusable;
  std::string detail;
  Loaded loaded;
};

// Must run while db is still open, since the message is read from it. The result carries no
// connection; give_up adds it where the caller needs one.
Opened fail(sqlite3* db, OpenStatus status, int rc) {
  Opened r;
  r.status = status;
  r.detail = describe(db, rc);
  return r;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Opens the file for reading and writing and checks it is a sound database.
// On any status but Ok the connection is left open only for Corrupt (so what is
// readable can be saved) and the caller closes it.
Opened open_read_write(const fs::path& file) {
  sqlite3* db = nullptr;
  // SQLite normally hands back a connection even when opening fails, so the failure path closes it
  // too. NOMUTEX means two threads may not use this connection at once.
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // Builds the result before closing, because the error text belongs to the connection.
  auto give_up = [&](OpenStatus status, int code) {
    Opened r = fail(db, status, code);
    if (status == OpenStatus::Corrupt) {
      r.db = db;
      r.loaded = read_entries(db);
    } else {
      sqlite3_close(db);
    }
    return r;
  };
  if (rc != SQLITE_OK) return give_up(OpenStatus::Unusable, rc);
  // From here codes carry detail in their upper bits, so comparisons with a primary code have to
  // mask with 0xff first.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // SQLite quietly opens a file it may not write read-only.
  if (sqlite3_db_readonly(db, "main") == 1) return give_up(OpenStatus::ReadOnly, SQLITE_READONLY);

  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(check);
    // Copied because finalizing the statement frees the text SQLite returned.
    std::string first;
    if (rc == SQLITE_ROW) {
      if (const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) first = t;
    }
    sqlite3_finalize(check);
    // A damage report is still a successful step, so only the text tells the two apart: a sound
    // file gives the single row "ok". Just the first row of a report is kept, as the detail.
    if (rc == SQLITE_ROW && first != "ok") {
      Opened r = give_up(OpenStatus::Corrupt, SQLITE_CORRUPT);
      constexpr std::string_view kPrefix = "*** in database main ***\n";
      r.detail = first.starts_with(kPrefix) ? first.substr(kPrefix.size()) : first;
      return r;
    }
    if (rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  // A file that is merely locked or unreadable counts as Unusable, not Corrupt, so a database
  // another instance is busy with is not moved aside.
  if (rc != SQLITE_OK) return give_up(is_corrupt(rc) ? OpenStatus::Corrupt : OpenStatus::Unusable, rc);

  // Another instance may hold the lock for a moment; the busy timeout covers these.
  exec(db, "PRAGMA journal_mode=WAL");
  exec(db, "PRAGMA synchronous=NORMAL");
  // SQLite keeps one WAL hook per connection, and its automatic checkpoint uses it. Turning that
  // off has to come first; in the other order this call would remove the safety hook.
  sqlite3_wal_autocheckpoint(db, 0);
  sqlite3_wal_hook(db, wal_safety_hook, nullptr);

  rc = exec(db, kCreateTable);
  if (rc != SQLITE_OK) {
    // Masked for the same reason as in is_corrupt: SQLITE_READONLY_DIRECTORY is 1544, and its low
    // byte is 8, SQLITE_READONLY.
    const int base = rc & 0xff;
    return give_up(is_corrupt(rc) ? OpenStatus::Corrupt
                   : base == SQLITE_READONLY ? OpenStatus::ReadOnly
                                             : OpenStatus::Unusable,
                   rc);
  }
  Opened r;
  r.loaded = read_entries(db);
  if (r.loaded.rc != SQLITE_DONE) {
    const int code = r.loaded.rc;
    // Set aside because r is about to be overwritten. For Corrupt, give_up reads the table again,
    // and the rows of the first read are then put back in place of that second result.
    Loaded partial = std::move(r.loaded);
    r = give_up(is_corrupt(code) ? OpenStatus::Corrupt : OpenStatus::Unusable, code);
    if (r.status == OpenStatus::Corrupt) r.loaded = std::move(partial);
    return r;
  }
  r.db = db;
  r.status = OpenStatus::Ok;
  return r;
}

// Builds a URI so that open options can follow as a query. Bytes such as '?', '#' and '%' would be
// taken as URI syntax, so all but a few plain ones are escaped: "/a b/x.db" becomes
// "file:/a%20b/x.db". The bytes are unsigned to keep the index c >> 4 between 0 and 15.
std::string file_uri(const fs::path& file) {
  std::error_code ec;
  const fs::path abs = fs::absolute(file, ec);
  const std::string s = (ec ? file : abs).string();
  std::string uri = "file:";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : s) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Appends to the full name, as SQLite does for its companions: player.db gives player.db-wal.
fs::path sibling(const fs::path& file, const char* suffix) { return fs::path(file.string() + suffix); }

// What can still be read from a file we may not write, so a read-only install
// keeps its progress for the run.
std::optional<std::vector<Store::Entry>> read_only_entries(const fs::path& file) {
  std::error_code ec;
  // No value means nothing could be read, which differs from an empty list: that is a file read to
  // its end without finding entries.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  // Reading a WAL database makes SQLite create -wal and -shm files, with the
  // database's read-only mode, which a later writable run could not use. Ones
  // this read made are removed again when they hold nothing.
  const fs::path wal = sibling(file, "-wal"), shm = sibling(file, "-shm");
  // Has to be asked before the first open, which may create both files; afterwards they could not
  // be told from ones that were already there.
  const bool had_wal = fs::exists(wal, ec), had_shm = fs::exists(shm, ec);
  auto tidy = [&] {
    if (had_wal || (fs::exists(wal, ec) && fs::file_size(wal, ec) != 0)) return;
    fs::remove(wal, ec);
    if (!had_shm) fs::remove(shm, ec);
  };
  // The first form honours locks and sees commits still in the WAL. The second skips both, so it
  // can work where SQLite cannot create a -shm, but it shows only what has been checkpointed into
  // the main file.
  const std::string uris[] = {file_uri(file) + "?mode=ro", file_uri(file) + "?immutable=1"};
  for (const std::string& uri : uris) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      Loaded loaded = read_entries(db);
      sqlite3_close(db);
      tidy();
      // Only a complete read is accepted; after a partial one the next form is tried.
      if (loaded.rc == SQLITE_DONE) return std::move(loaded.entries);
    } else {
      sqlite3_close(db);
      tidy();
    }
  }
  return std::nullopt;
}

// A writable database beside a -wal or -shm file this process may not write (left
// by a read-only run of an older build, or copied in from elsewhere): SQLite would
// open it and then refuse every write. Such a file is made writable, or, when that
// is not allowed and it holds no data, removed. Returns a line for the log, or "".
std::string mend_read_only_journal(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec) || access(file.c_str(), W_OK) != 0) return {};
  std::string note;
  // The -wal goes first, so by the time the -shm is handled it is settled whether any WAL data
  // remains.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path p = sibling(file, suffix);
    if (!fs::exists(p, ec) || access(p.c_str(), W_OK) == 0) continue;
    std::string done;
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    // Checked again because the mode bits alone do not decide: a read-only mount still refuses
    // writes.
    if (!ec && access(p.c_str(), W_OK) == 0) {
      done = "made the read-only " + p.filename().string() + " writable";
    } else {
      const fs::path wal = sibling(file, "-wal");
      // If the size cannot be read, file_size returns the largest value rather than 0, so a WAL of
      // unknown size is kept.
      const bool wal_empty = !fs::exists(wal, ec) || fs::file_size(wal, ec) == 0;
      // A -shm is only an index into the -wal; with no WAL data nothing is lost.
      if (wal_empty && fs::remove(p, ec) && !ec) done = "removed the read-only " + p.filename().string();
    }
    if (done.empty()) done = "cannot write or remove " + p.string();
    note += (note.empty() ? "" : "; ") + done;
  }
  return note;
}

// Local time to the second, so two calls within one second give the same text; move_aside adds a
// counter for that case.
std::string timestamp_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}


// Renames the damaged file and its WAL companions out of the way. A leftover
// -wal next to a fresh file would be replayed into it, so it must go either way.
std::optional<fs::path> move_aside(const fs::path& file, std::string* error) {
  const std::string base = file.string() + ".corrupt-" + timestamp_now();
  fs::path target = base;
  std::error_code ec;
  // Tries base, base-1, base-2 and so on. A stray -wal at the target counts as taken too, since
  // SQLite would pair it with the file renamed there.
  for (int n = 1; fs::exists(target, ec) || fs::exists(sibling(target, "-wal"), ec); ++n)
    target = base + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    *error = ec.message();
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path from = sibling(file, suffix);
    if (!fs::exists(from, ec)) continue;
    // Renamed to match the new name, so SQLite still finds the WAL if the damaged copy is opened
    // later. If the rename fails, the companion is deleted instead.
    fs::rename(from, sibling(target, suffix), ec);
    if (ec) fs::remove(from, ec);
    if (ec) {
      *error = "cannot remove " + from.string() + ": " + ec.message();
      // The main file has already moved by now. Reporting failure makes the caller run from memory
      // instead of creating a new file beside the stale companion.
      return std::nullopt;
    }
  }
  return target;
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void set_message(std::string* message, std::string text) {
  if (message != nullptr) *message = one_line(std::move(text));
}

// Closes a damaged database without SQLite checkpointing into it or deleting
// its WAL: both are kept as they were for whoever looks into the damage.
void close_untouched(sqlite3* db) {
  int on = 1;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
  sqlite3_close(db);
}

}  // namespace

// Uses new because make_unique cannot reach the private constructor. A null db_ is what marks a
// memory store: setters stop after changing the map.
std::unique_ptr<Store> Store::in_memory() { return std::unique_ptr<Store>(new Store()); }

// Takes over db at once: on failure close() has already closed it, and the caller must not touch
// it again.
std::unique_ptr<Store> Store::attach(sqlite3* db, fs::path file, Map mirror, std::string* error) {
  std::unique_ptr<Store> s(new Store());
  s->db_ = db;
  s->file_ = std::move(file);
  s->mirror_ = std::move(mirror);
  for (auto [sql, st] : {std::pair{kUpsert, &s->upsert_}, std::pair{kErase, &s->erase_},
                         std::pair{kEraseAll, &s->erase_all_}}) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    if (rc != SQLITE_OK) {
      *error = describe(db, rc);
      s->close();
      return nullptr;
    }
  }
  return s;
}

std::unique_ptr<Store> Store::open(const fs::path& data_dir, std::string* message) {
  set_message(message, "");
  const fs::path file = data_dir / kFileName;
  // Stays empty unless a damaged file was moved aside, so it doubles as the sign that salvaged
  // rows need writing to the new file.
  std::string note;
  std::optional<std::vector<Entry>> salvaged;
  // Ends every failed open with a usable memory store. It prefers the salvaged rows, since the
  // damaged file may no longer be at its path, and otherwise reads the file without writing to it.
  auto fallback = [&](const std::string& why) {
    std::unique_ptr<Store> s = in_memory();
    s->counts_unsaved_ = true;
    s->save_problem_ = one_line(why);
    std::string text = (note.empty() ? "" : note + "; ") + "cannot save player data: " + why +
                       "; progress this session stays in memory only";
    if (auto entries = salvaged ? std::move(salvaged) : read_only_entries(file)) {
      for (Entry& e : *entries) {
        if (e.type == Type::Int)
          s->mirror_.insert_or_assign(std::move(e.key), e.int_value);
        else
          s->mirror_.insert_or_assign(std::move(e.key), std::move(e.text_value));
      }
      text += " (" + count_of(entries->size(), "saved entry", "saved entries") + " loaded)";
    }
    // The baseline for unsaved_values, so it is copied after the rows are in and before any caller
    // can change them.
    s->loaded_ = s->mirror_;
    log_line(text);
    set_message(message, std::move(text));
    return s;
  };

  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec || !fs::is_directory(data_dir, ec))
    return fallback("the data folder " + data_dir.string() + " cannot be created (" +
                    (ec ? ec.message() : std::string("not a folder")) + ")");

  if (std::string mended = mend_read_only_journal(file); !mended.empty())
    log_line("leftover journal files beside " + file.string() + ": " + mended);
  Opened opened = open_read_write(file);
  if (opened.status == OpenStatus::Corrupt) {
    close_untouched(opened.db);
    opened.db = nullptr;
    // Taken out before the second open below overwrites opened.
    salvaged = std::move(opened.loaded.entries);
    std::string error;
    const auto moved = move_aside(file, &error);
    if (!moved)
      return fallback(file.string() + " is damaged (" + opened.detail + ") and could not be moved aside (" + error + ")");
    note = file.string() + " was damaged (" + opened.detail + "); moved it to " + moved->string();
    opened = open_read_write(file);
  }
  if (opened.status == OpenStatus::ReadOnly)
    return fallback(file.string() + " is read-only");
  if (opened.status != OpenStatus::Ok) {
    // Corrupt is the only failed status that comes back with an open connection; it gets here when
    // the replacement file is found damaged as well.
    if (opened.db != nullptr) sqlite3_close(opened.db);
    // SQLite needs to create its -wal and -shm files beside the database.
    if (access(data_dir.c_str(), W_OK) != 0) return fallback("the data folder " + data_dir.string() + " is read-only");
    return fallback(file.string() + " cannot be opened (" + opened.detail + ")");
  }

  Map mirror;
  for (Entry& e : opened.loaded.entries) {
    if (e.type == Type::Int)
      mirror.insert_or_assign(std::move(e.key), e.int_value);
    else
      mirror.insert_or_assign(std::move(e.key), std::move(e.text_value));
  }
  std::string error;
  std::unique_ptr<Store> store = attach(opened.db, file, std::move(mirror), &error);
  if (!store) return fallback(file.string() + " cannot be used (" + error + ")");

  if (!note.empty()) {
    if (!salvaged->empty()) {
      for (Entry& e : *salvaged) {
        // The key is copied into pending_ before the lines below move it out of the entry.
        store->pending_.insert(e.key);
        if (e.type == Type::Int)
          store->mirror_.insert_or_assign(std::move(e.key), e.int_value);
        else
          store->mirror_.insert_or_assign(std::move(e.key), std::move(e.text_value));
      }
      // Writes the recovered rows in one commit. If that fails they stay pending and the store
      // remains in use.
      store->after_write(store->flush_pending(), std::nullopt, "the recovered entries");
      note += ", recovered " + count_of(salvaged->size(), "entry", "entries");
    } else {
      note += ", starting with fresh player data";
    }
    log_line(note);
    set_message(message, std::move(note));
  }
  return store;
}

fs::path Store::default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative XDG paths are invalid and must be ignored.
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "timberline";
  // An empty HOME counts as unset; it would otherwise turn into a path relative to the working
  // directory.
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local" / "share" / "timberline";
  return fs::path("timberline-data");
}

Store::~Store() { close(); }

void Store::close() {
  // Makes a second call harmless: attach closes a store that failed to prepare, and its destructor
  // then calls this again.
  if (db_ == nullptr) return;
  if (has_pending()) {
    const int rc = flush_pending();
    if (!is_ok(rc))
      log_line(std::to_string(pending_writes()) + " values could not be saved to " + file_.string() + " (" +
               describe(db_, rc) + ") and are lost");
  }
  // Comes after the flush so the values just written can be moved into the main file as well. The
  // statements are finalized next because sqlite3_close refuses while any are left.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  for (sqlite3_stmt** st : {&upsert_, &erase_, &erase_all_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

int Store::get_int(std::string_view key, int def) const {
  // Hash and equal_to<> are transparent, so the lookup works on the string_view without building a
  // std::string.
  const auto it = mirror_.find(key);
  if (it == mirror_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v != nullptr ? *v : def;
}

std::string Store::get_text(std::string_view key, std::string_view def) const {
  const auto it = mirror_.find(key);
  if (it != mirror_.end()) {
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(def);
}

// Compares in both directions to count deletions too. Loaded a=1, b=2 and now a=1, b=3, c=4 gives
// 2; deleting a as well gives 3.
std::size_t Store::unsaved_values() const {
  if (db_ != nullptr) return pending_writes();
  if (!counts_unsaved_) return 0;
  std::size_t n = 0;
  for (const auto& [key, value] : mirror_) {
    const auto it = loaded_.find(key);
    if (it == loaded_.end() || it->second != value) ++n;
  }
  for (const auto& [key, value] : loaded_) n += mirror_.contains(key) ? 0 : 1;
  return n;
}

int Store::get_int_within(std::string_view key, int lo, int hi, int fallback) const {
  const auto it = mirror_.find(key);
  if (it == mirror_.end()) return fallback;
  const int* v = std::get_if<int>(&it->second);
  if (v == nullptr) return fallback;
  if (*v >= lo && *v <= hi) return *v;
  // emplace reports true only the first time a key is added, which limits the log to one line per
  // key. The set is mutable because this is a const read.
  if (reported_out_of_range_.emplace(key).second)
    log_line("\"" + std::string(key) + "\" holds " + std::to_string(*v) + ", outside " + std::to_string(lo) + " to " +
             std::to_string(hi) + "; reading it as " + std::to_string(fallback));
  return fallback;
}

bool Store::has_key(std::string_view key) const { return mirror_.find(key) != mirror_.end(); }

void Store::set_int(std::string_view key, int value) {
  // Has to come before the map changes, or the new value would be remembered as the old one.
  if (txn_depth_ > 0) note_transaction_write(key);
  const auto it = mirror_.find(key);
  if (it == mirror_.end())
    mirror_.emplace(std::string(key), value);
  else
    it->second = value;
  // persist takes the value from the map, so the map must be up to date first. Inside a
  // transaction nothing is sent here; end_transaction collects the keys.
  if (db_ != nullptr && txn_depth_ == 0) after_write(persist(key), key);
}

void Store::set_text(std::string_view key, std::string_view value) {
  if (txn_depth_ > 0) note_transaction_write(key);
  const auto it = mirror_.find(key);
  if (it == mirror_.end())
    mirror_.emplace(std::string(key), std::string(value));
  else
    it->second = std::string(value);
  if (db_ != nullptr && txn_depth_ == 0) after_write(persist(key), key);
}

void Store::delete_key(std::string_view key) {
  if (txn_depth_ > 0) note_transaction_write(key);
  const auto it = mirror_.find(key);
  if (it != mirror_.end()) mirror_.erase(it);
  // Runs even when the key was not in the map, so a row written meanwhile by another instance is
  // deleted too.
  if (db_ != nullptr && txn_depth_ == 0) after_write(persist(key), key);
}

void Store::delete_all() {
  if (txn_depth_ > 0) throw std::logic_error("Store::delete_all inside a transaction");
  mirror_.clear();
  // Held keys are dropped because the reset replaces them. Should the reset fail, pending_clear_
  // stays set and later writes queue up behind it.
  pending_.clear();
  if (db_ == nullptr) {
    for (auto& t : tables_) t->clear(nullptr);
    return;
  }
  pending_clear_ = true;
  after_write(flush_pending(), std::nullopt, "the reset");
}

// Only the first touch counts: coins at 100 set to 80 and then 50 stay remembered as 100. An empty
// optional records that the key did not exist, so undoing erases it.
void Store::note_transaction_write(std::string_view key) {
  if (txn_before_.find(key) != txn_before_.end()) return;
  const auto it = mirror_.find(key);
  txn_before_.emplace(std::string(key), it == mirror_.end() ? std::nullopt : std::optional<Value>(it->second));
}

void Store::begin_transaction() { ++txn_depth_; }

bool Store::tables_pending() const {
  for (const auto& t : tables_)
    if (t->has_pending()) return true;
  return false;
}

void Store::tables_committed() {
  for (auto& t : tables_) t->committed();
}

void Store::table_changed() {
  if (txn_depth_ > 0) return;
  // With no file there is no commit to wait for, so the rows are reported as committed at once.
  if (db_ == nullptr) {
    tables_committed();
    return;
  }
  after_write(flush_pending(), std::nullopt, "the log's rows");
}

void Store::end_transaction() {
  if (--txn_depth_ > 0) return;
  if (db_ == nullptr) tables_committed();
  // An action that changed nothing costs no commit.
  if (db_ != nullptr && (!txn_before_.empty() || tables_pending())) {
    // Held values from earlier failures join this commit; flush_pending writes
    // everything in one BEGIN ... COMMIT.
    for (const auto& [key, before] : txn_before_) pending_.insert(key);
    // Passes no key because the action's keys are already in pending_, where a failed commit
    // leaves them.
    after_write(flush_pending(), std::nullopt, "the values of one player action");
  }
  txn_before_.clear();
}

void Store::abandon_transaction() {
  if (--txn_depth_ > 0) return;  // the outermost call undoes the whole action
  // Only the map needs restoring, since setters send no SQL while a transaction runs.
  for (auto& [key, before] : txn_before_) {
    if (before)
      mirror_.insert_or_assign(key, std::move(*before));
    else
      mirror_.erase(key);
  }
  txn_before_.clear();
  for (auto& t : tables_) t->abandoned();
}

std::vector<Store::Entry> Store::entries() const {
  std::vector<Entry> out;
  out.reserve(mirror_.size());
  for (const auto& [key, value] : mirror_) {
    Entry e;
    e.key = key;
    if (const int* i = std::get_if<int>(&value)) {
      e.type = Type::Int;
      e.int_value = *i;
    } else {
      e.type = Type::Text;
      e.text_value = std::get<std::string>(value);
    }
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

void Store::checkpoint_passive() {
  if (db_ == nullptr) return;
  if (has_pending()) after_write(flush_pending(), std::nullopt);
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// With nothing held, a single statement commits by itself. Otherwise the key joins the held ones:
// written directly during a held reset, it would be deleted when that reset finally ran.
int Store::persist(std::string_view key) {
  if (!has_pending()) return write_key(key);
  pending_.emplace(key);
  return flush_pending();
}

// Writes the key's present state, not a recorded operation. If storing 5 failed and the value is
// now 7, the retry writes 7; if the key has since been removed, it deletes the row.
int Store::write_key(std::string_view key) {
  const auto it = mirror_.find(key);
  sqlite3_stmt* st = it == mirror_.end() ? erase_ : upsert_;
  // SQLITE_STATIC makes SQLite use the caller's bytes without copying, so they must stay unchanged
  // until the step is done. The bindings are cleared afterwards so no stale pointer remains.
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (it != mirror_.end()) {
    if (const int* i = std::get_if<int>(&it->second)) {
      sqlite3_bind_int(st, 2, static_cast<int>(Type::Int));
      sqlite3_bind_int(st, 3, *i);
      sqlite3_bind_null(st, 4);
    } else {
      const std::string& text = std::get<std::string>(it->second);
      sqlite3_bind_int(st, 2, static_cast<int>(Type::Text));
      sqlite3_bind_null(st, 3);
      sqlite3_bind_text(st, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
  }
  int rc = sqlite3_step(st);
  // Resetting ends the statement, which could otherwise keep its locks, and readies it for the
  // next bind. The step's code is the one returned.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc;
}

int Store::flush_pending() {
  // IMMEDIATE takes the write lock up front, so waiting for another instance happens here and not
  // halfway through the writes.
  int rc = exec(db_, "BEGIN IMMEDIATE");
  // The reset goes before the keys, which were set after it and must survive it.
  if (rc == SQLITE_OK && pending_clear_) {
    rc = sqlite3_step(erase_all_);
    sqlite3_reset(erase_all_);
  }
  for (auto it = pending_.begin(); is_ok(rc) && it != pending_.end(); ++it) rc = write_key(*it);
  for (auto it = tables_.begin(); is_ok(rc) && it != tables_.end(); ++it) {
    // Same order for each table: old rows are cleared first, then rows queued since are written.
    if (pending_clear_) rc = (*it)->clear(db_);
    if (is_ok(rc) && (*it)->has_pending()) rc = (*it)->write_pending(db_);
  }
  if (is_ok(rc)) rc = exec(db_, "COMMIT");
  if (!is_ok(rc)) {
    // SQLite rolls back by itself after some errors, such as a full disk, and a failed BEGIN opens
    // nothing. Autocommit is 0 only while a transaction is still open.
    if (sqlite3_get_autocommit(db_) == 0) exec(db_, "ROLLBACK");
    return rc;
  }
  // Forgotten only after the COMMIT succeeded; the failure path above returns with everything
  // still held for the next try.
  pending_.clear();
  pending_clear_ = false;
  tables_committed();
  return SQLITE_OK;
}

void Store::after_write(int rc, std::optional<std::string_view> key, const char* what) {
  if (is_ok(rc)) {
    // One good write is not enough: saving counts as working again only when nothing is held any
    // more.
    if (failing_ && !has_pending()) {
      log_line("saving to " + file_.string() + " works again; every held value is written");
      failing_ = false;
      save_problem_.clear();
    }
    return;
  }
  // Set on the first failure only, so the reason shown stays the one that started the trouble
  // until saving recovers.
  if (!failing_) save_problem_ = one_line("cannot write " + file_.string() + " (" + describe(db_, rc) + ")");
  // Callers that pass no key have left theirs in pending_ already. Adding a key that is held does
  // nothing.
  if (key) pending_.emplace(*key);
  // One line when saving starts failing, not one per write.
  if (!failing_)
    log_line("could not save " + (key ? "\"" + std::string(*key) + "\"" : std::string(what)) + " to " +
             file_.string() + " (" + describe(db_, rc) + "); keeping it in memory and retrying with the next write");
  failing_ = true;
}

}  // namespace tl
