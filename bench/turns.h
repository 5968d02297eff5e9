// The order in which the two cases of a pair run, so that neither always has the machine's
// state the other left: which goes first in each repetition, and the turns within it.
#pragma once

#include <algorithm>
#include <map>

namespace bench {

/// Gives each case of a pair `frames` frames in turns of up to `block` frames, the sketch's
/// case first when `sketchFirst`; each round of two turns starts with the other case than the
/// last. A turn is turn(sketch, count).
template <class Turn> void takeTurns(int frames, int block, bool sketchFirst, Turn&& turn) {
    bool sketchNow = sketchFirst;
    for (int done = 0; done < frames; done += block) {
        const int count = std::min(block, frames - done);
        turn(sketchNow, count);
        turn(!sketchNow, count);
        sketchNow = !sketchNow;
    }
}

/// Which case of a pair goes first in each of its repetitions: the sketch's in the first, the
/// other in the second, and so on, for each pair on its own.
class FirstOfPair {
public:
    /// Whether the sketch's case goes first in the next repetition of `pair`.
    bool sketchFirst(int pair) { return repetitions[pair]++ % 2 == 0; }

private:
    std::map<int, int> repetitions;
};

} // namespace bench
