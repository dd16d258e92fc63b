#pragma once
// Smooth value noise for terrains and scattering; the same seed gives the same world.
#include <cstdint>

namespace art {

// 0..1 hash of a lattice point.
float hash01(int x, int y, uint32_t seed);
// Smooth noise in -1..1, one lattice cell per unit.
float value_noise(float x, float y, uint32_t seed);
// Octaves of value noise; roughly -1..1.
float fbm(float x, float y, uint32_t seed, int octaves = 4, float lacunarity = 2.0f, float gain = 0.5f);

}  // namespace art
