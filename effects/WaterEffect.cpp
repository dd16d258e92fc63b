#include "effects/WaterEffect.h"

TL_DESCRIBE(WaterEffect) {
  t.field("scrollSpeed", &WaterEffect::scrollSpeed).field("rend", &WaterEffect::rend).op("WaterMove", &WaterEffect::WaterMove);
}

void WaterEffect::on_first_frame() { invoke("WaterMove", 0); }

void WaterEffect::WaterMove() {
  const tl::Vec2 offset{static_cast<float>(engine().time().time) * scrollSpeed, 0};
  for (size_t i = 0; i < rend.size() && i < 4; ++i) {
    tl::Renderer* r = rend[i].get();
    if (!r) continue;
    for (auto& m : r->materials)
      if (m) m->set_texture_offset("_MainTex", offset);
  }
  // A zero delay lands in the next frame's delayed calls, so this runs once per frame.
  invoke("WaterMove", 0);
}
