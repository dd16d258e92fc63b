layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewproj;
uniform vec4 u_uv;  // offset xy, scale zw
out vec3 v_world;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_color = a_color;
  v_uv = a_uv * u_uv.zw + u_uv.xy;
  gl_Position = u_viewproj * w;
}
