/*
 * Grows an animal's skeleton, skinned mesh and clips from its AnimalShape. make_skeleton lays out
 * bones in proportion to the shape; BodyPlan hangs soft shapes and tubes on their rest poses,
 * art::build_surface turns those into triangles, and BodyPlan::colour paints each point. The
 * finished mesh is moved into the hips' rest space, because the renderer sits on the hips object
 * that build_animal_bones creates. Skeletons, meshes and clips are cached per kind behind mutexes
 * and shared by all copies. Bone names and rest rotations tie the parts together: the clips spell
 * out the same paths and angles that make_skeleton sets.
 */
#include "content/animals/AnimalModel.h"

#include <cmath>
#include <map>
#include <mutex>

#include "content/common/ArtNoise.h"
#include "content/common/ArtSurface.h"
#include "platform/core/Render.h"

namespace {

using art::BodyPart;
using art::SoftShape;
using art::Tube;
using tl::Color;
using tl::Quat;
using tl::Vec3;
using tl::lerp;
using tl::lerpf;

// Clamps t, so callers may pass a weight outside 0..1. The result is opaque whatever the alpha of
// the two inputs.
Color mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
// Smoothstep with clamped ends. The edges may be given in falling order: smooth(-0.15, -0.65, y)
// is 0 at y = -0.15 and above, and reaches 1 at -0.65. Equal edges would divide by zero.
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// One white material serves all kinds, so it can be shared freely. What sets a kind apart is the
// colour that BodyPlan::colour gives its mesh.
tl::MaterialPtr animal_material() {
  static tl::MaterialPtr m = tl::make_material("AnimalCoat", Color::white());
  return m;
}

// Rows are front left, front right, back left, back right; columns run from the top of the leg
// down. Loops over legs count on this order: `i < 2` means a front leg, and bipeds start at row 2
// because their skeleton has no front legs.
const char* kLegNames[4][3] = {{"FrontLeg_L", "FrontShin_L", "FrontHoof_L"},
                               {"FrontLeg_R", "FrontShin_R", "FrontHoof_R"},
                               {"BackLeg_L", "BackShin_L", "BackHoof_L"},
                               {"BackLeg_R", "BackShin_R", "BackHoof_R"}};

// Longer than the hip height because the legs are hung from inside the torso. With a level back a
// hind leg starts at hip_height + 0.1 of the body's height, so its hoof bone rests 0.05 of that
// height below the ground; the foot's mesh is placed by the ground instead.
float legs_total(const AnimalShape& a) { return a.hip_height + 0.15f * a.body_height; }
// Bipeds lean forward; a sloping back (the hyena's) raises the shoulders.
float body_pitch(const AnimalShape& a) { return a.biped ? -12.0f : -a.back_slope; }
// The tail bone points backwards; turning it by a negative pitch lowers its tip. Long
// tails ride almost level, short ones hang.
float tail_droop(const AnimalShape& a) { return a.tail_length > a.body_length * 0.6f ? -6.0f : -40.0f; }

// Lists bones with each parent before its children, which rest_of and build_animal_bones need
// because they look up the parent's result by index. Positions and rotations are relative to the
// parent, and Hips has to stay at index 0.
std::vector<AnimalBoneRest> make_skeleton(const AnimalShape& a) {
  float L = a.body_length, H = a.body_height, W = a.body_width;
  float pitch = body_pitch(a);
  std::vector<AnimalBoneRest> b;
  auto add = [&](const char* name, int parent, Vec3 pos, Quat rot = {}) {
    b.push_back({name, parent, pos, rot});
    return static_cast<int>(b.size()) - 1;
  };
  // On four legs the hips go back by 0.34 of the length and the spine comes forward by the same
  // amount, so with a level back the spine is over the origin. A biped stands with its hips over
  // the origin instead.
  int hips = add("Hips", -1, a.biped ? Vec3{0, a.hip_height + H * 0.5f, 0} : Vec3{0, a.hip_height + H * 0.5f, -L * 0.34f},
                 Quat::euler(pitch, 0, 0));
  int spine = add("Spine", hips, {0, 0, L * 0.34f});
  int chest = add("Chest", spine, {0, H * 0.03f, L * 0.34f});
  int neck = add("Neck", chest, {0, H * 0.25f, L * 0.14f}, Quat::euler(-a.neck_pitch, 0, 0));
  // Undoes the body's pitch and four fifths of the neck's, so a fifth of the neck's angle is left.
  // With neck_pitch 30 the head ends 6 degrees above level, whatever the slope of the back.
  int head = add("Head", neck, {0, 0, a.neck_length}, Quat::euler(a.neck_pitch * 0.8f - pitch, 0, 0));
  add("Jaw", head, {0, -a.head_height * 0.45f, a.head_length * 0.35f});
  // The thigh takes 55% of the leg and the shin 45%. The correction for sloping backs below splits
  // its change in the same ratio, so the knee keeps its proportion.
  float upper = legs_total(a) * 0.55f, lower = legs_total(a) * 0.45f;
  auto leg = [&](int i, int parent, Vec3 at) {
    // Turning by -pitch cancels the tilt inherited from the hips, so legs hang straight down and
    // the shin and hoof offsets along -Y are true vertical distances.
    int up = add(kLegNames[i][0], parent, at, Quat::euler(-pitch, 0, 0));
    int shin = add(kLegNames[i][1], up, {0, -upper, 0});
    add(kLegNames[i][2], shin, {0, -lower, 0});
  };
  if (a.biped) {
    add("Arm_L", chest, {-W * 0.45f, -H * 0.1f, L * 0.1f});
    add("Arm_R", chest, {W * 0.45f, -H * 0.1f, L * 0.1f});
    leg(2, hips, {-W * 0.4f, -H * 0.3f, 0});
    leg(3, hips, {W * 0.4f, -H * 0.3f, 0});
  } else {
    leg(0, chest, {-W * 0.33f, -H * 0.42f, 0});
    leg(1, chest, {W * 0.33f, -H * 0.42f, 0});
    leg(2, hips, {-W * 0.33f, -H * 0.4f, 0});
    leg(3, hips, {W * 0.33f, -H * 0.4f, 0});
  }
  int tail = add("Tail", hips, {0, H * 0.2f, -L * 0.17f}, Quat::euler(tail_droop(a), 0, 0));
  add("TailTip", tail, {0, 0, -a.tail_length * 0.5f});
  if (!a.biped && pitch != 0) {
    // A sloping back lifts or lowers the shoulders: the front legs grow or shrink to keep
    // their feet on the ground.
    std::vector<Vec3> pos;
    // Same accumulation as rest_of: a bone's rest pose in root space is its parent's pose applied
    // to its own. It works in one pass because parents come first.
    std::vector<Quat> rot;
    for (const AnimalBoneRest& r : b) {
      Vec3 pp = r.parent < 0 ? Vec3{} : pos[static_cast<size_t>(r.parent)];
      Quat pr = r.parent < 0 ? Quat{} : rot[static_cast<size_t>(r.parent)];
      pos.push_back(pp + pr * r.position);
      rot.push_back((pr * r.rotation).normalized());
    }
    for (int i = 0; i < 2; ++i)
      for (size_t k = 0; k < b.size(); ++k)
        if (b[k].name == kLegNames[i][2]) {
          // On a level back the front hoof bone rests at -0.04 of the body's height, so `off` is
          // how far the slope has moved it from there. A hoof 0.06 m too high gets its shin
          // lowered by 0.033 and itself by a further 0.027. `k - 1` is the shin only because leg()
          // adds the hoof directly after it.
          float off = pos[k].y + H * 0.04f;
          b[k - 1].position.y -= off * 0.55f;  // the shin's place on the upper leg
          b[k].position.y -= off * 0.45f;      // the hoof's on the shin
        }
  }
  return b;
}

// Rest poses in the root's space.
struct Rest {
  std::vector<Vec3> pos;
  std::vector<Quat> rot;
  // A linear search that gives -1 for a name the skeleton lacks, such as a front leg on a biped.
  int index(const std::vector<AnimalBoneRest>& bones, std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
      if (bones[i].name == name) return static_cast<int>(i);
    return -1;
  }
};

// Walks the list once, composing each bone with its parent's finished pose, so a parent listed
// after its child would be read before it exists. Rotations are renormalised at each step to keep
// rounding from building up down the chain.
Rest rest_of(const std::vector<AnimalBoneRest>& bones) {
  Rest r;
  for (const AnimalBoneRest& b : bones) {
    Vec3 pp = b.parent < 0 ? Vec3{} : r.pos[static_cast<size_t>(b.parent)];
    Quat pr = b.parent < 0 ? Quat{} : r.rot[static_cast<size_t>(b.parent)];
    r.pos.push_back(pp + pr * b.position);
    r.rot.push_back((pr * b.rotation).normalized());
  }
  return r;
}

// Inverse of "rotate by q, then move to p": a point x goes to inv * (x - p), which is a rotation
// by inv and a shift of inv * -p. It holds only without scale, which the bones don't have.
tl::Mat4 rigid_inverse(Vec3 p, Quat q) {
  Quat inv = q.inverse();
  return tl::Mat4::trs(inv * (p * -1.0f), inv, Vec3::one());
}

// The kind's shape description turned into soft shapes and tubes on its bones.
class BodyPlan {
 public:
  // Keeps references to the shape and the bones, so both have to outlive the plan. The rest poses
  // are worked out once here and used by the geometry and by the colour rule.
  BodyPlan(const AnimalShape& a, const std::vector<AnimalBoneRest>& bones) : a_(a), bones_(bones), rest_(rest_of(bones)) {}

