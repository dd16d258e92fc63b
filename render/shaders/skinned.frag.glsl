// Smooth shading for the rounded bodies: the light wraps a little past the terminator so
// the shadow side keeps its form, and the sky brightens what faces up.
in vec3 v_world;
in vec4 v_color;
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform float u_unlit;
uniform vec2 u_mask;       // heat, outline
layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_mask;
void main() {
  vec3 rgb = v_color.rgb * u_color.rgb;
  if (u_unlit < 0.5) {
    vec3 n = normalize(v_normal);
    float lit = max(dot(n, u_to_light) * 0.8 + 0.2, 0.0);
    float sky = 0.75 + 0.25 * n.y;
    rgb *= u_ambient * sky + u_light_color * lit;
  }
  o_color = vec4(apply_fog(rgb, v_world), 1.0);
  o_mask = vec4(u_mask, 0.0, 1.0);
}
