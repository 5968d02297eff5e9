// The one place stage includes GL: GLEW and desktop OpenGL 2.1, or OpenGL ES 2 (WebGL 1) where
// the build targets it (STAGE_GLES2, set by stage/CMakeLists.txt). The renderer uses only what
// the two share. Internal to stage.
#pragma once

#ifdef STAGE_GLES2
#include <GLES2/gl2.h>
#else
#include <GL/glew.h>
#endif