  // sides_ and far_ are set first because the part methods read them while adding tubes. The
  // collected lists are moved out at the end, so a plan is good for one call; colour() can still
  // be used afterwards, since it needs only the shape and the rest poses.
  art::SurfaceBuild plan(int budget, int tube_sides, bool far) {
    sides_ = tube_sides;
    far_ = far;
    art::SurfaceBuild b;
    b.bone_count = static_cast<int>(bones_.size());
    b.triangle_budget = budget;
    // The smallest cell scales with the animal: a body 1 m high gives 1 cm.
    b.min_cell = a_.body_height * 0.01f;
    torso();
    neck_and_head();
    legs();
    tail();
    extras();
    b.shapes = std::move(shapes_);
    b.tubes = std::move(tubes_);
    return b;
  }

  Color colour(const art::SurfacePoint& p) const;

 private:
  int bone(std::string_view name) const { return rest_.index(bones_, name); }
  // The name has to exist in this skeleton. A missing one makes bone() return -1, which becomes a
  // huge index here, so callers leave out front legs for bipeds and arms for the others.
  Vec3 at(std::string_view name) const { return rest_.pos[static_cast<size_t>(bone(name))]; }
  Quat turn(std::string_view name) const { return rest_.rot[static_cast<size_t>(bone(name))]; }
  // A point in a bone's own frame, in root space.
  Vec3 on(std::string_view name, Vec3 local) const { return at(name) + turn(name) * local; }

  // Centre and rotation are in root space, while the radii lie along the ellipsoid's own turned
  // axes. Callers pass the bone's rotation to keep the shape lined up with it.
  void ellipsoid(std::string_view b, Vec3 centre, Vec3 radii, float blend, BodyPart part, Quat rot = {}) {
    SoftShape s;
    s.kind = SoftShape::Ellipsoid;
    s.a = centre;
    s.radii = radii;
    s.rotation = rot;
    s.blend = blend;
    s.bone = bone(b);
    s.part = part;
    shapes_.push_back(s);
  }
  // Leaves `kind` at SoftShape's default, so that default has to be the capsule. `ra` is the
  // radius at `from` and `rb` the one at `to`, which lets a limb or muzzle taper.
  void capsule(std::string_view b, Vec3 from, Vec3 to, float ra, float rb, float blend, BodyPart part) {
    SoftShape s;
    s.a = from;
    s.b = to;
    s.ra = ra;
    s.rb = rb;
    s.blend = blend;
    s.bone = bone(b);
    s.part = part;
    shapes_.push_back(s);
  }
  // A tube through points, each ring on the named bone, with (width, height) radii.
  void tube(std::vector<std::tuple<std::string_view, Vec3, float, float>> rings, BodyPart part, Vec3 up = {0, 1, 0}, int sides = 0,
            bool flat_end = false) {
    Tube t;
    for (auto& [b, p, w, h] : rings) {
      t.points.push_back(p);
      t.width.push_back(w);
      t.height.push_back(h);
      t.bones.push_back(bone(b));
    }
    t.up = up;
    t.part = part;
    // No count means the plan's own. A given count is kept on the near model but capped on the
    // distant one: with sides_ at 4, a request for 8 gives 8 sides near and 4 far.
    t.sides = sides > 0 ? std::min(sides, far_ ? sides_ : sides) : sides_;
    t.flat_end = flat_end;
    tubes_.push_back(std::move(t));
  }

  void torso();
  void neck_and_head();
  void legs();
  void tail();
  void extras();
  void antlers(float side);
  void horns(float side);

