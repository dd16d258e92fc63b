#pragma once
// The pieces the player rig is assembled from: art, clips, templates and rifle models.
#include <vector>

#include "content/common/ArtMesh.h"
#include "content/shooting/RifleTable.h"
#include "platform/core/Animation.h"
#include "platform/core/Engine.h"

namespace tl::shooting_parts {

inline constexpr int kBulletTemplatesPerRifle = 8;
// Templates below this index carry a cinematic camera rig.
inline constexpr int kCinematicBullets = 6;

struct RifleArt {
  art::MeshPtr body, bolt, magazine, scope;
};
RifleArt rifle_art(int rifle);
// The rifle's parts in one mesh, at their places on the rifle: the shop's model.
art::MeshPtr rifle_display_mesh(int rifle);
art::MeshPtr bullet_mesh(int variant);
art::MeshPtr fin_mesh();
art::MeshPtr shell_mesh();

// Clips of the rifle's animation component: "Idle", "Shoot", "Bolt" and "Reload".
std::vector<AnimationClipPtr> rifle_clips();
// Controllers used by the rig and the bullets (registered once per process).
void register_controllers();
inline constexpr const char* kGunViewController = "Animation/GunView";
inline constexpr const char* kBulletSpinController = "Animation/BulletSpin";
inline constexpr const char* kBulletCameraController = "Animation/BulletCamera";

// Scene templates, created once per scene and found by name afterwards.
Object& shell_template(Scene& s);
Object& impact_template(Scene& s);
Object& blood_template(Scene& s);
Object& bullet_template(Scene& s, int rifle, int variant);

// The in-hand rifle (its Gun still to be wired) and the display copy.
Object& rifle_model(Scene& s, Object& parent, int rifle);
Object& dummy_model(Scene& s, Object& parent, int rifle);

}  // namespace tl::shooting_parts
