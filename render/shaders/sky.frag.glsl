in vec3 v_dir;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec2 u_rot;        // cos, sin of the sky's rotation
uniform float u_exposure;
uniform float u_clouds;
uniform sampler2D u_noise;  // the cloud layer: both noise octaves summed over uv -reach..reach
uniform float u_reach;
// Only the colour: the mask, where there is one, was cleared to the sky's zero already.
layout(location = 0) out vec4 o_color;
void main() {
  vec3 d = normalize(v_dir);
  d.xz = vec2(u_rot.x * d.x - u_rot.y * d.z, u_rot.y * d.x + u_rot.x * d.z);
  vec3 c;
  if (d.y >= 0.0) {
    c = mix(u_horizon, u_top, sqrt(d.y));
    if (u_clouds > 0.0) {
      vec2 uv = d.xz / (d.y + 0.15) * 0.12;
      float n = texture(u_noise, uv * (0.5 / u_reach) + 0.5).r;
      float cover = smoothstep(1.0 - u_clouds * 0.8, 1.15 - u_clouds * 0.6, n) * smoothstep(0.0, 0.25, d.y);
      c = mix(c, vec3(0.95, 0.96, 0.98), cover * 0.85);
    }
  } else {
    c = mix(u_horizon, u_ground, sqrt(min(-d.y * 4.0, 1.0)));
  }
  o_color = vec4(c * u_exposure, 1.0);
}
