// The fuzz target's reading of its input: bytes as the values a window system or a hostile
// program may hand over. Each read takes what bytes are left; past the end every value is
// zero, so that any input, however short, reads as something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : at(data), left(size) {}

    bool empty() const { return left == 0; }

    std::uint8_t byte() {
        if (left == 0) {
            return 0;
        }
        --left;
        return *at++;
    }

    std::uint32_t bits32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | byte();
        }
        return value;
    }

    /// One of `count` choices.
    template <std::size_t N, class T> T pick(const T (&choices)[N]) { return choices[byte() % N]; }

    /// Mostly a value from the table that matters (the window's edges, NaN, the infinities,
    /// the largest floats), else any float at all.
    float coordinate() {
        static const float table[] = {0.0f,
                                      -0.0f,
                                      640.0f,
                                      360.0f,
                                      1279.5f,
                                      719.5f,
                                      -1.0f,
                                      1280.0f,
                                      720.0f,
                                      1e6f,
                                      -1e6f,
                                      3e9f,
                                      -3e9f,
                                      3.4e38f,
                                      -3.4e38f,
                                      1e-45f,
                                      __builtin_nanf(""),
                                      __builtin_inff(),
                                      -__builtin_inff(),
                                      100.25f};
        const std::uint8_t how = byte();
        if (how < 200) {
            return table[how % (sizeof table / sizeof table[0])];
        }
        const std::uint32_t raw = bits32();
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    /// A size as a window system may report one: small, the usual, or the extremes of an int.
    int size() {
        static const int table[] = {0,    1,    -1,      1280,       720,        2,
                                    4096, 8192, 1 << 20, -(1 << 20), 2147483647, -2147483647 - 1,
                                    639,  359,  100,     16384};
        const std::uint8_t how = byte();
        return how < 220 ? table[how % (sizeof table / sizeof table[0])]
                         : static_cast<int>(bits32());
    }

private:
    const std::uint8_t* at;
    std::size_t left;
};
