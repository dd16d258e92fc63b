/*
 * Applies the Snow choice when the component is created and leaves the button for the first frame.
 */
#include "services/Game_Handler.h"

TL_DESCRIBE(Game_Handler) {
  t.static_field("Snow", &Game_Handler::Snow)
      .field("skyboxes", &Game_Handler::skyboxes)
      .field("SnowSound", &Game_Handler::SnowSound)
      .field("ScopeCupemap", &Game_Handler::ScopeCupemap)
      .field("InfraredBtn", &Game_Handler::InfraredBtn);
}

void Game_Handler::on_created() {
  engine().audio_listener.pause = false;
  // One index serves both lists: snow uses entry 0, otherwise entry 1. A list too short for it
  // leaves that part unchanged.
  const size_t e = Snow ? 0 : 1;
  if (Snow && SnowSound) SnowSound->set_active(true);
  if (e < skyboxes.size()) engine().render_settings.skybox = skyboxes[e];
  if (ScopeMaterial && e < ScopeCupemap.size()) ScopeMaterial->set_texture("_Cube", ScopeCupemap[e]);
}

void Game_Handler::on_first_frame() {
  if (InfraredBtn) InfraredBtn->set_active(true);
}
