/*
 * Converts FlightGear's generic-protocol lines into host values and host controls back into a
 * line. Two constant tables drive it. Each output row pairs a field's description with a function
 * that converts the parsed number and stores it in a FlightGearLine. Each input row pairs a field
 * with a function that reads its value from FlightControls. Parsing and writing both walk their
 * table in order, and the public field lists are built from the same rows, so the tables' order is
 * the wire order.
 */
#include "host/flight/flightgear_protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace host {

namespace {

constexpr double metres_per_foot = 0.3048, metres_a_second_per_knot = 0.514444;
constexpr double kilopascals_per_inch_of_mercury = 3.386389;
constexpr double degrees_per_radian = 180 / 3.14159265358979323846;

// Example: 212 °F gives (212 - 32) * 5 / 9 = 100 °C.
double celsius_of_fahrenheit(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

// hPa at this altitude (m) in the standard atmosphere, 1013.25 hPa at sea level.
double standard_day_pressure(double metres) { return 1013.25 * std::pow(1 - 2.25577e-5 * metres, 5.25588); }

// FlightGear's output, field by field: its property and unit, and where it goes.
struct OutputRow {
    ProtocolField field;
    // Converts and stores one field; flag rows only ever receive 0 or 1, because field_value
    // rejects other values for "bool" fields.
    void (*take)(FlightGearLine& line, double value);
};
// The i-th row reads the i-th comma-separated field of a line, so adding, removing or moving a row
// changes the line that parse_flightgear_line accepts.
constexpr OutputRow output_rows[] = {
    {{"time", "/sim/time/elapsed-sec", "float"}, [](FlightGearLine& l, double s) { l.time = s; }},
    // The line carries no static pressure: FlightGear's standard day's at that altitude.
    {{"altitude", "/position/altitude-ft", "float"},
     [](FlightGearLine& l, double feet) {
         l.truth.altitude = feet * metres_per_foot;
         // Needs the altitude in metres, so it must follow the line above. Example: 1000 ft
         // becomes 304.8 m, which gives about 977 hPa.
         l.truth.static_pressure = standard_day_pressure(l.truth.altitude);
     }},
    {{"indicated airspeed", "/velocities/airspeed-kt", "float"},
     [](FlightGearLine& l, double knots) { l.truth.indicated_airspeed = knots * metres_a_second_per_knot; }},
    {{"true airspeed", "/fdm/jsbsim/velocities/vtrue-kts", "float"},
     [](FlightGearLine& l, double knots) { l.truth.true_airspeed = knots * metres_a_second_per_knot; }},
    {{"vertical speed", "/velocities/vertical-speed-fps", "float"},
     [](FlightGearLine& l, double feet) { l.truth.vertical_speed = feet * metres_per_foot; }},
    {{"pitch", "/orientation/pitch-deg", "float"}, [](FlightGearLine& l, double degrees) { l.truth.pitch = degrees; }},
    {{"bank", "/orientation/roll-deg", "float"}, [](FlightGearLine& l, double degrees) { l.truth.bank = degrees; }},
    {{"magnetic heading", "/orientation/heading-magnetic-deg", "float"},
     [](FlightGearLine& l, double degrees) { l.truth.heading = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0); }},
    {{"turn rate", "/fdm/jsbsim/velocities/psidot-rad_sec", "float"},
     [](FlightGearLine& l, double radians) { l.truth.turn_rate = radians * degrees_per_radian; }},
    {{"sideslip", "/orientation/side-slip-deg", "float"}, [](FlightGearLine& l, double degrees) { l.truth.sideslip = degrees; }},
    {{"load factor", "/accelerations/pilot-g", "float"}, [](FlightGearLine& l, double g) { l.truth.load_factor = g; }},
    {{"on the ground", "/gear/gear[0]/wow", "bool"}, [](FlightGearLine& l, double on) { l.truth.on_ground = on != 0; }},
    {{"engine running", "/engines/engine[0]/running", "bool"},
     [](FlightGearLine& l, double on) { l.truth.engine_running = on != 0; }},
    {{"engine speed", "/engines/engine[0]/rpm", "float"}, [](FlightGearLine& l, double rpm) { l.truth.rpm = rpm; }},
    {{"manifold pressure", "/engines/engine[0]/mp-osi", "float"},
     [](FlightGearLine& l, double inches) { l.truth.manifold_pressure = inches * kilopascals_per_inch_of_mercury; }},
    {{"cylinder head", "/engines/engine[0]/cht-degf", "float"},
     [](FlightGearLine& l, double f) { l.truth.cylinder_head = celsius_of_fahrenheit(f); }},
    {{"oil temperature", "/engines/engine[0]/oil-temperature-degf", "float"},
     [](FlightGearLine& l, double f) { l.truth.oil_temperature = celsius_of_fahrenheit(f); }},
    {{"oil pressure", "/engines/engine[0]/oil-pressure-psi", "float"},
     [](FlightGearLine& l, double psi) { l.truth.oil_pressure = psi; }},
    {{"left tank", "/consumables/fuel/tank[0]/level-gal_us", "float"},
     [](FlightGearLine& l, double gallons) { l.truth.left_fuel = gallons; }},
    {{"right tank", "/consumables/fuel/tank[1]/level-gal_us", "float"},
     [](FlightGearLine& l, double gallons) { l.truth.right_fuel = gallons; }},
    {{"battery switch", "/controls/switches/master-bat", "bool"},
     [](FlightGearLine& l, double on) { l.battery_switch = on != 0; }},
};

// What the host sends back, field by field: the control and FlightGear's property for it.
struct InputRow {
    ProtocolField field;
    // Returns the control as a double; bools become 0 or 1 and ints keep their value, and the
    // writer formats the result by the field's type.
    double (*give)(const FlightControls& controls);
};
// Row order is the field order of the line sent back to FlightGear.
constexpr InputRow input_rows[] = {
    {{"throttle", "/controls/engines/current-engine/throttle", "float"}, [](const FlightControls& c) { return c.throttle; }},
    {{"mixture", "/controls/engines/current-engine/mixture", "float"}, [](const FlightControls& c) { return c.mixture; }},
    {{"magnetos", "/controls/switches/magnetos", "int"}, [](const FlightControls& c) { return double(c.magnetos); }},
    {{"starter", "/controls/switches/starter", "bool"}, [](const FlightControls& c) { return double(c.starter); }},
    {{"flaps", "/controls/flight/flaps", "float"}, [](const FlightControls& c) { return c.flaps; }},
    {{"elevator trim", "/controls/flight/elevator-trim", "float"}, [](const FlightControls& c) { return c.pitch_trim; }},
    {{"rudder trim", "/controls/flight/rudder-trim", "float"}, [](const FlightControls& c) { return c.rudder_trim; }},
    {{"left tank selected", "/consumables/fuel/tank[0]/selected", "bool"},
     [](const FlightControls& c) { return double(c.left_tank); }},
    {{"right tank selected", "/consumables/fuel/tank[1]/selected", "bool"},
     [](const FlightControls& c) { return double(c.right_tank); }},
    {{"battery", "/controls/switches/master-bat", "bool"}, [](const FlightControls& c) { return double(c.battery); }},
    {{"alternator", "/controls/switches/master-alt", "bool"}, [](const FlightControls& c) { return double(c.generator); }},
    {{"avionics", "/controls/switches/master-avionics", "bool"},
     [](const FlightControls& c) { return double(c.instruments); }},
    {{"landing light", "/controls/lighting/landing-lights", "bool"},
     [](const FlightControls& c) { return double(c.landing_light); }},
    {{"taxi light", "/controls/lighting/taxi-light", "bool"}, [](const FlightControls& c) { return double(c.taxi_light); }},
    {{"strobe", "/controls/lighting/strobe", "bool"}, [](const FlightControls& c) { return double(c.strobe_light); }},
    {{"navigation lights", "/controls/lighting/nav-lights", "bool"},
     [](const FlightControls& c) { return double(c.navigation_lights); }},
    {{"pitot heat", "/controls/anti-ice/pitot-heat", "bool"}, [](const FlightControls& c) { return double(c.pitot_heat); }},
};

// Each table has its own row type, so each gets its own instantiation and its own static array.
template <typename Row, std::size_t N>
std::span<const ProtocolField> fields_of(const Row (&rows)[N]) {
    // Built on the first call and kept for the program's life, so the returned span never dangles;
    // the captured rows are only read during this initialisation.
    static const auto fields = [&] {
        std::array<ProtocolField, N> all;
        for (std::size_t i = 0; i < N; ++i) all[i] = rows[i].field;
        return all;
    }();
    return fields;
}

// A field as FlightGear writes it: a finite number; for a flag, 0 or 1.
std::optional<double> field_value(std::string_view text, std::string_view type) {
    double value = 0;
    // from_chars takes no leading whitespace or '+'. An out-of-range number such as "1e400" sets
    // an error, and a "nan" or "inf" that it parses is caught by the isfinite test.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12.5 " stops before the space and is refused.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // "1.0" parses to 1 and passes; "2" or "0.5" in a flag field is refused.
    if (type == "bool" && value != 0 && value != 1) return std::nullopt;
    return value;
}

// Within its field's range; what is no number goes as 0, and so does -0 (never "-0.0000").
double finite_within(double value, double low, double high) {
    // value == 0 also holds for -0, which returns +0 so that "%.4f" prints "0.0000". NaN and
    // infinities also become 0.
    if (!std::isfinite(value) || value == 0) return 0;
    // Example: 1.7 with the range [-1, 1] gives 1; -3 with [0, 3] gives 0.
    return std::fmin(std::fmax(value, low), high);
}

}  // namespace