  const AnimalShape& a_;
  const std::vector<AnimalBoneRest>& bones_;
  Rest rest_;
  std::vector<SoftShape> shapes_;
  std::vector<Tube> tubes_;
  int sides_ = 8;
  bool far_ = false;  // the distant model: thighs as tubes, so a coarse grid keeps them slim
};

void BodyPlan::torso() {
  float L = a_.body_length, H = a_.body_height, W = a_.body_width;
  // Only one end swells: a chest of 1.25 gives fore 1.25 and rear 1, while 0.8 gives fore 1 and
  // rear 1.25. The chest value has to be above zero because of the division.
  float fore = std::max(a_.chest, 1.0f), rear = std::max(1.0f / a_.chest, 1.0f);
  float k = std::min(W, H) * 0.35f;
  // Spine and Chest have no rotation of their own, so the hips' rotation is theirs too and serves
  // the whole torso.
  Quat hips_rot = turn("Hips");
  ellipsoid("Hips", on("Hips", {0, 0, L * 0.04f}), {W * 0.5f * rear, H * 0.5f * rear, L * 0.26f}, k, BodyPart::Body, hips_rot);
  ellipsoid("Spine", on("Spine", {0, -H * 0.02f, 0}), {W * 0.52f, H * 0.5f, L * 0.25f}, k, BodyPart::Body, hips_rot);
  // Belly 1 puts the ellipsoid's centre at -0.24 and its radius at 0.54 of the body's height, so
  // it reaches down to -0.78, against -0.52 for the plain spine ellipsoid. Both lie on the Spine
  // bone and blend into one outline.
  if (a_.belly > 0)
    ellipsoid("Spine", on("Spine", {0, -H * (0.12f + 0.12f * a_.belly), 0}), {W * 0.46f, H * (0.34f + 0.2f * a_.belly), L * 0.22f}, k,
              BodyPart::Body, hips_rot);
  ellipsoid("Chest", on("Chest", {0, H * 0.02f * fore, -L * 0.03f}), {W * 0.52f * std::sqrt(fore), H * 0.53f * fore, L * 0.23f}, k,
            BodyPart::Body, hips_rot);
  // A full hump reaches 0.85 of the body's height above the chest bone, where the plain chest with
  // fore 1 reaches 0.55. The added 0.05 in the radius keeps a slight hump from becoming a flat
  // sliver.
  if (a_.hump > 0)
    ellipsoid("Chest", on("Chest", {0, H * (0.36f + 0.12f * a_.hump), -L * 0.02f}), {W * 0.3f, H * 0.32f * a_.hump + H * 0.05f, L * 0.2f},
              k, BodyPart::Hump, hips_rot);
}

void BodyPlan::neck_and_head() {
  float H = a_.body_height, W = a_.body_width, hl = a_.head_length, hh = a_.head_height;
  // The floor of 0.45 of the head's height keeps the neck's base wider than its 0.42 end at the
  // skull, so a thin neck still tapers toward the head. The start point is set back and down from
  // the neck bone, which buries the base in the chest.
  float base = std::max(W * a_.neck_thickness * 0.55f, hh * 0.45f);
  Vec3 neck0 = on("Neck", {0, -base * 0.2f, -base * 0.5f});
  Vec3 head0 = at("Head");
  capsule("Neck", neck0, head0, base, hh * 0.42f, base * 0.6f, BodyPart::Neck);
  if (a_.mane > 0)
    capsule("Neck", on("Neck", {0, base * 0.7f, 0}), on("Neck", {0, hh * 0.35f, a_.neck_length * 0.8f}), base * 0.35f * a_.mane + 0.01f,
            hh * 0.15f * a_.mane + 0.005f, base * 0.4f, BodyPart::Mane);
  // Cranium, muzzle and jaw.
  ellipsoid("Head", on("Head", {0, hh * 0.05f, hl * 0.18f}), {hh * 0.46f * a_.head_width, hh * 0.5f, std::max(hl * 0.3f, hh * 0.45f)}, hh * 0.25f,
            BodyPart::Head, turn("Head"));
  // A muzzle of 0 adds neither snout nor lower jaw, leaving the front of the face free for a beak.
  if (a_.muzzle > 0) {
    float mw = hh * 0.5f * a_.muzzle_width;
    capsule("Head", on("Head", {0, -hh * 0.04f, hl * 0.25f}), on("Head", {0, -hh * 0.1f, hl * (0.5f + 0.45f * a_.muzzle)}), mw,
            mw * 0.8f, hh * 0.2f, BodyPart::Muzzle);
    // A wide head (the crocodile's) carries a flat snout as wide as the skull.
    if (a_.head_width > 1)
      ellipsoid("Head", on("Head", {0, -hh * 0.08f, hl * (0.35f + 0.25f * a_.muzzle)}),
                {hh * 0.4f * a_.head_width, std::max(mw, hh * 0.2f), hl * (0.18f + 0.3f * a_.muzzle)}, hh * 0.2f, BodyPart::Muzzle,
                turn("Head"));
    // Measured from the Jaw bone, which is 0.35 of the head's length forward, so this ends at 0.5
    // + 0.45 * muzzle, exactly as far forward as the upper muzzle. Being on the Jaw bone, it moves
    // when that bone turns.
    capsule("Jaw", on("Jaw", {0, hh * 0.1f, -hl * 0.2f}), on("Jaw", {0, hh * 0.12f, hl * (0.15f + 0.45f * a_.muzzle)}), mw * 0.6f, mw * 0.45f,
            hh * 0.15f, BodyPart::Muzzle);
  }
  if (a_.beak) {
    // A deep hooked bill, the bird's whole face.
    capsule("Head", on("Head", {0, -hh * 0.05f, hl * 0.3f}), on("Head", {0, -hh * 0.2f, hl * 1.05f}), hh * 0.42f, hh * 0.12f, hh * 0.2f,
            BodyPart::Horn);
    // Ends at 0.9 of the head's length, short of the upper bill's 1.05, so the upper half
    // overhangs. It lies on the Jaw bone, so the bill can open.
    capsule("Jaw", on("Jaw", {0, hh * 0.1f, 0}), on("Jaw", {0, hh * 0.2f, hl * 0.55f}), hh * 0.25f, hh * 0.08f, hh * 0.15f, BodyPart::Horn);
  }
  // Ears.
  if (a_.ears != AnimalEars::None && a_.ear_length > 0)
    for (float side : {-1.0f, 1.0f}) {
      float len = hh * a_.ear_length;
      Vec3 root = on("Head", {side * hh * 0.28f, hh * 0.38f, -hl * 0.02f});
      Vec3 dir;
      float w0, w1;
      switch (a_.ears) {
        case AnimalEars::Long: dir = {side * 0.15f, 1, -0.25f}, w0 = len * 0.16f, w1 = len * 0.1f; break;
        case AnimalEars::Round: dir = {side * 0.9f, 0.5f, -0.1f}, w0 = len * 0.42f, w1 = len * 0.3f; break;
        default: dir = {side * 0.6f, 0.85f, -0.3f}, w0 = len * 0.3f, w1 = len * 0.04f; break;
      }
      dir = (turn("Head") * dir).normalized();
      // The ear's tubes take the head's forward as their `up`, the direction of the height radius.
      // The thin radius therefore points forward and the wide one across, giving a flat ear that
      // faces ahead.
      Vec3 flat = (turn("Head") * Vec3{0, 0, 1}).normalized();
      float thick = std::max(len * 0.05f, 0.004f);
      Vec3 tip = root + dir * len;
      // Elephants' ears are flaps that lie back along the neck.
      if (a_.ears == AnimalEars::Round && len > hh * 0.8f) {
        root = on("Head", {side * hh * 0.42f, hh * 0.1f, -hl * 0.05f});
        dir = (turn("Head") * Vec3{side * 0.35f, -0.3f, -0.6f}).normalized();
        tip = root + dir * len * 0.7f;
        tube({{"Head", root, len * 0.3f, thick}, {"Head", root + dir * len * 0.35f, len * 0.55f, thick},
              {"Head", tip, len * 0.3f, thick}},
             BodyPart::Ear, Vec3{side, 0, 0}, 6);
        continue;
      }
      tube({{"Head", root, w0, thick}, {"Head", root + dir * (len * 0.5f), (w0 + w1) * 0.55f, thick}, {"Head", tip, w1, thick * 0.7f}},
           BodyPart::Ear, flat, 6);
    }
  (void)H;
}

void BodyPlan::legs() {
  float H = a_.body_height, lt = a_.leg_thickness;
  for (int i = a_.biped ? 2 : 0; i < 4; ++i) {
    const char* up = kLegNames[i][0];
    const char* shin = kLegNames[i][1];
    const char* hoof = kLegNames[i][2];
    bool front = i < 2;
    float thigh = lt * (front ? 0.55f : 0.68f) * (a_.biped ? 1.7f : 1.0f);
    // The floor on the taper and the added 0.08 keep the knee thicker than the shin. On four legs,
    // a thickness of 0.1 with taper 0.5 gives a knee radius of 0.033 over a shin of 0.025.
    float knee = lt * 0.5f * std::max(a_.leg_taper, 0.35f) * (a_.biped ? 1.5f : 1.0f) + lt * 0.08f;
    float cannon = lt * 0.5f * a_.leg_taper * (a_.biped ? 1.2f : 1.0f);
    // The thigh grows out of the body: its top sits inside the torso.
    Vec3 top = at(up) + Vec3{0, H * 0.22f, front ? H * 0.04f : -H * 0.06f};
    Vec3 k = at(shin);
    Vec3 foot = at(hoof);
    if (far_) {
      // The distant leg is one slim tube, thigh to foot.
      float fr = a_.feet == AnimalFeet::Pad ? cannon * 1.35f : cannon * 1.1f;
      tube({{up, top, thigh, thigh}, {up, lerp(top, k, 0.5f), thigh * 0.8f, thigh * 0.85f}, {shin, k, knee, knee},
            {shin, lerp(k, foot, 0.6f), cannon, cannon}, {hoof, Vec3{foot.x, 0.004f, foot.z + cannon * 0.3f}, fr, fr * 0.7f}},
           BodyPart::Leg, {0, 1, 0}, 0, true);
      continue;
    }
    // The thigh is a soft shape so that it melts into the torso. The shin tubes below start half a
    // knee radius above the joint, inside the thigh's end, which hides the seam when the knee
    // bends.
    capsule(up, top, k, thigh, knee * 1.1f, thigh * 0.9f, BodyPart::Leg);
    float fr = cannon;
    Vec3 fwd{0, 0, 1};
    switch (a_.feet) {
      case AnimalFeet::Hoof:
        tube({{shin, k + Vec3{0, knee * 0.5f, 0}, knee, knee * 1.05f}, {shin, lerp(k, foot, 0.55f), cannon, cannon * 1.1f},
              {shin, foot + Vec3{0, lt * 0.55f, 0}, cannon * 1.15f, cannon * 1.2f},
              {hoof, Vec3{foot.x, std::max(lt * 0.3f, 0.01f), foot.z + cannon * 0.2f}, cannon * 1.15f, cannon * 1.15f},
              {hoof, Vec3{foot.x, 0.004f, foot.z + cannon * 0.45f}, cannon * 1.1f, cannon * 0.5f}},
             BodyPart::Leg, {0, 1, 0}, 0, true);
        break;
      case AnimalFeet::Pad:
        fr = cannon * 1.35f;
        tube({{shin, k + Vec3{0, knee * 0.5f, 0}, knee, knee}, {shin, lerp(k, foot, 0.5f), cannon * 1.05f, cannon * 1.05f},
              {hoof, foot + Vec3{0, lt * 0.25f, 0}, fr, fr}, {hoof, Vec3{foot.x, 0.004f, foot.z}, fr * 1.02f, fr * 0.6f}},
             BodyPart::Leg, {0, 1, 0}, 0, true);
        break;
      case AnimalFeet::Paw:
      case AnimalFeet::Claw: {
        // How far the toes reach forward of the hoof bone. For a leg thickness of 0.1 that is 14
        // cm for a clawed biped, 9 cm for claws on four legs and 6 cm for a paw.
        float toe = a_.feet == AnimalFeet::Claw ? lt * (a_.biped ? 1.4f : 0.9f) : lt * 0.6f;
        tube({{shin, k + Vec3{0, knee * 0.5f, 0}, knee, knee}, {shin, lerp(k, foot, 0.6f), cannon, cannon},
              {hoof, foot + Vec3{0, cannon * 1.1f, 0}, cannon * 1.1f, cannon * 1.1f},
              {hoof, Vec3{foot.x, cannon * 0.55f, foot.z + toe * 0.5f}, cannon * 1.25f, cannon * 0.6f},
              {hoof, Vec3{foot.x, cannon * 0.35f, foot.z + toe}, cannon * 0.9f, cannon * 0.35f}},
             BodyPart::Leg, {0, 1, 0}, 0, true);
        break;
      }
    }
    (void)fwd;
  }
  if (a_.biped)
    for (const char* arm : {"Arm_L", "Arm_R"}) {
      Vec3 s = at(arm);
      // The arm has no thickness of its own in the shape and borrows 0.35 of the leg's. All its
      // rings are on one bone, so the arm swings stiffly from the shoulder.
      float r = a_.leg_thickness * 0.35f;
      tube({{arm, s + Vec3{0, r, -r}, r * 1.2f, r * 1.2f}, {arm, s + Vec3{0, -a_.body_height * 0.2f, a_.body_height * 0.12f}, r, r},
            {arm, s + Vec3{0, -a_.body_height * 0.3f, a_.body_height * 0.28f}, r * 0.6f, r * 0.4f}},
           BodyPart::Leg, {0, 1, 0}, 6);
    }
}

void BodyPlan::tail() {
  // With no length the two tail bones coincide, and there would be no direction to normalise.
  if (a_.tail_length <= 0) return;
  float t = a_.tail_thickness;
  Vec3 t0 = at("Tail"), t1 = at("TailTip");
  Vec3 dir = (t1 - t0).normalized();
  // The TailTip bone is halfway along, so going on by half the length gives the tail's true end.
  Vec3 end = t1 + dir * (a_.tail_length * 0.5f);
  switch (a_.tail) {
    case AnimalTail::Heavy:
      // A reptile's tail is the body going on: thick at the root, melting into the hips.
      capsule("Tail", t0 - dir * (t * 0.8f), t1, std::max(t * 0.95f, a_.body_height * 0.3f), t * 0.55f, t * 0.8f, BodyPart::Tail);
      capsule("TailTip", t1, end, t * 0.55f, t * 0.08f, t * 0.3f, BodyPart::Tail);
      break;
    case AnimalTail::Bushy:
      capsule("Tail", t0, t1, t * 0.45f, t * 0.7f, t * 0.6f, BodyPart::Tail);
      capsule("TailTip", t1, end, t * 0.7f, t * 0.3f, t * 0.6f, BodyPart::Tail);
      break;
    case AnimalTail::Scut:
      ellipsoid("Tail", t0 + dir * (a_.tail_length * 0.25f), {t * 0.9f, t, a_.tail_length * 0.45f}, t * 0.6f, BodyPart::Tail,
                Quat::look_rotation(dir));
      break;
    case AnimalTail::Thin:
    case AnimalTail::Tuft: {
      // The ring before it has a radius of 0.35 t, so a tuft swells to 1.3 t at the end while a
      // thin tail keeps narrowing to 0.25 t.
      float tip = a_.tail == AnimalTail::Tuft ? t * 1.3f : t * 0.25f;
      tube({{"Tail", t0 - dir * (t * 0.5f), t * 0.6f, t * 0.6f}, {"Tail", lerp(t0, t1, 0.6f), t * 0.45f, t * 0.45f},
            {"TailTip", t1, t * 0.35f, t * 0.35f}, {"TailTip", lerp(t1, end, 0.7f), tip, tip}, {"TailTip", end, tip * 0.7f, tip * 0.7f}},
           BodyPart::Tail, {0, 1, 0}, 6);
      break;
    }
  }
}

// `side` is -1 or 1 and mirrors the x offsets. `w` takes an offset in the head's frame, measured
// from the antler's root, into root space, and the whole antler lies on the Head bone so it stays
// rigid.
void BodyPlan::antlers(float side) {
  float hh = a_.head_height, hl = a_.head_length, reach = a_.horn_length;
  Quat hr = turn("Head");
  Vec3 root = on("Head", {side * hh * 0.24f, hh * 0.45f, hl * 0.02f});
  auto w = [&](Vec3 local) { return root + hr * local; };
  float r = std::max(reach * 0.045f, 0.01f);
  if (a_.antlers == AnimalAntlers::Palmate) {
    // A short beam out to the side, then the broad palm with its fringe of points.
    Vec3 beam = w({side * reach * 0.3f, reach * 0.12f, 0});
    tube({{"Head", root, r * 1.2f, r * 1.2f}, {"Head", beam, r, r}}, BodyPart::Horn, {0, 1, 0}, 6);
    Vec3 palm0 = beam, palm1 = w({side * reach * 0.75f, reach * 0.38f, -reach * 0.05f}), palm2 = w({side * reach * 1.05f, reach * 0.55f, 0});
    Vec3 up = hr * Vec3{-side * 0.35f, 0.55f, 0.75f};  // the palm faces forward and up, cupped inwards
    tube({{"Head", palm0, reach * 0.14f, r * 0.6f}, {"Head", palm1, reach * 0.42f, r * 0.55f}, {"Head", palm2, reach * 0.3f, r * 0.5f}},
         BodyPart::Horn, up, 8);
    for (int i = 0; i < (far_ ? 0 : 4); ++i) {
      // Spreads the four points from back to front: f runs -0.3, -0.1, 0.1, 0.3. The same value
      // tilts each point, so the fringe fans out.
      float f = -0.3f + 0.2f * static_cast<float>(i);
      Vec3 base = w({side * reach * (0.85f + 0.05f * static_cast<float>(i)), reach * 0.5f, reach * f});
      tube({{"Head", base, r * 0.6f, r * 0.6f}, {"Head", base + hr * Vec3{side * reach * 0.08f, reach * 0.22f, reach * f * 0.3f}, r * 0.15f, r * 0.15f}},
           BodyPart::Horn, {0, 1, 0}, 4);
    }
    return;
  }
  // Branched: the main beam sweeps up, out and back, then forward, with tines rising from it.
  Vec3 p1 = w({side * reach * 0.25f, reach * 0.35f, -reach * 0.2f});
  Vec3 p2 = w({side * reach * 0.45f, reach * 0.7f, -reach * 0.15f});
  Vec3 p3 = w({side * reach * 0.4f, reach * 0.95f, reach * 0.12f});
  tube({{"Head", root, r * 1.3f, r * 1.3f}, {"Head", p1, r, r}, {"Head", p2, r * 0.8f, r * 0.8f}, {"Head", p3, r * 0.25f, r * 0.25f}},
       BodyPart::Horn, {0, 1, 0}, 5);
  Vec3 brow = w({side * reach * 0.1f, reach * 0.12f, reach * 0.02f});
  tube({{"Head", brow, r * 0.7f, r * 0.7f}, {"Head", w({side * reach * 0.15f, reach * 0.25f, reach * 0.3f}), r * 0.2f, r * 0.2f}},
       BodyPart::Horn, {0, 1, 0}, 4);
  for (float t : {0.45f, 0.75f}) {
    if (far_ && t > 0.5f) break;  // from afar the beam and one tine read as antlers
    // The first tine starts at (0.45 - 0.3) / 0.4 = 0.375 of the way from p1 to p2, the second a
    // fifth of the way from p2 to p3. Both bases lie on the straight line between two beam points,
    // so they have to follow if the beam is reshaped.
    Vec3 base = t < 0.6f ? lerp(p1, p2, (t - 0.3f) / 0.4f) : lerp(p2, p3, 0.2f);
    tube({{"Head", base, r * 0.6f, r * 0.6f}, {"Head", base + hr * Vec3{side * reach * 0.05f, reach * 0.3f, reach * 0.12f}, r * 0.15f, r * 0.15f}},
         BodyPart::Horn, {0, 1, 0}, 4);
  }
}

void BodyPlan::horns(float side) {
  float hh = a_.head_height, hl = a_.head_length, reach = a_.horn_length;
  Quat hr = turn("Head");
  Vec3 root = on("Head", {side * hh * 0.3f, hh * 0.42f, -hl * 0.02f});
  auto w = [&](Vec3 local) { return root + hr * local; };
  float r = std::max(reach * 0.11f, 0.008f);
  switch (a_.horns) {
    case AnimalHorns::Curved:  // out to the side, then up and forward
      tube({{"Head", root, r, r}, {"Head", w({side * reach * 0.45f, reach * 0.05f, 0}), r * 0.85f, r * 0.85f},
            {"Head", w({side * reach * 0.75f, reach * 0.35f, reach * 0.1f}), r * 0.5f, r * 0.5f},
            {"Head", w({side * reach * 0.7f, reach * 0.6f, reach * 0.25f}), r * 0.1f, r * 0.1f}},
           BodyPart::Horn, {0, 1, 0}, 6);
      break;
    case AnimalHorns::Swept:  // up and back in a long lyre
      tube({{"Head", root, r * 0.7f, r * 0.7f}, {"Head", w({side * reach * 0.08f, reach * 0.45f, -reach * 0.25f}), r * 0.55f, r * 0.55f},
            {"Head", w({side * reach * 0.12f, reach * 0.8f, -reach * 0.55f}), r * 0.35f, r * 0.35f},
            {"Head", w({side * reach * 0.08f, reach * 0.95f, -reach * 0.62f}), r * 0.08f, r * 0.08f}},
           BodyPart::Horn, {0, 1, 0}, 5);
      break;
    case AnimalHorns::Short:
      tube({{"Head", root, r, r}, {"Head", w({side * reach * 0.2f, reach * 0.8f, 0}), r * 0.1f, r * 0.1f}}, BodyPart::Horn, {0, 1, 0}, 5);
      break;
    case AnimalHorns::None: break;
  }
}

void BodyPlan::extras() {
  float hh = a_.head_height, hl = a_.head_length, H = a_.body_height, L = a_.body_length;
  Quat hr = turn("Head");
  for (float side : {-1.0f, 1.0f}) {
    if (a_.antlers != AnimalAntlers::None) antlers(side);
    if (a_.horns != AnimalHorns::None) horns(side);
    if (a_.tusks) {
      // An animal with a trunk gets tusks nearly as long as its head, rooted near the middle of
      // the face. The others get short ones near the end of the snout.
      bool long_tusks = a_.trunk;
      float len = long_tusks ? hl * 0.9f : hh * 0.25f, r = long_tusks ? hh * 0.06f : hh * 0.05f;
      Vec3 root = on("Head", {side * hh * 0.22f, -hh * 0.3f, hl * (long_tusks ? 0.45f : 0.8f)});
      auto w = [&](Vec3 local) { return root + hr * local; };
      tube({{"Head", root, r, r}, {"Head", w({side * len * 0.1f, -len * 0.45f, len * 0.45f}), r * 0.85f, r * 0.85f},
            {"Head", w({side * len * 0.15f, -len * 0.35f, len * 0.95f}), r * 0.3f, r * 0.3f}},
           BodyPart::Horn, {0, 1, 0}, 6);
    }
  }
  if (a_.trunk) {
    // Hangs from the face and curls forward at the end.
    Vec3 root = on("Head", {0, -hh * 0.05f, hl * 0.55f});
    auto w = [&](Vec3 local) { return root + hr * local; };
    float r = hh * 0.2f;
    // The trunk counts as Muzzle, so it fades from the coat to the muzzle's colour along its
    // length. colour() leaves out the dark nose tip for animals with a trunk, which would
    // otherwise blacken its end.
    tube({{"Head", root, r * 1.2f, r}, {"Head", w({0, -hh * 0.5f, hl * 0.2f}), r * 0.85f, r * 0.8f},
          {"Head", w({0, -hh * 1.0f, hl * 0.22f}), r * 0.65f, r * 0.6f}, {"Head", w({0, -hh * 1.45f, hl * 0.12f}), r * 0.5f, r * 0.5f},
          {"Head", w({0, -hh * 1.7f, hl * 0.2f}), r * 0.42f, r * 0.42f}},
         BodyPart::Muzzle, {0, 0, 1}, 8);
  }
  if (a_.crest) {
    Vec3 root = on("Head", {0, hh * 0.35f, 0});
    tube({{"Head", root, hh * 0.18f, hh * 0.14f}, {"Head", root + hr * Vec3{0, hh * 0.5f, -hl * 0.55f}, hh * 0.13f, hh * 0.12f},
          {"Head", root + hr * Vec3{0, hh * 0.75f, -hl * 1.1f}, hh * 0.08f, hh * 0.08f}},
         BodyPart::Horn, {1, 0, 0}, 6);
  }
  if (a_.plates) {
    // Two staggered rows of upright plates from the neck to the tail, tallest over the hips.
    const int n = 7;
    for (int i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(n - 1);
      // z runs from 0.45 of the length ahead of the spine to 0.55 behind it. The middle plate (i =
      // 3) has bulge 1 and is half the body's height tall; the first and last are 0.22 of it.
      float z = lerpf(L * 0.45f, -L * 0.55f, t) + at("Spine").z;
      float side = i % 2 ? 1.0f : -1.0f;
      // Each plate lies on a single bone so it doesn't bend. With a level back the limits are 0.24
      // and -0.15 of the body's length, which puts two plates on the chest, two on the spine and
      // three on the hips.
      const char* b = z > at("Chest").z - L * 0.1f ? "Chest" : z > at("Spine").z - L * 0.15f ? "Spine" : "Hips";
      float bulge = std::sin(t * tl::kPi);
      float top_y = at("Spine").y + H * (0.45f + 0.05f * bulge);
      float size = H * (0.22f + 0.28f * bulge);
      Vec3 base{side * a_.body_width * 0.08f, top_y - size * 0.2f, z};
      tube({{b, base, size * 0.45f, size * 0.04f + 0.01f}, {b, base + Vec3{side * size * 0.05f, size * 0.6f, 0}, size * 0.35f, size * 0.04f + 0.01f},
            {b, base + Vec3{side * size * 0.08f, size, 0}, size * 0.05f, size * 0.02f + 0.005f}},
           BodyPart::Plate, {1, 0, 0}, 6);
    }
    for (float side : {-1.0f, 1.0f}) {
      Vec3 base = at("TailTip") + Vec3{side * a_.tail_thickness * 0.3f, a_.tail_thickness * 0.3f, -a_.tail_length * 0.25f};
      tube({{"TailTip", base, a_.tail_thickness * 0.12f, a_.tail_thickness * 0.12f},
            {"TailTip", base + Vec3{side * a_.tail_thickness * 0.8f, a_.tail_thickness * 0.8f, -a_.tail_thickness * 0.4f}, 0.01f, 0.01f}},
           BodyPart::Horn, {0, 1, 0}, 5);
    }
  }
}

// Where the eyes sit, for the colour rule.
Color BodyPlan::colour(const art::SurfacePoint& p) const {
  // Works on points in root space, so it has to run before grow() moves the mesh into the hips'
  // space. The rules are layers and later ones cover earlier ones: shading, hooves, rump, spots,
  // stripes, then eyes, which return at once so that no pattern hides them.
  const AnimalShape& a = a_;
  float H = a.body_height, hh = a.head_height, hl = a.head_length;
  Vec3 n = p.normal;
  Color c = a.coat;
  bool furred = p.part == BodyPart::Body || p.part == BodyPart::Neck || p.part == BodyPart::Head || p.part == BodyPart::Hump ||
                p.part == BodyPart::Mane || p.part == BodyPart::Tail || p.part == BodyPart::Leg || p.part == BodyPart::Ear;
  switch (p.part) {
    case BodyPart::Horn: return mix(darker(a.accent, 0.8f), a.accent, p.along);
    case BodyPart::Plate: return mix(darker(a.accent, 0.75f), a.accent, smooth(0.2f, 0.9f, p.along));
    case BodyPart::Muzzle: c = mix(a.coat, a.muzzle_color, smooth(0.2f, 0.8f, p.along)); break;
    case BodyPart::Mane: c = mix(a.back, a.accent, 0.25f); break;
    default: break;
  }
  if (furred) {
    // Sun-bleached flanks, a darker back.
    c = mix(c, a.back, smooth(0.25f, 0.9f, n.y) * 0.85f);
    if (a.back_stripe) c = mix(c, darker(a.back, 0.7f), smooth(0.8f, 0.97f, n.y));
    if (a.pale_belly && (p.part == BodyPart::Body || p.part == BodyPart::Neck || p.part == BodyPart::Head || p.part == BodyPart::Tail))
      c = mix(c, a.under, smooth(-0.15f, -0.65f, n.y));
    if (p.part == BodyPart::Leg) {
      // Inner legs pale, the lower leg darker down to the foot.
      float inner = std::fabs(p.position.x) < std::fabs(p.position.x + n.x * 0.05f) ? 0.0f : 1.0f;
      if (a.pale_belly) c = mix(c, a.under, inner * 0.4f);
      if (p.position.y < legs_total(a) * 0.45f) c = mix(c, darker(a.coat, 0.75f), smooth(legs_total(a) * 0.45f, 0.0f, p.position.y) * 0.6f);
    }
  }
  // Comes after the fur so the foot's colour replaces it outright. A leg thickness of 0.1 colours
  // everything below 5.7 cm.
  if (p.part == BodyPart::Leg && p.position.y < std::max(a.leg_thickness * 0.55f, 0.02f) + 0.002f) c = a.hoof;
  if (a.rump_patch && (p.part == BodyPart::Body || p.part == BodyPart::Tail) && n.z < -0.35f && p.position.y > a.hip_height)
    c = mix(c, a.under, smooth(-0.35f, -0.7f, n.z));
  if (a.spots && furred && p.part != BodyPart::Ear && n.y > -0.6f) {
    // Scattered spots: space is cut into cubes of 0.14 of the body's height, each holding one
    // shifted point, and a surface point within 0.3 of a cube of the nearest one is in a spot. On
    // a body 1 m high the cubes are 14 cm and a spot's radius at most 4.2 cm.
    float cell = H * 0.14f;
    Vec3 q = p.position * (1.0f / cell);
    float best = 9;
    // floor rather than a plain cast, which rounds toward zero and would merge the cubes on both
    // sides of the origin into one.
    int cx = static_cast<int>(std::floor(q.x)), cy = static_cast<int>(std::floor(q.y)), cz = static_cast<int>(std::floor(q.z));
    // A neighbouring cube's point can be nearer than the own cube's, so all 27 are looked at; with
    // only the own cube, spots would be cut off at its faces.
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int x = cx + dx, y = cy + dy, z = cz + dz;
          Vec3 f{static_cast<float>(x) + art::hash01(x, y * 131 + z, 7), static_cast<float>(y) + art::hash01(y, z * 71 + x, 11),
                 static_cast<float>(z) + art::hash01(z, x * 37 + y, 13)};
          best = std::min(best, (q - f).length());
        }
    if (best < 0.3f) c = mix(c, a.accent, 0.9f);
  }
  if (a.stripes && (p.part == BodyPart::Body || p.part == BodyPart::Tail || p.part == BodyPart::Neck)) {
    if (a.rump_patch) {
      // The gazelle's dark flank band between the tan back and the white belly.
      float y0 = at("Spine").y - H * 0.22f;
      if (std::fabs(n.x) > 0.5f && std::fabs(p.position.y - y0) < H * 0.07f && p.part == BodyPart::Body) c = mix(c, a.accent, 0.85f);
    } else if (n.y > 0.0f) {
      // Bands across the body that repeat every 0.56 of its height along z. The sine exceeds 0.55
      // over a little under a third of each period, so the stripes are narrower than the gaps.
      // They fade out toward the flanks as the normal turns level.
      float band = std::sin(p.position.z / (H * 0.28f) * tl::kPi);
      if (band > 0.55f) c = mix(c, a.accent, 0.7f * smooth(0.0f, 0.4f, n.y));
    }
  }
  if (p.part == BodyPart::Head || p.part == BodyPart::Muzzle) {
    for (float side : {-1.0f, 1.0f}) {
      Vec3 eye = on("Head", {side * hh * 0.42f, hh * 0.18f, hl * 0.3f});
      if ((p.position - eye).length() < std::max(hh * 0.11f, 0.012f)) return Color{0.04f, 0.03f, 0.03f, 1};
    }
    if (p.part == BodyPart::Muzzle && p.along > 0.92f && !a.trunk) c = darker(a.muzzle_color, 0.55f);
  }
  if (p.part == BodyPart::Ear) c = mix(c, darker(a.back, 0.6f), smooth(0.6f, 1.0f, p.along));
  return c;
}

