#include "shooting/Bot.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "level/DamageCharacter.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/Physics.h"
#include "platform/shooting/ScriptControls.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "shooting/ShootingListener.h"
#include "shooting/camRAy.h"

namespace tl {

namespace {

constexpr uint32_t kSightMask = static_cast<uint32_t>(camRAy::ignoreWalkThru);
// Vital zones by preference; a zone is only taken when the sight line reaches it.
constexpr const char* kZoneTags[] = {"Heart", "Lungs", "Brain", "Head", "Body"};

struct Aim {
  Object* target = nullptr;  // the animal's root
  Vec3 point;
  float distance = 0;
};

class Player {
 public:
  Player(Engine& e, const BotOptions& o, BotResult& r) : e_(e), opt_(o), res_(r) {}

  bool play() {
    if (!e_.active_scene() || e_.active_scene()->name() != "Game_Play") return stop("the active scene is not Game_Play");
    if (!start_play()) return false;
    while (elapsed() < opt_.max_real_seconds) {
      ShootingListener* hud = ShootingListener::current();
      if (!hud) return stop("the gameplay controller is gone");
      if (hud->level_won()) {
        res_.won = true;
        return stop("level complete");
      }
      if (hud->level_lost()) {
        res_.lost = true;
        return stop("level failed");
      }
      track_motion();
      Gun* gun = Gun::instance.get();
      if (gun && ready(*gun)) {
        if (auto aim = choose()) shoot(*gun, *aim);
      }
      frame();
    }
    return stop("out of time");
  }

 private:
  double elapsed() const { return static_cast<double>(frames_) * opt_.frame_time; }
  void frame() {
    e_.frame(opt_.frame_time);
    ++frames_;
  }
  void note(const std::string& s) {
    if (opt_.log) opt_.log(s);
  }
  bool stop(const std::string& why) {
    res_.reason = why;
    res_.real_seconds = elapsed();
    res_.kills = DamageManager::KilledAnimal;
    note(why);
    return res_.won;
  }

  // Waits for the level's pieces, then presses the briefing's claim button. The pieces are
  // prepared on worker threads, so the wait is on the wall clock as well.
  bool start_play() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      ShootingListener* hud = ShootingListener::current();
      if (hud && hud->pieces_loaded() && e_.time().time_scale >= 0.99f) {
        hud->ClaimBtn();
        frame();
        note("play started");
        return true;
      }
      frame();
      if (frames_ > 600) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return stop("the level never finished loading");
  }

  bool ready(const Gun& g) const {
    return !g.bullet && g.Active && g.gunState == 0 && g.AmmoIn >= 1 && g.NormalCamera && g.NormalCamera->enabled() &&
           e_.time().time > static_cast<double>(g.timefire + g.FireRate) + 0.05;
  }

  // Remembers where every collider of a candidate was, for a velocity estimate.
  void track_motion() {
    double now = e_.time().time;
    for (auto& [obj, rec] : seen_) rec.fresh = false;
    for (Object* root : candidates()) {
      Vec3 p = root->position();
      auto it = seen_.find(root);
      if (it != seen_.end() && now > it->second.time) {
        Vec3 v = (p - it->second.pos) / static_cast<float>(now - it->second.time);
        it->second.vel = it->second.vel * 0.5f + v * 0.5f;
      }
      auto& rec = seen_[root];
      rec.pos = p;
      rec.time = now;
      rec.fresh = true;
    }
    std::erase_if(seen_, [](auto& kv) { return !kv.second.fresh; });
  }

  std::vector<Object*> candidates() const {
    std::vector<Object*> out;
    for (DamageManager* dm : e_.find_all<DamageManager>())
      if (dm->hp > 0 && !dm->isDead && dm->object().active_in_hierarchy()) out.push_back(&dm->object());
    for (DamageCharacter* dc : e_.find_all<DamageCharacter>())
      if (dc->object().tag == "Enemy" && dc->currentHealth > 0 && dc->object().active_in_hierarchy())
        out.push_back(&dc->object());
    return out;
  }

  Vec3 velocity_of(Object* root) const {
    auto it = seen_.find(root);
    return it == seen_.end() ? Vec3{} : it->second.vel;
  }

