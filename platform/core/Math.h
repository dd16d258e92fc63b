/*
 * Does the geometry arithmetic with small value types whose operations return new values, apart
 * from the compound assignments and the writable matrix accessor. Quaternions are built from an
 * axis and angle, from Euler angles or from directions, then rotate vectors directly or feed
 * Mat4::trs, which packs a placement into one matrix. Quaternion and matrix products both apply
 * the right operand first. Rotating, inverting and building a matrix assume a unit quaternion and
 * do not check it. Degenerate input mostly falls back to a zero vector, the identity or the target
 * instead of dividing by almost nothing.
 */
#pragma once
// Vectors, rotations and matrices for the whole game.
// World convention: left-handed, +Y up, +Z forward, +X right; angles in degrees where
// the game sees them. Euler angles apply Z, then X, then Y (roll, pitch, yaw).
#include <algorithm>
#include <cmath>

namespace tl {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqr_length() const { return x * x + y * y + z * z; }
  // A length of 1e-5 or less gives the zero vector, so callers that need a direction must be ready
  // for zero.
  Vec3 normalized() const {
    float l = length();
    return l > 1e-5f ? *this / l : Vec3{};
  }
  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters, as swapping the operands flips the sign: right x up gives forward, and up x
// forward gives right.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// Unclamped factors are clamped to 0..1, as every caller of a "move toward" expects.
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}
inline float lerpf(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline Vec3 move_towards(Vec3 cur, Vec3 target, float max_delta) {
  Vec3 d = target - cur;
  float l = d.length();
  // Returning the target itself avoids overshoot and lets callers compare for arrival exactly. The
  // second test keeps the division below from meeting a zero length.
  if (l <= max_delta || l < 1e-9f) return target;
  return cur + d / l * max_delta;
}
inline float move_towardsf(float cur, float target, float max_delta) {
  if (std::fabs(target - cur) <= max_delta) return target;
  return cur + (target > cur ? max_delta : -max_delta);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float delta_angle(float from, float to) {
  // fmod keeps the sign of its dividend, so d lies within -360..360 and one correction is enough:
  // from 350 to 10 gives -340, then 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}
inline float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * std::clamp(t, 0.0f, 1.0f); }
// floor rounds down for negative t too, so the result does not go negative as with fmod:
// repeat(-30, 360) is -30 + 360 = 330. len must not be zero.
inline float repeat(float t, float len) { return t - std::floor(t / len) * len; }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {}; }
  constexpr bool operator==(const Quat&) const = default;

  constexpr Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // Gives the same result as q * v * inverse(q) with two cross products, but only for a unit
  // quaternion.
  constexpr Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
  }
  // This is the conjugate, which equals the inverse only at unit length.
  constexpr Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    return l > 1e-9f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
  }

  static Quat angle_axis(float degrees, Vec3 axis) {
    Vec3 a = axis.normalized();
    // A quaternion holds the half angle: 90 degrees about Y gives y = w = 0.7071.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Z first, then X, then Y, all about the fixed world axes.
  static Quat euler(float x_deg, float y_deg, float z_deg) {
    return angle_axis(y_deg, Vec3::up()) * angle_axis(x_deg, Vec3::right()) * angle_axis(z_deg, Vec3::forward());
  }
  static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
  // Angles in 0..360 such that euler(euler_angles()) gives this rotation back.
  Vec3 euler_angles() const {
    Quat q = normalized();
    float sinx = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    float ex, ey, ez;
    // Within about a quarter degree of 90 degrees pitch, yaw and roll turn about the same axis and
    // cannot be told apart, so roll is set to 0 and yaw carries the whole turn.
    if (std::fabs(sinx) > 0.99999f) {
      ex = std::copysign(90.0f, sinx);
      ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
      ez = 0;
    } else {
      ex = std::asin(sinx) * kRad2Deg;
      ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
      ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
    }
    auto wrap = [](float a) { return repeat(a, 360.0f); };
    return {wrap(ex), wrap(ey), wrap(ez)};
  }
  // Rotation whose forward (+Z) looks along `fwd` with its up as close to `up` as possible.
  static Quat look_rotation(Vec3 fwd, Vec3 up = Vec3::up()) {
    Vec3 f = fwd.normalized();
    if (f.sqr_length() < 1e-12f) return {};
    Vec3 r = cross(up, f);
    // With fwd along `up` the cross product vanishes, so right is taken from world Z instead, or
    // is plain X when fwd is itself along Z. Looking straight up gives right = -X and up = +Z.
    if (r.sqr_length() < 1e-10f) r = cross(Vec3{0, 0, 1}, f).sqr_length() > 1e-10f ? cross(Vec3{0, 0, 1}, f) : Vec3{1, 0, 0};
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Rotation matrix columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch solves first for a component known to be large, and s is four times that
    // component. This keeps s at about 2 or more, so the divisions stay accurate. A half turn
    // about Y has trace -1 and m11 largest, so s = 4 and y = 1.
    if (tr > 0) {
      float s = std::sqrt(tr + 1.0f) * 2;
      q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
      float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
      q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
      float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
      q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
      float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
      q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
  }
  static Quat from_to(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = dot(a, b);
    if (d > 0.999999f) return {};
    // Opposite directions leave no cross product to turn about, so a perpendicular axis is picked:
    // from X, or from Y when `a` lies along X.
    if (d < -0.999999f) {
      Vec3 axis = cross(Vec3::right(), a);
      if (axis.sqr_length() < 1e-6f) axis = cross(Vec3::up(), a);
      return angle_axis(180.0f, axis);
    }
    Vec3 c = cross(a, b);
    // The cross product has length sin and w is 1 + cos of the angle, which normalize to the sine
    // and cosine of its half. At 90 degrees both are 1 and become 0.7071.
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
  }
  static Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // For nearly equal rotations sin(th) approaches zero and the weights below would lose
    // precision, so a normalized straight blend is used.
    if (d > 0.9995f) {
      return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  }
  static Quat lerp(Quat a, Quat b, float t) { return slerp(a, b, t); }
  static float angle(Quat a, Quat b) {
    // The absolute value treats q and -q as equal, so the angle stays within 0..180.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
  }
  static Quat rotate_towards(Quat from, Quat to, float max_degrees) {
    float a = angle(from, to);
    if (a <= 1e-6f) return to;
    // Turns the step into a fraction of the remaining angle: 30 degrees of 90 gives t = 1/3. A
    // negative step is clamped to 0 by slerp and leaves `from` in place.
    return slerp(from, to, std::min(1.0f, max_degrees / a));
  }
};

// Column-major 4x4 matrix, as OpenGL wants it.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Storage runs down each column, so the translation set by trs sits in m[12], m[13] and m[14].
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& b) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * b.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  Vec3 transform_point(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // Affine matrices give w = 1 and skip the divide; a projection needs it. With w = 0 the
    // undivided values are returned.
    return w != 0 && w != 1 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
  }
  static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    // Each column is where a scaled local axis lands after rotation, so points are scaled first,
    // then rotated, then moved.
    Vec3 cx = q * Vec3{s.x, 0, 0}, cy = q * Vec3{0, s.y, 0}, cz = q * Vec3{0, 0, s.z};
    r.at(0, 0) = cx.x; r.at(1, 0) = cx.y; r.at(2, 0) = cx.z;
    r.at(0, 1) = cy.x; r.at(1, 1) = cy.y; r.at(2, 1) = cy.z;
    r.at(0, 2) = cz.x; r.at(1, 2) = cz.y; r.at(2, 2) = cz.z;
    r.at(0, 3) = t.x; r.at(1, 3) = t.y; r.at(2, 3) = t.z;
    return r;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Extents are half sizes: centre 0 with extent 1 spans -1..1 and has size 2.
struct Bounds {
  Vec3 center, extents;
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
};

}  // namespace tl
