#pragma once
// The player's persistent key/value store: integers and texts under string keys.
//
// Reads come from an in-memory copy loaded at open, so they cost a hash lookup.
// Every write goes straight to SQLite as its own committed transaction (WAL,
// synchronous=NORMAL): once a write has returned it survives the process being
// killed; only a power cut or OS crash may roll back the last few writes.
//
// Automatic WAL checkpoints are off because they stall a frame for 10+ ms;
// call checkpoint_passive() at quiet moments (scene loads). Closing checkpoints
// too, and a safety checkpoint runs should the WAL ever pass about 40 MB.
//
// Transactions: a player action that writes several values (a purchase takes
// the coins and marks the rifle owned) runs them inside atomically():
//
//   store.atomically([&] { spend_coins(store, price); store.set_int(key, 1); });
//
// Inside, writes change the in-memory copy at once (reads see them) and reach
// the file together in one commit when the outermost atomically() returns, so a
// killed process leaves either all of them or none. Calls nest: an inner one
// joins the outer. If the body throws, every value it wrote is put back as it
// was and nothing reaches the file. If the commit itself fails (a full disk),
// the values are held and retried as one commit like any failed write, so the
// file never holds half of the action. delete_all() may not be used inside.
// Writes outside atomically() still commit one by one, as before.
//
// Two running instances may share a data folder: SQLite's locks (with a busy
// timeout) keep the file valid, and each write lands. Each instance keeps its own
// in-memory copy, so it does not see the other's writes until it reopens; the
// last writer of a key wins.
//
// Main thread only: the class does no locking of its own.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tl {

class Store {
 public:
  enum class Type { Int = 0, Text = 1 };

  struct Entry {
    std::string key;
    Type type = Type::Int;
    int int_value = 0;
    std::string text_value;
  };

  static constexpr const char* kFileName = "player.db";

  // Opens (or creates) <data_dir>/player.db. Never fails. A damaged file is moved
  // aside to player.db.corrupt-YYYYMMDD-HHMMSS (with its -wal/-shm) and whatever
  // rows were still readable are carried over into the fresh file. When the folder
  // or file cannot be written the store lives in memory for this run, loaded with
  // what the file holds. `message`, when given, gets one line for the player when
  // something went wrong, and is cleared otherwise.
  static std::unique_ptr<Store> open(const std::filesystem::path& data_dir, std::string* message = nullptr);
  static std::unique_ptr<Store> in_memory();

  // $XDG_DATA_HOME/timberline, else $HOME/.local/share/timberline, else ./timberline-data.
  static std::filesystem::path default_data_dir();

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A key stored with the other type reads as the default.
  int get_int(std::string_view key, int def = 0) const;
  std::string get_text(std::string_view key, std::string_view def = "") const;
  bool has_key(std::string_view key) const;
  // For stored indexes and counters: the value when it lies in [lo, hi], else
  // `fallback`. Only an outside edit or an old fault stores such a value; it is
  // logged once per key, and the stored value is left for the next write to mend.
  int get_int_within(std::string_view key, int lo, int hi, int fallback) const;

  void set_int(std::string_view key, int value);
  void set_text(std::string_view key, std::string_view value);
  void delete_key(std::string_view key);
  void delete_all();

  // Runs `body` as one transaction (see above) and returns what it returns.
  template <class Body>
  decltype(auto) atomically(Body&& body) {
    begin_transaction();
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        body();
        end_transaction();
      } else {
        decltype(auto) result = body();
        end_transaction();
        return result;
      }
    } catch (...) {
      abandon_transaction();
      throw;
    }
  }
  bool in_transaction() const { return txn_depth_ > 0; }

  // The game's own tables in the same file, beside the keys (the hunter's log). Their
  // pending rows are written inside the commit of the running transaction, with its
  // keys, so a killed process keeps both or neither; outside a transaction they commit
  // on their own. A failed commit keeps them pending, to be retried like held keys;
  // an abandoned transaction drops them; delete_all() clears the tables too.
  class Table {
   public:
    virtual ~Table() = default;
    // Creates the table if needed and reads what it holds; db is null in memory.
    virtual void open(sqlite3* db) = 0;
    virtual bool has_pending() const = 0;
    // Writes the pending rows; an SQLite result code.
    virtual int write_pending(sqlite3* db) = 0;
    virtual int clear(sqlite3* db) = 0;
    virtual void committed() = 0;
    virtual void abandoned() = 0;
  };
  // The store's one table of type T, opened on first use.
  template <class T>
  T& table() {
    for (auto& t : tables_)
      if (auto* found = dynamic_cast<T*>(t.get())) return *found;
    auto t = std::make_unique<T>();
    T& ref = *t;
    ref.open(db_);
    tables_.push_back(std::move(t));
    return ref;
  }
  // A table queued rows: they commit now, or with the running transaction.
  void table_changed();

  // Every entry, sorted by key.
  std::vector<Entry> entries() const;

  void checkpoint_passive();

  // False for a store that only lives in memory.
  bool persistent() const { return db_ != nullptr; }
  // The database file; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  // Values whose last write has not reached the file yet (the disk was full, say).
  // They are retried with every later write, at checkpoints and at close.
  std::size_t pending_writes() const { return pending_.size() + (pending_clear_ ? 1 : 0); }
  // Values this run changed that the file does not hold: the held ones above, or,
  // for a store that could not open its file and lives in memory, every key that
  // differs from what the file held. A store made with in_memory() counts none.
  std::size_t unsaved_values() const;
  // Why saving does not work, in one line; empty while it does.
  const std::string& save_problem() const { return save_problem_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Value = std::variant<int, std::string>;
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  Store() = default;

  static std::unique_ptr<Store> attach(sqlite3* db, std::filesystem::path file, Map mirror, std::string* error);
  bool has_pending() const { return pending_clear_ || !pending_.empty() || tables_pending(); }
  // Writes the in-memory state of `key` (its value, or its absence) to the file.
  int persist(std::string_view key);
  int write_key(std::string_view key);
  int flush_pending();
  void after_write(int rc, std::optional<std::string_view> key, const char* what = "held values");
  void close();
  // Remembers how `key` was before the running transaction first touched it.
  void note_transaction_write(std::string_view key);
  void begin_transaction();
  void end_transaction();
  void abandon_transaction();

  Map mirror_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* erase_all_ = nullptr;
  std::filesystem::path file_;
  std::set<std::string, std::less<>> pending_;
  bool pending_clear_ = false;
  bool failing_ = false;
  // Set for a store that fell back to memory, with what the file held.
  bool counts_unsaved_ = false;
  Map loaded_;
  std::string save_problem_;
  mutable std::set<std::string, std::less<>> reported_out_of_range_;
  // The running transaction: its depth and, per key written, the value before it.
  int txn_depth_ = 0;
  std::map<std::string, std::optional<Value>, std::less<>> txn_before_;
  std::vector<std::unique_ptr<Table>> tables_;
  bool tables_pending() const;
  void tables_committed();
};

}  // namespace tl
