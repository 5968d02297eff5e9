// The renderer: two small programs (shapes, and text) for OpenGL 2.1 and OpenGL ES 2 alike,
// and one vertex stream. Shapes are carried through the current matrix on the CPU into the
// stream with their colour per vertex; the stream goes to GL as one call per run of the same
// state. A run ends where the texture or the view changes, before a clear, a new view or a
// change of multisampling, and at the end of the frame.
//
// Shapes flat in the plane z = 0 (almost everything a 2D sketch draws) take part in one run
// whatever their kind and colour: each takes the next depth of the frame, nearer than every
// shape before it. With the depth test on, the run's opaque triangles, lines and points go to
// GL in one call per kind, then its translucent shapes in the order they were drawn (one call
// per stretch of one kind): a later shape still covers an earlier one, and a translucent one
// blends over exactly the shapes drawn before it. Meshes drawn from their own buffers take a
// depth the same way, and an opaque one need not end such a run. Text and shapes off the
// plane keep the order of the calls instead, one kind and blending per run.
#include "render/renderer.h"

#include "core/context.h"
#include "render/projection.h"
#include "stage/graphics.h"
#include "stage/log.h"
#include "stage/window.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace stage::detail {

namespace {

RendererState& renderer() {
    return context().renderer;
}

/// Indices are 16 bits, which every GL takes.
constexpr std::size_t maxStreamVertices = 65536;

// One source for both GLs: GLSL 1.20 on the desktop, GLSL ES 1.00 in the browser, where the
// fragment shader must name its precision.
#ifdef __EMSCRIPTEN__
constexpr const char* vertexPrefix = "#version 100\n";
constexpr const char* fragmentPrefix = "#version 100\nprecision mediump float;\n";
#else
constexpr const char* vertexPrefix = "#version 120\n";
constexpr const char* fragmentPrefix = "#version 120\n";
#endif

// u_matrix is the projection times the model matrix, which is the identity for the stream.
// An ordered shape keeps x and y but takes its depth from its order: arithmetic rather than a
// branch on the uniform, since a driver may compile a variant of the program for each value
// of a uniform that decides a branch, lazily, in the middle of a later frame.
constexpr const char* shapeVertexSource = R"(
uniform mat4 u_matrix;
uniform float u_ordered;
attribute vec3 a_position;
attribute vec4 a_color;
attribute float a_order;
varying vec4 v_color;
void main() {
    vec4 p = u_matrix * vec4(a_position, 1.0);
    p.z = mix(p.z, a_order * p.w, u_ordered);
    gl_Position = p;
    gl_PointSize = 1.0;
    v_color = a_color;
}
)";

constexpr const char* shapeFragmentSource = R"(
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

constexpr const char* textVertexSource = R"(
uniform mat4 u_matrix;
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_matrix * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// Text's atlas is GL_ALPHA: the colour keeps its red, green and blue and takes the glyph's
// coverage into its alpha, as GL_MODULATE did.
constexpr const char* textFragmentSource = R"(
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = vec4(v_color.rgb, v_color.a * texture2D(u_texture, v_texCoord).a);
}
)";

