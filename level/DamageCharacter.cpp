/*
 * Takes damage through two entries that differ in sound and flinch and then share take, which
 * lowers the health, redraws the bar and starts Death at zero. Death puts the death object in the
 * body's place if one is set, then acts by tag: a player fails the level, an enemy is reported to
 * the objective tracker.
 */
#include "level/DamageCharacter.h"

#include "level/LevelListener.h"
#include "platform/core/Animation.h"
#include "platform/shooting/ObjectiveTracker.h"

TL_DESCRIBE(DamageCharacter) {
  t.field("TotalHealth", &DamageCharacter::TotalHealth)
      .field("currentHealth", &DamageCharacter::currentHealth)
      .field("DeathObject", &DamageCharacter::DeathObject)
      .field("HealthBar", &DamageCharacter::HealthBar)
      .field("PlayerDied", &DamageCharacter::PlayerDied)
      .op("ApplyDamage", &DamageCharacter::ApplyDamage)
      .op("Damage", &DamageCharacter::Damage)
      .op("Death", &DamageCharacter::Death);
}

namespace {
tl::Object* bar_frame(const tl::Ref<tl::Image>& bar) {
  return bar ? bar->object().parent() : nullptr;
}
}  // namespace

void DamageCharacter::on_first_frame() {
  PlayerDied = false;
  // Health starts full, whatever value the scene stored in currentHealth.
  currentHealth = TotalHealth;
  if (HealthBar) HealthBar->set_fill_amount(1);
}

void DamageCharacter::play(const tl::AudioClipPtr& clip) {
  if (clip && audioSource) audioSource->play_one_shot(clip);
}

void DamageCharacter::take(float damageReceived) {
  if (auto* frame = bar_frame(HealthBar)) frame->set_active(true);
  currentHealth -= damageReceived;
  // With a total of 100, a hit of 30 leaves 70 and a fill of 0.7. A total of 0 would mean dividing
  // by zero, so the bar is then left alone.
  if (HealthBar && TotalHealth != 0) HealthBar->set_fill_amount(currentHealth / TotalHealth);
  // An enemy without a death object keeps its body: it still dies only once.
  if (currentHealth <= 0 && !PlayerDied && deaths_ == 0) Death();
}

void DamageCharacter::ApplyDamage(float damageReceived) {
  if (object().tag == "Player") play(hitsound);
  take(damageReceived);
}

void DamageCharacter::Damage(float damageReceived) {
  play(hitsound);
  // The name need only contain the word. The trigger is set before the health drops, so a killing
  // hit sets it too.
  if (object().name.find("Lion") != std::string::npos)
    if (auto* a = get<tl::Animator>()) a->set_trigger("Hit");
  take(damageReceived);
}

void DamageCharacter::Death() {
  // Counted first, so later hits through take cannot start a second death.
  ++deaths_;
  if (auto* frame = bar_frame(HealthBar)) frame->set_active(false);
  tl::Object& self = object();
  if (DeathObject) {
    scene().instantiate(*DeathObject, self.position(), self.rotation());
    scene().destroy(self);
  }
  if (self.tag == "Player") {
    play(deadSound);
    if (LevelListener* hud = LevelListener::current()) hud->Level_Failed();
    PlayerDied = true;
  }
  if (self.tag == "Enemy") {
    if (tl::ObjectiveTracker* tracker = tl::ObjectiveTracker::instance.get()) tracker->enemy_killed();
    play(deadSound);
  }
}
