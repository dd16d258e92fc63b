// Thermal vision on the animals: the glow, its early end, a newcomer joining a thermal
// period, and the rig's filters switched by the level set-up.
#include <gtest/gtest.h>

#include "shooting/InfraredHandler.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// The level is opened and run for two frames before a test body starts, so the animals are created
// into a level that is already running.
struct Thermal : range::Range {
  tl::MaterialPtr hot = tl::make_material("thermal", {1, 0.4f, 0.1f, 1});
  tl::MaterialPtr normal = tl::make_material("fur", {0.5f, 0.35f, 0.2f, 1});
  void SetUp() override {
    Range::SetUp();
    open();
    frames(2);
  }
  // Body has to be created before HeatSpots because look_of() reads the material of child 0.
  // HeatSpots starts inactive, so finding it active later shows that the handler switched it on.
  InfraredHandler& animal(const std::string& name) {
    tl::Object& root = scene().create(name);
    root.set_position({20, 0, 40});
    tl::Object& body = scene().create("Body", &root);
    body.add<tl::MeshRenderer>().set_material(normal);
    tl::Object& glow = scene().create("HeatSpots", &root);
    glow.set_active(false);
    auto& h = root.add<InfraredHandler>();
    h.InfraredMaterials = hot;
    h.StandredMaterial = normal;
    h.InfraradParts = {glow.ref()};
    return h;
  }
  tl::MaterialPtr look_of(InfraredHandler& h) { return h.object().child(0)->get<tl::MeshRenderer>()->material(); }
};

TEST_F(Thermal, AnimalGlowsForAboutFourPointEightSeconds) {
  InfraredHandler& h = animal("Deer");
  frames(1);
  level->Infra_Active(nullptr);
  EXPECT_TRUE(rig.sight_camera->get<tl::ColorTintEffect>()->enabled());
  EXPECT_TRUE(rig.animal_camera->get<tl::Camera>()->enabled());
  int glowing = 0;
  bool seen = false;
  // Seven seconds at 60 frames per second is the upper limit. The loop stops at the first frame
  // without the hot material once the glow was seen, so glowing counts one unbroken run: 4.8 s is
  // 288 frames, with 3 frames of tolerance.
  for (int i = 0; i < 60 * 7; ++i) {
    frames(1);
    if (look_of(h) == hot) {
      seen = true;
      ++glowing;
      EXPECT_TRUE(h.InfraradParts[0]->active_self());
    } else if (seen) {
      break;
    }
  }
  EXPECT_NEAR(glowing / 60.0f, 4.8f, 0.05f);
  EXPECT_FALSE(h.InfraradParts[0]->active_self());
  EXPECT_TRUE(h.IsStandred);
  // Ready for the next period half a second later.
  frames(31);
  EXPECT_FALSE(h.isInfrared);
  EXPECT_FALSE(h.IsStandred);
  EXPECT_FALSE(LevelsHandler::isInfrared);
  EXPECT_FALSE(rig.animal_camera->get<tl::Camera>()->enabled());
}

TEST_F(Thermal, AnimalArrivingDuringThermalVisionGlowsAtItsFirstFrame) {
  level->Infra_Active(nullptr);
  frames(30);
  InfraredHandler& late = animal("Latecomer");
  frames(1);
  // The newcomer appeared 30 frames into the period and Infra_Active() is not called again, so it
  // must pick up the running period by itself.
  EXPECT_EQ(look_of(late), hot);
  EXPECT_TRUE(late.isInfrared);
}

}  // namespace
