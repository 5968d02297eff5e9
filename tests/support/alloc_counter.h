// Counts the global allocations made while a scope is open, to show that a per-frame path
// allocates nothing. alloc_counter.cpp replaces operator new for the whole test program.
#pragma once

#include <cstddef>

namespace alloc {

/// Allocations since the last reset, counted only while counting is on.
std::size_t count();
void start();
void stop();
/// Whether counting sees this program's allocations, tried with one of its own outside any
/// count. False where the replacement has not taken effect: every count would be 0 and an
/// "allocates nothing" would prove nothing.
bool seesAllocations();

/// Counts the allocations made while it lives.
class Scope {
public:
    Scope() { start(); }
    ~Scope() { stop(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    std::size_t allocations() const { return count(); }
};

} // namespace alloc