  // The zone to aim at on one animal, when the sight line reaches it.
  std::optional<Aim> aim_on(Object& root, Vec3 eye) const {
    std::vector<Collider*> cols = root.get_all_in_children<Collider>();
    for (const char* tag : kZoneTags) {
      for (Collider* c : cols) {
        if (c->is_trigger || c->object().tag != tag) continue;
        Vec3 at = c->bounds().center;
        Vec3 d = at - eye;
        float dist = d.length();
        if (dist < 1 || std::asin(std::clamp(d.y / dist, -1.0f, 1.0f)) * kRad2Deg > 55) continue;
        auto hit = physics::raycast(*e_.active_scene(), eye, d / dist, dist + 5, kSightMask);
        if (!hit || hit->collider != c) continue;
        return Aim{&root, at, dist};
      }
    }
    // Characters that fight back are shot wherever the sight reaches them.
    if (root.tag == "Enemy") {
      for (Collider* c : cols) {
        if (c->is_trigger) continue;
        Vec3 at = c->bounds().center;
        Vec3 d = at - eye;
        float dist = d.length();
        if (dist < 0.5f) continue;
        auto hit = physics::raycast(*e_.active_scene(), eye, d / dist, dist + 5, kSightMask);
        if (hit && hit->collider && (&hit->collider->object() == &root || hit->collider->object().is_child_of(&root)))
          return Aim{&root, at, dist};
      }
    }
    return std::nullopt;
  }

  std::optional<Aim> choose() const {
    Gun* gun = Gun::instance.get();
    if (!gun || !gun->NormalCamera) return std::nullopt;
    Vec3 eye = gun->NormalCamera->object().position();
    std::optional<Aim> best;
    bool best_enemy = false;
    for (Object* root : candidates()) {
      auto a = aim_on(*root, eye);
      if (!a) continue;
      // An attacker within reach comes first; otherwise the nearest target.
      bool enemy = root->tag == "Enemy" && a->distance < 45;
      if (root->tag == "Enemy" && !enemy) continue;
      if (!best || (enemy && !best_enemy) || (enemy == best_enemy && a->distance < best->distance)) {
        best = a;
        best_enemy = enemy;
      }
    }
    return best;
  }

  // Where to aim so a bullet of the rifle's current template meets the zone.
  Vec3 lead(const Gun& g, const Aim& a, Vec3 eye, bool followed) const {
    float speed = 790;
    bool gravity = false;
    if (g.currentbullet >= 0 && g.currentbullet < static_cast<int>(g.TotalBullets.size()))
      if (Object* tpl = g.TotalBullets[static_cast<size_t>(g.currentbullet)].get()) {
        if (auto* f = tpl->get<AS_Bullet>()) speed = f->MuzzleVelocity;
        if (auto* rb = tpl->get<Rigidbody>()) gravity = rb->use_gravity;
      }
    // Game time from the trigger to the flight's start: the bullet camera's switch for a
    // followed shot, otherwise the hundredth of a second and the frame that launches it.
    float start = followed ? 0.0456f : 0.01f + opt_.frame_time;
    Vec3 p = a.point;
    Vec3 v = velocity_of(a.target);
    for (int i = 0; i < 3; ++i) {
      float t = start + distance(eye, p) / speed;
      p = a.point + v * t;
    }
    if (gravity) {
      float t = distance(eye, p) / speed;
      p.y += 0.5f * 9.81f * t * t;
    }
    return p;
  }

  void shoot(Gun& g, const Aim& a) {
    Vec3 eye = g.NormalCamera->object().position();
    std::string why;
    // Settle the crosshair on the animal for a frame, so the aim ray has seen it.
    if (!shooting_controls::aim_at(e_, lead(g, a, eye, false), &why)) return;
    frame();
    track_motion();
    if (!a.target->active_in_hierarchy()) return;
    auto fresh = aim_on(*a.target, g.NormalCamera->object().position());
    if (!fresh) return;
    bool last = a.target->get<DamageManager>() != nullptr && g.simpleAim && g.simpleAim->color == Color::green();
    LevelsHandler* level = LevelsHandler::instance.get();
    bool followed = last && level && DamageManager::KilledAnimal == level->Total_TargetCount - 1;
    eye = g.NormalCamera->object().position();
    shooting_controls::aim_at(e_, lead(g, *fresh, eye, followed), &why);
    if (!shooting_controls::fire(e_, &why)) return;
    ++res_.shots;
    note("shot " + std::to_string(res_.shots) + " at " + a.target->name + " from " +
         std::to_string(static_cast<int>(fresh->distance)) + " m");
    // Let the bullet finish (followed shots run long in slow motion).
    for (int i = 0; i < 20000 && g.bullet; ++i) frame();
  }

  struct Seen {
    Vec3 pos, vel;
    double time = 0;
    bool fresh = false;
  };
  Engine& e_;
  const BotOptions& opt_;
  BotResult& res_;
  long long frames_ = 0;
  std::unordered_map<Object*, Seen> seen_;
};

}  // namespace

bool bot_play_level(Engine& e, const BotOptions& options, BotResult* result) {
  BotResult local;
  BotResult& r = result ? *result : local;
  r = {};
  return Player(e, options, r).play();
}

}  // namespace tl
