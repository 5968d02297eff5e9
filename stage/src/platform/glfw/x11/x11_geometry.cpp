// XGetGeometry for the whole process, in front of Xlib's. Mesa's software GLX asks the
// window's size with it when a frame first draws, and uses the answer without looking at the
// result: for a window that another program has just destroyed it reads whatever was on its
// stack, sizes its buffers by that and writes past them. The executable exports this
// definition, so Mesa's call lands here; a failed request answers with the last geometry known
// for that drawable (none: an empty one) instead of leaving the caller's variables unset. The
// result is still Xlib's, so a caller that checks it sees the failure.
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                               unsigned*, unsigned*);

struct Geometry {
    Drawable drawable = 0;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
};

// X requests come from the thread that drives the window: one answer kept is enough.
Geometry lastKnown;

GetGeometry xlibGetGeometry() {
    static const auto xlib = reinterpret_cast<GetGeometry>(dlsym(RTLD_NEXT, "XGetGeometry"));
    return xlib;
}

} // namespace

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned* width, unsigned* height, unsigned* border,
                               unsigned* depth) {
    Geometry answer;
    const GetGeometry xlib = xlibGetGeometry();
    const Status status = xlib != nullptr
                              ? xlib(display, drawable, &answer.root, &answer.x, &answer.y,
                                     &answer.width, &answer.height, &answer.border, &answer.depth)
                              : 0;
    if (status != 0) {
        answer.drawable = drawable;
        lastKnown = answer;
    } else if (drawable == lastKnown.drawable) {
        answer = lastKnown;
    } else {
        answer = Geometry{};
    }
    *root = answer.root;
    *x = answer.x;
    *y = answer.y;
    *width = answer.width;
    *height = answer.height;
    *border = answer.border;
    *depth = answer.depth;
    return status;
}
