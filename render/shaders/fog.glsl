// Shared by meshes and sprites: fog by distance from the camera. One program per fog mode
// (FOG_MODE 0..3): the software rasteriser pays for every branch a shader has, taken or not.
uniform vec3 u_cam;
uniform vec4 u_fog;        // unused, density, start, end
uniform vec3 u_fog_color;
vec3 apply_fog(vec3 c, vec3 world) {
#if FOG_MODE == 0
  return c;
#else
  float d = length(u_cam - world);
#if FOG_MODE == 1
  float f = clamp((u_fog.w - d) / max(u_fog.w - u_fog.z, 1e-4), 0.0, 1.0);
#elif FOG_MODE == 2
  float f = exp(-u_fog.y * d);
#else
  float k = u_fog.y * d;
  float f = exp(-k * k);
#endif
  return mix(u_fog_color, c, f);
#endif
}
