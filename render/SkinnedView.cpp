/*
 * Builds the SkinnedInstance for a mesh with a skeleton: drawing settings are copied over, and
 * every bone path is looked up in the object tree to give that bone's matrix for this frame.
 */
#include "render/SkinnedView.h"

#include <string_view>

namespace tl {

namespace {

// Follows child names separated by slashes: "a/b" is child a, then its child b. The first match
// among siblings wins, a missing name gives null and an empty path the root.
const Object* find_path(const Object& root, std::string_view path) {
  const Object* o = &root;
  while (o && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Object* next = nullptr;
    for (auto& ch : o->children())
      if (ch->name == name) {
        next = ch.get();
        break;
      }
    o = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return o;
}

}  // namespace

bool add_skinned_instance(const Object& o, const MeshInstance& mi, DrawList& out) {
  if (!mi.mesh || !mi.mesh->skinned()) return false;
  const MeshSkeleton& sk = *mi.mesh->skeleton;
  const Object& root = o.parent() ? *o.parent() : o;
  SkinnedInstance s;
  s.mesh = mi.mesh;
  s.world = mi.world;
  s.color = mi.material.color;
  s.emissive = mi.material.emissive;
  s.unlit = mi.material.unlit;
  s.outline = mi.outline;
  s.layer = mi.layer;
  s.draw_distance = mi.draw_distance;
  s.bones.reserve(sk.bone_paths.size());
  for (size_t i = 0; i < sk.bone_paths.size(); ++i) {
    // A bone the tree lacks holds its part of the body where the mesh's own object is.
    const Object* b = find_path(root, sk.bone_paths[i]);
    // Applied right to left: mesh space to the bone's rest space, then to the world.
    Mat4 to_bone = i < sk.inverse_bind.size() ? sk.inverse_bind[i] : Mat4{};
    s.bones.push_back(b ? b->local_to_world() * to_bone : mi.world);
  }
  out.skinned.push_back(std::move(s));
  return true;
}

}  // namespace tl
