// The one place stage includes GL: GLEW and desktop OpenGL 2.1, or OpenGL ES 2 (WebGL 1) in
// the browser. The renderer uses only what the two share. Internal to stage.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#include <GL/glew.h>
#endif
