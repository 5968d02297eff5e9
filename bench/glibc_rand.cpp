// The C library's rand() and srand() as glibc has them, for the benchmarks of the web and
// Windows builds only. The native benchmark grew its scenes with glibc's sequence, and a scene
// is put back by replaying the sketch's key path, whose sizes come from rand(); Emscripten's C
// library (musl) and Windows' have sequences of their own. Linked into the program, these take
// the place of the library's.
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
#if RAND_MAX < 0x7fffffff
// Where rand() hands out parts of a value (below): the value and the next part's index.
std::uint32_t parted = 0;
int part = 0;
#endif

} // namespace

extern "C" void srand(unsigned int value) {
    seed(value);
    seeded = true;
#if RAND_MAX < 0x7fffffff
    part = 0;
#endif
}

extern "C" int rand() {
    if (!seeded) {
        srand(1);
    }
#if RAND_MAX >= 0x7fffffff
    return static_cast<int>(next());
#else
    // Where RAND_MAX is 2^15 - 1 (Windows), stage draws each 31-bit value from three calls,
    // most significant first: 15 bits, 15 bits, 1 bit (stage/src/base/utils.cpp). Each glibc
    // value goes out in those three parts, so that stage puts it together again.
    if (part == 0) {
        parted = next();
    }
    const int shift[3] = {16, 1, 0};
    const std::uint32_t mask[3] = {0x7fff, 0x7fff, 1};
    const auto out = static_cast<int>((parted >> shift[part]) & mask[part]);
    part = (part + 1) % 3;
    return out;
#endif
}