std::shared_ptr<const tl::MeshSkeleton> skeleton_for(const std::vector<AnimalBoneRest>& bones) {
  Rest r = rest_of(bones);
  auto sk = std::make_shared<tl::MeshSkeleton>();
  tl::Mat4 hips = tl::Mat4::trs(r.pos[0], r.rot[0], Vec3::one());
  for (size_t i = 0; i < bones.size(); ++i) {
    // Builds the path from the top bone down, as in "Hips/Spine/Chest/Neck", without the root
    // object. The clips name their curves the same way.
    std::string path = bones[i].name;
    for (int p = bones[i].parent; p >= 0; p = bones[static_cast<size_t>(p)].parent) path = bones[static_cast<size_t>(p)].name + "/" + path;
    sk->bone_paths.push_back(path);
    // Mesh space is the hips' rest space: to the bone's space is inverse(bone) * hips.
    sk->inverse_bind.push_back(rigid_inverse(r.pos[i], r.rot[i]) * hips);
  }
  return sk;
}

// Runs the whole chain for one level of detail; any budget below the near one selects the distant
// style of legs and antlers. plan() has to come before build_surface, whose colour callback goes
// back to the same BodyPlan.
std::shared_ptr<tl::MeshData> grow(const AnimalShape& a, const std::vector<AnimalBoneRest>& bones, int budget, int sides) {
  BodyPlan plan(a, bones);
  art::SurfaceBuild b = plan.plan(budget, sides, budget < kAnimalNearTriangles);
  tl::MeshData m = art::build_surface(b, [&](const art::SurfacePoint& p) { return plan.colour(p); });
  // Into the hips' rest space, where the mesh renderer sits.
  Rest r = rest_of(bones);
  tl::Mat4 to_hips = rigid_inverse(r.pos[0], r.rot[0]);
  Quat inv = r.rot[0].inverse();
  // Positions get the full inverse of the hips' rest pose, normals only its rotation. The bounds
  // are worked out again afterwards because they depend on the moved positions.
  for (auto& p : m.positions) p = to_hips.transform_point(p);
  for (auto& n : m.normals) n = inv * n;
  m.recompute_bounds();
  m.skeleton = skeleton_for(bones);
  return std::make_shared<tl::MeshData>(std::move(m));
}

}  // namespace

