/*
 * Drives the JSBSim program as a flight source. Each advance clamps the pilot's controls into
 * JSBSim properties, turns the elapsed seconds into a whole number of frames, steps the program
 * and reads a fixed list of properties back into truth_ in the systems' units. One table holds
 * each property's name, field and conversion, and read_truth relies on the three names appended
 * after it keeping their order. Autopilot holds and fuel loads are sent as properties too, so,
 * like the controls, they take effect only at the next step.
 */
#include "host/flight/jsbsim_flight.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace host {

namespace {

constexpr double metres_per_foot = 0.3048, metres_a_second_per_knot = 0.514444;
constexpr double kilopascals_per_inch_of_mercury = 3.386389;
constexpr double avgas_pounds_per_gallon = 6.0;  // JSBSim's AVGAS density
constexpr double hectopascals_per_pound_per_square_foot = 0.47880259;

double celsius_of_fahrenheit(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

// The truth, each field from one JSBSim property, converted into the systems' units here.
struct TruthRow {
    const char* property;
    double FlightTruth::*field;
    double (*convert)(double);
};
// Each row's convert puts the raw value into the field's unit. Heading is folded into 0 to 360, so
// -10 becomes 350 and 725 becomes 5. Load factor is negated, so that level flight, which JSBSim's
// downward body axis reads as -1, shows 1. Fuel becomes gallons at 6 pounds each, so 60 pounds is
// 10 gallons.
const TruthRow truth_table[] = {
    {"position/h-sl-meters", &FlightTruth::altitude, [](double metres) { return metres; }},
    {"velocities/vtrue-kts", &FlightTruth::true_airspeed, [](double knots) { return knots * metres_a_second_per_knot; }},
    {"velocities/vc-kts", &FlightTruth::indicated_airspeed, [](double knots) { return knots * metres_a_second_per_knot; }},
    {"velocities/h-dot-fps", &FlightTruth::vertical_speed, [](double feet) { return feet * metres_per_foot; }},
    {"atmosphere/P-psf", &FlightTruth::static_pressure, [](double psf) { return psf * hectopascals_per_pound_per_square_foot; }},
    {"atmosphere/P-sl-psf", &FlightTruth::sea_level_pressure, [](double psf) { return psf * hectopascals_per_pound_per_square_foot; }},
    {"attitude/theta-deg", &FlightTruth::pitch, [](double degrees) { return degrees; }},
    {"attitude/phi-deg", &FlightTruth::bank, [](double degrees) { return degrees; }},
    {"attitude/psi-deg", &FlightTruth::heading, [](double degrees) { return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0); }},
    {"velocities/psidot-rad_sec", &FlightTruth::turn_rate, [](double radians) { return radians * 180 / 3.14159265358979323846; }},
    {"aero/beta-deg", &FlightTruth::sideslip, [](double degrees) { return degrees; }},
    {"accelerations/n-pilot-z-norm", &FlightTruth::load_factor, [](double g) { return -g; }},
    {"propulsion/engine/engine-rpm", &FlightTruth::rpm, [](double rpm) { return rpm; }},
    {"propulsion/engine/map-inhg", &FlightTruth::manifold_pressure, [](double inches) { return inches * kilopascals_per_inch_of_mercury; }},
    {"propulsion/engine/cht-degF", &FlightTruth::cylinder_head, celsius_of_fahrenheit},
    {"propulsion/engine/oil-temperature-degF", &FlightTruth::oil_temperature, celsius_of_fahrenheit},
    {"propulsion/engine/oil-pressure-psi", &FlightTruth::oil_pressure, [](double psi) { return psi; }},
    {"propulsion/tank/contents-lbs", &FlightTruth::left_fuel, [](double pounds) { return pounds / avgas_pounds_per_gallon; }},
    {"propulsion/tank[1]/contents-lbs", &FlightTruth::right_fuel, [](double pounds) { return pounds / avgas_pounds_per_gallon; }},
};
// These are the table's properties in its order, then the two gear weight-on-wheels flags and the
// engine's running flag. read_truth reads the last three by their position just past the table, so
// new rows belong in the table and not after it.
const std::vector<std::string> truth_properties = [] {
    std::vector<std::string> names;
    for (const TruthRow& row : truth_table) names.emplace_back(row.property);
    names.emplace_back("gear/unit/WOW");
    names.emplace_back("gear/unit[1]/WOW");
    names.emplace_back("propulsion/engine/set-running");
    return names;
}();

// NaN and either infinity become 0 rather than a bound, so a broken control reads as centred or
// off. clamped(1.7, -1, 1) is 1.
double clamped(double value, double low, double high) { return std::isfinite(value) ? std::fmin(std::fmax(value, low), high) : 0; }

}  // namespace

JsbsimStart jsbsim_start(const std::string& initial_conditions) {
    return {.program = PANEL_JSBSIM,
            .aircraft_root = PANEL_FLIGHT_MODEL_DIR,
            .aircraft = "trainer",
            .initial_conditions = initial_conditions};
}

// The mixture is set fully rich once, here. It is only pending until the first step, so the first
// read_truth reports the initial conditions unchanged.
JsbsimFlight::JsbsimFlight(const JsbsimStart& start) : jsbsim_(start), initial_conditions_(start.initial_conditions) {
    jsbsim_.set("fcs/mixture-cmd-norm", 1);
    read_truth();
}

