#include "level/AnimalHealth.h"

#include <climits>

#include "level/LevelListener.h"
#include "platform/shooting/DistanceScore.h"
#include "platform/shooting/HitReceiver.h"

TL_DESCRIBE(AnimalHealth) {
  t.field("hp", &AnimalHealth::hp)
      .field("Score", &AnimalHealth::Score)
      .field("distancedamage", &AnimalHealth::distancedamage)
      .field("isDead", &AnimalHealth::isDead)
      .field("deadbody", &AnimalHealth::deadbody)
      .op("Dead", &AnimalHealth::Dead)
      .op("AfterDead", &AnimalHealth::AfterDead);
}

namespace {
// The shooting platform's head and body zones deliver their damage to the animal's health.
void zone_damage_to_health(tl::Object& root, int damage, tl::Vec3 velocity, float distance, int suffix) {
  if (auto* h = root.get<AnimalHealth>()) h->ApplyDamage(damage, velocity, distance, suffix);
}
[[maybe_unused]] const bool kZoneHandlerInstalled = (tl::set_zone_damage_handler(&zone_damage_to_health), true);
}  // namespace

bool AnimalHealth::take_damage(int damage, float distance) {
  if (hp < 1) return false;
  distancedamage = distance;
  // Widened so an absurd damage figure cannot wrap the health back to positive.
  long long left = static_cast<long long>(hp) - damage;
  hp = left < INT_MIN ? INT_MIN : (left > INT_MAX ? INT_MAX : static_cast<int>(left));
  return true;
}

void AnimalHealth::ApplyDamage(int damage, tl::Vec3, float distance) { take_damage(damage, distance); }

void AnimalHealth::ApplyDamage(int damage, tl::Vec3, float distance, int suffix) {
  if (take_damage(damage, distance) && hp <= 0) Dead(suffix);
}

void AnimalHealth::Dead(int suffix) {
  bool first = !isDead;
  if (first) {
    count_kill();
    if (LevelListener* hud = LevelListener::current()) hud->Complete_level();
    isDead = true;
  }
  tl::Object& self = object();
  bool has_body = suffix >= 0 && suffix < static_cast<int>(deadbody.size()) && deadbody[suffix];
  if (has_body) {
    tl::Object& body = scene().instantiate(*deadbody[suffix], self.position(), self.rotation());
    CopyTransformsRecurse(self, body);
    scene().destroy(body, 5);
    scene().destroy(self, 1);
    self.set_active(false);
  } else if (!has_any_body()) {
    // No ragdoll to swap in: take the animal away rather than leave it standing dead.
    scene().destroy(self, 1);
    self.set_active(false);
  }
  // One report per animal: the retry that finds a body must not pay the score again.
  if (first) AfterDead(suffix);
}

bool AnimalHealth::has_any_body() const {
  for (auto& b : deadbody)
    if (b) return true;
  return false;
}

void AnimalHealth::AfterDead(int suffix) {
  int score = suffix == 2 ? Score * 5 : Score;
  if (tl::DistanceScore* display = scene().find_first<tl::DistanceScore>()) display->add_score(score, distancedamage);
}

void AnimalHealth::CopyTransformsRecurse(const tl::Object& src, tl::Object& dst) {
  dst.set_pose(src.position(), src.rotation());
  for (int i = 0; i < dst.child_count(); ++i) {
    tl::Object* c = dst.child(i);
    for (int j = 0; j < src.child_count(); ++j) {
      tl::Object* s = src.child(j);
      if (s->name == c->name) {
        CopyTransformsRecurse(*s, *c);
        break;
      }
    }
  }
}

void AnimalHealth::on_first_frame() { isDead = false; }

void AnimalHealth::on_frame() {
  if (hp > 0 || !has_any_body()) return;
  // Draw until a slot that holds a body; the list has one (checked above).
  int n = static_cast<int>(deadbody.size());
  int r = engine().random().range(0, n);
  while (!deadbody[r]) r = (r + 1) % n;
  Dead(r);
}