// The returned reference stays good for the life of the program: a std::map doesn't move its
// entries when others are added, and none are removed here. The lock is held while a skeleton is
// built, so each is made once.
const std::vector<AnimalBoneRest>& animal_skeleton(AnimalKind kind) {
  static std::mutex mu;
  static std::map<int, std::vector<AnimalBoneRest>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto key = static_cast<int>(kind);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  return cache[key] = make_skeleton(animal_shape(kind));
}

// Builds afresh on each call; animal_mesh is the cached way in. The distant model is attached to
// the near one before that becomes const, so callers handle a single mesh.
std::shared_ptr<const tl::MeshData> build_animal_mesh(AnimalKind kind) {
  const AnimalShape& a = animal_shape(kind);
  const auto& bones = animal_skeleton(kind);
  auto near = grow(a, bones, kAnimalNearTriangles, 8);
  auto far = grow(a, bones, kAnimalFarTriangles, 4);
  near->far_detail = far;
  near->far_from = kAnimalFarFrom;
  return near;
}

std::shared_ptr<const tl::MeshData> animal_mesh(AnimalKind kind) {
  static std::mutex mu;
  static std::map<int, std::shared_ptr<const tl::MeshData>> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(static_cast<int>(kind)); it != cache.end()) return it->second;
  }
  // Built without the lock, so a slow build doesn't hold up other kinds. Two threads may then
  // build the same kind at once; emplace keeps whichever arrives first, and both callers get that
  // one.
  auto near = build_animal_mesh(kind);
  std::lock_guard<std::mutex> lock(mu);
  return cache.emplace(static_cast<int>(kind), near).first->second;
}

