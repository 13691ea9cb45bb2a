#pragma once
// A cockpit's state as a file: host tokens with the values they hold, and the clicks that
// set what no token sets (switches the gauges keep to themselves, gyros caged at start).
// One line each, '#' starts a comment:
//   TOKEN VALUE          364 1, 23 0x2250
//   click MODULE!GAUGE AREA   click mainpanel!Spinac_hlavni 0
// Tokens are set before the gauges start, clicks come after, in the file's order. A click
// names its module, so that a gauge its module lacks is an error even where the module
// is not drawn. Lines end with LF, CR LF or CR alone.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// Each with the FILE:LINE it stands at, for the errors of a value or click the cockpit cannot take.
struct StateToken {
    std::uint32_t token = 0;
    double value = 0;
    std::string where;
};

struct StateClick {
    std::string module;
    std::string gauge;
    std::uint32_t area = 0;
    std::string where;
};

struct CockpitState {
    std::vector<StateToken> tokens;
    std::vector<StateClick> clicks;
};

// Errors name the file and the line.
CockpitState parse_cockpit_state(std::string_view text, const std::string& path);
CockpitState read_cockpit_state(const std::string& path);

}  // namespace host
