# Writes every shader source into one header as string constants, so the game never looks
# for shader files at run time. Run as: cmake -DOUT=header -DSOURCES="a;b" -P Embed.cmake
# A file "mesh.frag.glsl" becomes tl::shaders::mesh_frag.
set(text "// Generated from render/shaders/*.glsl at build time; edit those files instead.\n#pragma once\n\nnamespace tl::shaders {\n")
foreach(src ${SOURCES})
  get_filename_component(name ${src} NAME)
  string(REGEX REPLACE "\\.glsl$" "" name ${name})
  string(MAKE_C_IDENTIFIER ${name} name)
  file(READ ${src} body)
  string(FIND "${body}" ")glsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${src} holds the delimiter )glsl\"")
  endif()
  string(APPEND text "inline constexpr const char* ${name} = R\"glsl(${body})glsl\";\n")
endforeach()
string(APPEND text "}  // namespace tl::shaders\n")
# Only touch the header when it changes, so editing one shader rebuilds only its users.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