// The names are in the order make_skeleton adds them, 20 for four legs and 16 for a biped, which
// has arms in place of front legs. A bone added there has to be added here as well.
const std::vector<std::string>& animal_bone_names(bool biped) {
  static const std::vector<std::string> quad = [] {
    std::vector<std::string> v{"Hips", "Spine", "Chest", "Neck", "Head", "Jaw"};
    for (auto& leg : kLegNames)
      for (auto* n : leg) v.emplace_back(n);
    v.emplace_back("Tail");
    v.emplace_back("TailTip");
    return v;
  }();
  static const std::vector<std::string> bi = [] {
    std::vector<std::string> v{"Hips", "Spine", "Chest", "Neck", "Head", "Jaw", "Arm_L", "Arm_R"};
    for (int i = 2; i < 4; ++i)
      for (auto* n : kLegNames[i]) v.emplace_back(n);
    v.emplace_back("Tail");
    v.emplace_back("TailTip");
    return v;
  }();
  return biped ? bi : quad;
}

// Creates one object per bone in its rest pose, nested as in the skeleton, so the clips' paths
// resolve from `root`. Mesh and material are shared between copies; only the objects belong to
// this animal.
AnimalBones build_animal_bones(tl::Scene& s, tl::Object& root, AnimalKind kind) {
  const auto& rest = animal_skeleton(kind);
  std::vector<tl::Object*> made;
  for (const AnimalBoneRest& b : rest) {
    tl::Object& o = s.create(b.name, b.parent < 0 ? &root : made[static_cast<size_t>(b.parent)]);
    o.local_position = b.position;
    o.local_rotation = b.rotation;
    made.push_back(&o);
  }
  auto find = [&](std::string_view n) -> tl::Object* {
    for (size_t i = 0; i < rest.size(); ++i)
      if (rest[i].name == n) return made[i];
    return nullptr;
  };
  AnimalBones out;
  out.root = &root;
  out.hips = find("Hips");
  out.spine = find("Spine");
  out.chest = find("Chest");
  out.neck = find("Neck");
  out.head = find("Head");
  out.jaw = find("Jaw");
  out.tail = find("Tail");
  // A biped has no front legs, so find() gives null for those two and `legs` holds just the back
  // pair.
  for (int i = 0; i < 4; ++i)
    if (tl::Object* leg = find(kLegNames[i][0])) out.legs.push_back(leg);
  auto& r = out.hips->add<tl::MeshRenderer>();
  r.mesh = animal_mesh(kind);
  r.skinned = true;
  r.set_material(animal_material());
  return out;
}

