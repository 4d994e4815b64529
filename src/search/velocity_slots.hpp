// The velocities of the exact route's states as slots, and what each acceleration does to them:
// the tables that the exact route's searches share.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "search/exact_route.hpp"
#include "search/search.hpp"

namespace gridrace::velocity_slots {

constexpr int kSpeeds = 2 * MaxSpeed + 1;  // -5..5
constexpr int kVelocities = kSpeeds * kSpeeds;

// The velocities a state can have: the 100 with no component 0 (slots 0..99, in the order of
// their indices (vx + 5) * 11 + (vy + 5)) and standing still (slot 100). A velocity with one
// component 0 is never reached: a move with it is none.
constexpr int kMoving = (kSpeeds - 1) * (kSpeeds - 1);
constexpr int kStandingSlot = kMoving;
constexpr int kSlots = kMoving + 1;

template <typename T>
inline std::size_t Index(T i) {
    return static_cast<std::size_t>(i);
}

// A set of slots, slot v in bit v % 64 of word v / 64.
struct SlotMask {
    std::array<std::uint64_t, 2> words{};

    void Add(int slot) { words[Index(slot / 64)] |= std::uint64_t{1} << (slot % 64); }
    // Adds the slot where `yes` holds, without a branch.
    void AddIf(int slot, bool yes) {
        words[Index(slot / 64)] |= std::uint64_t{yes} << (slot % 64);
    }
    void Remove(int slot) { words[Index(slot / 64)] &= ~(std::uint64_t{1} << (slot % 64)); }
    bool Has(int slot) const { return ((words[Index(slot / 64)] >> (slot % 64)) & 1u) != 0; }
    SlotMask operator&(const SlotMask& o) const {
        return SlotMask{{words[0] & o.words[0], words[1] & o.words[1]}};
    }
    SlotMask& operator|=(const SlotMask& o) {
        words[0] |= o.words[0];
        words[1] |= o.words[1];
        return *this;
    }
    bool Any() const { return (words[0] | words[1]) != 0; }
    // Calls f(slot) for every slot of the set, in their order.
    template <typename F>
    void ForEach(F f) const {
        for (int i = 0; i < 2; ++i) {
            for (std::uint64_t w = words[Index(i)]; w != 0; w &= w - 1) {
                f(i * 64 + std::countr_zero(w));
            }
        }
    }
};

struct Velocity {
    int vx, vy;
};

// Per slot its velocity, the slots a trial turns it into (each once), and the slots whose trials
// turn into it.
struct VelocityTables {
    std::array<Velocity, kSlots> of{};
    std::array<std::array<int, TrialCount>, kSlots> next{};
    std::array<int, kSlots> nextCount{};
    std::array<SlotMask, kMoving> from{};
    std::array<int, kVelocities> slotOf{};  // -1 for a velocity with one component 0

    VelocityTables() {
        slotOf.fill(-1);
        int slot = 0;
        for (int v = 0; v < kVelocities; ++v) {
            const int vx = v / kSpeeds - MaxSpeed, vy = v % kSpeeds - MaxSpeed;
            if (vx != 0 && vy != 0) {
                of[Index(slot)] = Velocity{vx, vy};
                slotOf[Index(v)] = slot++;
            }
        }
        of[kStandingSlot] = Velocity{0, 0};
        slotOf[Index(MaxSpeed * kSpeeds + MaxSpeed)] = kStandingSlot;
        for (int v = 0; v < kSlots; ++v) {
            const Velocity here = of[Index(v)];
            for (const Acceleration a : TrialOrder) {
                const int vx = std::clamp<int>(here.vx + a.dvx, -MaxSpeed, MaxSpeed);
                const int vy = std::clamp<int>(here.vy + a.dvy, -MaxSpeed, MaxSpeed);
                if (vx == 0 || vy == 0) {
                    continue;
                }
                const int w = slotOf[Index((vx + MaxSpeed) * kSpeeds + vy + MaxSpeed)];
                if (!from[Index(w)].Has(v)) {
                    from[Index(w)].Add(v);
                    next[Index(v)][Index(nextCount[Index(v)]++)] = w;
                }
            }
        }
    }

    int SlotOf(const CarState& c) const {
        return slotOf[Index((c.vx + MaxSpeed) * kSpeeds + c.vy + MaxSpeed)];
    }
};

inline const VelocityTables& Tables() {
    static const VelocityTables tables;
    return tables;
}

}  // namespace gridrace::velocity_slots
