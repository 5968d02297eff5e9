// The floor for the sketch's draw: the same discs (fans of the default 20 segments), radius
// lines and rectangles, with the same vertices, transformed on the CPU into arrays made once
// and drawn with one vertex-array call per primitive kind. No wrapper can draw these bodies
// with fewer GL calls.
#pragma once

#include "SwarmApp.h"

#include <vector>

namespace bench {

class DrawFloor {
public:
    /// Index lists and room for the vertices of the sketch's bodies, made once.
    explicit DrawFloor(const SwarmApp& app);

    /// Reads every body's pose and draws: discs, then radius lines, then rectangles. Only
    /// inside a Scope.
    void draw();

    /// Brackets draw() (outside the part worth timing): the floor's own GL state going in
    /// (the fixed-function pipeline with stage's projection), and the state that stage's
    /// record of GL expects put back at the end.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        // stage's program and vertex attribute arrays, put back at the end.
        static constexpr unsigned int maxAttributes = 16;
        int program = 0;
        bool enabled[maxAttributes] = {};
    };

private:
    const SwarmApp& app;
    std::vector<float> unit; // the unit circle, as stage makes it
    std::vector<float> discs, lines, boxes;
    std::vector<unsigned int> discIndices, boxIndices;
};

} // namespace bench
