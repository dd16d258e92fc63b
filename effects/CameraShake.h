#pragma once
// Shakes its object around its starting point with two layers of smooth noise.
#include "platform/core/Engine.h"

// A point drifting through 2D gradient noise; each read moves it and returns about -1..1.
struct NoiseSource {
  tl::Vec2 point;
  float speed = 1;
  float read(float dt);
  // Smooth 2D gradient noise in 0..1.
  static float perlin(float x, float y);
};

class CameraShake : public tl::Behaviour {
  TL_COMPONENT(CameraShake, tl::Behaviour)
 public:
  tl::Ref<tl::Object> myTransform;
  tl::Vec3 initPos;
  float bigRadius = 3;
  float bigSpeed = 0.5f;
  float smallRadius = 0.5f;
  float smallSpeed = 2;
  NoiseSource noiseBigX, noiseBigY, noiseSmallX, noiseSmallY;

  void on_first_frame() override;
  void on_frame() override;
};
