// A triangle that covers the screen, from gl_VertexID, with the view ray of each corner.
uniform mat4 u_inv_viewproj;
uniform vec3 u_eye;
out vec3 v_dir;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vec4 far = u_inv_viewproj * vec4(p, 1.0, 1.0);
  v_dir = far.xyz / far.w - u_eye;
  gl_Position = vec4(p, 1.0, 1.0);
}
