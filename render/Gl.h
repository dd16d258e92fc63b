/*
 * Declares the table of OpenGL function pointers that the renderer calls, along with helpers that
 * build shader programs and describe vertex layouts. One macro list gives each function's pointer
 * type and its name without the gl prefix, and is expanded below into the declarations. The
 * pointers are globals shared by the whole program, so load() has to succeed with a context
 * current before anything is called through them. GlRenderer::create asks loaded() first and gives
 * up with an error otherwise. A program returned by build_program belongs to the caller, who
 * releases it with DeleteProgram.
 */
#pragma once
// OpenGL entry points, loaded through SDL so no loader library is needed. The types and
// enums come from the GLES 3.0 header: whatever compiles here also runs on GLES 3.0, and
// on desktop GL 3.3 core.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>

#include <cstddef>
#include <string>

// Every function the renderer calls; nothing outside this list exists for it.
#define TL_GL_FUNCTIONS(X)                                                   \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                   \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                     \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                         \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                               \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                             \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                       \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                           \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                               \
  X(PFNGLBUFFERDATAPROC, BufferData)                                         \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                   \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                 \
  X(PFNGLCLEARPROC, Clear)                                                   \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                         \
  X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv)                                   \
  X(PFNGLCOLORMASKPROC, ColorMask)                                           \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                   \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                   \
  X(PFNGLCREATESHADERPROC, CreateShader)                                     \
  X(PFNGLCULLFACEPROC, CullFace)                                             \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                   \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                         \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                   \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                       \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                     \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                         \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                           \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                           \
  X(PFNGLDISABLEPROC, Disable)                                               \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)             \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                         \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                       \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                       \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                     \
  X(PFNGLENABLEPROC, Enable)                                                 \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)               \
  X(PFNGLFINISHPROC, Finish)                                                 \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)               \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                     \
  X(PFNGLFRONTFACEPROC, FrontFace)                                           \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                         \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                               \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                             \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                       \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                               \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                 \
  X(PFNGLGETERRORPROC, GetError)                                             \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                           \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                     \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                             \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                       \
  X(PFNGLGETSTRINGPROC, GetString)                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                         \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                       \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                       \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                         \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                         \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                       \
  X(PFNGLSCISSORPROC, Scissor)                                               \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                         \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                   \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                   \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                           \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                           \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                           \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                           \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                             \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                             \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                       \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                         \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                       \
  X(PFNGLVIEWPORTPROC, Viewport)

namespace tl::gl {

// Turns one row of the list into a declaration: X(PFNGLCLEARPROC, Clear) becomes "extern
// PFNGLCLEARPROC Clear;". The semicolon is part of the macro because the rows have no separator
// between them. Being extern, this only declares the pointer; exactly one source file has to
// define it, or linking fails. The type in a row must match the function named beside it, since a
// call through a pointer of the wrong type is undefined behaviour.
#define TL_GL_DECLARE(type, name) extern type name;
// Expanded inside tl::gl, so calls read gl::Clear(...) and the short names stay out of the global
// namespace. The list macro stays defined after this, so other code can expand it again with a
// different X and keep the same set of functions. Only the helper macro is dropped.
TL_GL_FUNCTIONS(TL_GL_DECLARE)
#undef TL_GL_DECLARE

// Loads every entry point from the current context; false (with the missing name) if one is absent.
bool load(std::string* error);
// GlRenderer::create tests this before its first GL call, because calling through a pointer that
// was never filled in is undefined behaviour.
bool loaded();

// "#version 330 core" on the desktop, "#version 300 es" with precision lines on GLES.
const char* shader_prelude();

// Compiles and links; `defines` ("#define FOG 1\n" lines) go after the version line. On failure
// returns 0 with the driver's log in `error`.
GLuint build_program(const char* vertex_body, const char* fragment_body, std::string* error, const std::string& defines = {});

// Switches attribute `index` on, reading `size` values of `type` at byte `offset` of every
// `stride`-byte vertex of the bound array buffer.
inline void attribute(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, size_t offset) {
  // The enabled flag and the layout set here are stored in the bound vertex array object, so bind
  // that first. It is why mesh_for sets up a mesh once and draw_items then only binds its vao. For
  // instanced draws, draw_items switches attributes 4 to 10 on in the mesh's own vao and off again
  // afterwards, so a later single draw of that mesh does not fetch from the instance buffer.
  EnableVertexAttribArray(index);
  // The array buffer bound at this moment is remembered for the attribute; binding another one
  // later does not change it. With a buffer bound, GL takes the pointer argument as a byte offset,
  // hence the cast. For LitVertex the stride is 36 and the normal sits at offset 24, so vertex 2
  // reads its normal from byte 2 * 36 + 24 = 96. With `normalized` set, an unsigned byte of 255
  // reaches the shader as 1.0, which is how the colours are passed.
  VertexAttribPointer(index, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
}

}  // namespace tl::gl
