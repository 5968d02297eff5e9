/*
 * Reads the idle ticks in /proc/stat twice, picks the allowed CPU that gained the most between the
 * readings, and holds a thread on one core for the life of an object. Choosing leaves the affinity
 * mask alone; Pinned saves it, replaces it and puts it back. An id of -1 marks a failed choice, on
 * which Pinned does nothing.
 */
#include "pinning.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>

namespace bench {

namespace {

/// Idle time of each CPU since boot, in the kernel's ticks (/proc/stat: idle and iowait).
std::map<int, unsigned long long> idleTicks() {
    std::map<int, unsigned long long> idle;
    std::ifstream stat("/proc/stat");
    std::string label;
    while (stat >> label) {
        unsigned long long v[5] = {};
        // The summary line's label is "cpu" alone, too short to pass; "cpu12" is stored under 12.
        if (label.size() > 3 && label.compare(0, 3, "cpu") == 0 &&
            (stat >> v[0] >> v[1] >> v[2] >> v[3] >> v[4])) {
            idle[std::atoi(label.c_str() + 3)] = v[3] + v[4];
        }
        // Drops the line's remaining fields, which the next read would otherwise take for a label.
        stat.ignore(1 << 12, '\n');
    }
    return idle;
}

} // namespace

Core idlestCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    Core core;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        core.how = std::string("not pinned: ") + std::strerror(errno);
        return core;
    }
    const int count = CPU_COUNT(&allowed);
    const auto before = idleTicks();
    if (count > 1) {
        usleep(250000);
    }
    const auto after = idleTicks();
    long long best = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) {
            continue;
        }
        const auto b = before.find(cpu), a = after.find(cpu);
        const long long idle = b != before.end() && a != after.end()
                                   ? static_cast<long long>(a->second - b->second)
                                   : 0;
        // A gain of 0 still beats the initial -1, so a CPU without readings can be chosen; a tie
        // keeps the lower number.
        if (idle > best) {
            best = idle;
            core.id = cpu;
        }
    }
    core.how = count > 1 ? "the idlest of the " + std::to_string(count) +
                               " allowed over 0.25 s at the start"
                         : "the only one allowed";
    return core;
}

Pinned::Pinned(int core) {
    if (core < 0 || sched_getaffinity(0, sizeof saved, &saved) != 0) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    pinned = sched_setaffinity(0, sizeof one, &one) == 0;
}

Pinned::~Pinned() {
    // Pid 0 means the calling thread, so the object must be destroyed on the thread that made it.
    if (pinned) {
        sched_setaffinity(0, sizeof saved, &saved);
    }
}

} // namespace bench