void JsbsimFlight::advance(const FlightControls& c, double seconds) {
    // A zero, negative or NaN duration sends nothing and steps nothing, so the controls passed in
    // such a call are never sent.
    if (!(seconds > 0)) return;
    jsbsim_.set("fcs/elevator-cmd-norm", clamped(c.elevator, -1, 1));
    jsbsim_.set("fcs/aileron-cmd-norm", clamped(c.aileron, -1, 1));
    jsbsim_.set("fcs/rudder-cmd-norm", clamped(c.rudder, -1, 1));
    // The tailwheel sits behind the wheels it turns about: right pedal turns it left.
    jsbsim_.set("fcs/steer-cmd-norm", -clamped(c.rudder, -1, 1));
    jsbsim_.set("fcs/pitch-trim-cmd-norm", clamped(c.pitch_trim, -1, 1));
    jsbsim_.set("fcs/yaw-trim-cmd-norm", clamped(c.rudder_trim, -1, 1));
    jsbsim_.set("fcs/throttle-cmd-norm", clamped(c.throttle, 0, 1));
    jsbsim_.set("fcs/flap-cmd-norm", clamped(c.flaps, 0, 1));
    jsbsim_.set("fcs/left-brake-cmd-norm", clamped(c.left_brake, 0, 1));
    jsbsim_.set("fcs/right-brake-cmd-norm", clamped(c.right_brake, 0, 1));
    jsbsim_.set("propulsion/magneto_cmd", c.magnetos >= 0 && c.magnetos <= 3 ? c.magnetos : 0);
    jsbsim_.set("propulsion/starter_cmd", c.starter ? 1 : 0);
    // A tank the selector closes feeds nothing (priority 0).
    jsbsim_.set("propulsion/tank/priority", c.left_tank ? 1 : 0);
    jsbsim_.set("propulsion/tank[1]/priority", c.right_tank ? 1 : 0);
    // Fractions of a frame carry over between calls. At 126 frames a second, 0.05 s owes 6.3
    // frames, so 6 run now and 0.3 waits. The 1e-9 lets a sum such as 6.9999999999 count as 7
    // rather than dropping a frame.
    frames_owed_ += seconds * jsbsim_.frames_per_second();
    const double frames = std::floor(frames_owed_ + 1e-9);
    frames_owed_ -= frames;
    jsbsim_.step(static_cast<int>(frames));
    read_truth();
}

// Each tank is clamped to 0 to 20 gallons before it becomes pounds, so 25 gallons sends 120
// pounds. truth_ shows the old contents until the next step.
void JsbsimFlight::set_fuel(double left_gallons, double right_gallons) {
    jsbsim_.set("propulsion/tank/contents-lbs", clamped(left_gallons, 0, 20) * avgas_pounds_per_gallon);
    jsbsim_.set("propulsion/tank[1]/contents-lbs", clamped(right_gallons, 0, 20) * avgas_pounds_per_gallon);
}

void JsbsimFlight::read_truth() {
    // The values come back in the order of truth_properties, so values[i] matches truth_table[i].
    // The aircraft counts as on the ground when either gear flag is above zero.
    const std::vector<double> values = jsbsim_.get(truth_properties);
    for (std::size_t i = 0; i < std::size(truth_table); ++i)
        truth_.*truth_table[i].field = truth_table[i].convert(values[i]);
    const std::size_t rest = std::size(truth_table);
    truth_.on_ground = values[rest] > 0 || values[rest + 1] > 0;
    truth_.engine_running = values[rest + 2] > 0;
}

// Altitude hold is switched off first, because hold_altitude sets pitch hold alongside it and this
// call wants pitch hold with altitude hold off.
void JsbsimFlight::hold_pitch(double degrees) {
    jsbsim_.set("ap/altitude-hold", 0);
    jsbsim_.set("ap/pitch-setpoint-deg", clamped(degrees, -30, 30));
    jsbsim_.set("ap/pitch-hold", 1);
}

void JsbsimFlight::hold_bank(double degrees) {
    jsbsim_.set("ap/bank-setpoint-deg", clamped(degrees, -60, 60));
    jsbsim_.set("ap/bank-hold", 1);
}

void JsbsimFlight::hold_altitude(double metres) {
    jsbsim_.set("ap/altitude-setpoint-m", clamped(metres, -400, 9000));
    jsbsim_.set("ap/altitude-hold", 1);
    jsbsim_.set("ap/pitch-hold", 1);
}

void JsbsimFlight::hold_airspeed(double metres_a_second) {
    // Metres a second are clamped to 0 to 100 and sent as knots, so 50 m/s becomes about 97.2
    // knots.
    jsbsim_.set("ap/airspeed-setpoint-kts", clamped(metres_a_second, 0, 100) / metres_a_second_per_knot);
    jsbsim_.set("ap/airspeed-hold", 1);
}

void JsbsimFlight::release_holds() {
    // Only the hold flags are cleared; the setpoints keep their last values.
    for (const char* hold : {"ap/pitch-hold", "ap/altitude-hold", "ap/bank-hold", "ap/airspeed-hold"}) jsbsim_.set(hold, 0);
}

}  // namespace host
