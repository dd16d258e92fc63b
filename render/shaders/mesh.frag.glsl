in vec4 v_color;  // lit at the corners
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_tex;
#endif
#if FOG_PER_PIXEL
in vec3 v_world;
#endif
#if MASK
uniform vec2 u_mask;  // heat, outline
#endif
layout(location = 0) out vec4 o_color;
#if MASK
// Only cameras with post effects have a mask to write: every output costs each pixel.
layout(location = 1) out vec4 o_mask;
#endif
void main() {
  vec4 c = v_color;
#if TEXTURED
  c *= texture(u_tex, v_uv);
#endif
#if FOG_PER_PIXEL
  c.rgb = apply_fog(c.rgb, v_world);
#endif
  o_color = c;
#if MASK
  o_mask = vec4(u_mask, 0.0, c.a);
#endif
}
