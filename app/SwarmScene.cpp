/*
 * Turns saved swarms into bytes and back, and shows one as a still picture. The format is a run of
 * scenes with no header: a body count, then that many 40-byte bodies copied straight from memory.
 * Loading reads the whole file and leaves the checking to parseScenes, which also serves callers
 * that already hold the bytes. SceneApp rebuilds a scene through replaceBodies, which calls
 * placeBody on each new body.
 */
#include "SwarmScene.h"

#include "stage/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace swarm {

static_assert(std::is_trivially_copyable<SceneBody>::value, "scenes are written as bytes");
static_assert(sizeof(SceneBody) == 10 * 4, "a scene's body is ten 32-bit fields");

bool saveScenes(const std::string& path, const std::vector<Scene>& scenes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (const Scene& s : scenes) {
        // The reader takes size as the body count, so it must equal bodies.size(). After one
        // failed write the rest are skipped.
        ok = ok && std::fwrite(&s.size, sizeof s.size, 1, file) == 1 &&
             std::fwrite(s.bodies.data(), sizeof(SceneBody), s.bodies.size(), file) ==
                 s.bodies.size();
    }
    // Closing flushes buffered data and can itself fail; it comes before `&& ok` so that the file
    // is closed even after a failed write.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        error = path + ": could not be written";
    }
    return ok;
}

bool loadScenes(const std::string& path, std::vector<Scene>& scenes, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return parseScenes(bytes, path, scenes, error);
}

bool parseScenes(const std::string& bytes, const std::string& what, std::vector<Scene>& scenes,
                 std::string& error) {
    scenes.clear();
    std::size_t at = 0;
    // Empty input fails, so success means at least one scene and callers may take the first.
    bool whole = !bytes.empty();
    while (whole && at < bytes.size()) {
        Scene s;
        whole = bytes.size() - at >= sizeof s.size;
        if (!whole) {
            break;
        }
        std::memcpy(&s.size, bytes.data() + at, sizeof s.size);
        at += sizeof s.size;
        const std::size_t count = static_cast<std::size_t>(std::max(0, s.size));
        // Dividing the bytes left avoids overflow in count * 40: 200 bodies need 8000 bytes, and
        // 7999 give 199 and fail.
        whole = s.size > 0 && (bytes.size() - at) / sizeof(SceneBody) >= count;
        if (whole) {
            s.bodies.resize(count);
            std::memcpy(s.bodies.data(), bytes.data() + at, count * sizeof(SceneBody));
            at += count * sizeof(SceneBody);
            scenes.push_back(std::move(s));
        }
    }
    if (!whole) {
        scenes.clear();
        error = what + ": not a file of saved scenes";
    }
    return whole;
}

const Scene* findScene(const std::vector<Scene>& scenes, int size) {
    for (const Scene& s : scenes) {
        if (s.size == size) {
            return &s;
        }
    }
    return nullptr;
}

void placeBody(b2Body& body, const SceneBody& saved) {
    body.SetTransform(saved.position, saved.angle);
    body.SetLinearVelocity(saved.velocity);
    body.SetAngularVelocity(saved.angularVelocity);
    body.SetAwake(true);
}

void SceneApp::setup() {
    // The base setup comes first because it initialises the world that the replacement bodies are
    // made in.
    SwarmApp::setup();
    replaceBodies(scene.bodies);
    stage::notifyMouseMoved(pointerX, pointerY);
}

// Held: every frame draws the scene as saved.
void SceneApp::update() {}

} // namespace swarm
