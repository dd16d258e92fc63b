in vec3 v_color;  // lit and fogged at the corners
#if MASK
uniform vec2 u_mask;  // heat, outline
#endif
layout(location = 0) out vec4 o_color;
#if MASK
layout(location = 1) out vec4 o_mask;
#endif
void main() {
  o_color = vec4(v_color, 1.0);
#if MASK
  o_mask = vec4(u_mask, 0.0, 1.0);
#endif
}
