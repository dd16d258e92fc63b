in vec3 v_world;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform float u_unlit;
uniform vec2 u_mask;       // heat, outline
layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_mask;
void main() {
#if TEXTURED
  vec4 base = v_color * u_color * texture(u_tex, v_uv);
#else
  // Plain colour: a white texture would multiply by exactly 1, at the price of a fetch.
  vec4 base = v_color * u_color;
#endif
  vec3 rgb = base.rgb;
  if (u_unlit < 0.5) {
    // The triangle's own plane, turned to the viewer: flat low-poly shading whatever the mesh normals.
    vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
    if (dot(n, u_cam - v_world) < 0.0) n = -n;
    rgb *= u_ambient + u_light_color * max(dot(n, u_to_light), 0.0);
  }
  o_color = vec4(apply_fog(rgb, v_world), base.a);
  o_mask = vec4(u_mask, 0.0, base.a);
}
