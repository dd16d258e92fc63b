/*
 * Builds a scene in code and steps it frame by frame. The free functions place colliders, tags and
 * hit receivers under a root object, and the fixture joins them to an engine with its own store
 * and device. A test or derived fixture sets the option fields and the build callback after SetUp,
 * then calls open(), which fills the rig, HUD and level pointers. Those pointers and the accessors
 * that use them are of no use before that. Game state held in statics outlives a test, so SetUp
 * resets it each time.
 */
#pragma once
// A small shooting range for the shooting tests: ground, the real player rig, the HUD
// controller with its shot texts, the level set-up, and whatever a test adds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "content/shooting/PlayerRig.h"
#include "content/shooting/ShootingParts.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageForRandom.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/shooting/HitReceiver.h"
#include "platform/store/Store.h"
#include "shooting/AS_Bullet.h"
#include "shooting/FPSController.h"
#include "shooting/Gun.h"
#include "shooting/Hit_Brain.h"
#include "shooting/Hit_Heart.h"
#include "shooting/Hit_Lungs.h"
#include "shooting/Hit_RandomAnimal.h"
#include "shooting/bulletDetector.h"
#include "shooting/bulletRayHit.h"
#include "shooting/follow.h"
#include "state/Global_Scripts.h"

namespace range {

// Plain pointers to objects that belong to the scene; they stay null until add_animal fills them.
struct Animal {
  tl::Object* root = nullptr;
  tl::Object* body = nullptr;
  tl::Object* lungs = nullptr;
  tl::Object* heart = nullptr;
  tl::Object* brain = nullptr;
  tl::Object* head = nullptr;
};

// Hangs one hit zone under root. The position is relative to root, so zones follow when the animal
// is moved. Receiver must have a RootObject member, which leads from the zone that was hit back to
// the whole animal.
template <class Receiver>
tl::Object& zone(tl::Scene& s, tl::Object& root, const char* name, const char* tag, tl::Vec3 at, tl::Vec3 size) {
  tl::Object& z = s.create(name, &root);
  z.tag = tag;
  z.local_position = at;
  tl::add_box_collider(z, size);
  z.add<Receiver>().RootObject = &root;
  return z;
}

// A target animal standing broadside to a shooter on its -Z side, its head toward +X.
// Like the scene's animals, the torso is sliced so a broadside ray meets one zone.
inline Animal add_animal(tl::Scene& s, tl::Vec3 at) {
  Animal a;
  tl::Object& root = s.create("Deer");
  root.tag = "Animal";
  root.set_position(at);
  root.add<DamageManager>();
  // Starts switched off, so an enabled outline in a test means that the aim ray lit it.
  root.add<tl::OutlineEffect>().set_enabled(false);
  a.root = &root;
  // Boxes touch but do not overlap when seen along Z. Body spans x -0.9 to 0; lungs and heart
  // share x 0 to 0.6 and split at y 0; brain ends at x 1.075, where head begins. Changing one size
  // or offset can put two zones on the same ray.
  a.body = &zone<tl::BodyZone>(s, root, "Zone_Body", "Body", {-0.45f, 0, 0}, {0.9f, 0.9f, 0.7f});
  a.lungs = &zone<Hit_Lungs>(s, root, "Zone_Lungs", "Lungs", {0.3f, 0.22f, 0}, {0.6f, 0.44f, 0.7f});
  a.heart = &zone<Hit_Heart>(s, root, "Zone_Heart", "Heart", {0.3f, -0.22f, 0}, {0.6f, 0.44f, 0.7f});
  a.brain = &zone<Hit_Brain>(s, root, "Zone_Brain", "Brain", {0.95f, 0.55f, 0}, {0.25f, 0.25f, 0.3f});
  a.head = &zone<tl::HeadZone>(s, root, "Zone_Head", "Head", {1.2f, 0.45f, 0}, {0.25f, 0.2f, 0.3f});
  return a;
}

// A wandering animal: one zone that pays its score on every hit.
inline tl::Object& add_random_animal(tl::Scene& s, tl::Vec3 at, int score = 50) {
  tl::Object& root = s.create("Hare");
  root.set_position(at);
  root.add<DamageForRandom>();
  // The zone sits at the root's own position. Unlike the deer, this root gets no Animal tag and no
  // outline.
  zone<Hit_RandomAnimal>(s, root, "Zone_RandomAnimal", "RandomAnimal", {}, {0.8f, 0.6f, 0.5f})
      .get<Hit_RandomAnimal>()
      ->RandomAnimalScore = score;
  return root;
}

// The position is the centre of the box: the ground, 1 high and centred at y -0.5, has its top at
// y 0. Without a tag or receiver it acts as an obstacle.
inline tl::Object& add_wall(tl::Scene& s, const std::string& name, tl::Vec3 at, tl::Vec3 size) {
  tl::Object& w = s.create(name);
  w.set_position(at);
  tl::add_box_collider(w, size);
  return w;
}

struct Range : ::testing::Test {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  tl::PlayerRig rig;
  GamePlay_GUI_Handler* hud = nullptr;
  LevelsHandler* level = nullptr;
  tl::Object* hit_text = nullptr;
  tl::Object* score_text = nullptr;
  tl::Text* zoom_text = nullptr;
  int target_count = 1;
  bool with_ground = true;
  bool with_hud = true;
  // Runs inside the scene builder, after the rig exists.
  std::function<void(tl::Scene&)> build;

