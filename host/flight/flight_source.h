#pragma once
// The flight source: what moves the aircraft (forces, motion, engine, propeller, fuel burn),
// beneath the aircraft's own systems (switches, electrics, fuel selector, primer, starter,
// magnetos, the instruments' feeds), which hand it their controls and read its truth.
//
// Reads: FlightControls, set by the systems at each step. Writes: FlightTruth, in the units
// the systems use (SI, degrees, the engine's own gauges' units), converted from the model's
// own in one table (see each source's .cpp).
#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct FlightControls {
    double elevator = 0, aileron = 0, rudder = 0;  // -1..1: stick forward, stick right, right pedal
    double pitch_trim = 0, rudder_trim = 0;        // -1..1 of the surface's travel, nose down / right
    double throttle = 0, flaps = 0;                // 0..1 of the lever's travel
    double left_brake = 0, right_brake = 0;        // 0..1
    int magnetos = 0;                              // 0 off, 1 left, 2 right, 3 both
    bool starter = false;                          // the starter turns the engine
    bool left_tank = true, right_tank = true;      // the tanks the selector feeds from
    double mixture = 1;                            // 0..1: full rich, as this panel has no lever for it
    // The electrical switches, for a flight source with systems of its own (FlightGear's).
    bool battery = false, generator = false, instruments = false;
    bool landing_light = false, taxi_light = false, strobe_light = false, navigation_lights = false;
    bool pitot_heat = false;
};

// How the lines of an outside flight source arrive: what the page is told.
struct FlightFeed {
    bool live = false;            // a line was taken within the last second of the host's time
    std::uint64_t lines = 0;      // taken
    std::uint64_t refused = 0;    // that did not parse: refused whole
    std::uint64_t foreign = 0;    // from a sender not on this machine's loopback: ignored
    bool operator==(const FlightFeed&) const = default;
};

struct FlightTruth {
    double altitude = 0;             // metres above sea level
    double true_airspeed = 0;        // m/s
    double indicated_airspeed = 0;   // m/s
    double vertical_speed = 0;       // m/s, up
    double static_pressure = 1013.25;     // hPa, the outside air's where the aircraft is (its static port's)
    double sea_level_pressure = 1013.25;  // hPa, the day's reduced to sea level: the QNH a pilot dials
    double pitch = 0, bank = 0;      // degrees nose up, right wing down
    double heading = 0;              // degrees, 0 to 360
    double turn_rate = 0;            // degrees a second to the right
    double sideslip = 0;             // degrees, wind from the right positive
    double load_factor = 1;          // g, along the aircraft's vertical
    bool on_ground = true;
    bool engine_running = false;
    double rpm = 0;
    double manifold_pressure = 0;    // kPa
    double cylinder_head = 15;       // °C
    double oil_temperature = 15;     // °C
    double oil_pressure = 0;         // psi
    double left_fuel = 0, right_fuel = 0;  // US gallons
};

class FlightSource {
public:
    virtual ~FlightSource() = default;
    // Moves the aircraft on by whole frames of the model covering these seconds, with these controls.
    virtual void advance(const FlightControls& controls, double seconds) = 0;
    virtual const FlightTruth& truth() const = 0;
    // The tanks filled or drained to these many US gallons from the next step on (a refuelling, a leak).
    virtual void set_fuel(double left_gallons, double right_gallons) = 0;

    // The pilot's hands for the scenarios (the model's autopilot): each hold until released.
    virtual void hold_pitch(double degrees) = 0;
    virtual void hold_bank(double degrees) = 0;
    virtual void hold_altitude(double metres) = 0;
    virtual void hold_airspeed(double metres_a_second) = 0;
    virtual void release_holds() = 0;

    // For a source fed from outside, how its feed goes; nothing for a model run by the host.
    virtual std::optional<FlightFeed> feed() const { return std::nullopt; }
    // What a scenario's `flight` line says to start this same flight ("jsbsim cruise"), so
    // that a lesson saved from the live cockpit replays it; nothing for a flight no scenario
    // can start (a pilot's in FlightGear).
    virtual std::optional<std::string> scenario_words() const { return std::nullopt; }
};

}  // namespace host
