#pragma once
// Whole numbers from the host's doubles, defined for every input: callbacks must be
// total, and a double outside the int range has no defined conversion in C++.
#include <cstdint>

// Toward zero; NaN gives 0, values beyond the int range saturate at its ends.
constexpr std::int32_t truncate_to_int32(double value) {
    if (value != value) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// 32-bit arithmetic that wraps where a counter or product can overflow.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_multiply(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
