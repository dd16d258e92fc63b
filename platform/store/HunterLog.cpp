/*
 * Hits and kills queue in `pending_`, and the store is told that the table changed.
 * `write_pending` puts the queue in the database, `committed` folds it into `saved_`, and
 * `abandoned` drops the ops still marked as part of a transaction. Readers see the saved rows with
 * the queue replayed on top, so a new row shows up before it is written.
 */
#include "platform/store/HunterLog.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace tl {

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS hunter_log ("
    "id INTEGER PRIMARY KEY, killed INTEGER NOT NULL, kind TEXT NOT NULL, weight_kg REAL NOT NULL, "
    "level INTEGER NOT NULL, environment TEXT NOT NULL, rifle INTEGER NOT NULL, distance_m REAL NOT NULL, "
    "zone TEXT NOT NULL, shots INTEGER NOT NULL, coins INTEGER NOT NULL, date TEXT NOT NULL)";

// SQLite gives a null pointer for a NULL column, and a string must not be built from null, so that
// case becomes empty text.
std::string column_text(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// An update replaces the row with its id in place, which keeps the row order; if no row has that
// id, it is appended instead.
void apply(std::vector<KillEntry>& rows, const KillEntry& r, bool update) {
  if (update) {
    for (KillEntry& e : rows)
      if (e.id == r.id) {
        e = r;
        return;
      }
  }
  rows.push_back(r);
}

}  // namespace

void HunterLog::open(sqlite3* db) {
  saved_.clear();
  if (!db) return;
  sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  const char* q =
      "SELECT id, killed, kind, weight_kg, level, environment, rifle, distance_m, zone, shots, coins, date "
      "FROM hunter_log ORDER BY id";
  if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(st) == SQLITE_ROW) {
    KillEntry k;
    k.id = sqlite3_column_int64(st, 0);
    k.killed = sqlite3_column_int(st, 1) != 0;
    k.kind = column_text(st, 2);
    k.weight_kg = static_cast<float>(sqlite3_column_double(st, 3));
    k.level = sqlite3_column_int(st, 4);
    k.environment = column_text(st, 5);
    k.rifle = sqlite3_column_int(st, 6);
    k.distance_m = static_cast<float>(sqlite3_column_double(st, 7));
    k.zone = column_text(st, 8);
    k.shots = sqlite3_column_int(st, 9);
    k.coins = sqlite3_column_int(st, 10);
    k.date = column_text(st, 11);
    saved_.push_back(std::move(k));
    // Ids continue after the highest one loaded: rows 3 and 7 make the next id 8. The id is read
    // from `saved_` because `k` has just been moved from.
    next_id_ = std::max(next_id_, saved_.back().id + 1);
  }
  sqlite3_finalize(st);
}

int64_t HunterLog::paid_hit(Store& store, const std::string& zone, int coins, const std::string& date) {
  KillEntry k;
  k.id = next_id_++;
  k.zone = zone;
  k.coins = coins;
  k.date = date;
  // The flag records whether this op was queued inside an open transaction, which is what
  // `abandoned` goes by if that transaction is given up.
  pending_.push_back({false, store.in_transaction(), k});
  store.table_changed();
  return k.id;
}

int64_t HunterLog::kill(Store& store, int64_t hit, KillEntry k) {
  bool update = false;
  if (hit > 0)
    for (const KillEntry& e : rows())
      if (e.id == hit && !e.killed) {
        update = true;
        // The zone the shot was paid for is the one the player was told.
        k.coins = e.coins;
        if (!e.zone.empty()) k.zone = e.zone;
      }
  if (!update) {
    k.coins = 0;
    hit = next_id_++;
  }
  k.id = hit;
  k.killed = true;
  // The flag is read inside the atomic body, so it reflects the transaction this op is queued in.
  store.atomically([&] {
    pending_.push_back({update, store.in_transaction(), k});
    store.table_changed();
  });
  return k.id;
}

std::vector<KillEntry> HunterLog::rows() const {
  std::vector<KillEntry> out = saved_;
  // Queue order matters: a hit's insert must be replayed before the update that turns it into a
  // kill, so the pair ends up as one row.
  for (const Op& op : pending_) apply(out, op.row, op.update);
  return out;
}

std::vector<KillEntry> HunterLog::kills() const {
  std::vector<KillEntry> out;
  for (KillEntry& k : rows())
    if (k.killed) out.push_back(std::move(k));
  return out;
}

HunterLog::Summary HunterLog::summary() const {
  Summary s;
  std::map<std::string, KillEntry> best;
  for (const KillEntry& k : kills()) {
    ++s.kills;
    if (k.zone == "Heart") ++s.heart_kills;
    auto it = best.find(k.kind);
    // The strict comparison keeps the earlier kill on equal weight, and the longest shot below
    // follows the same rule.
    if (it == best.end() || k.weight_kg > it->second.weight_kg) best[k.kind] = k;
    if (!s.has_longest || k.distance_m > s.longest.distance_m) {
      s.has_longest = true;
      s.longest = k;
    }
  }
  // The map is sorted by key, so the list comes out ordered by kind.
  for (auto& [kind, k] : best) s.best_per_kind.push_back(k);
  return s;
}

// Stops at the first failing row and returns its SQLite code; an empty queue returns SQLITE_OK.
// The queue is not emptied here but in `committed`, so after a failure the rows can be written
// again, and replacing by id avoids duplicates.
int HunterLog::write_pending(sqlite3* db) {
  const char* insert =
      "INSERT OR REPLACE INTO hunter_log (id, killed, kind, weight_kg, level, environment, rifle, distance_m, zone, "
      "shots, coins, date) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  // An update writes the whole row, so each op is an insert-or-replace of its row.
  for (Op& op : pending_) {
    // From here the op belongs to a finished transaction: held until it commits.
    op.in_transaction = false;
    const KillEntry& k = op.row;
    sqlite3_bind_int64(st, 1, k.id);
    sqlite3_bind_int(st, 2, k.killed ? 1 : 0);
    sqlite3_bind_text(st, 3, k.kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 4, k.weight_kg);
    sqlite3_bind_int(st, 5, k.level);
    sqlite3_bind_text(st, 6, k.environment.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 7, k.rifle);
    sqlite3_bind_double(st, 8, k.distance_m);
    sqlite3_bind_text(st, 9, k.zone.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 10, k.shots);
    sqlite3_bind_int(st, 11, k.coins);
    sqlite3_bind_text(st, 12, k.date.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    // The statement must be reset before the next op can bind to it. Old bindings survive a reset,
    // but all twelve are set again for each row.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) break;
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

// `next_id_` is kept, so ids given out earlier are not used again by this object. Without a
// database, emptying the lists counts as success.
int HunterLog::clear(sqlite3* db) {
  saved_.clear();
  pending_.clear();
  if (!db) return SQLITE_OK;
  return sqlite3_exec(db, "DELETE FROM hunter_log", nullptr, nullptr, nullptr);
}

void HunterLog::committed() {
  for (const Op& op : pending_) apply(saved_, op.row, op.update);
  pending_.clear();
}

// Ops queued outside a transaction, or already handed to `write_pending`, have the flag off and
// stay queued.
void HunterLog::abandoned() {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Op& op) { return op.in_transaction; }),
                 pending_.end());
}

}  // namespace tl
