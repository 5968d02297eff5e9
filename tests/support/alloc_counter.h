// Counts the global allocations made while a scope is open, to show that a per-frame path
// allocates nothing. alloc_counter.cpp replaces operator new for the whole test program.
#pragma once

#include <cstddef>

namespace alloc {

/// Allocations since the last reset, counted only while counting is on.
std::size_t count();
void start();
void stop();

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
