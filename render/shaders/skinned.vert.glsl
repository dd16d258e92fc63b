// Skinned meshes: each vertex follows up to four bones, blended by its weights.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec3 a_normal;
layout(location = 3) in vec4 a_joints;
layout(location = 4) in vec4 a_weights;
uniform mat4 u_bones[32];
uniform mat4 u_viewproj;
out vec3 v_world;
out vec4 v_color;
out vec3 v_normal;
void main() {
  mat4 s = u_bones[int(a_joints.x)] * a_weights.x + u_bones[int(a_joints.y)] * a_weights.y +
           u_bones[int(a_joints.z)] * a_weights.z + u_bones[int(a_joints.w)] * a_weights.w;
  vec4 w = s * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_color = a_color;
  v_normal = mat3(s) * a_normal;
  gl_Position = u_viewproj * w;
}