std::span<const ProtocolField> flightgear_output_fields() { return fields_of(output_rows); }
std::span<const ProtocolField> flightgear_input_fields() { return fields_of(input_rows); }

std::optional<FlightGearLine> parse_flightgear_line(std::string_view line) {
    // The limit is checked before the newline is removed, so the newline counts toward it.
    if (line.size() > longest_flightgear_line) return std::nullopt;
    if (line.ends_with('\n')) line.remove_suffix(1);
    // Fields are stored as they parse, but a failure returns nullopt, so a partly filled line
    // never escapes.
    FlightGearLine parsed;
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(output_rows); ++i) {
        const bool last = i + 1 == std::size(output_rows);
        const std::size_t comma = line.find(',', start);
        // Each row before the last needs a comma after its field, and the last row must find none.
        // An empty line fails at the first row, and an extra field fails at the last row.
        if (last != (comma == std::string_view::npos)) return std::nullopt;  // too few or too many fields
        // For the last row, the field runs to the end of the line.
        const std::string_view text = line.substr(start, last ? std::string_view::npos : comma - start);
        const auto value = field_value(text, output_rows[i].field.type);
        if (!value) return std::nullopt;
        output_rows[i].take(parsed, *value);
        // After the last row comma is npos, and start is not read again.
        start = comma + 1;
    }
    return parsed;
}

std::string flightgear_controls_line(const FlightControls& controls) {
    std::string line;
    // A comma goes before every field but the first.
    for (const InputRow& row : input_rows) {
        if (!line.empty()) line += ',';
        // The widest text possible here is "-1.0000", well within 32 bytes.
        char text[32];
        const double value = row.give(controls);
        // Example: a throttle of 0.75 gives "0.7500", and a float of 1.3 is clamped to "1.0000".
        if (row.field.type == "float") std::snprintf(text, sizeof text, "%.4f", finite_within(value, -1, 1));
        else std::snprintf(text, sizeof text, "%d", static_cast<int>(finite_within(value, 0, 3)));
        line += text;
    }
    // FlightGear's input is newline-terminated, so each line sent carries exactly one newline.
    return line + '\n';
}

}  // namespace host
