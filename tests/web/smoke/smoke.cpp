// Proves the web toolchain end to end: a Box2D world, a triangle out of GLU's tessellator,
// and a WebGL 1 context from Emscripten's GLFW on the page's canvas, cleared to the swarm's
// background and drawn with a small shader, once a frame from the browser's loop.
#include <GL/glu.h>
#include <GLES2/gl2.h>
#include <GLFW/glfw3.h>
#include <box2d/box2d.h>
#include <cstdio>
#include <emscripten.h>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The page's status line (web/index.html).
EM_JS(void, showStatus, (const char* state), { Module.stageStatus(UTF8ToString(state)); });

GLFWwindow* window = nullptr;
GLuint program = 0;
GLuint buffer = 0;
GLsizei vertexCount = 0;

// The triangle, in pixels, given to the tessellator as a contour and read back as triangles.
std::vector<GLfloat> tessellateTriangle() {
    GLdouble contour[3][3] = {{440, 560, 0}, {840, 560, 0}, {640, 160, 0}};
    std::vector<GLfloat> out;
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<void (*)()>(+[](GLboolean) {}));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA,
                    reinterpret_cast<void (*)()>(+[](void* vertex, void* data) {
                        auto* v = static_cast<GLdouble*>(vertex);
                        auto* o = static_cast<std::vector<GLfloat>*>(data);
                        o->push_back(static_cast<GLfloat>(v[0]));
                        o->push_back(static_cast<GLfloat>(v[1]));
                    }));
    gluTessBeginPolygon(tess, &out);
    gluTessBeginContour(tess);
    for (auto& v : contour)
        gluTessVertex(tess, v, v);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return out;
}

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void setUpDrawing() {
    // Pixels (origin top-left, y down) to clip space.
    const char* vertexSource = R"(
        attribute vec2 position;
        void main() {
            gl_Position = vec4(position.x / 640.0 - 1.0, 1.0 - position.y / 360.0, 0.0, 1.0);
        })";
    const char* fragmentSource = R"(
        precision mediump float;
        void main() { gl_FragColor = vec4(0.0, 0.5, 1.0, 1.0); })";
    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentSource));
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        std::fprintf(stderr, "smoke: the shader program did not link\n");

    std::vector<GLfloat> vertices = tessellateTriangle();
    vertexCount = static_cast<GLsizei>(vertices.size() / 2);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GLfloat)),
                 vertices.data(), GL_STATIC_DRAW);
}

void frame() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0xFD / 255.0f, 0xEF / 255.0f, 0xC2 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glfwSwapBuffers(window);
}

} // namespace

int main() {
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.linearVelocity.Set(6.0f, 0.0f);
    b2Body* body = world.CreateBody(&def);
    world.Step(1.0f / 60.0f, 8, 3);

    if (!glfwInit() || !(window = glfwCreateWindow(kWidth, kHeight, "", nullptr, nullptr))) {
        std::fprintf(stderr, "smoke: no WebGL context\n");
        showStatus("no-webgl");
        return 1;
    }
    glfwMakeContextCurrent(window);
    setUpDrawing();
    // b2_version says 2.4.0 in Box2D 2.4.1's sources; the build checks the version instead.
    std::printf("smoke: Box2D world with %d body, at x = %.2f m after one step; %s; %d triangle "
                "vertices\n",
                world.GetBodyCount(), static_cast<double>(body->GetPosition().x),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)), vertexCount);
    showStatus("running");
    emscripten_set_main_loop(frame, 0, true);
}