  void SetUp() override {
    e.echo_log = false;
    e.store = store.get();
    // A fixed memory figure keeps results from depending on the machine that runs the tests.
    device.set_memory_mb_override(3000);
    e.device = &device;
    Global_Scripts::reset_for_new_run();
    Global_Scripts::CurrLevelIndex = 0;
    follow::followChk = false;
    Gun::camDetachChk = false;
    bulletRayHit::Bullet_hitted = false;
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
  }

  void open() {
    // The builder captures this, so the fixture has to outlive the scene. The build callback comes
    // last and can use the rig, HUD and level.
    e.register_scene("Range", 0, [this](tl::Scene& s) {
      if (with_ground) add_wall(s, "Ground", {0, -0.5f, 0}, {600, 1, 600});
      rig = tl::build_player_rig(s, {});
      if (with_hud) {
        tl::Object& h = s.create("GamePlay_GUI_Handler");
        hud = &h.add<GamePlay_GUI_Handler>();
        hud->GunsModel = rig.guns_model;
        hud->GunsBolt = rig.guns_bolt;
        hud->DummyGuns = rig.dummy_guns;
        hud->CameraControlPad = rig.camera_control_pad;
        tl::Object& ht = s.create("hitText", &h);
        ht.add<tl::Text>();
        // Both shot texts start hidden, so finding one active proves that a shot message was
        // shown.
        ht.set_active(false);
        tl::Object& st = s.create("ScoreText", &h);
        st.add<tl::Text>();
        st.set_active(false);
        hud->hitText = &ht;
        hud->ScoreText = &st;
        zoom_text = &s.create("ZoomText", &h).add<tl::Text>();
        hud->ZoomText = zoom_text;
        hit_text = &ht;
        score_text = &st;
        hud->kills = {target_count};
      }
      tl::Object& l = s.create("LevelsHandler");
      level = &l.add<LevelsHandler>();
      level->TargetCount = {target_count};
      level->TimeCount = {300};
      if (build) build(s);
    });
    e.open_scene("Range");
  }

  tl::Scene& scene() { return *e.active_scene(); }
  // At the default step, 145 frames are about 2.42 s and 155 about 2.58 s, which is how a test
  // brackets a 2.5 s delay.
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) e.frame(dt);
  }
  // Runs frames until the predicate holds; false when it never did.
  bool run_until(const std::function<bool()>& pred, int max_frames, float dt = 1.0f / 60) {
    // Checks before each frame, so a predicate that already holds costs no frame. With max_frames
    // 3 it runs at most 3 frames and checks 4 times, the last after the final frame.
    for (int i = 0; i < max_frames; ++i) {
      if (pred()) return true;
      e.frame(dt);
    }
    return pred();
  }
  // Falls back to the rig's first gun when no instance is registered; the rig must have been
  // built.
  Gun& gun() {
    if (Gun* g = Gun::instance.get()) return *g;
    return *rig.guns_model[0]->get<Gun>();
  }
  FPSController& look() { return *rig.root->get<FPSController>(); }
  // A null object or one without a Text gives an empty string, so the comparison fails instead of
  // crashing.
  std::string text_of(tl::Object* o) { return o && o->get<tl::Text>() ? o->get<tl::Text>()->text : ""; }
  int coins() { return store->get_int("Coins", 0); }
};

}  // namespace range
