#pragma once
// The way to cruise. The host's own model flies it as a pilot does: the switch and centre
// panels called up, switches on, tanks selected, primed, started, full throttle, the panels
// put away, and up to 1200 m on a heading of 250. A flight model that starts in cruise
// (JSBSim's cruise.xml) is set as a pilot has it in flight before its first step instead.
// The server's reset to cruise does one or the other; a lesson saved from the instructor's
// station writes the same out as scenario lines, so that a replay starts alike.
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

// A flight model started in cruise: the switch and centre panels called up, the switches on,
// tanks selected, compressor on, both magnetos, the attitude indicator uncaged; trimmed by
// two clicks of the trim wheel tail heavy (2/64 of its travel, the 0.031 that cruise.xml was
// trimmed with); the panels put away. Clicked one after the other, no time passing between.
inline constexpr CruiseStep cruise_setting[] = {
    {"Panel_spinace", 0, 0, 0},   {"Panel_stred", 0, 0, 0},
    {"Spinac_hlavni", 0, 0, 0},   {"Spinac_baterie", 0, 0, 0}, {"Spinac_generator", 0, 0, 0},
    {"Spinac_pristroje", 0, 0, 0}, {"Spinac_menic", 0, 0, 0},  {"Spinac_radio", 0, 0, 0},
    {"Nadrze", 0, 0, 0},          {"Nadrze", 0, 0, 0},        {"Nadrze", 0, 0, 0},
    {"Kompresor", 0, 0, 0},       {"Magneta", 0, 0, 0},       {"Magneta", 0, 0, 0},
    {"Magneta", 0, 0, 0},         {"Horizont", 0, 0, 0},
    {"Vyvazeni_ovl", 0, 0, 0},    {"Vyvazeni_ovl", 0, 0, 0},
    {"Panel_spinace", 0, 0, 0},   {"Panel_stred", 0, 0, 0},
};
// Then the throttle where cruise.xml's trim has it.
inline constexpr double cruise_throttle = 0.536;

}  // namespace host
