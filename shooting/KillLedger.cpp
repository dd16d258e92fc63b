/*
 * Turns paid hits and deaths into entries of the hunter's log. Zone rewards and random-animal hits
 * arrive through global listeners that look up the ledger in the active scene, while target deaths
 * are found by polling each frame. A zone reward's entry id is held with its shot number until a
 * death from the same shot claims it. Distance, zone and shot count come from the ShotRecorder's
 * latest record.
 */
#include "shooting/KillLedger.h"

#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/device/Device.h"
#include "platform/store/HunterLog.h"
#include "shooting/ShotPath.h"
#include "shooting/ShotReading.h"
#include "shooting/ZoneRewards.h"
#include "state/Global_Scripts.h"

namespace {

// Looks the ledger up on each call, so a scene without one logs nothing.
void on_random_hit(tl::Engine& e, tl::Object& animal, int coins, bool killed) {
  if (tl::Scene* s = e.active_scene())
    if (auto* ledger = s->find_first<KillLedger>()) ledger->random_hit(animal, coins, killed);
}

void on_reward(tl::Engine& e, const ShotZone& zone) {
  if (tl::Scene* s = e.active_scene())
    if (auto* ledger = s->find_first<KillLedger>()) ledger->paid(std::string(zone.tag), zone.coins);
}

std::string now_text(tl::Engine& e) {
  return e.device ? tl::Device::format_round_trip(e.device->now()) : std::string();
}

// "Target3_Moose (Clone)" is a moose.
std::string kind_of(const std::string& root) {
  std::string n = root;
  if (auto cut = n.find(" ("); cut != std::string::npos) n.erase(cut);
  if (auto us = n.rfind('_'); us != std::string::npos) n = n.substr(us + 1);
  // A name ending in an underscore leaves nothing after the cut and becomes "Animal".
  return n.empty() ? std::string("Animal") : n;
}

bool is_vital(const std::string& tag) { return tag == "Brain" || tag == "Heart" || tag == "Lungs"; }

}  // namespace

void KillLedger::on_created() {
  zone_reward_listener = &on_reward;
  random_hit_listener = &on_random_hit;
}

ShotRecorder* KillLedger::recorder() {
  if (!recorder_) recorder_ = scene().find_first<ShotRecorder>();
  return recorder_.get();
}

void KillLedger::paid(const std::string& zone, int coins) {
  tl::Store* store = engine().store;
  if (!store) return;
  hit_ = store->table<tl::HunterLog>().paid_hit(*store, zone, coins, now_text(engine()));
  ShotRecorder* rec = recorder();
  // Remembers which shot earned the entry, so a later shot's kill does not claim it.
  hit_shot_ = rec ? rec->last().serial : 0;
}

void KillLedger::on_frame() {
  // A cheap gate: the scene is searched only while the kill count exceeds the number of animals
  // already logged.
  if (DamageManager::KilledAnimal <= static_cast<int>(logged_.size())) return;
  for (DamageManager* dm : scene().find_all<DamageManager>(true)) {
    if (!dm->isDead) continue;
    bool seen = false;
    for (auto& r : logged_)
      if (r.get() == &dm->object()) seen = true;
    if (seen) continue;
    // Marked before the entry is written, so an animal is not tried again each frame when there is
    // no store.
    logged_.emplace_back(&dm->object());
    log_kill(dm->object());
  }
}

tl::KillEntry KillLedger::entry_for(tl::Object& animal, int64_t* hit) {
  tl::KillEntry k;
  k.kind = kind_of(animal.name);
  k.level = Global_Scripts::CurrLevelIndex;
  if (LevelsHandler* lh = LevelsHandler::instance.get())
    if (k.level >= 0 && k.level < static_cast<int>(lh->AnimalWeights.size())) k.weight_kg = lh->AnimalWeights[static_cast<size_t>(k.level)];
  k.environment = snow ? "snow" : "forest";
  k.rifle = rifle;
  k.date = now_text(engine());
  *hit = 0;
  if (ShotRecorder* rec = recorder()) {
    const shot::Record& r = rec->last();
    // The recorder numbers shots from 1 upward, so the latest serial is also the number of shots
    // so far.
    k.shots = r.serial;
    if (hit_ && hit_shot_ == r.serial) *hit = hit_;
    // Where the shot met the animal, and the deepest zone it went through.
    // The distance is the one to the zone that counts.
    for (const shot::Strike& s : r.strikes) {
      if (!s.on_target) continue;
      // The first strike on the target sets zone and distance, and a vital zone may later replace
      // a non-vital one, but not another vital one. A non-vital tag followed by Lungs and then
      // Heart gives Lungs, with the distance to the Lungs strike.
      if (k.zone.empty() || (is_vital(s.tag) && !is_vital(k.zone))) {
        k.zone = s.tag;
        k.distance_m = tl::distance(r.muzzle, s.point);
      }
    }
    // With no strike on the target, the end of the recorded path stands in for the distance.
    if (k.distance_m == 0 && !r.points.empty()) k.distance_m = tl::distance(r.muzzle, r.points.back());
  }
  return k;
}

void KillLedger::log_kill(tl::Object& animal) {
  tl::Store* store = engine().store;
  if (!store) return;
  int64_t hit = 0;
  tl::KillEntry k = entry_for(animal, &hit);
  store->table<tl::HunterLog>().kill(*store, hit, k);
  // The entry is used up: a second animal killed by the same shot is logged with hit 0 and does
  // not overwrite the first.
  if (hit) hit_ = 0;
}

void KillLedger::random_hit(tl::Object& animal, int coins, bool killed) {
  tl::Store* store = engine().store;
  if (!store) return;
  tl::HunterLog& log = store->table<tl::HunterLog>();
  // The id goes straight to the kill below and never into hit_, so a zone reward still waiting for
  // its death is left alone.
  int64_t id = log.paid_hit(*store, "RandomAnimal", coins, now_text(engine()));
  if (!killed) return;
  int64_t unused = 0;
  tl::KillEntry k = entry_for(animal, &unused);
  // A wandering animal is no level's trophy: it has no weight of its own.
  k.weight_kg = 0;
  k.zone = "RandomAnimal";
  // The strike being made now is the record's latest.
  if (ShotRecorder* rec = recorder(); rec && !rec->last().strikes.empty())
    k.distance_m = tl::distance(rec->last().muzzle, rec->last().strikes.back().point);
  log.kill(*store, id, k);
}

TL_DESCRIBE(KillLedger) { t.field("rifle", &KillLedger::rifle).field("snow", &KillLedger::snow); }
