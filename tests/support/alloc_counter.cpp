/*
 * Replaces the global operator new and delete with versions built on malloc, aligned_alloc and
 * free, and counts the requests made while counting is on. The throwing and nothrow forms of new
 * all end in allocateOrNull, the one place that counts; the deletes only free. The total and the
 * switch are process-wide atomics, so requests from other threads count too, and a second start
 * wipes the total of the first.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Both are constant-initialised, so an operator new that runs during another file's static
// initialisation finds them ready.
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
// Where the trial allocation goes: a store the compiler must keep, so it keeps the new.
int* volatile trial = nullptr;

void* allocateOrNull(std::size_t size, std::size_t alignment = 0) noexcept {
    // Counted before the memory is asked for, so a request that fails counts as well. Relaxed
    // order is enough, as no other data is published through these.
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which allocate would take for exhausted memory and throw.
    size = size == 0 ? 1 : size;
    // malloc meets the default 0 and ordinary alignments. Size 100 at alignment 64 goes on to
    // aligned_alloc as (100 + 63) / 64 * 64 = 128.
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (void* p = allocateOrNull(size, alignment)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

namespace alloc {

std::size_t count() {
    return allocations.load();
}
void start() {
    allocations = 0;
    counting = true;
}
void stop() {
    counting = false;
}
// Leaves counting off and its own total behind, so a call inside an open count would end that
// count.
bool seesAllocations() {
    start();
    trial = new int(0);
    stop();
    const bool seen = count() > 0;
    delete trial;
    trial = nullptr;
    return seen;
}

} // namespace alloc

// Every form, so that no library pairs one of these with the runtime's own.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(a));
}
// free ignores null and takes memory from malloc and aligned_alloc alike, so the sized and aligned
// forms below can drop their extra arguments.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