namespace {
// Keys are (seconds, rotation) pairs in rising order of time. A rotation is the bone's whole local
// one, so callers include the rest rotation in each key.
tl::AnimationCurve rot_curve(std::string path, std::vector<std::pair<float, Quat>> keys) {
  tl::AnimationCurve c;
  c.path = std::move(path);
  for (auto& [t, q] : keys) c.rotation.push_back({t, q});
  return c;
}

// Each clip is made once per kind and shared by every copy; builders may run on a loading
// thread. `add_curves` fills in what moves from the kind's shape and the body's pitch
// (bipeds lean forward).
tl::AnimationClipPtr kind_clip(AnimalKind kind, const char* name, float length, tl::WrapMode wrap,
                               void (*add_curves)(tl::AnimationClip& clip, const AnimalShape& a, float body_pitch)) {
  // The lock is held while add_curves runs, so that function must not ask for another clip:
  // std::mutex can't be locked twice by one thread.
  static std::mutex mu;
  static std::map<std::pair<int, std::string>, tl::AnimationClipPtr> cache;
  std::lock_guard<std::mutex> lock(mu);
  const auto key = std::make_pair(static_cast<int>(kind), std::string(name));
  // Found by kind and name alone; length, wrap and curves are ignored on a hit. Two different
  // clips therefore need different names.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const AnimalShape& a = animal_shape(kind);
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = name;
  clip->length = length;
  clip->wrap = wrap;
  add_curves(*clip, a, body_pitch(a));
  return cache[key] = clip;
}
}  // namespace

