// Checked arithmetic and range-checked storage.
//
// The program works in 16-bit signed integers. Every addition, subtraction and multiplication of
// them is tested for overflow (run-time error 215), every array index is tested against the
// array's declared range and every value stored into a narrower field against that field's range
// (run-time error 201). Each check names where it is made, so that a stop tells the reader which
// procedure and which check failed.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/halt.hpp"

namespace gridrace {

using Int16 = std::int16_t;
using Word = std::uint16_t;

// Where a check is made: "Procedure (what is checked)".
using Site = const char*;

// a + b, a - b, a * b on 16-bit signed integers; a result outside -32768..32767 is error 215.
inline Int16 Add16(Int16 a, Int16 b, Site site) {
    Int16 result;
    if (__builtin_add_overflow(a, b, &result)) {
        RunError(OverflowError, site);
    }
    return result;
}

inline Int16 Sub16(Int16 a, Int16 b, Site site) {
    Int16 result;
    if (__builtin_sub_overflow(a, b, &result)) {
        RunError(OverflowError, site);
    }
    return result;
}

inline Int16 Mul16(Int16 a, Int16 b, Site site) {
    Int16 result;
    if (__builtin_mul_overflow(a, b, &result)) {
        RunError(OverflowError, site);
    }
    return result;
}

// A value of type T that is stored into a field declared First..Last: error 201 when outside.
template <long First, long Last, typename T>
inline void CheckRange(T value, Site site) {
    static_assert(std::is_integral_v<T>);
    if (static_cast<long>(value) < First || static_cast<long>(value) > Last) {
        RunError(RangeError, site);
    }
}

// Narrows a 16-bit value into a field of type Field (8-bit signed or unsigned, or an unsigned
// word), with the range test of that field.
template <typename Field>
inline Field Narrow(Int16 value, Site site) {
    CheckRange<std::numeric_limits<Field>::min(), std::numeric_limits<Field>::max()>(value, site);
    return static_cast<Field>(value);
}

// array[First..Last] of T, every index tested.
template <typename T, long First, long Last>
struct RangeArray {
    static_assert(First <= Last);
    static constexpr long kSize = Last - First + 1;

    T items[kSize];

    T& At(long index, Site site) {
        CheckRange<First, Last>(index, site);
        return items[index - First];
    }
    const T& At(long index, Site site) const {
        CheckRange<First, Last>(index, site);
        return items[index - First];
    }
};

// array[First..Last, First..Last] of T, laid out row by row, indexed [row][col]; both indices
// tested, the column first.
template <typename T, long First, long Last>
struct RangeGrid {
    static constexpr long kSize = Last - First + 1;

    T items[kSize][kSize];

    T& At(long row, long col, Site site) {
        CheckRange<First, Last>(col, site);
        CheckRange<First, Last>(row, site);
        return items[row - First][col - First];
    }
    const T& At(long row, long col, Site site) const {
        CheckRange<First, Last>(col, site);
        CheckRange<First, Last>(row, site);
        return items[row - First][col - First];
    }
};

}  // namespace gridrace
