#pragma once
// The standard atmosphere below 11 km, by altitude in metres (held within -1 to 20 km).
#include <algorithm>
#include <cmath>

namespace host {

inline constexpr double sea_level_density = 1.225;  // kg/m³
inline constexpr double sea_level_pascals = 101325;

inline double pressure_ratio(double altitude) {
    return std::pow(1 - 2.25577e-5 * std::clamp(altitude, -1000.0, 20000.0), 5.25588);
}
inline double air_density(double altitude) {
    return sea_level_density * std::pow(1 - 2.25577e-5 * std::clamp(altitude, -1000.0, 20000.0), 4.25588);
}
inline double air_temperature(double altitude) { return 15 - 0.0065 * altitude; }  // °C
// The altitude at which the air has this pressure (pascals).
inline double pressure_altitude(double pascals) {
    return (1 - std::pow(std::max(pascals, 1.0) / sea_level_pascals, 1 / 5.25588)) / 2.25577e-5;
}

}  // namespace host
