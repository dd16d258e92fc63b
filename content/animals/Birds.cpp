/*
 * Builds a ring of waypoints around a centre and a flock that flies along it. Every bird gets the
 * same list of points but starts at its own place in it, with Waypoints moving it, FaceTravel
 * turning it and a looping clip beating its wings. A count of zero or less, of birds or waypoints,
 * creates nothing, which also keeps the divisions by the waypoint count valid.
 */
#include "content/animals/Birds.h"

#include <cmath>
#include <string>

#include "content/animals/AttackerShapes.h"
#include "level/Waypoints.h"
#include "platform/ai/FaceTravel.h"
#include "platform/core/Animation.h"
#include "platform/core/Audio.h"

namespace {

// One clip is built on first use and shared by all birds. The opposite signs mirror the wings so
// both tips rise and fall together, and the first and last keys match so the half-second loop has
// no jump.
tl::AnimationClipPtr flap() {
  static const tl::AnimationClipPtr clip = [] {
    auto c = std::make_shared<tl::AnimationClip>();
    c->name = "Fly";
    c->length = 0.5f;
    c->wrap = tl::WrapMode::Loop;
    for (auto [path, sign] : {std::pair{"Wing_L", 1.0f}, std::pair{"Wing_R", -1.0f}}) {
      tl::AnimationCurve w;
      w.path = path;
      w.rotation = {{0, tl::Quat::euler(0, 0, 30 * sign)}, {0.25f, tl::Quat::euler(0, 0, -25 * sign)}, {0.5f, tl::Quat::euler(0, 0, 30 * sign)}};
      c->curves.push_back(w);
    }
    return c;
  }();
  return clip;
}

}  // namespace

std::vector<tl::Object*> add_birds(tl::Scene& s, const BirdLinks& links) {
  std::vector<tl::Object*> out;
  if (links.count <= 0 || links.waypoints <= 0) return out;
  tl::Object& flock = s.create("Birds", links.parent);
  flock.set_position(links.center);
  tl::Object& ring = s.create("BirdWaypoints", &flock);
  std::vector<tl::Ref<tl::Object>> points;
  for (int i = 0; i < links.waypoints; ++i) {
    const float a = 2 * tl::kPi * static_cast<float>(i) / static_cast<float>(links.waypoints);
    // With the default height of 35, even points lie 32 m above the centre and odd ones 39 m.
    tl::Object& p = s.create("WP" + std::to_string(i), &ring);
    // Heights alternate a little so the flight is not flat.
    p.set_position(links.center + tl::Vec3{links.radius * std::cos(a), links.height + (i % 2 ? 4.0f : -3.0f), links.radius * std::sin(a)});
    points.emplace_back(&p);
  }
  auto body_mat = tl::make_material("BirdBody", {0.12f, 0.12f, 0.14f, 1});
  for (int b = 0; b < links.count; ++b) {
    tl::Object& bird = s.create("Bird" + std::to_string(b), &flock);
    // Birds beyond the number of waypoints wrap round to a point already used; the 2 m step along
    // Z keeps them apart. With 6 waypoints, bird 6 starts at point 0 like bird 0, but 12 m further
    // on.
    bird.set_position(points[static_cast<size_t>(b % links.waypoints)]->position() + tl::Vec3{0, 0, 2.0f * static_cast<float>(b)});
    shapes::part(s, bird, "Body", shapes::ellipsoid({0.12f, 0.1f, 0.3f}, 6, 4), body_mat, {});
    // The pivot is half the wing's 0.6 width, which puts the inner edge on the joint so the wing
    // swings from the body and not about its middle. The part names must match the paths in flap.
    shapes::part(s, bird, "Wing_L", shapes::box({0.6f, 0.02f, 0.2f}), body_mat, {-0.08f, 0.03f, 0}, {}, {-0.3f, 0, 0});
    shapes::part(s, bird, "Wing_R", shapes::box({0.6f, 0.02f, 0.2f}), body_mat, {0.08f, 0.03f, 0}, {}, {0.3f, 0, 0});
    auto& anim = bird.add<tl::Animation>();
    anim.add_clip(flap());
    anim.clip = flap();
    anim.play("Fly");  // a bird added to a running scene has already had its start
    auto& wp = bird.add<Waypoints>();
    wp.waypoints = points;
    wp.current = (b + 1) % links.waypoints;
    wp.speed = links.speed;
    wp.WPradius = 1.5f;
    bird.add<tl::FaceTravel>();
    if (b == 0) {
      auto& call = bird.add<tl::AudioSource>();
      call.clip = tl::make_clip("bird", 1.2f);
      call.loop = true;
      call.play_on_awake = true;
      call.volume = 0.35f;
    }
    out.push_back(&bird);
  }
  return out;
}