GLuint compile(GLenum type, const char* prefix, const char* source) {
    const GLuint shader = glCreateShader(type);
    const char* parts[] = {prefix, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[1024] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        logModule(LogLevel::Error, "stage", "the renderer's %s shader does not compile: %s",
                  type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint makeProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexPrefix, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentPrefix, fragmentSource);
    if (vertex == 0 || fragment == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // The position at 0: a GL 2.1 compatibility context draws only while attribute 0 is an
    // array, and the position always is.
    glBindAttribLocation(program, PositionAttribute, "a_position");
    glBindAttribLocation(program, ColorAttribute, "a_color");
    glBindAttribLocation(program, TexCoordAttribute, "a_texCoord");
    glBindAttribLocation(program, OrderAttribute, "a_order");
    glLinkProgram(program);
    glDeleteShader(vertex); // they go with the program
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[1024] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        logModule(LogLevel::Error, "stage", "the renderer's program does not link: %s", info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

/// The programs and the stream's buffers of the current context, made at its first draw.
/// False when the context refused a program: nothing is drawn then.
bool ensureObjects() {
    auto& r = renderer();
    if (r.objectsGeneration == r.contextGeneration) {
        return r.objectsMade;
    }
    r.objectsGeneration = r.contextGeneration;
    r.objectsMade = false;
    const char* sources[programCount][2] = {{shapeVertexSource, shapeFragmentSource},
                                            {textVertexSource, textFragmentSource}};
    for (int k = 0; k < programCount; ++k) {
        auto& program = r.programs[k];
        program.id = makeProgram(sources[k][0], sources[k][1]);
        if (program.id == 0) {
            return false;
        }
        program.matrixUniform = glGetUniformLocation(program.id, "u_matrix");
        program.orderedUniform = glGetUniformLocation(program.id, "u_ordered");
    }
    useProgram(r.programs[TextProgram].id);
    glUniform1i(glGetUniformLocation(r.programs[TextProgram].id, "u_texture"), 0);
    glGenBuffers(1, &r.vertexBuffer);
    glGenBuffers(1, &r.indexBuffer);
    r.vertexBufferSize = 0;
    r.indexBufferSize = 0;
    r.objectsMade = true;
    return true;
}

void releaseObjects() {
    auto& r = renderer();
    if (r.ready && r.objectsGeneration == r.contextGeneration) {
        for (GLuint* buffer : {&r.vertexBuffer, &r.indexBuffer}) {
            if (*buffer != 0) {
                forgetBuffer(*buffer);
                glDeleteBuffers(1, buffer);
            }
        }
        useProgram(0);
        for (auto& program : r.programs) {
            if (program.id != 0) {
                glDeleteProgram(program.id);
            }
        }
    }
    for (auto& program : r.programs) {
        program = RendererState::Program{};
    }
    r.vertexBuffer = 0;
    r.indexBuffer = 0;
    r.vertexBufferSize = 0;
    r.indexBufferSize = 0;
    r.objectsMade = false;
    r.objectsGeneration = 0;
}

void discardStream() {
    auto& r = renderer();
    r.vertexCount = 0;
    std::fill(std::begin(r.indexCount), std::end(r.indexCount), std::size_t(0));
    r.segmentCount = 0;
}

GLenum glKind(StreamKind kind) {
    switch (kind) {
    case StreamKind::Triangles:
        return GL_TRIANGLES;
    case StreamKind::Lines:
        return GL_LINES;
    case StreamKind::Points:
        return GL_POINTS;
    }
    return GL_TRIANGLES;
}

GLenum glPrimitive(PrimitiveMode mode) {
    switch (mode) {
    case PrimitiveMode::Triangles:
        return GL_TRIANGLES;
    case PrimitiveMode::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveMode::TriangleFan:
        return GL_TRIANGLE_FAN;
    case PrimitiveMode::Lines:
        return GL_LINES;
    case PrimitiveMode::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveMode::LineLoop:
        return GL_LINE_LOOP;
    case PrimitiveMode::Points:
        return GL_POINTS;
    }
    return GL_TRIANGLES;
}

/// Fills the bound buffer of `target` with `bytes` of `data`, into the storage it has when
/// that is large enough: storage made anew each time costs the driver fresh pages to fault
/// in and clear, every frame. `capacity` is the storage's size, kept by the caller.
void upload(GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void countDrawCall() {
    ++renderer().drawCalls;
}

/// Before the first draw by depth since the depth buffer last held another frame's orders.
void prepareDepth() {
    auto& r = renderer();
    if (r.depthNeedsClear) {
        glClear(GL_DEPTH_BUFFER_BIT);
        r.depthNeedsClear = false;
    }
}

/// The depth of the next ordered shape: nearer than every one before it since the depth
/// buffer was cleared. In normalised device coordinates from 1 towards -1, in steps that the
/// depth buffer keeps apart.
float nextOrder() {
    auto& r = renderer();
    if (r.orders + 1 >= r.orderCapacity) {
        flushStream(); // the shapes so far, by the depths they have
        r.orders = 0;
        r.depthNeedsClear = true;
    }
    const std::uint32_t k = ++r.orders;
    return static_cast<float>(1.0 - 2.0 * double(k) / double(r.orderCapacity));
}

/// The program for `run` in use with its state, and the depth test as `ordered` says.
/// `model` is the model matrix of revision run.model, unless that is 0 (the identity).
void applyRunState(const RunState& run, const Matrix4& model) {
    auto& r = renderer();
    const ProgramKind kind = run.texture != 0 ? TextProgram : ShapeProgram;
    const RendererState::Program& program = r.programs[kind];
    useProgram(program.id);
    setBlending(run.blend);
    setDepthTest(run.ordered);
    if (run.ordered) {
        prepareDepth();
    }
    if (run.texture != 0) {
        setTexture(run.texture);
    } else {
        setOrderedUniform(kind, program.orderedUniform, run.ordered);
    }
    if (run.pixelView) {
        setMatrixUniform(kind, program.matrixUniform, r.pixelProjection, r.pixelProjectionRevision,
                         model, run.model);
    } else {
        setMatrixUniform(kind, program.matrixUniform, r.projection, r.projectionRevision, model,
                         run.model);
    }
}

/// The state of a shape drawn now in the current style and matrix, and whether it is
/// translucent.
RunState shapeState(bool flatInput, bool& translucent) {
    const auto& r = renderer();
    const Style& style = getStyle();
    const Matrix4& m = getCurrentMatrix();
    RunState run;
    // An opaque colour blended over anything is the colour itself: blending stays off.
    translucent = style.blending && style.color.a < 255;
    const bool affine = isAffine(m);
    if (!affine) {
        run.model = context().graphics.matrixRevision;
    }
    const bool flat = affine && flatInput && m[2] == 0.0f && m[6] == 0.0f && m[14] == 0.0f;
    run.ordered = flat && r.orderCapacity > 0;
    run.blend = translucent && !run.ordered;
    return run;
}

/// The index list of a shape of `kind` in the current run.
int listOf(StreamKind kind, bool translucent) {
    return renderer().run.ordered && translucent ? translucentList : static_cast<int>(kind);
}

/// Room for a shape of `vertices` vertices and `indices` indices of `kind` in a run of
/// `run`: the run so far is drawn first when the shape cannot join it. Returns the first
/// vertex's index; the caller writes the vertices at it and the indices at the end of its
/// list (listOf), then commits them.
std::size_t reserve(const RunState& run, StreamKind kind, bool translucent, std::size_t vertices,
                    std::size_t indices) {
    auto& r = renderer();
    if (r.vertexCount > 0 && (run != r.run || (!run.ordered && kind != r.runKind) ||
                              r.vertexCount + vertices > maxStreamVertices)) {
        flushStream();
    }
    if (r.vertexCount == 0) {
        r.run = run;
        r.runKind = kind;
        if (run.model != 0) {
            r.runModel = getCurrentMatrix();
        }
    }
    // Grown by doubling and kept: after the first frames the stream allocates nothing.
    if (r.vertices.size() < r.vertexCount + vertices) {
        r.vertices.resize(std::max(r.vertices.size() * 2, r.vertexCount + vertices));
    }
    const int k = listOf(kind, translucent);
    auto& list = r.indices[k];
    if (list.size() < r.indexCount[k] + indices) {
        list.resize(std::max(list.size() * 2, r.indexCount[k] + indices));
    }
    return r.vertexCount;
}

/// Takes in the `vertices` vertices and `indices` indices written after reserve().
void commit(StreamKind kind, bool translucent, std::size_t vertices, std::size_t indices) {
    auto& r = renderer();
    r.vertexCount += vertices;
    const int k = listOf(kind, translucent);
    r.indexCount[k] += indices;
    if (k != translucentList || indices == 0) {
        return;
    }
    if (r.segmentCount > 0 && r.segments[r.segmentCount - 1].kind == kind) {
        r.segments[r.segmentCount - 1].count += indices;
        return;
    }
    if (r.segments.size() == r.segmentCount) {
        r.segments.resize(std::max<std::size_t>(8, r.segments.size() * 2));
    }
    r.segments[r.segmentCount++] = {kind, indices};
}

void packColor(const Color& c, std::uint8_t rgba[4]) {
    rgba[0] = c.r;
    rgba[1] = c.g;
    rgba[2] = c.b;
    rgba[3] = c.a;
}

/// The stream vertex of a point: carried through the current matrix unless the run's
/// program applies it.
void writeVertex(StreamVertex& v, const float* p, const Matrix4& m, bool carry, float order,
                 const std::uint8_t rgba[4]) {
    if (carry) {
        v.x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        v.y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        v.p = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    } else {
        v.x = p[0];
        v.y = p[1];
        v.p = p[2];
    }
    v.q = order;
    std::memcpy(v.rgba, rgba, 4);
}

/// How a mode and a polygon render mode become primitives of the stream: each primitive of
/// the mode gives a group of `groupSize` elements of the stream's `kind`.
struct Decomposition {
    StreamKind kind;
    int groupSize;
};

bool isPolygonMode(PrimitiveMode mode) {
    return mode == PrimitiveMode::Triangles || mode == PrimitiveMode::TriangleStrip ||
           mode == PrimitiveMode::TriangleFan;
}

Decomposition decompose(PrimitiveMode mode, PolyRenderMode render) {
    if (isPolygonMode(mode)) {
        switch (render) {
        case PolyRenderMode::Fill:
            return {StreamKind::Triangles, 3};
        case PolyRenderMode::Wireframe:
            return {StreamKind::Lines, 6}; // three edges
        case PolyRenderMode::Points:
            return {StreamKind::Points, 3};
        }
    }
    if (mode == PrimitiveMode::Points) {
        return {StreamKind::Points, 1};
    }
    return {StreamKind::Lines, 2};
}

/// The number of primitives that `n` elements of `mode` make.
std::size_t primitiveCount(PrimitiveMode mode, std::size_t n) {
    switch (mode) {
    case PrimitiveMode::Triangles:
        return n / 3;
    case PrimitiveMode::TriangleStrip:
    case PrimitiveMode::TriangleFan:
        return n >= 3 ? n - 2 : 0;
    case PrimitiveMode::Lines:
        return n / 2;
    case PrimitiveMode::LineStrip:
        return n >= 2 ? n - 1 : 0;
    case PrimitiveMode::LineLoop:
        return n >= 2 ? n : 0;
    case PrimitiveMode::Points:
        return n;
    }
    return 0;
}

/// Calls emit(group) for each primitive, with the positions in the element sequence of its
/// group of stream elements, as GL would draw the mode (strips keep their winding, a loop
/// closes, a wireframe draws each triangle's three edges and points its three corners).
template <class Emit>
void forEachGroup(PrimitiveMode mode, const Decomposition& d, std::size_t n, Emit&& emit) {
    const std::size_t count = primitiveCount(mode, n);
    std::size_t group[6] = {}; // GCC 12 at -O3 cannot see that each is set before use
    const auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
        if (d.groupSize == 6) {
            const std::size_t edges[6] = {a, b, b, c, c, a};
            std::copy(edges, edges + 6, group);
        } else {
            group[0] = a;
            group[1] = b;
            group[2] = c;
        }
        emit(group);
    };
    for (std::size_t i = 0; i < count; ++i) {
        switch (mode) {
        case PrimitiveMode::Triangles:
            triangle(3 * i, 3 * i + 1, 3 * i + 2);
            break;
        case PrimitiveMode::TriangleStrip:
            if (i % 2 == 0) {
                triangle(i, i + 1, i + 2);
            } else {
                triangle(i + 1, i, i + 2);
            }
            break;
        case PrimitiveMode::TriangleFan:
            triangle(0, i + 1, i + 2);
            break;
        case PrimitiveMode::Lines:
            group[0] = 2 * i;
            group[1] = 2 * i + 1;
            emit(group);
            break;
        case PrimitiveMode::LineStrip:
            group[0] = i;
            group[1] = i + 1;
            emit(group);
            break;
        case PrimitiveMode::LineLoop:
            group[0] = i;
            group[1] = i + 1 < n ? i + 1 : 0;
            emit(group);
            break;
        case PrimitiveMode::Points:
            group[0] = i;
            emit(group);
            break;
        }
    }
}

} // namespace

// Hooks.

void rendererContextCreated() {
    auto& r = renderer();
    r.ready = true;
    ++r.contextGeneration;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    r.maxWidth = maxViewport[0];
    r.maxHeight = maxViewport[1];
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    r.depthBits = depthBits;
    // Sixteen depth steps per order keep neighbours apart through the rounding of the depth
    // to the buffer's bits; with too few bits, shapes keep the order of the calls instead.
    r.orderCapacity = depthBits >= 12 ? 1u << (std::min(depthBits, 24) - 4) : 0u;
    r.orders = 0;
    r.depthNeedsClear = true;
#ifdef __EMSCRIPTEN__
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    r.uintIndices = extensions != nullptr && std::strstr(extensions, "OES_element_index_uint");
#else
    r.uintIndices = true;
#endif
    discardStream();

    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Equal depths belong to one shape, which then covers itself (blending twice where it
    // overlaps itself, as drawn without depths).
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glStateContextCreated();
    rendererSetMultisampling(getAntiAliasing());

    r.viewportWidth = -1; // a new context: its viewport is set whatever the size
    setupScreen();
}

void rendererContextDestroyed() {
    discardStream();
    releaseGlyphAtlas();
    releaseObjects();
    auto& r = renderer();
    r.ready = false;
    glStateContextDestroyed();
}

void rendererBeginFrame() {
    auto& r = renderer();
    if (getBackgroundAuto() && rendererReady()) {
        rendererClear(getBackgroundColor());
    } else {
        // The picture stays, but its depths belong to the frame before.
        flushStream();
        r.orders = 0;
        r.depthNeedsClear = true;
    }
    setupScreen();
}

void rendererEndFrame() {
    flushStream();
    checkStacksAtFrameEnd();
}

bool rendererCanPresent(int width, int height) {
    return width <= renderer().maxWidth && height <= renderer().maxHeight;
}

// For the public drawing calls.

bool rendererReady() {
    return renderer().ready && hasWindow();
}

void rendererClear(const Color& c) {
    flushStream();
    const float l = Color::limit();
    glClearColor(c.r / l, c.g / l, c.b / l, c.a / l);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto& r = renderer();
    r.orders = 0;
    r.depthNeedsClear = false;
}

void rendererSetMultisampling(bool on) {
#ifdef __EMSCRIPTEN__
    (void)on; // WebGL multisamples as the canvas was made, with no switch
#else
    flushStream(); // what was drawn before is drawn as it was then
    if (on) {
        glEnable(GL_MULTISAMPLE);
    } else {
        glDisable(GL_MULTISAMPLE);
    }
#endif
}

void rendererSetScreenView(int width, int height) {
    auto& r = renderer();
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != r.viewportWidth || height != r.viewportHeight) {
        flushStream(); // drawn in the view they were made for
        r.viewportWidth = width;
        r.viewportHeight = height;
        r.projection = screenProjection(width, height);
        r.projectionRevision = r.nextRevision++;
        r.pixelProjection = detail::pixelProjection(width, height);
        r.pixelProjectionRevision = r.nextRevision++;
        if (rendererReady()) {
            glViewport(0, 0, width, height);
        }
    }
}

void flushStream() {
    auto& r = renderer();
    if (r.vertexCount == 0) {
        return;
    }
    if (!rendererReady() || !ensureObjects()) {
        discardStream();
        return;
    }
    applyRunState(r.run, r.run.model == 0 ? identityMatrix : r.runModel);

    bindArrayBuffer(r.vertexBuffer);
    upload(GL_ARRAY_BUFFER, r.vertexBufferSize, r.vertices.data(),
           r.vertexCount * sizeof(StreamVertex));
    constexpr int stride = sizeof(StreamVertex);
    setAttributeArray(ColorAttribute, 4, GL_UNSIGNED_BYTE, true, stride,
                      offsetof(StreamVertex, rgba));
    if (r.run.texture != 0) {
        setAttributeArray(PositionAttribute, 2, GL_FLOAT, false, stride, offsetof(StreamVertex, x));
        setAttributeArray(TexCoordAttribute, 2, GL_FLOAT, false, stride, offsetof(StreamVertex, p));
        disableAttributeArray(OrderAttribute);
    } else {
        setAttributeArray(PositionAttribute, 3, GL_FLOAT, false, stride, offsetof(StreamVertex, x));
        setAttributeArray(OrderAttribute, 1, GL_FLOAT, false, stride, offsetof(StreamVertex, q));
        disableAttributeArray(TexCoordAttribute);
    }

    // The lists go up end to end in one buffer: one call per kind that has opaque shapes,
    // then one per stretch of translucent shapes of one kind, blended.
    std::size_t total = 0;
    int used = -1;
    for (int k = 0; k <= translucentList; ++k) {
        if (r.indexCount[k] > 0) {
            used = total == 0 ? k : -1;
            total += r.indexCount[k];
        }
    }
    const std::uint16_t* indexData = nullptr;
    if (used >= 0) {
        indexData = r.indices[used].data();
    } else {
        if (r.uploadIndices.size() < total) {
            r.uploadIndices.resize(total);
        }
        std::size_t at = 0;
        for (int k = 0; k <= translucentList; ++k) {
            std::copy_n(r.indices[k].begin(), r.indexCount[k], r.uploadIndices.begin() + at);
            at += r.indexCount[k];
        }
        indexData = r.uploadIndices.data();
    }
    bindElementBuffer(r.indexBuffer);
    upload(GL_ELEMENT_ARRAY_BUFFER, r.indexBufferSize, indexData, total * sizeof(std::uint16_t));
    std::size_t offset = 0;
    const auto draw = [&](StreamKind kind, std::size_t count) {
        glDrawElements(glKind(kind), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(offset * sizeof(std::uint16_t)));
        countDrawCall();
        offset += count;
    };
    for (int k = 0; k < streamKindCount; ++k) {
        if (r.indexCount[k] > 0) {
            draw(static_cast<StreamKind>(k), r.indexCount[k]);
        }
    }
    if (r.segmentCount > 0) {
        setBlending(true);
        for (std::size_t i = 0; i < r.segmentCount; ++i) {
            draw(r.segments[i].kind, r.segments[i].count);
        }
    }
    discardStream();
}

std::uint64_t rendererDrawCalls() {
    return renderer().drawCalls;
}

// For the drawers.

void drawShape(PrimitiveMode mode, const float* xyz, std::size_t stride, std::size_t count,
               const std::uint32_t* indices, std::size_t indexCount, PolyRenderMode renderMode) {
    const std::size_t n = indices != nullptr ? indexCount : count;
    const Decomposition d = decompose(mode, renderMode);
    const std::size_t groups = primitiveCount(mode, n);
    if (count == 0 || groups == 0 || !rendererReady()) {
        return;
    }
    bool flatInput = true;
    for (std::size_t i = 0; i < count && flatInput; ++i) {
        flatInput = xyz[i * stride + 2] == 0.0f;
    }
    bool translucent = false;
    const RunState run = shapeState(flatInput, translucent);
    const float order = run.ordered ? nextOrder() : 0.0f;
    const Matrix4& m = getCurrentMatrix();
    const bool carry = run.model == 0;
    std::uint8_t rgba[4];
    packColor(getStyle().color, rgba);
    auto& r = renderer();
    const auto vertexOf = [&](std::size_t position) -> std::size_t {
        return indices != nullptr ? indices[position] : position;
    };
    const auto valid = [&](const std::size_t* group) {
        for (int i = 0; i < d.groupSize; ++i) {
            if (vertexOf(group[i]) >= count) {
                return false; // an index past the vertices: the primitive is left out
            }
        }
        return true;
    };

    if (count <= maxStreamVertices) {
        // The vertices once, the primitives as indices into them.
        const std::size_t first = reserve(run, d.kind, translucent, count, groups * d.groupSize);
        StreamVertex* v = &r.vertices[first];
        for (std::size_t i = 0; i < count; ++i) {
            writeVertex(v[i], xyz + i * stride, m, carry, order, rgba);
        }
        const int k = listOf(d.kind, translucent);
        std::uint16_t* out = &r.indices[k][r.indexCount[k]];
        std::uint16_t* const start = out;
        forEachGroup(mode, d, n, [&](const std::size_t* group) {
            if (valid(group)) {
                for (int i = 0; i < d.groupSize; ++i) {
                    *out++ = static_cast<std::uint16_t>(first + vertexOf(group[i]));
                }
            }
        });
        commit(d.kind, translucent, count, static_cast<std::size_t>(out - start));
        return;
    }
    // More vertices than 16-bit indices reach: each primitive with vertices of its own.
    forEachGroup(mode, d, n, [&](const std::size_t* group) {
        if (!valid(group)) {
            return;
        }
        const std::size_t first = reserve(run, d.kind, translucent, d.groupSize, d.groupSize);
        const int k = listOf(d.kind, translucent);
        for (int i = 0; i < d.groupSize; ++i) {
            writeVertex(r.vertices[first + i], xyz + vertexOf(group[i]) * stride, m, carry, order,
                        rgba);
            r.indices[k][r.indexCount[k] + i] = static_cast<std::uint16_t>(first + i);
        }
        commit(d.kind, translucent, d.groupSize, d.groupSize);
    });
}

void drawFromBuffers(PrimitiveMode mode, GLuint vertexBuffer, std::size_t count,
                     GLuint elementBuffer, GLenum indexType, std::size_t indexCount, bool flat) {
    if (count == 0 || !rendererReady()) {
        return;
    }
    bool translucent = false;
    RunState run = shapeState(flat, translucent);
    run.model = context().graphics.matrixRevision; // always the program's to apply here
    const float order = run.ordered ? nextOrder() : 0.0f;
    auto& r = renderer();
    // Ordered shapes of the stream may wait under an opaque mesh: their depths keep them
    // under it. A translucent one blends over what is in the picture, so that must be all.
    if (r.vertexCount > 0 && !(run.ordered && r.run.ordered && !translucent)) {
        flushStream();
    }
    run.blend = translucent;
    if (!ensureObjects()) {
        return;
    }
    applyRunState(run, getCurrentMatrix());
    bindArrayBuffer(vertexBuffer);
    setAttributeArray(PositionAttribute, 3, GL_FLOAT, false, 3 * sizeof(float), 0);
    disableAttributeArray(ColorAttribute);
    disableAttributeArray(TexCoordAttribute);
    disableAttributeArray(OrderAttribute);
    std::uint8_t rgba[4];
    packColor(getStyle().color, rgba);
    setConstantColor(rgba);
    setConstantOrder(order);
    if (indexCount > 0) {
        bindElementBuffer(elementBuffer);
        glDrawElements(glPrimitive(mode), static_cast<GLsizei>(indexCount), indexType, nullptr);
    } else {
        glDrawArrays(glPrimitive(mode), 0, static_cast<GLsizei>(count));
    }
    countDrawCall();
}

StreamVertex* appendTexturedQuad(GLuint texture) {
    RunState run;
    run.texture = texture;
    run.blend = true;
    run.pixelView = true;
    auto& r = renderer();
    const std::size_t first = reserve(run, StreamKind::Triangles, false, 4, 6);
    std::uint16_t* out = &r.indices[int(StreamKind::Triangles)][r.indexCount[0]];
    for (const std::size_t corner : {0, 1, 2, 0, 2, 3}) {
        *out++ = static_cast<std::uint16_t>(first + corner);
    }
    commit(StreamKind::Triangles, false, 4, 6);
    StreamVertex* v = &r.vertices[first];
    std::uint8_t rgba[4];
    packColor(getStyle().color, rgba);
    for (int i = 0; i < 4; ++i) {
        std::memcpy(v[i].rgba, rgba, 4);
    }
    return v;
}

bool rendererHasUintIndices() {
    return renderer().uintIndices;
}

unsigned long long rendererContextGeneration() {
    return renderer().contextGeneration;
}

bool projectToWindow(const Vec3f& point, float& x, float& y) {
    const auto& r = renderer();
    return projectToViewport(r.projection, r.viewportWidth, r.viewportHeight, transformPoint(point),
                             x, y);
}

} // namespace stage::detail
