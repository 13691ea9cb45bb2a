#pragma once
// What the flight instruments are fed: the pitot-static system (airspeed, altimeter, vertical
// speed) and the vacuum-driven gyros (attitude, heading), each as its failures leave it. The
// aircraft hands it the truth at every step and publishes what it gives.
//
// The signatures are those a flight instructor teaches, as the FAA's Pilot's Handbook of
// Aeronautical Knowledge (chapter 8, flight instruments) and Instrument Flying Handbook
// (chapter 5, flight instruments; chapter 10 on instrument failure) describe them:
//   pitot blocked, drain open: the pressure in the pitot line leaks out through the drain
//       to the outside air's, and the airspeed falls to zero (in a few seconds here).
//   pitot and drain blocked: the line keeps the pressure it had; the airspeed no longer
//       follows the speed, and rises as the static pressure falls in a climb, falls in a
//       descent: it acts as an altimeter.
//   static port blocked: the static line keeps the pressure it had: the altimeter freezes
//       at what it read at the blockage (its setting knob still turns it), the vertical
//       speed shows 0, and the airspeed reads low in a climb (the trapped static pressure
//       is above the outside air's) and high in a descent.
//   vacuum pump: the gyro rotors run down over minutes. Their rigidity goes as their spin;
//       with less of it, bearing friction precesses them (the attitude card creeps into a
//       bank and off in pitch, the heading card drifts), the erection no longer holds the
//       attitude card to the horizon, and at last the cards stop following the aircraft and
//       topple against their stops. Mended, the rotors spin up and the attitude gyro erects
//       itself; the heading gyro keeps its error until the pilot sets it to the compass.
// A rotor's spin follows the suction with a time constant of 150 s running down (the
// handbooks' "several minutes") and 40 s spinning up; its rigidity goes as the square of
// its spin (angular momentum against the friction's precession).

namespace host {

// The aircraft as it is, for the instruments: what healthy lines and gyros would feed them.
struct InstrumentTruth {
    double static_pressure = 0;     // hPa, the outside air's at the static port
    double indicated_airspeed = 0;  // m/s, as the healthy pitot and static lines give it
    double vertical_speed = 0;      // m/s, up
    double pitch = 0, bank = 0;  // degrees nose up, right wing down
    double heading = 0;         // degrees
};

// The failures the instruments' systems have now.
struct InstrumentFailures {
    double suction = 1;  // of the vacuum pump's normal suction, 0 to 1
    bool pitot_blocked = false, drain_blocked = false, static_blocked = false;
};

class InstrumentFeeds {
public:
    // Time passes: the lines and rotors move on from the last step's truth to this one's.
    void advance(const InstrumentTruth& truth, const InstrumentFailures& failures, double seconds);

    double indicated_airspeed() const { return indicated_airspeed_; }  // m/s
    double static_pressure() const { return static_pressure_; }        // hPa in the static line
    double vertical_speed() const { return vertical_speed_; }          // m/s
    double attitude_pitch() const { return truth_.pitch + pitch_error_; }
    double attitude_bank() const { return truth_.bank + bank_error_; }
    // Degrees the heading gyro has wandered off the aircraft's heading since the last call.
    double take_heading_drift();

private:
    bool started_ = false;
    InstrumentTruth truth_;
    bool pitot_was_blocked_ = false;
    double static_pressure_ = 0;      // hPa, held while the static port is blocked
    double pitot_pressure_ = 0;       // hPa in the pitot line while it is blocked
    double indicated_airspeed_ = 0, vertical_speed_ = 0;
    double rotor_spin_ = 1;           // of the gyros' normal spin
    double pitch_error_ = 0, bank_error_ = 0, heading_drift_ = 0;
};

}  // namespace host
