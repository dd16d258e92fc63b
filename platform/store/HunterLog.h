#pragma once
// The hunter's log: every kill, in its own table of the player's file beside the keys.
// A shot that pays a zone reward adds a paid hit in the same commit as its coins; when
// that shot kills, one commit turns the hit into the kill with everything about it. So
// whenever the process dies, every kill's coins are in the balance and every coin paid
// by a shot is on a row: a kill, or a hit that had not killed yet.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/Store.h"

namespace tl {

struct KillEntry {
  int64_t id = 0;
  bool killed = false;      // false: a paid hit that never went on to kill
  std::string kind;         // the animal
  float weight_kg = 0;
  int level = -1;           // 0..19
  std::string environment;  // "forest" or "snow"
  int rifle = -1;
  float distance_m = 0;
  std::string zone;         // "Heart", "Brain" ... ; empty when no zone was struck
  int shots = 0;            // shots fired in the level up to and including this one
  int coins = 0;            // what the shot paid
  std::string date;         // local time, ISO 8601
};

class HunterLog : public Store::Table {
 public:
  static constexpr const char* kTable = "hunter_log";

  // Call inside the transaction that adds the shot's coins. Returns the hit's id.
  int64_t paid_hit(Store& store, const std::string& zone, int coins, const std::string& date);
  // Records a kill in one commit: `hit` (0 for none) becomes the kill, keeping the
  // coins it paid; without a paid hit the kill pays nothing.
  int64_t kill(Store& store, int64_t hit, KillEntry k);

  // Every row, the pending ones included, in the order they were made.
  std::vector<KillEntry> rows() const;
  std::vector<KillEntry> kills() const;

  struct Summary {
    std::vector<KillEntry> best_per_kind;  // heaviest of each kind, by kind
    bool has_longest = false;
    KillEntry longest;
    int kills = 0, heart_kills = 0;
    float heart_ratio() const { return kills > 0 ? static_cast<float>(heart_kills) / static_cast<float>(kills) : 0; }
  };
  Summary summary() const;

  void open(sqlite3* db) override;
  bool has_pending() const override { return !pending_.empty(); }
  int write_pending(sqlite3* db) override;
  int clear(sqlite3* db) override;
  void committed() override;
  void abandoned() override;

 private:
  struct Op {
    bool update = false;  // else an insert
    bool in_transaction = false;
    KillEntry row;
  };
  std::vector<KillEntry> saved_;  // as the file holds them
  std::vector<Op> pending_;
  int64_t next_id_ = 1;
};

}  // namespace tl
