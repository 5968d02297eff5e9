// Paths: outlines kept on the CPU and tessellated into triangles by GLU's tessellator, which
// needs no GL context.
#include "stage/path.h"

#include "draw/draw_style.h"
#include "render/renderer.h"
#include "stage/log.h"

#ifdef _WIN32
// Windows' GLU header takes windows.h for granted, and names GL's calling convention APIENTRY
// only.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#ifndef GLAPIENTRY
#define GLAPIENTRY APIENTRY
#endif
#endif
#include <GL/glu.h>
#include <algorithm>
#include <array>
#include <cstdint>

namespace stage {
namespace {

GLenum gluWinding(WindingRule rule) {
    switch (rule) {
    case WindingRule::Odd:
        return GLU_TESS_WINDING_ODD;
    case WindingRule::NonZero:
        return GLU_TESS_WINDING_NONZERO;
    case WindingRule::Positive:
        return GLU_TESS_WINDING_POSITIVE;
    case WindingRule::Negative:
        return GLU_TESS_WINDING_NEGATIVE;
    case WindingRule::AbsGeqTwo:
        return GLU_TESS_WINDING_ABS_GEQ_TWO;
    }
    return GLU_TESS_WINDING_ODD;
}

/// What the tessellator's callbacks build. Vertices are named by their index, passed to GLU
/// as the vertex data pointer.
struct Tessellation {
    std::vector<Vec3f> vertices;          // the input points, then those the combiner made
    std::vector<std::uint32_t> indices;   // triangles
    std::vector<std::uint32_t> primitive; // the vertices of the primitive being emitted
    GLenum primitiveType = GL_TRIANGLES;
    GLenum error = 0;
};

void* asData(std::uint32_t index) {
    return reinterpret_cast<void*>(std::uintptr_t(index));
}
std::uint32_t asIndex(void* data) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
}

void GLAPIENTRY onBegin(GLenum type, void* job) {
    auto& t = *static_cast<Tessellation*>(job);
    t.primitiveType = type;
    t.primitive.clear();
}

void GLAPIENTRY onVertex(void* vertex, void* job) {
    static_cast<Tessellation*>(job)->primitive.push_back(asIndex(vertex));
}

void GLAPIENTRY onEnd(void* job) {
    // With an edge-flag callback GLU emits only separate triangles; strips and fans are
    // still turned into triangles in case a GLU build does otherwise.
    auto& t = *static_cast<Tessellation*>(job);
    const auto& p = t.primitive;
    switch (t.primitiveType) {
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            t.indices.insert(t.indices.end(), {p[i], p[i + 1], p[i + 2]});
        }
        break;
    case GL_TRIANGLE_FAN:
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            t.indices.insert(t.indices.end(), {p[0], p[i], p[i + 1]});
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (std::size_t i = 0; i + 2 < p.size(); ++i) {
            if (i % 2 == 0) {
                t.indices.insert(t.indices.end(), {p[i], p[i + 1], p[i + 2]});
            } else {
                t.indices.insert(t.indices.end(), {p[i + 1], p[i], p[i + 2]});
            }
        }
        break;
    default:
        break;
    }
    t.primitive.clear();
}

void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}

/// Where outlines cross, GLU asks for a new vertex at the crossing.
void GLAPIENTRY onCombine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4],
                          void** out, void* job) {
    auto& t = *static_cast<Tessellation*>(job);
    t.vertices.push_back({static_cast<float>(coords[0]), static_cast<float>(coords[1]), 0.0f});
    *out = asData(static_cast<std::uint32_t>(t.vertices.size() - 1));
}

void GLAPIENTRY onError(GLenum error, void* job) {
    auto& t = *static_cast<Tessellation*>(job);
    if (t.error == 0) {
        t.error = error;
    }
}

#ifdef _WIN32
// Windows' GLU names no type for its callbacks: gluTessCallback takes a plain function
// pointer in its calling convention (__stdcall, as GLAPIENTRY is there).
using GluCallback = void(GLAPIENTRY*)();
#else
using GluCallback = _GLUfuncptr;
#endif

template <class F> GluCallback callback(F* f) {
    return reinterpret_cast<GluCallback>(f);
}

