#pragma once
// A cockpit's state as a file: host tokens with the values they hold, and the clicks that
// set what no token sets (switches the gauges keep to themselves, gyros caged at start).
// One line each, '#' starts a comment:
//   TOKEN VALUE          364 1, 23 0x2250
//   click GAUGE AREA     click Spinac_hlavni 0
// Tokens are set before the gauges start, clicks come after, in the file's order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

struct StateClick {
    std::string gauge;
    std::uint32_t area = 0;
    std::string where;  // FILE:LINE, for the errors of a click the gauge cannot take
};

struct CockpitState {
    std::vector<std::pair<std::uint32_t, double>> tokens;
    std::vector<StateClick> clicks;
};

// Errors name the file and the line.
CockpitState parse_cockpit_state(std::string_view text, const std::string& path);
CockpitState read_cockpit_state(const std::string& path);

}  // namespace host
