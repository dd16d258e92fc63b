// Built per pass and combination of effects, for the same reason as the fog:
//   THERMAL and/or TINT: the grade, reading the camera's picture drawn aside (COLD: the
//   thermal grade of what is far from anything hot, without reading the mask);
//   OUTLINE: the rim, reading only the mask, blended over the picture;
//   BLUR: the radial blur's taps, into a target of half or a quarter the size;
//   BLEND_BLUR: that blurred picture laid back over the sharp one, more of it the longer
//   the streak, so the middle stays sharp (SHARP: reading the sharp one, not blending).
uniform sampler2D u_scene;
uniform sampler2D u_mask;
uniform vec2 u_texel;         // 1 / full target size
uniform vec2 u_frag;          // gl_FragCoord to uv: u_texel, or n times it drawing at 1/n of the size
uniform vec2 u_frag_origin;   // where in its target such a smaller picture starts
uniform vec2 u_src_scale;     // uv to the half-size target's own
uniform vec4 u_region;        // the camera's viewport in uv: min xy, max zw
uniform vec4 u_outline_color;
uniform float u_outline_width;
uniform float u_blur;
uniform vec2 u_blur_center;   // uv
uniform vec4 u_tint;          // rgb, strength
layout(location = 0) out vec4 o_color;
const vec2 kDirs[8] = vec2[8](vec2(1, 0), vec2(-1, 0), vec2(0, 1), vec2(0, -1),
                              vec2(0.707, 0.707), vec2(-0.707, 0.707), vec2(0.707, -0.707), vec2(-0.707, -0.707));
vec2 inside(vec2 uv) { return clamp(uv, u_region.xy + u_texel * 0.5, u_region.zw - u_texel * 0.5); }
void main() {
  vec2 uv = (gl_FragCoord.xy - u_frag_origin) * u_frag;
#if OUTLINE
  // Outside an outlined mesh, within its width of one.
  float near = 0.0;
  if (texture(u_mask, uv).g < 0.5)
    for (int i = 0; i < 8; ++i) near = max(near, texture(u_mask, inside(uv + kDirs[i] * u_texel * u_outline_width)).g);
  o_color = vec4(u_outline_color.rgb, near * u_outline_color.a);
#elif BLUR
  vec3 c = vec3(0.0);
  for (int i = 0; i < 10; ++i) {
    float t = u_blur * 0.3 * float(i) / 9.0;
    c += texture(u_scene, inside(mix(uv, u_blur_center, t))).rgb;
  }
  o_color = vec4(c / 10.0, 1.0);
#elif BLEND_BLUR
  // The streak's length in pixels: under a pixel the taps all land on this one.
  float streak = u_blur * 0.3 * length((uv - u_blur_center) / u_texel);
  vec2 at = clamp(uv, u_region.xy + u_texel, u_region.zw - u_texel) * u_src_scale;
  vec3 blurred = texture(u_scene, at).rgb;
  float amount = clamp((streak - 0.5) / 2.5, 0.0, 1.0);
#if SHARP
  o_color = vec4(mix(texture(u_mask, uv).rgb, blurred, amount), 1.0);  // u_mask: the sharp picture
#else
  o_color = vec4(blurred, amount);
#endif
#else
  vec3 c = texture(u_scene, uv).rgb;
#if THERMAL || COLD
#if COLD
  // Where no hot mesh is near: no heat, no halo.
  const float heat = 0.0, glow = 0.0;
#else
  float heat = texture(u_mask, uv).r;
  float glow = 0.0;
  for (int i = 4; i < 8; ++i) glow += texture(u_mask, inside(uv + kDirs[i] * u_texel * 5.0)).r;
  glow *= 0.25;
#endif
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  vec3 world = vec3(0.015, 0.04, 0.055) + vec3(0.05, 0.2, 0.22) * l;
  // Hot bodies keep a little of their shading; heat bleeds out around them as a halo.
  vec3 hot = mix(vec3(1.0, 0.45, 0.08), vec3(1.0, 0.97, 0.8), clamp(0.35 + l, 0.0, 1.0));
  c = mix(world + vec3(1.0, 0.4, 0.05) * glow * 0.8, hot, heat);
#endif
#if TINT
  c = mix(c, c * u_tint.rgb, u_tint.a);
#endif
  o_color = vec4(c, 1.0);
#endif
}
