/*
 * Routes the plain and array forms of new and delete through one pair over malloc and free,
 * sharing two running totals that the bench functions read and reset.
 */
#include "counted_allocation.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

std::size_t heldBytes = 0;
std::size_t peakBytes = 0;
// As wide as the strictest fundamental alignment, so the pointer past the header stays as aligned
// as malloc's. Where this is 16, a request for 100 bytes takes 116 and counts 100.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    heldBytes += size;
    peakBytes = std::max(peakBytes, heldBytes);
    return block + kHeader;
}

void Release(void* p) {
    // Deleting null is legal and has no header to step back to.
    if (p == nullptr) {
        return;
    }
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    heldBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size passed in is ignored, since the header already holds it.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace gridrace::bench {

std::size_t HeldBytes() {
    return heldBytes;
}

std::size_t PeakBytes() {
    return peakBytes;
}

void ResetPeak() {
    peakBytes = heldBytes;
}

}  // namespace gridrace::bench
