/*
 * Forwards each frame's input to the LookReceiver on the same object and does nothing without one.
 * The order of -50 is what places it ahead of the look controller.
 */
#include "platform/shooting/FpsInput.h"

#include "platform/shooting/LookReceiver.h"

namespace tl {

void FpsInput::on_frame() {
  auto* look = object().get<LookReceiver>();
  if (!look) return;
  const Input& in = engine().input();
  look->look_input({in.axis("Mouse X"), in.axis("Mouse Y")});
  look->move_input({in.axis("Horizontal"), 0, in.axis("Vertical")});
  look->jump_input(in.button("Jump"));
  // Sent on every frame the key is held; letting go sends nothing.
  if (in.key(boost_key)) look->boost_input(boost_mult);
}

TL_DESCRIBE(FpsInput) {
  t.order(-50).field("boost_key", &FpsInput::boost_key).field("boost_mult", &FpsInput::boost_mult);
}

}  // namespace tl
