#pragma once
// The flight source JSBSim: our aircraft (flight_model/) in JSBSim, in lock-step with the host.
#include <memory>
#include <string>

#include "host/flight/flight_source.h"
#include "host/flight/jsbsim.h"

namespace host {

class JsbsimFlight : public FlightSource {
public:
    // Starts JSBSim at these initial conditions (flight_model/aircraft/trainer/NAME.xml:
    // "cruise", "runway"); a HostError says why it could not.
    JsbsimFlight(const JsbsimStart& start);

    void advance(const FlightControls& controls, double seconds) override;
    const FlightTruth& truth() const override { return truth_; }
    void set_fuel(double left_gallons, double right_gallons) override;
    void hold_pitch(double degrees) override;
    void hold_bank(double degrees) override;
    void hold_altitude(double metres) override;
    void hold_airspeed(double metres_a_second) override;
    void release_holds() override;
    std::optional<std::string> scenario_words() const override { return "jsbsim " + initial_conditions_; }

private:
    void read_truth();

    Jsbsim jsbsim_;
    std::string initial_conditions_;
    FlightTruth truth_;
    double frames_owed_ = 0;  // the part of a frame the last steps left over
};

// Where this build finds JSBSim and the aircraft.
JsbsimStart jsbsim_start(const std::string& initial_conditions);

}  // namespace host
