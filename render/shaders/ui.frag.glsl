// SHADE 0: one colour; 1: colour times a picture; 2: colour with a glyph's coverage.
// RADIAL: a pie fill of the quad (radial 1 clockwise, 2 counter-clockwise; amount; start angle).
flat in vec4 v_color;
#if SHADE != 0
in vec2 v_uv;
uniform sampler2D u_tex;
#endif
#if RADIAL
in vec2 v_local;
flat in vec4 v_params;
#endif
layout(location = 0) out vec4 o_color;
void main() {
#if SHADE == 1
  vec4 c = v_color * texture(u_tex, v_uv);
#elif SHADE == 2
  vec4 c = vec4(v_color.rgb, v_color.a * texture(u_tex, v_uv).r);
#else
  vec4 c = v_color;
#endif
#if RADIAL
  vec2 p = v_local - vec2(0.5);
  float a = (atan(p.y, p.x) - v_params.w) / 6.2831853;
  if (v_params.y > 1.5) a = -a;
  a = fract(a);
  if (a > v_params.z || v_params.z <= 0.0) discard;
#endif
  o_color = c;
}
