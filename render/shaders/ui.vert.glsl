layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec4 a_params;
uniform vec2 u_screen;
flat out vec4 v_color;  // one colour per quad
#if SHADE != 0
out vec2 v_uv;
#endif
#if RADIAL
out vec2 v_local;
flat out vec4 v_params;
#endif
// The same pixels in every program, so the depth marked under the interface (UiPainter::
// mark_depth) is exactly what it later covers.
invariant gl_Position;
void main() {
  v_color = a_color;
#if SHADE != 0
  v_uv = a_uv;
#endif
#if RADIAL
  v_local = a_local;
  v_params = a_params;
#endif
  // At the near plane: marked depth there hides everything behind.
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, -1.0, 1.0);
}
