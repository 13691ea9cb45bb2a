#pragma once
// Failures as this host gives them. The modules bind elements to failure keys, each with an
// action; what a key stands for and what an action does is this host's choice, made from
// where the modules put them. The host keeps which failures are active (and which wait on a
// condition); each gauge applies the actions as it updates, so every picture, snapshot,
// film and page shows the same failed instrument.
//
// Keys, named for the instruments the modules bind to them:
//    6  the airspeed indicator (the pitot-static airspeed system)
//    7  the altimeter and the attitude indicator
//   19  the vertical speed indicator
//   20  the electrical bus: the instruments and radios it feeds
// Actions (a gauge's module is still called as ever; only what the element shows changes):
//    1  held: the element keeps the state it last showed, a stuck instrument (an element
//       failed before its first update shows that update, then keeps it)
//    2  at rest: the element shows what it shows for the value 0 in every channel: an
//       unpowered meter's spring takes its needle to the dial's zero, or to the stop at the
//       end nearer zero on a dial without one, within the needle's travel per update; a drum
//       rolls to its first row; a text window shows nothing, as with 0
//    0  blank: a text window shows nothing; an element of another kind comes to rest as with 2
// An element's first record whose failure is in effect and whose action is one of these
// decides; other actions mean nothing to this host.
//
// Named failures (what a scenario or an instructor fails): the system failures of
// system_failures() act through the aircraft's systems, which feed the instruments what the
// failed system gives them (host/aircraft/); the electrical system sets off key 20 itself once
// its bus can no longer feed them. "instrument GAUGE" sets off every failure record of that
// gauge's elements. Conditions arm a failure until the aircraft's readings or the time set it off.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

namespace failure_key {
inline constexpr std::uint32_t airspeed = 6, altimeter_and_attitude = 7, vertical_speed = 19, electrical_bus = 20;
}

namespace failure_action {
inline constexpr std::uint32_t blank = 0, held = 1, at_rest = 2;
}

// A system's failure by its name. The aircraft's systems read it (Failures::effect) and feed
// the instruments accordingly; it sets off no key by itself.
struct SystemFailure {
    std::string_view name;
    std::string_view what;                // what fails, and what the instruments show of it
    std::string_view gradually;           // what `over SECONDS` means for it; empty: it fails at once
};
const std::vector<SystemFailure>& system_failures();

// One failure as the host has it: a system's, or one gauge's ("instrument GAUGE").
struct Failure {
    std::string name;                  // "static", "instrument alt"
    std::vector<std::uint32_t> keys;   // the keys it sets off on every gauge (none for a system's)
    std::string gauge;                 // or: every record of this gauge's elements
    double seconds_to_effect = 0;      // a gradual failure takes effect when this reaches 0
    double over = 0;                   // and takes this many seconds in all (0: at once)
};

// The failure of a system by name; `over` a number of seconds where the system fails
// gradually. A HostError names what is wrong: no such failure, one that cannot fail yet, or
// `over` where it means nothing.
Failure system_failure(std::string_view name, std::optional<double> over);
// Every failure record of the gauge's elements in effect; it fails at once. Whether the
// gauge exists and carries records is the caller's to check.
Failure instrument_failure(std::string_view gauge, std::optional<double> over);
// "vacuum, pitot, ..., instrument GAUGE": the names there are, for messages.
std::string failure_names();

// What a condition reads of the aircraft, each quantity in its unit. The aircraft's side
// feeds it; a condition names one of condition_quantities().
class AircraftReadings {
public:
    virtual ~AircraftReadings() = default;
    virtual double reading(std::string_view quantity) const = 0;
};

struct ConditionQuantity {
    std::string_view name;
    std::string_view unit;
};
const std::vector<ConditionQuantity>& condition_quantities();

// The readings as the instruments are fed them, from the host's tokens: the altimeter's
// altitude and the airspeed indicator's speed, not the aircraft's true ones.
class TokenStore;
class FedReadings : public AircraftReadings {
public:
    explicit FedReadings(const TokenStore& tokens) : tokens_(tokens) {}
    double reading(std::string_view quantity) const override;

private:
    const TokenStore& tokens_;
};

// `after SECONDS`, or `when QUANTITY > NUMBER` (or <).
struct FailureCondition {
    enum class Kind { after, above, below } kind = Kind::after;
    std::string quantity;  // above and below
    double number = 0;     // seconds left (after), or the threshold
    std::string text() const;
};

struct ArmedFailure {
    FailureCondition condition;
    Failure failure;
};

class Failures {
public:
    // A failure already active stays as it is (a gradual one keeps its time to go).
    void fail(Failure failure);
    void arm(ArmedFailure armed);
    // Repairs the active failure of that name and disarms any armed one; false when there
    // was neither.
    bool repair(std::string_view name);
    void repair_all();

    // Time passes: gradual failures come nearer their effect, then armed ones whose
    // condition holds are set off (in the order they were armed).
    void advance(double seconds, const AircraftReadings& aircraft);

    // How far the failure of that name has come: 0 while it is not active, rising from 0 to
    // 1 over a gradual failure's seconds, 1 once in full effect.
    double effect(std::string_view name) const;

    // The keys the aircraft's systems set off now, whatever failure brought them there
    // (the bus too low to feed the instruments sets off 20).
    void set_off_by_systems(std::vector<std::uint32_t> keys);

    // Whether an element's record with this key takes its action now on the named gauge.
    bool in_effect(std::string_view gauge, std::uint32_t key) const;
    bool any_in_effect() const { return in_effect_ > 0 || !systems_keys_.empty(); }

    enum class State { none, armed, failing, active };
    // The strongest state a failure of that name is in.
    State state(std::string_view name) const;
    // One line for each active and armed failure ("vacuum: active", "instrument alt: active
    // (every failure record of the gauge)"), and one for the keys the systems set off.
    std::vector<std::string> listing() const;
    // Those active (or failing) and those armed, in the order they came.
    const std::vector<Failure>& active() const { return active_; }
    const std::vector<ArmedFailure>& armed() const { return armed_; }

private:
    void count_in_effect();

    std::vector<Failure> active_;
    std::vector<ArmedFailure> armed_;
    std::vector<std::uint32_t> systems_keys_;
    std::size_t in_effect_ = 0;
};

const char* failure_state_name(Failures::State state);

}  // namespace host