// A six-second loop: the neck stays up for two seconds, dips to graze and rises again while the
// tail sways. Each curve ends on its first key, so the loop shows no jump.
tl::AnimationClipPtr animal_idle_clip(AnimalKind kind) {
  return kind_clip(kind, "Idle", 6, tl::WrapMode::Loop, [](tl::AnimationClip& clip, const AnimalShape& a, float body_pitch) {
    Quat neck_up = Quat::euler(-a.neck_pitch, 0, 0);
    // Four-legged kinds lower the neck by 45 degrees, bipeds by 15. A neck held at 30 above level
    // thus dips to 15 below it, or to 15 above for a biped.
    Quat neck_down = Quat::euler(-a.neck_pitch + (a.biped ? 15.0f : 45.0f), 0, 0);
    // Neck path below the root: Hips/Spine/Chest/Neck.
    clip.curves.push_back(rot_curve("Hips/Spine/Chest/Neck", {{0, neck_up}, {2, neck_up}, {3, neck_down}, {4.5f, neck_down}, {6, neck_up}}));
    // Has to equal the head's rest rotation in make_skeleton, or the head would snap when the clip
    // starts.
    Quat head_level = Quat::euler(a.neck_pitch * 0.8f - body_pitch, 0, 0);
    clip.curves.push_back(rot_curve("Hips/Spine/Chest/Neck/Head", {{0, head_level}, {3, head_level * Quat::euler(0, 15, 0)}, {6, head_level}}));
    float droop = tail_droop(a);
    clip.curves.push_back(rot_curve("Hips/Tail", {{0, Quat::euler(droop, -12, 0)}, {1.5f, Quat::euler(droop, 12, 0)}, {3, Quat::euler(droop, -12, 0)},
                                                   {4.5f, Quat::euler(droop, 12, 0)}, {6, Quat::euler(droop, -12, 0)}}));
  });
}

// Folds the legs under the body within a second while the neck sinks until 1.2 s, and ClampForever
// then holds that pose. It only turns bones and doesn't move the hips.
tl::AnimationClipPtr animal_death_clip(AnimalKind kind) {
  return kind_clip(kind, "deer_died", 1.2f, tl::WrapMode::ClampForever, [](tl::AnimationClip& clip, const AnimalShape& a, float body_pitch) {
    Quat straight = Quat::euler(-body_pitch, 0, 0);
    const char* legs[4][2] = {{"Hips/Spine/Chest/FrontLeg_L", "Hips/Spine/Chest/FrontLeg_L/FrontShin_L"},
                              {"Hips/Spine/Chest/FrontLeg_R", "Hips/Spine/Chest/FrontLeg_R/FrontShin_R"},
                              {"Hips/BackLeg_L", "Hips/BackLeg_L/BackShin_L"},
                              {"Hips/BackLeg_R", "Hips/BackLeg_R/BackShin_R"}};
    for (int i = a.biped ? 2 : 0; i < 4; ++i) {
      // Front and back legs fold in opposite directions, and the shin bends back by 1.2 times the
      // angle: a front leg turns -70 and its shin +84, a back leg 60 and -72.
      float fold = i < 2 ? -70.0f : 60.0f;
      clip.curves.push_back(rot_curve(legs[i][0], {{0, straight}, {1.0f, straight * Quat::euler(fold, 0, 0)}}));
      clip.curves.push_back(rot_curve(legs[i][1], {{0, {}}, {1.0f, Quat::euler(-fold * 1.2f, 0, 0)}}));
    }
    Quat neck_up = Quat::euler(-a.neck_pitch, 0, 0);
    clip.curves.push_back(rot_curve("Hips/Spine/Chest/Neck", {{0, neck_up}, {1.2f, Quat::euler(a.biped ? 20.0f : 30.0f, 0, 0)}}));
  });
}

tl::AnimationClipPtr animal_run_clip(AnimalKind kind) {
  return kind_clip(kind, "Run", 0.6f, tl::WrapMode::Loop, [](tl::AnimationClip& clip, const AnimalShape& a, float body_pitch) {
    // The upper leg's rest rotation, which cancels the body's pitch. The swing is applied on top
    // of it, so legs swing evenly about the vertical on a sloping back too.
    Quat straight = Quat::euler(-body_pitch, 0, 0);
    const char* legs[4] = {"Hips/Spine/Chest/FrontLeg_L", "Hips/Spine/Chest/FrontLeg_R", "Hips/BackLeg_L", "Hips/BackLeg_R"};
    for (int i = a.biped ? 2 : 0; i < 4; ++i) {
      // Diagonal pairs move together, front left with back right, as in a trot. For a biped this
      // leaves legs 2 and 3 in opposite phase, an ordinary stride.
      float swing = (i == 0 || i == 3) ? 30.0f : -30.0f;
      clip.curves.push_back(rot_curve(legs[i], {{0, straight * Quat::euler(swing, 0, 0)},
                                                 {0.3f, straight * Quat::euler(-swing, 0, 0)},
                                                 {0.6f, straight * Quat::euler(swing, 0, 0)}}));
    }
  });
}
