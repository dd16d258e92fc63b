// Flat low-poly shading, worked out at the corners: each corner carries its face's own
// normal, so the light is one value over the triangle, as if it were lit pixel by pixel,
// and the fragment shader only passes the colour on.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_normal;  // the face's, in mesh space
#if INSTANCED
// Copies of one mesh in one draw: each copy's matrices come with it.
layout(location = 4) in mat4 a_model;         // 4..7
layout(location = 8) in mat3 a_normal_model;  // 8..10
#define MODEL a_model
#define NORMAL_MODEL a_normal_model
#else
uniform mat4 u_model;
uniform mat3 u_normal_model;            // cofactors of u_model: carries face normals under any scale
#define MODEL u_model
#define NORMAL_MODEL u_normal_model
#endif
uniform mat4 u_viewproj;
uniform vec4 u_uv;                      // offset xy, scale zw
uniform vec4 u_color;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform float u_unlit;
out vec4 v_color;
#if TEXTURED
out vec2 v_uv;
#endif
#if FOG_PER_PIXEL
out vec3 v_world;
#endif
void main() {
  vec4 w = MODEL * vec4(a_pos, 1.0);
  vec4 c = a_color * u_color;
  if (u_unlit < 0.5) {
    vec3 n = NORMAL_MODEL * a_normal;
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    // Turned to the viewer, so a double-sided face seen from behind is lit on the side we see.
    // The camera is on one side of the whole plane: the same answer at every corner.
    if (dot(n, u_cam - w.xyz) < 0.0) n = -n;
    c.rgb *= u_ambient + u_light_color * max(dot(n, u_to_light), 0.0);
  }
#if FOG_PER_PIXEL
  v_world = w.xyz;
#else
  // Small faces: fog at the corners reads the same as fog per pixel.
  c.rgb = apply_fog(c.rgb, w.xyz);
#endif
  v_color = c;
#if TEXTURED
  v_uv = a_uv * u_uv.zw + u_uv.xy;
#endif
  gl_Position = u_viewproj * w;
}
