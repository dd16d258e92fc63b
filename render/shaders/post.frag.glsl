// Built per combination of effects (THERMAL, BLUR, TINT), for the same reason as the fog.
// OUTLINE is a pass of its own: it reads only the mask and is blended over the picture,
// inside the rectangle where outlined meshes can be, so it costs nothing elsewhere.
uniform sampler2D u_scene;
uniform sampler2D u_mask;
uniform vec2 u_texel;         // 1 / target size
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
vec3 graded(vec2 uv) {
  vec3 c = texture(u_scene, uv).rgb;
#if THERMAL
  float heat = texture(u_mask, uv).r;
  float glow = 0.0;
  for (int i = 4; i < 8; ++i) glow += texture(u_mask, inside(uv + kDirs[i] * u_texel * 5.0)).r;
  glow *= 0.25;
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  vec3 world = vec3(0.015, 0.04, 0.055) + vec3(0.05, 0.2, 0.22) * l;
  // Hot bodies keep a little of their shading; heat bleeds out around them as a halo.
  vec3 hot = mix(vec3(1.0, 0.45, 0.08), vec3(1.0, 0.97, 0.8), clamp(0.35 + l, 0.0, 1.0));
  c = mix(world + vec3(1.0, 0.4, 0.05) * glow * 0.8, hot, heat);
#endif
  return c;
}
void main() {
  vec2 uv = gl_FragCoord.xy * u_texel;
#if OUTLINE
  // The rim: outside an outlined mesh, within its width of one.
  float near = 0.0;
  if (texture(u_mask, uv).g < 0.5)
    for (int i = 0; i < 8; ++i) near = max(near, texture(u_mask, inside(uv + kDirs[i] * u_texel * u_outline_width)).g);
  o_color = vec4(u_outline_color.rgb, near * u_outline_color.a);
#else
#if BLUR
  vec3 c = vec3(0.0);
  for (int i = 0; i < 10; ++i) {
    float t = u_blur * 0.3 * float(i) / 9.0;
    c += graded(inside(mix(uv, u_blur_center, t)));
  }
  c /= 10.0;
#else
  vec3 c = graded(uv);
#endif
#if TINT
  c = mix(c, c * u_tint.rgb, u_tint.a);
#endif
  o_color = vec4(c, 1.0);
#endif
}
