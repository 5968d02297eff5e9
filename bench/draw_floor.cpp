/*
 * Turns the bodies' Box2D poses into pixel vertices in client memory and hands them to
 * fixed-function GL. The constructor sizes the arrays and fixes the index lists from the body
 * counts at that moment. draw() then refills the same arrays through bare pointers without
 * checking bounds, so the sketch must gain no body between the two. A Scope must be alive around
 * draw(), since it sets up the pipeline and the unbound buffers that the array pointers rely on.
 */
#include "draw_floor.h"

#include "physics/PhysicsUnits.h"
#include "stage/graphics.h"
#include "stage/utils.h"

#include <GL/glew.h>
#include <cmath>

namespace bench {
namespace {

constexpr int segments = 20;
constexpr int fanVertices = segments + 2; // the centre, then the rim closed on itself

// Each cast keeps the low eight bits, so 0xF6C738 gives 246, 199, 56.
void color(int hex) {
    glColor4ub(static_cast<GLubyte>(hex >> 16), static_cast<GLubyte>(hex >> 8),
               static_cast<GLubyte>(hex), 255);
}

} // namespace

DrawFloor::DrawFloor(const SwarmApp& sketch) : app(sketch) {
    for (int i = 0; i < segments; ++i) {
        const double angle = 2.0 * stage::pi * i / segments;
        unit.push_back(static_cast<float>(std::cos(angle)));
        unit.push_back(static_cast<float>(std::sin(angle)));
    }
    // The rim's 21st point copies the first, so the fan closes exactly, with no rounding gap.
    unit.push_back(unit[0]);
    unit.push_back(unit[1]);

    const unsigned int circles = static_cast<unsigned int>(app.getCircles().size());
    const unsigned int rects = static_cast<unsigned int>(app.getRects().size());
    discs.resize(std::size_t(circles) * fanVertices * 2);
    lines.resize(std::size_t(circles) * 2 * 2);
    boxes.resize(std::size_t(rects) * 4 * 2);
    for (unsigned int c = 0; c < circles; ++c) {
        const unsigned int centre = c * fanVertices;
        for (unsigned int i = 0; i < segments; ++i) {
            // Circle 1 has its centre at 22: its triangles run from 22, 23, 24 to 22, 42, 43, the
            // last of its 22 vertices.
            discIndices.insert(discIndices.end(), {centre, centre + 1 + i, centre + 2 + i});
        }
    }
    for (unsigned int r = 0; r < rects; ++r) {
        const unsigned int first = r * 4;
        // Two triangles share the diagonal from the first corner to the third: rectangle 1 gives
        // 4, 5, 6 and 4, 6, 7.
        boxIndices.insert(boxIndices.end(),
                          {first, first + 1, first + 2, first, first + 2, first + 3});
    }
}

void DrawFloor::draw() {
    float* d = discs.data();
    float* l = lines.data();
    for (const auto& circle : app.getCircles()) {
        const b2Transform& xf = circle->getBody()->GetTransform();
        const float x = xf.p.x * PIXELS_PER_METRE, y = xf.p.y * PIXELS_PER_METRE;
        const float r = circle->getRadius();
        // Cosine and sine already scaled by the radius: one rotation places and sizes each unit
        // point, and (c, s) itself is the end of the radius line.
        const float c = xf.q.c * r, s = xf.q.s * r;
        *d++ = x;
        *d++ = y;
        for (int i = 0; i < segments + 1; ++i) {
            const float u = unit[std::size_t(i) * 2], v = unit[std::size_t(i) * 2 + 1];
            *d++ = x + c * u - s * v;
            *d++ = y + s * u + c * v;
        }
        *l++ = x;
        *l++ = y;
        *l++ = x + c;
        *l++ = y + s;
    }
    float* b = boxes.data();
    for (const auto& rect : app.getRects()) {
        const b2Transform& xf = rect->getBody()->GetTransform();
        const float x = xf.p.x * PIXELS_PER_METRE, y = xf.p.y * PIXELS_PER_METRE;
        const float hw = rect->getWidth() / 2.0f, hh = rect->getHeight() / 2.0f;
        // The corners go round the edge in order, as the index list expects.
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        for (const auto& k : corners) {
            *b++ = x + xf.q.c * k[0] - xf.q.s * k[1];
            *b++ = y + xf.q.s * k[0] + xf.q.c * k[1];
        }
    }

    color(0xF6C738);
    glVertexPointer(2, GL_FLOAT, 0, discs.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(discIndices.size()), GL_UNSIGNED_INT,
                   discIndices.data());
    color(0x000000);
    glVertexPointer(2, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
    color(0xBF2545);
    glVertexPointer(2, GL_FLOAT, 0, boxes.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(boxIndices.size()), GL_UNSIGNED_INT,
                   boxIndices.data());
}

DrawFloor::Scope::Scope() {
    // stage draws with a program of its own and gives it the projection as a uniform: the
    // fixed-function pipeline gets the same projection here, and stage's arrays are off.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT);
    // An enabled generic array 0 would take the place of the fixed-function vertex array, so each
    // is noted and switched off.
    for (GLuint a = 0; a < maxAttributes; ++a) {
        GLint on = 0;
        glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        enabled[a] = on != 0;
        glDisableVertexAttribArray(a);
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(stage::getProjectionMatrix().data());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The vertices are in pixels already, so only the projection applies.
    glLoadIdentity();
    // With a buffer bound, GL would read draw()'s pointers as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY); // one colour per call, as GL's current colour
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

DrawFloor::Scope::~Scope() {
    // Pops the modelview first because the constructor left that matrix mode current.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glPopClientAttrib();
    for (GLuint a = 0; a < maxAttributes; ++a) {
        if (enabled[a]) {
            glEnableVertexAttribArray(a);
        }
    }
    glUseProgram(static_cast<GLuint>(program));
}

} // namespace bench
