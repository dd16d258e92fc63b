in vec3 v_world;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_tex;
layout(location = 0) out vec4 o_color;
#if MASK
layout(location = 1) out vec4 o_mask;  // only cameras with post effects have one
#endif
void main() {
  vec4 c = v_color * texture(u_tex, v_uv);
  o_color = vec4(apply_fog(c.rgb, v_world), c.a);
#if MASK
  o_mask = vec4(0.0, 0.0, 0.0, c.a);
#endif
}
