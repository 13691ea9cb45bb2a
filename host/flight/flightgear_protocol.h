#pragma once
// FlightGear's generic protocol as this host speaks it (flightgear/Protocol/panelhost.xml):
// FlightGear sends a line of comma-separated numbers a frame (its "output" block), the host
// sends back a line of the panel's controls (the file's "input" block). Both are written for
// FlightGear's default single-engine aircraft, the c172p; the tables in the .cpp say which
// property is which field, in which unit, and convert them into the systems' own.
//
// Reads: a line of FlightGear's. Writes: FlightTruth; and a line of FlightControls for FlightGear.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/flight/flight_source.h"

namespace host {

// A field of a line, in the order of the protocol file.
struct ProtocolField {
    std::string_view name;      // as the protocol file's <name>
    std::string_view property;  // FlightGear's property, as its <node>
    std::string_view type;      // "float", "bool" or "int", as its <type>
};

std::span<const ProtocolField> flightgear_output_fields();
std::span<const ProtocolField> flightgear_input_fields();

// A line FlightGear sent: its simulation time and the aircraft's truth, and its battery
// switch as FlightGear has it (what the panel sent back, seen arriving).
struct FlightGearLine {
    double time = 0;  // seconds since FlightGear started
    FlightTruth truth;
    bool battery_switch = false;
};

// A line is taken whole or not at all: every field a finite number in the C locale's form,
// each flag 0 or 1, exactly as many fields as the protocol has, one trailing newline at most.
inline constexpr std::size_t longest_flightgear_line = 1024;
std::optional<FlightGearLine> parse_flightgear_line(std::string_view line);

// The controls as a line for FlightGear, newline included.
std::string flightgear_controls_line(const FlightControls& controls);

}  // namespace host
