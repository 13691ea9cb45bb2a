#include "host/aircraft/instrument_feeds.h"

#include <algorithm>
#include <cmath>

#include "host/aircraft/atmosphere.h"

namespace host {

namespace {

constexpr double drain_seconds = 1;        // the pitot line's leak to the outside air through its drain
constexpr double spin_down_seconds = 150;  // a rotor running down without suction
constexpr double spin_up_seconds = 40;
constexpr double erection_seconds = 30;    // the attitude gyro's erection at full spin
constexpr double topple_seconds = 20;      // a card without rigidity sagging to its stops
// Where a toppled attitude card comes to rest, and how fast friction precesses the cards at
// most (at half rigidity): the attitude card into a right bank and nose down, the heading
// card to the right.
constexpr double rest_bank = 35, rest_pitch = -8;
constexpr double bank_precession = 0.3, pitch_precession = -0.1, heading_precession = 0.2;  // degrees a second

double approach(double value, double target, double time_constant, double seconds) {
    return value + (target - value) * (1 - std::exp(-seconds / time_constant));
}

// -180 to 180.
double heading_change(double from, double to) {
    const double difference = std::fmod(to - from + 540.0, 360.0) - 180;
    return std::isfinite(difference) ? difference : 0;
}

// The airspeed indicator is calibrated to the sea-level air: a dynamic pressure (hPa) of half
// its density times the square of the indicated airspeed.
double dynamic_pressure(double indicated_airspeed) { return 0.5 * sea_level_density * indicated_airspeed * indicated_airspeed / 100; }

double pitot_pressure(const InstrumentTruth& t) { return t.static_pressure + dynamic_pressure(t.indicated_airspeed); }

}  // namespace

void InstrumentFeeds::advance(const InstrumentTruth& truth, const InstrumentFailures& failures, double seconds) {
    if (!started_) {
        truth_ = truth;
        static_pressure_ = truth.static_pressure;
        started_ = true;
    }
    const InstrumentTruth before = truth_;
    truth_ = truth;
    seconds = std::max(seconds, 0.0);

    // The static line: the outside air's pressure, or what it held when the port was blocked.
    if (!failures.static_blocked) static_pressure_ = truth.static_pressure;
    vertical_speed_ = failures.static_blocked ? 0 : truth.vertical_speed;

    // The pitot line: the outside air's total pressure, or what it held when blocked, leaking
    // out to the outside air's static pressure while the drain is open.
    if (failures.pitot_blocked && !pitot_was_blocked_) pitot_pressure_ = pitot_pressure(before);
    if (failures.pitot_blocked && !failures.drain_blocked)
        pitot_pressure_ = approach(pitot_pressure_, truth.static_pressure, drain_seconds, seconds);
    pitot_was_blocked_ = failures.pitot_blocked;
    if (!failures.pitot_blocked && !failures.static_blocked) {
        indicated_airspeed_ = truth.indicated_airspeed;  // the healthy instrument, exactly as given
    } else {
        const double total = failures.pitot_blocked ? pitot_pressure_ : pitot_pressure(truth);
        const double dynamic = total - static_pressure_;
        indicated_airspeed_ = std::sqrt(std::max(0.0, 2 * dynamic * 100 / sea_level_density));
    }

    // The gyros: their spin follows the suction; with their rigidity their cards follow the
    // aircraft, without it they stay where they are, and as the rotor stops they sag to their
    // stops; friction precesses them most at half rigidity.
    const double suction = std::clamp(failures.suction, 0.0, 1.0);
    rotor_spin_ = approach(rotor_spin_, suction, suction < rotor_spin_ ? spin_down_seconds : spin_up_seconds, seconds);
    if (rotor_spin_ > 1 - 1e-6) rotor_spin_ = 1;
    const double rigidity = rotor_spin_ * rotor_spin_, loose = 1 - rigidity;
    const double wandering = rigidity * loose * 4 * seconds;  // 1 at half rigidity
    const double toppling = (1 - rotor_spin_) * (1 - rotor_spin_) * seconds / topple_seconds;
    const double pitch_card = before.pitch + pitch_error_, bank_card = before.bank + bank_error_;
    pitch_error_ += -loose * (truth.pitch - before.pitch) + (rest_pitch - pitch_card) * toppling -
                    rigidity * pitch_error_ * seconds / erection_seconds + pitch_precession * wandering;
    bank_error_ += -loose * (truth.bank - before.bank) + (rest_bank - bank_card) * toppling -
                   rigidity * bank_error_ * seconds / erection_seconds + bank_precession * wandering;
    if (rigidity == 1 && std::fabs(pitch_error_) < 1e-6 && std::fabs(bank_error_) < 1e-6) pitch_error_ = bank_error_ = 0;
    heading_drift_ += -loose * heading_change(before.heading, truth.heading) + heading_precession * wandering;
}

double InstrumentFeeds::take_heading_drift() {
    const double drift = heading_drift_;
    heading_drift_ = 0;
    return drift;
}

}  // namespace host
