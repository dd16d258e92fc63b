/*
 * Builds collider and body descriptors with short calls and adds them to a world, reporting the
 * world's own error text when an add fails. Descriptors pass by value, so builders nest, as in
 * attached(trigger_box(...), b), and the result goes to add.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/physics/PhysicsWorld.h"

namespace tl::test {

inline ColliderDesc box(Vec3 position, Vec3 half_extents, int layer = 0, Quat rotation = {}) {
  ColliderDesc d;
  d.shape = ShapeType::box;
  d.half_extents = half_extents;
  d.pose = {position, rotation};
  d.layer = layer;
  return d;
}

inline ColliderDesc sphere(Vec3 position, float radius, int layer = 0) {
  ColliderDesc d;
  d.shape = ShapeType::sphere;
  d.radius = radius;
  d.pose = {position, {}};
  d.layer = layer;
  return d;
}

inline ColliderDesc trigger_box(Vec3 position, Vec3 half_extents) {
  ColliderDesc d = box(position, half_extents);
  d.is_trigger = true;
  return d;
}

// Leaves the pose alone: it stays in world space, not relative to the body.
inline ColliderDesc attached(ColliderDesc d, BodyId body) {
  d.body = body;
  return d;
}

inline BodyDesc body_at(Vec3 position, float mass = 1, bool kinematic = false) {
  BodyDesc d;
  d.pose = {position, {}};
  d.mass = mass;
  d.kinematic = kinematic;
  return d;
}

// Adds and insists on success, so a fixture that failed to build says why.
inline ColliderId add(PhysicsWorld& w, ColliderDesc d) {
  // EXPECT, not ASSERT, because a gtest ASSERT cannot be used in a function returning a value.
  // After a failure the caller carries on with none.
  std::string error;
  ColliderId id = w.add_collider(std::move(d), &error);
  EXPECT_NE(id, ColliderId::none) << error;
  return id;
}

inline BodyId add(PhysicsWorld& w, const BodyDesc& d) {
  std::string error;
  BodyId id = w.add_body(d, &error);
  EXPECT_NE(id, BodyId::none) << error;
  return id;
}

inline ControllerId add(PhysicsWorld& w, const CharacterDesc& d) {
  std::string error;
  ControllerId id = w.add_character(d, &error);
  EXPECT_NE(id, ControllerId::none) << error;
  return id;
}

inline void steps(PhysicsWorld& w, int n, float dt = 0.02f) {
  for (int i = 0; i < n; ++i) w.step(dt);
}

}  // namespace tl::test