/// Triangles of the outlines by the winding rule, with only the vertices they use, in the
/// order of the outlines' points.
Mesh tessellate(const std::vector<std::vector<Vec3f>>& outlines, WindingRule rule) {
    Mesh mesh;
    mesh.setMode(PrimitiveMode::Triangles);

    Tessellation t;
    std::vector<std::array<GLdouble, 3>> coords; // GLU reads them until the polygon ends
    for (const auto& outline : outlines) {
        for (const Vec3f& p : outline) {
            t.vertices.push_back({p.x, p.y, 0.0f});
            coords.push_back({p.x, p.y, 0.0});
        }
    }
    if (t.vertices.empty()) {
        return mesh;
    }

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) {
        logModule(LogLevel::Error, "stage", "Path: could not make a GLU tessellator");
        return mesh;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, callback(onBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, callback(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, callback(onEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, callback(onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, callback(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, callback(onError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, gluWinding(rule));
    gluTessNormal(tess, 0.0, 0.0, 1.0); // flat in z = 0: no normal to guess

    gluTessBeginPolygon(tess, &t);
    std::uint32_t next = 0;
    for (const auto& outline : outlines) {
        if (outline.size() < 3) {
            next += static_cast<std::uint32_t>(outline.size()); // encloses nothing
            continue;
        }
        gluTessBeginContour(tess);
        for (std::size_t i = 0; i < outline.size(); ++i, ++next) {
            gluTessVertex(tess, coords[next].data(), asData(next));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    if (t.error != 0) {
        logModule(LogLevel::Error, "stage", "Path: tessellation failed: %s",
                  reinterpret_cast<const char*>(gluErrorString(t.error)));
        return mesh;
    }

    // Keep only the vertices that triangles use, in their original order.
    constexpr std::uint32_t unused = ~std::uint32_t(0);
    std::vector<std::uint32_t> remap(t.vertices.size(), unused);
    for (std::uint32_t i : t.indices) {
        remap[i] = 0;
    }
    std::vector<Vec3f> used;
    for (std::size_t i = 0; i < t.vertices.size(); ++i) {
        if (remap[i] != unused) {
            remap[i] = static_cast<std::uint32_t>(used.size());
            used.push_back(t.vertices[i]);
        }
    }
    for (std::uint32_t& i : t.indices) {
        i = remap[i];
    }
    mesh.addVertices(used);
    mesh.addIndices(t.indices);
    return mesh;
}

} // namespace

void Path::moveTo(const Vec3f& p) {
    outlines.push_back({p});
    outlineClosed.push_back(false);
    lastClosed = false;
    tessellationValid = false;
}

void Path::lineTo(const Vec3f& p) {
    if (outlines.empty()) {
        moveTo(p);
        return;
    }
    if (lastClosed) {
        const Vec3f from = outlines.back().back();
        moveTo(from);
    }
    outlines.back().push_back(p);
    tessellationValid = false;
}

void Path::close() {
    if (outlines.empty() || lastClosed) {
        return;
    }
    outlineClosed.back() = true;
    lastClosed = true;
    tessellationValid = false;
}

void Path::clear() {
    outlines.clear();
    outlineClosed.clear();
    lastClosed = false;
    tessellationValid = false;
}

void Path::setFilled(bool on) {
    filled = on;
}

void Path::setWindingRule(WindingRule rule) {
    if (winding != rule) {
        winding = rule;
        tessellationValid = false;
    }
}

const Mesh& Path::getTessellation() const {
    if (!tessellationValid) {
        tessellation = tessellate(outlines, winding);
        tessellationValid = true;
    }
    return tessellation;
}

void Path::draw() const {
    if (filled) {
        getTessellation().draw();
        return;
    }
    if (!detail::rendererReady()) {
        return;
    }
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const auto& outline = outlines[i];
        if (outline.size() < 2) {
            continue;
        }
        detail::drawShape(detail::currentDrawStyle(),
                          outlineClosed[i] ? PrimitiveMode::LineLoop : PrimitiveMode::LineStrip,
                          &outline[0].x, 3, outline.size(), nullptr, 0, PolyRenderMode::Fill);
    }
}

} // namespace stage
