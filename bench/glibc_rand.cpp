// The C library's rand() and srand() as glibc has them, for the web build's benchmark only.
// The native benchmark grew its scenes with glibc's sequence, and a scene is put back by
// replaying the sketch's key path, whose sizes come from rand(); Emscripten's C library
// (musl) has a sequence of its own. Linked into the program, these take the place of the
// library's.
//
// glibc's default generator (TYPE_3): an additive feedback generator over 31 words,
// r[i] = r[i - 31] + r[i - 3], seeded through 16807 * r mod (2^31 - 1), its first 310
// outputs discarded; each output is the new word shifted right by one.
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int degree = 31;
constexpr int separation = 3;
std::uint32_t words[degree];
int front = separation; // the index of r[i - 31], where r[i] goes

std::uint32_t next() {
    const std::uint32_t value = words[front] + words[(front + degree - separation) % degree];
    words[front] = value;
    front = (front + 1) % degree;
    return value >> 1;
}

void seed(unsigned int seed) {
    std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
    words[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < degree; ++i) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage's method), as glibc does.
        const std::int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) {
            word += 2147483647;
        }
        words[i] = static_cast<std::uint32_t>(word);
    }
    // glibc's front pointer starts three words in: the first new word, r[34], is
    // r[3] + r[31], and r[31] is r[0] again.
    front = separation;
    for (int i = 0; i < 10 * degree; ++i) {
        next();
    }
}

bool seeded = false;

} // namespace

extern "C" void srand(unsigned int value) {
    seed(value);
    seeded = true;
}

extern "C" int rand() {
    if (!seeded) {
        srand(1);
    }
    return static_cast<int>(next());
}
