#pragma once
// The brain, heart and lungs zones of a target animal. They act alike (heavy damage to the
// animal's health and a dead body of their own, then the hit sound and the base hit), so
// they are one receiver; each is its own component type only so that scenes, scripts and
// the bullet's zone reading find it by the name the game uses.
#include <algorithm>
#include <cstddef>

#include "level/DamageManager.h"
#include "platform/shooting/HitReceiver.h"

class VitalZone : public tl::HitReceiver {
  TL_COMPONENT(VitalZone, tl::HitReceiver)
 public:
  int Suffix = 2;
  float DamageMult = 3;
  tl::Ref<DamageManager> damageManage;

  void OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) override;
  void on_first_frame() override;
};

// A component type name given as a template argument.
template <size_t N>
struct ZoneTypeName {
  char text[N];
  constexpr ZoneTypeName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <ZoneTypeName Name>
class NamedVitalZone final : public VitalZone {
 public:
  using Base = VitalZone;
  static constexpr const char* type_name = Name.text;
  const tl::TypeInfo& type() const override { return tl::type_of<NamedVitalZone>(); }
  std::unique_ptr<tl::Component> clone_component() const override { return std::make_unique<NamedVitalZone>(*this); }
  static void describe(tl::TypeBuilder&) {}  // every field is VitalZone's
};

using Hit_Brain = NamedVitalZone<"Hit_Brain">;
using Hit_Heart = NamedVitalZone<"Hit_Heart">;
using Hit_Lungs = NamedVitalZone<"Hit_Lungs">;
