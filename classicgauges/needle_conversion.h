#pragma once
// Every needle of this module limits its reading to what its dial can show. The low end
// is tested last and as "not at least low", so a reading that is not a number rests the
// needle on the low stop.
constexpr double clamp_to_dial(double reading, double low, double high) {
    if (reading > high) reading = high;
    if (!(reading >= low)) reading = low;
    return reading;
}
