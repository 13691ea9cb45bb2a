/*
 * Keeps the host's table of named system failures and the Failures state that the aircraft's
 * systems and the gauges read. A scenario turns a name into a Failure through system_failure or
 * instrument_failure, then hands it to Failures::fail at once or to arm with a condition. Each
 * step, advance counts down gradual failures and sets off armed ones whose condition holds against
 * an AircraftReadings, such as FedReadings, which converts the host's tokens into metric units.
 * The systems read effect() by name, and gauges ask in_effect() per gauge and key. Every change to
 * active_ must be followed by count_in_effect, whose cached count lets any_in_effect answer
 * without a scan.
 */
#include "host/runtime/failures.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "framework/tokens.h"
#include "host/formats/host_error.h"
#include "host/formats/text.h"
#include "host/runtime/host_services.h"

namespace host {

// Each acts through the aircraft's systems (host/aircraft/instrument_feeds.h says what each
// instrument is fed, and why). None sets off a key by itself: the instruments bound to keys 6,
// 7 and 19 are fed what the failed system gives them, and holding key 7 for a blocked static
// port would freeze the classic attitude card too, whose gyro the static line does not feed.
const std::vector<SystemFailure>& system_failures() {
    // Built once on first call. An empty third field marks a failure that happens at once, and
    // onset() rejects 'over' for those.
    static const std::vector<SystemFailure> table = {
        {"vacuum", "the vacuum pump: the attitude and heading gyros run down over minutes, wander and topple",
         "the suction decays to nothing over SECONDS, then the gyros run down"},
        {"pitot", "the pitot tube blocked, its drain open: the airspeed falls to zero", ""},
        {"pitot_drain", "the pitot tube and its drain blocked: the airspeed acts as an altimeter, rising in a climb", ""},
        {"static", "the static port blocked: the altimeter frozen, the vertical speed 0, the airspeed low in a "
                   "climb and high in a descent", ""},
        {"generator", "the generator: the battery runs down, the ammeter shows the discharge, the electrically "
                      "fed instruments and radios fail as the bus voltage falls",
         "the generator's output fades over SECONDS"},
        {"engine", "the engine stops (the ignition fails); it windmills", "it runs rough, losing power over SECONDS, then stops"},
        {"fuel_leak", "the left tank leaks 40 litres an hour", ""},
    };
    return table;
}

// Gives, for example, "vacuum, pitot, pitot_drain, static, generator, engine, fuel_leak,
// instrument GAUGE", always in table order.
std::string failure_names() {
    std::string names;
    for (const SystemFailure& s : system_failures()) names += std::string(s.name) + ", ";
    return names + "instrument GAUGE";
}

namespace {

// The checks run in order: 'over' on a failure that happens at once is refused before its range is
// checked. A NaN fails the range test too. With vacuum, over 30 gives 30; with pitot, any 'over'
// throws.
double onset(std::string_view name, std::optional<double> over, bool gradual) {
    if (!over) return 0;
    if (!gradual) throw HostError("'" + std::string(name) + "' fails at once: 'over SECONDS' goes with vacuum, generator and engine");
    if (!(*over > 0 && *over <= 86400)) throw HostError("'over' takes more than 0 and at most 86400 seconds");
    return *over;
}

// One key reads "key 6"; two read "keys 6, 7".
std::string keys_text(const std::vector<std::uint32_t>& keys) {
    std::string text = keys.size() == 1 ? "key " : "keys ";
    for (std::size_t i = 0; i < keys.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(keys[i]);
    return text;
}

// Uses the stream's default six significant digits, so 12.5 gives "12.5" and 1234567 gives
// "1.23457e+06".
std::string number_text(double number) {
    std::ostringstream out;
    out << number;
    return out.str();
}

}  // namespace

// The same seconds go into both seconds_to_effect and over, so a gradual failure starts at effect
// 0 and reaches 1 when the countdown ends. No keys are set, because systems act through effect().
Failure system_failure(std::string_view name, std::optional<double> over) {
    for (const SystemFailure& s : system_failures()) {
        if (s.name != name) continue;
        const double seconds = onset(name, over, !s.gradually.empty());
        return {.name = std::string(name), .keys = {}, .gauge = {}, .seconds_to_effect = seconds, .over = seconds};
    }
    throw HostError("there is no failure " + quoted_text(name) + " (" + failure_names() + ")");
}

// Any 'over' is refused, even 0. The "instrument GAUGE" name is what repair and state later match
// on.
Failure instrument_failure(std::string_view gauge, std::optional<double> over) {
    if (over) throw HostError("an instrument fails at once: 'over SECONDS' goes with vacuum, generator and engine");
    return {.name = "instrument " + std::string(gauge), .keys = {}, .gauge = std::string(gauge), .seconds_to_effect = 0,
            .over = 0};
}

const std::vector<ConditionQuantity>& condition_quantities() {
    static const std::vector<ConditionQuantity> quantities = {
        {"altitude", "m"}, {"airspeed", "km/h"}, {"vertical_speed", "m/s"}, {"rpm", "rpm"}, {"bus_voltage", "V"},
    };
    return quantities;
}

// Altitude is taken in feet and converted, unless the measurement_system token is 2, when it is
// used as it stands. Airspeed goes from knots to km/h: 100 kt gives 185.2. An unknown quantity
// throws, and since advance calls this, an armed condition on a bad name throws there.
double FedReadings::reading(std::string_view quantity) const {
    constexpr double metres_per_foot = 0.3048, kmh_per_knot = 1.852;
    if (quantity == "altitude")
        return tokens_.get(token::indicated_altitude) *
               (tokens_.get(token::measurement_system) == 2.0 ? 1 : metres_per_foot);
    if (quantity == "airspeed") return tokens_.get(token::indicated_airspeed) * kmh_per_knot;
    if (quantity == "vertical_speed") return tokens_.get(token::vertical_speed) / 256;
    if (quantity == "rpm") return tokens_.get(token::engine_rpm);
    if (quantity == "bus_voltage") return tokens_.get(token::bus_voltage);
    throw HostError("the aircraft gives no reading " + quoted_text(quantity));
}

// Gives "in 12.5 s" for an after condition, or "when altitude > 500".
std::string FailureCondition::text() const {
    if (kind == Kind::after) return "in " + number_text(number) + " s";
    return "when " + quantity + (kind == Kind::above ? " > " : " < ") + number_text(number);
}

// Duplicates are found by name, so failing "vacuum" twice keeps the first entry and its remaining
// countdown.
void Failures::fail(Failure failure) {
    const bool active = std::any_of(active_.begin(), active_.end(), [&](const Failure& f) { return f.name == failure.name; });
    if (!active) active_.push_back(std::move(failure));
    count_in_effect();
}

void Failures::arm(ArmedFailure armed) { armed_.push_back(std::move(armed)); }

// Removes every entry of that name from both lists, then compares the totals to tell whether
// anything went.
bool Failures::repair(std::string_view name) {
    const std::size_t before = active_.size() + armed_.size();
    std::erase_if(active_, [&](const Failure& f) { return f.name == name; });
    std::erase_if(armed_, [&](const ArmedFailure& a) { return a.failure.name == name; });
    count_in_effect();
    return active_.size() + armed_.size() != before;
}

void Failures::repair_all() {
    active_.clear();
    armed_.clear();
    count_in_effect();
}

// A zero, negative or NaN step changes nothing. Active countdowns run first, so a failure set off
// in this step starts with its full seconds_to_effect and is not shortened by this step.
void Failures::advance(double seconds, const AircraftReadings& aircraft) {
    if (!(seconds > 0)) return;
    // Within a nanosecond counts as there: steps of 1/18 s do not add up to whole seconds exactly.
    constexpr double there = 1e-9;
    // With 18 steps of 1/18 s, a 1 s countdown can be left with a tiny rounding remainder; the
    // tolerance turns that into 0.
    for (Failure& f : active_) f.seconds_to_effect = f.seconds_to_effect - seconds <= there ? 0 : f.seconds_to_effect - seconds;
    std::vector<Failure> set_off;
    std::erase_if(armed_, [&](ArmedFailure& a) {
        FailureCondition& c = a.condition;
        bool holds = false;
        switch (c.kind) {
        case FailureCondition::Kind::after:
            // An after condition counts down its own number, so an armed failure's text() shows
            // the seconds still left.
            c.number -= seconds;
            holds = c.number <= there;
            break;
        case FailureCondition::Kind::above: holds = aircraft.reading(c.quantity) > c.number; break;
        case FailureCondition::Kind::below: holds = aircraft.reading(c.quantity) < c.number; break;
        }
        // The failure is moved out before the lambda returns true, so erase_if removes only the
        // emptied entry.
        if (holds) set_off.push_back(std::move(a.failure));
        return holds;
    });
    // Goes through fail, so a set-off failure whose name is already active is dropped.
    for (Failure& f : set_off) fail(std::move(f));
    count_in_effect();
}

// For example, over 60 with 15 s left gives 1 - 15/60 = 0.75. A failure with over 0, or one whose
// countdown has ended, gives 1. Armed failures give 0.
double Failures::effect(std::string_view name) const {
    for (const Failure& f : active_)
        if (f.name == name) return f.seconds_to_effect <= 0 || !(f.over > 0) ? 1 : 1 - f.seconds_to_effect / f.over;
    return 0;
}

void Failures::set_off_by_systems(std::vector<std::uint32_t> keys) { systems_keys_ = std::move(keys); }

// Counts only active failures whose countdown has ended. in_effect and any_in_effect depend on it,
// so it must be rerun after every change to active_ or to a countdown.
void Failures::count_in_effect() {
    in_effect_ = static_cast<std::size_t>(
        std::count_if(active_.begin(), active_.end(), [](const Failure& f) { return f.seconds_to_effect <= 0; }));
}

// Keys the systems set off apply on every gauge, and they are checked even when no named failure
// is in effect. A gauge failure matches any key on its own gauge, while others match by key list.
// Failures still counting down never count.
bool Failures::in_effect(std::string_view gauge, std::uint32_t key) const {
    if (std::find(systems_keys_.begin(), systems_keys_.end(), key) != systems_keys_.end()) return true;
    if (in_effect_ == 0) return false;
    return std::any_of(active_.begin(), active_.end(), [&](const Failure& f) {
        if (f.seconds_to_effect > 0) return false;
        if (!f.gauge.empty()) return f.gauge == gauge;
        return std::find(f.keys.begin(), f.keys.end(), key) != f.keys.end();
    });
}

// Active entries are searched before armed ones, so a name in both lists reports failing or
// active.
Failures::State Failures::state(std::string_view name) const {
    for (const Failure& f : active_)
        if (f.name == name) return f.seconds_to_effect > 0 ? State::failing : State::active;
    for (const ArmedFailure& a : armed_)
        if (a.failure.name == name) return State::armed;
    return State::none;
}

// Lists the active failures first, then the armed ones, then one line for the system keys, each in
// the order it was added.
std::vector<std::string> Failures::listing() const {
    std::vector<std::string> lines;
    for (const Failure& f : active_) {
        const std::string effect = !f.gauge.empty() ? " (every failure record of the gauge)"
                                   : f.keys.empty() ? ""
                                                    : " (" + keys_text(f.keys) + ")";
        if (f.seconds_to_effect > 0)
            lines.push_back(f.name + ": failing, in full effect in " + number_text(f.seconds_to_effect) + " s" + effect);
        else lines.push_back(f.name + ": active" + effect);
    }
    for (const ArmedFailure& a : armed_) lines.push_back(a.failure.name + ": armed, " + a.condition.text());
    if (!systems_keys_.empty()) lines.push_back("the aircraft's systems set off " + keys_text(systems_keys_));
    return lines;
}

const char* failure_state_name(Failures::State state) {
    switch (state) {
    case Failures::State::none: return "none";
    case Failures::State::armed: return "armed";
    case Failures::State::failing: return "failing";
    case Failures::State::active: return "active";
    }
    // Reached only for a value outside the four enumerators.
    return "none";
}

}  // namespace host
