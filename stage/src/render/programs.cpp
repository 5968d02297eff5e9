// The renderer's programs and the stream's buffers (programs.h).
#include "render/programs.h"

#include "render/gl.h"
#include "render/gl_state_cache.h"
#include "render/renderer_state.h"
#include "stage/log.h"

namespace stage::detail {

namespace {

// One source for both GLs: GLSL 1.20 on the desktop, GLSL ES 1.00 in the browser, where the
// fragment shader must name its precision.
#ifdef STAGE_GLES2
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

} // namespace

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

} // namespace stage::detail
