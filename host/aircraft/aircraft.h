#pragma once
// The aircraft behind the panel: a small single-engine piston aircraft that gives the
// panel's key events their effects on the host's tokens and moves its tokens on as time
// passes. A model, not a flight dynamics engine; aircraft.cpp lists, token by token and
// key event by key event, what it does.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "host/flight/flight_source.h"
#include "host/runtime/host_services.h"

namespace host {

enum class PopupWindow { switch_panel, centre_panel };

class Aircraft {
public:
    // Cold and dark at the runway's end; answers the key events the modules send from now on.
    explicit Aircraft(HostServices& services);
    ~Aircraft();
    Aircraft(const Aircraft&) = delete;
    Aircraft& operator=(const Aircraft&) = delete;

    // Moves the aircraft on by this many seconds (at most a day), in steps of at most one host
    // update; anything but a positive number of seconds changes nothing.
    void advance(double seconds);

    // A token set from outside stays as set: the aircraft stops writing it (its own state
    // goes on) until it is released.
    void hold(std::uint32_t token);
    void release(std::uint32_t token);

    // Fills or drains the tanks to these many US gallons each (at most 20).
    void load_fuel(double left_gallons, double right_gallons);
    // Charges or drains the battery to these many ampere-hours (at most 25).
    void charge_battery(double ampere_hours);

    // Sets the clock of the day to this many seconds after midnight (taken round the day);
    // anything but a number changes nothing.
    void set_time_of_day(double seconds);

    // The pilot's hands on what has no key event. Pitch in degrees nose up, bank in degrees
    // right wing down; or a heading (degrees) or an altitude (metres above sea level) to
    // fly to and hold, which the pilot works with bank and pitch.
    void hold_pitch(double degrees);
    void hold_bank(double degrees);
    void fly_heading(double degrees);
    void fly_altitude(double metres);

    // From now on this flight source moves the aircraft (its forces, motion, engine and fuel
    // burn), and the aircraft's own model only its systems: the truth it gives replaces the
    // host's own flight and engine state, the controls it takes come from the panel's levers
    // and switches through the systems, and the pilot's holds become its autopilot's.
    void fly_with(std::unique_ptr<FlightSource> source);
    // The stick and pedals (-1..1: forward, right, right pedal), for a flight source.
    void move_stick(double elevator, double aileron, double rudder);
    // The throttle lever to this fraction of its travel, as the pilot's hand moves it.
    void move_throttle(double fraction);
    // Where the throttle lever stands, 0..1 of its travel.
    double throttle() const;
    // The indicated airspeed (km/h) the throttle holds, for a flight source.
    void hold_airspeed(double kilometres_an_hour);
    const FlightSource* flight_source() const { return source_.get(); }

    // The host's own state, which no gauge reads.
    bool engine_running() const;
    bool on_ground() const;
    bool window_open(PopupWindow window) const;
    bool exit_open() const;
    bool radio_on() const;
    // The panel lights are on (the lights switch turned them on) and the bus is live.
    bool panel_lights_on() const;
    // Seconds after midnight, as the clock shows it.
    double time_of_day() const;
    // One line: time of day, where and how fast the aircraft goes, the engine, fuel and bus.
    std::string summary() const;

    struct State;
    struct FailedSystems;

private:
    void answer(std::uint32_t key_event);
    void step(double seconds);
    void step_alone(const FailedSystems& failed, double seconds);
    void step_with_source(const FailedSystems& failed, double seconds);
    void release_brakes(double applied, double seconds);
    void feed_instruments(const FailedSystems& failed, double seconds);
    void publish();
    void write(std::uint32_t token, double value);

    HostServices& services_;
    std::unique_ptr<State> state_;
    std::set<std::uint32_t> held_;
    std::unique_ptr<FlightSource> source_;
    FlightControls stick_;
};

// What a key event does, in a few words ("battery", "throttle open"); empty for the key
// events this aircraft does not answer.
std::string_view key_event_name(std::uint32_t key_event);

}  // namespace host
