#pragma once
// The dials of this module show at most their top and at least their bottom: a value
// above the top shows the top, and anything not at or above the bottom, a NaN
// included, shows the bottom.
constexpr double clamped_needle_value(double value, double low, double high) {
    if (value > high) value = high;
    if (!(value >= low)) value = low;
    return value;
}
