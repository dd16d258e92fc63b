// Skinned meshes: each vertex follows up to four bones, blended by its weights. Smooth
// shading for the rounded bodies, worked out at the corners (the faces are small): the light
// wraps a little past the terminator so the shadow side keeps its form, and the sky
// brightens what faces up.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec3 a_normal;
layout(location = 3) in vec4 a_joints;
layout(location = 4) in vec4 a_weights;
uniform mat4 u_bones[32];
uniform mat4 u_viewproj;
uniform vec4 u_color;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform float u_unlit;
out vec3 v_color;
void main() {
  mat4 s = u_bones[int(a_joints.x)] * a_weights.x + u_bones[int(a_joints.y)] * a_weights.y +
           u_bones[int(a_joints.z)] * a_weights.z + u_bones[int(a_joints.w)] * a_weights.w;
  vec4 w = s * vec4(a_pos, 1.0);
  vec3 rgb = a_color.rgb * u_color.rgb;
  if (u_unlit < 0.5) {
    vec3 n = mat3(s) * a_normal;
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    float lit = max(dot(n, u_to_light) * 0.8 + 0.2, 0.0);
    float sky = 0.75 + 0.25 * n.y;
    rgb *= u_ambient * sky + u_light_color * lit;
  }
  v_color = apply_fog(rgb, w.xyz);
  gl_Position = u_viewproj * w;
}
