in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec4 v_params;   // glyph?, radial (0 off, 1 clockwise, 2 counter-clockwise), amount, start angle
uniform sampler2D u_tex;
layout(location = 0) out vec4 o_color;
void main() {
#if TEXTURED
  vec4 t = texture(u_tex, v_uv);
  vec4 c = v_params.x > 0.5 ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t;
#else
  vec4 c = v_color;  // a plain quad: its white texture would change nothing
#endif
  if (v_params.y > 0.5 && v_params.z < 0.9999) {
    vec2 p = v_local - vec2(0.5);
    float a = (atan(p.y, p.x) - v_params.w) / 6.2831853;
    if (v_params.y > 1.5) a = -a;
    a = fract(a);
    if (a > v_params.z || v_params.z <= 0.0) discard;
  }
  o_color = c;
}
