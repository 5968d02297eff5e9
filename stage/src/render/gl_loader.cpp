// A desktop context's first GL: GLEW loads the entry points of the context just made current
// (GLX's or EGL's), and the driver's version must be OpenGL 2.1 or later. A browser's WebGL
// needs neither.
#include "render/gl.h"
#include "render/renderer.h"

#include <cstdio>
#include <string>

namespace stage::detail {

#ifdef STAGE_GLES2
bool loadOpenGl(std::string*) {
    return true;
}
#else
bool loadOpenGl(std::string* error) {
    const GLenum glew = glewInit();
    // A context that is not GLX's (EGL's, without a window system): GLEW has loaded GL's entry
    // points by then, and only its GLX extensions are left out.
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
        *error = std::string("no OpenGL 2.1 context: GLEW could not load it (") +
                 reinterpret_cast<const char*>(glewGetErrorString(glew)) + ")";
        return false;
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        *error = "no OpenGL 2.1 context: the driver reports no OpenGL version";
        return false;
    }
    if (major < 2 || (major == 2 && minor < 1)) {
        *error = std::string("no OpenGL 2.1 context: the driver offers only OpenGL ") + version;
        return false;
    }
    return true;
}
#endif

} // namespace stage::detail
