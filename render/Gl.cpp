/*
 * Fetches the OpenGL entry points at run time into function pointers and builds shader programs
 * through them. load must succeed, with a GL context current, before build_program is called,
 * since the pointers start out null.
 */
#include "render/Gl.h"

#include <SDL2/SDL.h>

namespace tl::gl {

// The same function list is expanded here to define the pointers and in load to fill them, so the
// two cannot drift apart.
#define TL_GL_DEFINE(type, name) type name = nullptr;
TL_GL_FUNCTIONS(TL_GL_DEFINE)
#undef TL_GL_DEFINE

namespace {
bool g_loaded = false;
}

bool load(std::string* error) {
  bool ok = true;
// Later names are still looked up after a miss, but only the first missing one is reported.
#define TL_GL_LOAD(type, name)                                                       \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                 \
  if (!name && ok) {                                                                 \
    ok = false;                                                                      \
    if (error) *error = "OpenGL function gl" #name " is missing";                    \
  }
  TL_GL_FUNCTIONS(TL_GL_LOAD)
#undef TL_GL_LOAD
  g_loaded = ok;
  return ok;
}

bool loaded() { return g_loaded; }

const char* shader_prelude() {
#ifdef TL_GLES
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
  return "#version 330 core\n";
#endif
}

namespace {
GLuint compile(GLenum kind, const char* body, const std::string& defines, std::string* error) {
  GLuint s = CreateShader(kind);
  // GLSL wants the version line first, and the defines must precede the body that uses them.
  const char* parts[] = {shader_prelude(), defines.c_str(), body};
  ShaderSource(s, 3, parts, nullptr);
  CompileShader(s);
  GLint ok = 0;
  GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    GetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    DeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

// Returns 0 on failure, with the shaders already deleted; otherwise the caller owns the program.
GLuint build_program(const char* vertex_body, const char* fragment_body, std::string* error, const std::string& defines) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_body, defines, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_body, defines, error);
  if (!fs) {
    DeleteShader(vs);
    return 0;
  }
  GLuint p = CreateProgram();
  AttachShader(p, vs);
  AttachShader(p, fs);
  LinkProgram(p);
  // Attached shaders are only marked here and live on until the program is deleted.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    GetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    DeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace tl::gl
