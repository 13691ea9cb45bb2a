#pragma once
// The way to cruise, flown as a pilot flies it: the switch and centre panels called up,
// switches on, tanks selected, primed, started, full throttle, the panels put away, and up
// to 1200 m on a heading of 250. The server's reset to cruise flies it; a lesson saved from
// the instructor's station writes it out as scenario lines, so that a replay starts alike.
#include <cstddef>

namespace host {

struct CruiseStep {
    const char* gauge;
    std::size_t area;
    int held_repeats;
    double then_wait;  // seconds
};

inline constexpr CruiseStep cruise_route[] = {
    {"Panel_spinace", 0, 0, 0.1}, {"Panel_stred", 0, 0, 0.1},
    {"Spinac_hlavni", 0, 0, 0},   {"Spinac_baterie", 0, 0, 0}, {"Spinac_generator", 0, 0, 0},
    {"Spinac_pristroje", 0, 0, 0}, {"Spinac_menic", 0, 0, 0},  {"Spinac_radio", 0, 0, 2},
    {"Nadrze", 0, 0, 0.1},        {"Nadrze", 0, 0, 0.1},      {"Nadrze", 0, 0, 0.1},
    {"Kompresor", 0, 0, 0},       {"Magneta", 0, 0, 0.1},     {"Magneta", 0, 0, 0.1},
    {"Magneta", 0, 0, 0.1},       {"Nastrik", 0, 0, 0},       {"Nastrik", 0, 0, 0},
    {"Spinac_starter", 0, 0, 0},  {"Starter", 0, 0, 5},       {"Spinac_starter", 0, 0, 0},
    {"Horizont", 0, 0, 0},        {"Gyrokompas", 2, 0, 30},   {"Plyn", 0, 15, 30},
    {"Panel_spinace", 0, 0, 0.1}, {"Panel_stred", 0, 0, 0.1},
};
// Then the aircraft flies to this altitude (m) and heading for this long.
inline constexpr double cruise_altitude = 1200, cruise_heading = 250;
inline constexpr int cruise_seconds = 300;

}  // namespace host
