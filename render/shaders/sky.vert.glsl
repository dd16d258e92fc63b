// The sky over the parts of the screen where it can show, each corner with its view ray.
layout(location = 0) in vec2 a_ndc;
uniform mat4 u_inv_viewproj;
uniform vec3 u_eye;
out vec3 v_dir;
void main() {
  vec4 far = u_inv_viewproj * vec4(a_ndc, 1.0, 1.0);
  v_dir = far.xyz / far.w - u_eye;
  gl_Position = vec4(a_ndc, 1.0, 1.0);
}
