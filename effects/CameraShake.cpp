/*
 * Offsets an object from its starting position every frame by two layers of gradient noise, one
 * set by the big radius and speed, one by the small. The first frame records the start position
 * and seeds four noise sources, an x and a y source for each layer. Each later frame advances all
 * four by the frame time and adds their scaled sum to the recorded start.
 */
#include "effects/CameraShake.h"

#include <array>
#include <cmath>

TL_DESCRIBE(CameraShake) {
  t.field("myTransform", &CameraShake::myTransform)
      .field("initPos", &CameraShake::initPos)
      .field("bigRadius", &CameraShake::bigRadius)
      .field("bigSpeed", &CameraShake::bigSpeed)
      .field("smallRadius", &CameraShake::smallRadius)
      .field("smallSpeed", &CameraShake::smallSpeed);
}

namespace {

// Ken Perlin's reference permutation, repeated so lookups never wrap.
constexpr std::array<unsigned char, 256> kPerm = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask keeps any index in the table: 256 reads entry 0 and -1 reads entry 255, so the noise
// repeats every 256 cells.
int perm(int i) { return kPerm[static_cast<size_t>(i & 255)]; }
// Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without a visible
// kink.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits of the hash pick one of eight directions; the result is its dot product with
// the offset from that corner.
float grad(int h, float x, float y) {
  switch (h & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float NoiseSource::perlin(float x, float y) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  // Floor, not truncation, keeps the offset in 0..1 below zero too: -0.25 lies in cell -1 at 0.75.
  x -= fx;
  y -= fy;
  const float u = fade(x), v = fade(y);
  const int aa = perm(perm(xi) + yi), ab = perm(perm(xi) + yi + 1);
  const int ba = perm(perm(xi + 1) + yi), bb = perm(perm(xi + 1) + yi + 1);
  const float l0 = tl::lerpf(grad(aa, x, y), grad(ba, x - 1, y), u);
  const float l1 = tl::lerpf(grad(ab, x, y - 1), grad(bb, x - 1, y - 1), u);
  // The 2D gradient noise spans about -1..1; map it into 0..1.
  return std::clamp((tl::lerpf(l0, l1, v) + 1) * 0.5f, 0.0f, 1.0f);
}

float NoiseSource::read(float dt) {
  point += tl::Vec2{speed * dt, speed * dt};
  // Maps 0..1 back to -1..1, so the middle value 0.5 gives no offset.
  return 2 * perlin(point.x, point.y) - 1;
}

void CameraShake::on_first_frame() {
  myTransform = &object();
  initPos = object().position();
  tl::Random& rnd = engine().random();
  // Random start points keep the four sources from moving in step. Speeds are copied here, so
  // later changes to bigSpeed or smallSpeed have no effect, while the radii are read each frame.
  auto make = [&rnd](float speed) { return NoiseSource{{rnd.value(), rnd.value()}, speed}; };
  noiseBigX = make(bigSpeed);
  noiseBigY = make(bigSpeed);
  noiseSmallX = make(smallSpeed);
  noiseSmallY = make(smallSpeed);
}

void CameraShake::on_frame() {
  if (!myTransform) return;
  const float dt = engine().time().delta_time;
  const float bx = noiseBigX.read(dt);
  const float sx = noiseSmallX.read(dt);
  const float by = noiseBigY.read(dt);
  const float sy = noiseSmallY.read(dt);
  // Built from initPos, not the current position, so offsets never add up; with radii 3 and 0.5
  // each axis stays within 3.5.
  myTransform->set_position(initPos + tl::Vec3{bx * bigRadius + sx * smallRadius, by * bigRadius + sy * smallRadius, 0});
}
