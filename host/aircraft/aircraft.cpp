// The aircraft behind the panel.
//
// A light single-engine aircraft of one tonne: a 155 kW piston engine with a constant-speed
// propeller, two wing tanks, a 24 V electrical system. It stands cold and dark at the end of
// runway 24 (heading 240), 250 m above sea level, on a morning with a sea-level pressure of
// 1020 mb (flown by a flight source, the day is the source's: JSBSim's standard 1013.25 mb).
// The host's updates move it on (1/18 s each); a key event takes effect at once,
// and the tokens that follow from it settle with it (the bus voltage with the battery switch).
//
// KEY EVENTS (the argument is ignored; other events change nothing). The switches and lights
// flip their tokens (1 becomes 0, anything else 1); the levers, flaps, trims, the altimeter
// setting and the miniature aircraft step theirs within limits; pitot heat and the fuel
// selector set theirs: the tables below the constants say which token, by how much and how
// far. The others:
//   magnetos (132) one position up / down within 0 (off), 1, 2, 3 (both); from the start
//       position 4, which only a token set from outside gives, down gives 3.
//   brakes (323) at 32767 for half a second, then released over a quarter second.
//   primer: one stroke into the cylinders, up to five; they evaporate at one stroke in 100 s
//       while the engine stands, and it counts as primed while more than half a stroke is left.
//   starter: turns the engine for the next 0.6 s, if the battery is on with at least 22 V in it
//       (40 % of its charge) and the engine is not running; it stops when the battery is
//       switched off.
//   exit, switch panel window, centre panel window: opens or closes it.
//   radio frequency (23) 1 MHz up / down: 118 to 136 and round, kilohertz kept; 25 kHz up /
//       down: .000 to .975 and round, megahertz kept. A frequency off the band or between
//       channels first comes to the nearest channel.
//   radio swap: sent around each tuning step of the main panel's radio; this set has one
//       frequency, so it changes nothing.
//   radio on / off: the volume knob's click.
//   transponder (38) digit 1..4 (from the left) up / down, 0 to 7 and round; the other digits kept.
//   heading indicator knob, middle band: the gyro's heading (84) 1 degree right / left of the
//       compass; upper / lower band: its index (855) 1 degree right / left, round the compass.
//   clock setting knob: the time of day one minute on / back.
//
// TOKENS THE AIRCRAFT WRITES at every update (unless held: then the gauges see the value set)
//   Electrics. 753 bus voltage: 28.5 V from the generator while its switch (363) is on and the engine
//     turns 1400 rpm or more; else the battery's (364) 20 to 25 V by its charge (25 Ah) less 0.02 V
//     per ampere drawn; else 0. 750 load current while the bus is live (12 V or more): 1 A, instruments
//     (740) 4, landing light 9, taxi 6, strobe 2, navigation 3, panel 1, pitot heat 8, radio 2,
//     starter 150. 754 generator current: the load and the battery's charge (up to 20 A while it is
//     low). 755 instrument power: 1 while the bus is live and the instrument switch (740) is on.
//   Engine. 390 rpm; 136 the same raw (rpm × 16000 / (0.25 × 154)); 154 the scaler, 16384.
//     Running it idles at 600 rpm and speeds up with throttle (2200 rpm over the travel) and airspeed
//     (8 rpm per m/s), held by the governor at 1900 to 2700 rpm by the propeller lever; one magneto
//     alone (1 or 2) costs 80 rpm. The starter turns it at 250 rpm; it catches after 0.3 s of turning
//     with the magnetos on (1 to 4), fuel in the lines, and primed or warm (head above 50 °C), which
//     uses up the priming. It stops with the magnetos off or when the fuel in the lines runs out
//     (3 s after the selected tanks stop supplying it). Stopped in flight it windmills at 8 rpm per m/s,
//     at most 1500.
//     152 manifold pressure (inHg × 1024): the outside air's while stopped, 20 to 100 % of it by the
//     throttle while running. Power = manifold pressure / 101.325 kPa × rpm / 2700.
//     146 (°F) and 415 (°R) cylinder head: toward the air's temperature stopped, toward 60 °C above it
//     plus 130 at full power, less 0.6 per m/s of airspeed over 20, running (40 s; 4 min stopped).
//     147 (16384 = 140 °C) and 416 (°R) oil: toward 45 °C above the air plus 45 at full power
//     (90 s; 10 min stopped). 148 (16384 = 55 psi) and 418 (psf) oil pressure: 20 psi plus 40 at
//     2700 rpm, a quarter more while the oil is cold; 5 psi on the starter. 425 fuel pressure (psf):
//     the engine pump's 1400 psf from 800 rpm, while fuel is in the lines.
//   Fuel. Two tanks of 20 US gal (292 left, 298 right), full at the start; 291 and 297 the levels
//     (8388607 full), 304 and 303 the gallons left and right. The engine burns 2.5 + 14 × power US
//     gal/h from the selected tank, half from each on both (all from one when the other is dry).
//   Flight. 61 indicated airspeed (knots), 65 vertical speed (1/256 m/s), 74 indicated altitude (feet,
//     or metres while 335 reads exactly 2.0): the height at which the standard atmosphere, from the
//     setting (75) at sea level, falls to the static pressure, as an aneroid altimeter reads; at
//     the day's sea-level pressure it reads the true altitude. The flight source, where there is
//     one, gives the static pressure, the indicated airspeed and the climb. 78 pitch (degrees, nose down positive), 80 bank (degrees, right wing down positive),
//     83 magnetic heading (0 to 360), 84 the heading indicator's (83 turned by its knob), 70 turn rate
//     (1/256 degree a second, right positive), 69 ball (-127..127, right positive): 0 on the ground;
//     in the air the engine's pull, 0.25 × power × 30 m/s over the airspeed, less 2.5 × rudder trim.
//     351 load factor (1/625 g).
//   Clock. 557 time of day in seconds from 09:30:00; 3, 4, 5 its whole hours, minutes and seconds.
//   Brakes. 323 falls back to 0 once the brakes are let go (see the brakes key event above).
// Tokens it only reads: the switches and lights, 128, 129, 132, 307, 328, 787, 323, 75 and 335.
// 783, 855 and 612 are moved by their knobs only. At the start: everything off and closed, the
// propeller lever (129) fully up, the altimeter at 1013 mb, 335 at 2.0 (as a metric cockpit sets
// it), the radio on 122.800 (0x2280), the transponder on 7000, the index (855) on the runway's 240.
//
// FLIGHT. A point mass of 1000 kg with 14 m² of wing in the standard atmosphere. Lift coefficient
// 0.25 + 5 per radian of angle of attack (pitch less flight path), +0.35 with full flaps, at most
// 1.4 (+0.4); drag coefficient 0.04 (+0.04 flaps) + 0.06 × lift coefficient². Thrust 0.8 × 155 kW ×
// power / airspeed, at most 2500 N × power. On the ground: rolling friction 0.03 of the weight the
// wheels carry, 0.5 more with full brakes; the nose stays down below 80 km/h and under 12 degrees
// above it, and the wings level;
// off the ground once lift exceeds weight, back on it at the field's height. In the air the speed
// follows thrust, drag and the slope, the flight path bends with lift against weight, the heading
// with the sideways part of the lift.
//
// PILOT (no key events: the scenario's `fly`). Pitch and bank move toward what the pilot holds,
// at 1.5 × the difference a second, at most 4 and 15 degrees a second. Flying to a heading he
// banks 1.5 degrees per degree to go, at most 25, and rolls out on it. Flying to an altitude he
// moves the nose (between -10 and 12 degrees) at 0.5 degree a second per m/s of vertical speed
// short of 0.1 m/s per metre to go (at most 5 up, 4 down), and lowers it at 0.5 degree a second
// per m/s of indicated airspeed below 33 m/s (120 km/h). He holds the attitude himself, so the
// elevator trim changes nothing but its indicator. With a flight source its autopilot holds
// pitch, bank and altitude, and rolling on the ground he keeps to the heading with the pedals
// (0.1 of their travel per degree off it, less 0.3 per degree a second of swing).
#include "host/aircraft/aircraft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "framework/key_events.h"
#include "framework/tokens.h"
#include "host/aircraft/atmosphere.h"
#include "host/aircraft/instrument_feeds.h"

namespace host {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double gravity = 9.80665;
constexpr double field_elevation = 250;  // metres
constexpr double runway_heading = 240;
constexpr double sea_level_pressure = 1020;  // mb, today's
constexpr double start_time_of_day = 9.5 * 3600;

constexpr double lever_travel = 16383;
constexpr double lever_step = lever_travel / 16;
constexpr double flap_notch = lever_travel / 3;
constexpr double trim_step = 1.0 / 64, trim_limit = 0.25;
constexpr double brake_full = 32767;

constexpr double mass = 1000, wing_area = 14;
constexpr double full_power_watts = 155000, propeller_efficiency = 0.8, static_thrust = 2500;
constexpr double rotation_speed = 80 / 3.6;  // m/s

constexpr double tank_capacity = 20;  // US gallons
constexpr double battery_capacity = 25;  // ampere-hours
constexpr double generator_voltage = 28.5, live_bus_voltage = 12, starter_voltage = 22;
constexpr double generator_cut_in_rpm = 1400;
constexpr double fuel_line_seconds = 3;
constexpr double leak_gallons_an_hour = 40 / 3.785412;  // the left tank's leak: 40 litres an hour

// Switches and lights whose key event flips their token.
struct Toggle {
    std::uint32_t key_event, token;
};
constexpr Toggle toggles[] = {
    {key_event::toggle_landing_light, token::landing_light},
    {key_event::toggle_strobe_light, token::strobe_light},
    {key_event::toggle_taxi_light, token::taxi_light},
    {key_event::toggle_battery, token::battery_switch},
    {key_event::toggle_generator, token::generator_switch},
    {key_event::toggle_instrument_power, token::instrument_switch},
    {key_event::toggle_navigation_lights, token::navigation_lights},
    {key_event::toggle_panel_lights, token::panel_lights},
};

// Key events that move their token by a step and hold it within limits.
struct TokenStep {
    std::uint32_t key_event, token;
    double step, low, high;
};
constexpr TokenStep token_steps[] = {
    {key_event::throttle_open, token::throttle, lever_step, 0, lever_travel},
    {key_event::throttle_close, token::throttle, -lever_step, 0, lever_travel},
    {key_event::propeller_up, token::propeller, lever_step, 0, lever_travel},
    {key_event::propeller_down, token::propeller, -lever_step, 0, lever_travel},
    {key_event::flaps_down, token::flaps, flap_notch, 0, lever_travel},
    {key_event::flaps_up, token::flaps, -flap_notch, 0, lever_travel},
    {key_event::elevator_trim_tail_heavy, token::elevator_trim, trim_step, -trim_limit, trim_limit},
    {key_event::elevator_trim_nose_heavy, token::elevator_trim, -trim_step, -trim_limit, trim_limit},
    {key_event::rudder_trim_right, token::rudder_trim, trim_step, -trim_limit, trim_limit},
    {key_event::rudder_trim_left, token::rudder_trim, -trim_step, -trim_limit, trim_limit},
    {key_event::altimeter_setting_up, token::altimeter_setting, 1, 930, 1100},
    {key_event::altimeter_setting_down, token::altimeter_setting, -1, 930, 1100},
    {key_event::miniature_aircraft_up, token::miniature_aircraft, 5, -50, 50},
    {key_event::miniature_aircraft_down, token::miniature_aircraft, -5, -50, 50},
};

// Key events that set their token to one value.
struct TokenSetting {
    std::uint32_t key_event, token;
    double value;
};
constexpr TokenSetting token_settings[] = {
    {key_event::pitot_heat_on, token::pitot_heat, 1},  {key_event::pitot_heat_off, token::pitot_heat, 0},
    {key_event::fuel_off, token::fuel_selector, 0},    {key_event::fuel_both, token::fuel_selector, 1},
    {key_event::fuel_left, token::fuel_selector, 2},   {key_event::fuel_right, token::fuel_selector, 3},
};

double to_radians(double degrees) { return degrees * pi / 180; }
double to_degrees(double radians) { return radians * 180 / pi; }

// An input token's value within its range; a value that is not a number counts as `low`.
double within(double value, double low, double high) { return std::isnan(value) ? low : std::clamp(value, low, high); }

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0; }

bool is_on(double switch_value) { return switch_value > 0 || switch_value < 0; }

// First-order lag toward a target.
double approach(double value, double target, double time_constant, double seconds) {
    return value + (target - value) * (1 - std::exp(-seconds / time_constant));
}

// 0 to 360, 360 excluded.
double compass(double heading) {
    const double wrapped = std::fmod(heading, 360.0);
    return wrapped < 0 ? wrapped + 360 : wrapped;
}

// The shorter way from one heading to another, -180 to 180.
double turn_to(double from, double to) {
    const double difference = compass(to - from);
    return difference > 180 ? difference - 360 : difference;
}

// What an altimeter set to `setting` reads at this static pressure (both hPa): pressure_ratio
// turned about.
double altimeter_reading(double static_pressure, double setting) {
    return (1 - std::pow(static_pressure / setting, 1 / 5.25588)) / 2.25577e-5;
}

double rankine(double celsius) { return (celsius + 273.15) * 1.8; }

// 20 to 25 V by charge; below a tenth of its charge a lead-acid battery's voltage collapses.
double battery_voltage_unloaded(double charge) {
    const double charged = charge / battery_capacity;
    return charged >= 0.1 ? 20 + 5 * charged : 205 * charged;
}

// The radio's channel: megahertz 118..136 and 25 kHz steps 0..39.
struct Channel {
    int megahertz, step;
};

// From four packed decimal digits (tens and units of megahertz, two decimals; a final 2 or 7
// stands for 25 or 75 kHz); a value off the band or between channels comes to the nearest one.
Channel channel_of(std::int32_t packed) {
    const auto digits = static_cast<std::uint32_t>(packed);
    const int tens = static_cast<int>(digits >> 12 & 0xF), units = static_cast<int>(digits >> 8 & 0xF);
    const int tenths = static_cast<int>(digits >> 4 & 0xF), last = static_cast<int>(digits & 0xF);
    const int quarter = last >= 7 ? 3 : last >= 5 ? 2 : last >= 2 ? 1 : 0;
    return {std::clamp(100 + tens * 10 + units, 118, 136), std::min(tenths, 9) * 4 + quarter};
}

std::int32_t packed_frequency(Channel channel) {
    constexpr int last_digit[] = {0, 2, 5, 7};
    const int tens = (channel.megahertz - 100) / 10, units = channel.megahertz % 10;
    return tens << 12 | units << 8 | (channel.step / 4) << 4 | last_digit[channel.step % 4];
}

std::int32_t tune(std::int32_t packed, int megahertz, int steps) {
    Channel channel = channel_of(packed);
    channel.megahertz = 118 + (channel.megahertz - 118 + megahertz + 19) % 19;
    channel.step = (channel.step + steps + 40) % 40;
    return packed_frequency(channel);
}

// One transponder digit (0 leftmost) one up or down, 0 to 7 and round; a digit of 8 or 9
// goes to 0 up and to 7 down.
std::int32_t turn_transponder_digit(std::int32_t code, int digit, int direction) {
    const auto digits = static_cast<std::uint32_t>(code);
    const int shift = 12 - 4 * digit;
    const std::uint32_t d = digits >> shift & 0xF;
    const std::uint32_t turned = direction > 0 ? (d >= 7 ? 0 : d + 1) : (d == 0 || d > 7 ? 7 : d - 1);
    return static_cast<std::int32_t>((digits & ~(0xFu << shift)) | turned << shift);
}

// What the pilot and the switches have set, read from the tokens at each step.
struct Controls {
    double throttle, propeller, flaps, rudder_trim, brakes;  // fractions; the trim -0.25..0.25
    int magnetos, fuel_selector;
    bool battery, generator, instruments, landing_light, taxi_light, strobe_light, navigation_lights, panel_lights,
        pitot_heat;
};

Controls read_controls(const TokenStore& tokens) {
    return {
        .throttle = within(tokens.get(token::throttle) / lever_travel, 0, 1),
        .propeller = within(tokens.get(token::propeller) / lever_travel, 0, 1),
        .flaps = within(tokens.get(token::flaps) / lever_travel, 0, 1),
        .rudder_trim = within(tokens.get(token::rudder_trim), -trim_limit, trim_limit),
        .brakes = within(tokens.get(token::brakes) / brake_full, 0, 1),
        .magnetos = tokens.get_integer(token::magnetos),
        .fuel_selector = tokens.get_integer(token::fuel_selector),
        .battery = is_on(tokens.get(token::battery_switch)),
        .generator = is_on(tokens.get(token::generator_switch)),
        .instruments = is_on(tokens.get(token::instrument_switch)),
        .landing_light = is_on(tokens.get(token::landing_light)),
        .taxi_light = is_on(tokens.get(token::taxi_light)),
        .strobe_light = is_on(tokens.get(token::strobe_light)),
        .navigation_lights = is_on(tokens.get(token::navigation_lights)),
        .panel_lights = is_on(tokens.get(token::panel_lights)),
        .pitot_heat = is_on(tokens.get(token::pitot_heat)),
    };
}

}  // namespace

struct Aircraft::State {
    // Flight.
    double altitude = field_elevation;  // true, metres above sea level
    double airspeed = 0;                // true, m/s along the path
    double flight_path = 0;             // radians above the horizon
    double pitch = 0;                   // degrees nose up
    double bank = 0;                    // degrees right wing down
    double heading = runway_heading;    // degrees magnetic
    double turn_rate = 0;               // degrees a second to the right
    double load_factor = 1;
    double ball = 0;  // -1 to 1
    // What healthy pitot and static lines give the instruments: the static port's pressure
    // (hPa), the indicated airspeed (m/s) and the climb (m/s); `feeds` passes them on as
    // the failures leave them.
    double static_pressure = sea_level_pressure * pressure_ratio(field_elevation);
    double indicated_airspeed = 0, vertical_speed = 0;
    bool on_ground = true;
    // What the pilot holds or flies to.
    double pitch_target = 0, bank_target = 0;
    std::optional<double> heading_target, altitude_target;
    // Engine.
    bool running = false;
    double rpm = 0;
    double starter_seconds = 0;  // the starter turns while this runs down
    double cranked_seconds = 0;  // how long the starter has turned the engine this time
    double primer_strokes = 0;
    double fuel_in_lines = 0;  // seconds of running the fuel in the lines gives
    double manifold_kpa = 101.325 * pressure_ratio(field_elevation);
    double power = 0;  // of full power
    double cylinder_head = air_temperature(field_elevation), oil_temperature = air_temperature(field_elevation);  // °C
    double oil_pressure = 0;   // psi
    double fuel_pressure = 0;  // psf
    // Fuel, US gallons.
    double left_fuel = tank_capacity, right_fuel = tank_capacity;
    // Electrics.
    double battery_charge = 0.95 * battery_capacity;  // ampere-hours
    double bus_voltage = 0, load_current = 0, generator_current = 0;
    // Time of day, seconds.
    double time_of_day = start_time_of_day;
    // The rest of the host's state.
    double gyro_offset = 0;    // degrees the heading indicator stands right of the compass
    InstrumentFeeds feeds;     // what the flight instruments are fed
    double brake_seconds = 0;  // the brakes stay applied for this long
    bool switch_panel_window = false, centre_panel_window = false, exit_open = false, radio_on = false;
};

// The aircraft's failed systems, as far as each failure has come (0 to 1).
struct Aircraft::FailedSystems {
    double vacuum = 0, generator = 0, engine = 0;
    bool pitot = false, pitot_drain = false, static_port = false, fuel_leak = false;
};

namespace {

Aircraft::FailedSystems failed_systems(const Failures& failures) {
    return {.vacuum = failures.effect("vacuum"),
            .generator = failures.effect("generator"),
            .engine = failures.effect("engine"),
            .pitot = failures.effect("pitot") > 0,
            .pitot_drain = failures.effect("pitot_drain") > 0,
            .static_port = failures.effect("static") > 0,
            .fuel_leak = failures.effect("fuel_leak") > 0};
}

// A failing engine misfires, losing power as its failure comes on, and roughly (its power
// rising and falling about one and a half times a second); failed, its ignition is dead.
void fail_engine(Controls& c, double failure, double time_of_day) {
    if (failure >= 1) c.magnetos = 0;
    else if (failure > 0) {
        const double misfiring = 0.5 + 0.5 * std::sin(2 * pi * 1.5 * time_of_day);
        c.throttle *= (1 - failure) * (1 - 0.3 * failure * misfiring);
    }
}

bool fuel_supplied(const Aircraft::State& s, int selector) {
    switch (selector) {
    case 1: return s.left_fuel > 0 || s.right_fuel > 0;
    case 2: return s.left_fuel > 0;
    case 3: return s.right_fuel > 0;
    default: return false;
    }
}

void burn(Aircraft::State& s, int selector, double gallons) {
    auto take = [](double& tank, double wanted) {
        const double taken = std::min(tank, wanted);
        tank -= taken;
        return wanted - taken;
    };
    if (selector == 2) take(s.left_fuel, gallons);
    else if (selector == 3) take(s.right_fuel, gallons);
    else if (selector == 1) {
        const double short_left = take(s.left_fuel, gallons / 2);
        const double short_right = take(s.right_fuel, gallons / 2 + short_left);
        take(s.left_fuel, short_right);
    }
}

// A failing generator's output fades away (a slipping belt, a failing regulator); once below
// the battery's voltage the battery carries the bus and runs down.
void electrics(Aircraft::State& s, const Controls& c, double generator_failure, double seconds) {
    if (!c.battery) s.starter_seconds = 0;  // the starter runs on the battery alone
    const double output =
        c.generator && s.rpm >= generator_cut_in_rpm ? generator_voltage * (1 - std::clamp(generator_failure, 0.0, 1.0)) : 0;
    const double battery = c.battery ? battery_voltage_unloaded(s.battery_charge) : 0;
    const bool generating = output > 0 && output >= battery;
    const double unloaded = generating ? output : battery;
    double load = 0;
    if (unloaded >= live_bus_voltage) {
        load = 1 + (c.instruments ? 4 : 0) + (c.landing_light ? 9 : 0) + (c.taxi_light ? 6 : 0) + (c.strobe_light ? 2 : 0) +
               (c.navigation_lights ? 3 : 0) + (c.panel_lights ? 1 : 0) + (c.pitot_heat ? 8 : 0) + (s.radio_on ? 2 : 0) +
               (s.starter_seconds > 0 ? 150 : 0);
    }
    // The charge a healthy generator puts back, less as a failing one's output falls to the battery's.
    const double charging = generating && c.battery ? std::min(20.0, 0.5 + 40 * (1 - s.battery_charge / battery_capacity)) *
                                                          (output - battery) / (generator_voltage - battery)
                                                    : 0;
    double battery_current = 0;  // into the battery
    if (generating) {
        s.bus_voltage = output - 0.005 * load;
        battery_current = charging;
    } else if (c.battery) {
        s.bus_voltage = unloaded - 0.02 * load;
        battery_current = -load;
    } else {
        s.bus_voltage = 0;
    }
    s.battery_charge = std::clamp(s.battery_charge + battery_current * seconds / 3600, 0.0, battery_capacity);
    s.load_current = load;
    s.generator_current = generating ? load + charging : 0;
}

void engine(Aircraft::State& s, const Controls& c, double seconds) {
    const bool ignition = c.magnetos >= 1 && c.magnetos <= 4;
    if (fuel_supplied(s, c.fuel_selector)) s.fuel_in_lines = fuel_line_seconds;
    else if (s.running) s.fuel_in_lines = std::max(0.0, s.fuel_in_lines - seconds);
    const bool fuel_reaches = s.fuel_in_lines > 0;
    if (s.running && (!ignition || !fuel_reaches)) s.running = false;

    const bool cranking = s.starter_seconds > 0;
    if (cranking) {
        s.cranked_seconds += seconds;
        s.starter_seconds = std::max(0.0, s.starter_seconds - seconds);
        const bool primed = s.primer_strokes > 0.5 || s.cylinder_head > 50;
        if (!s.running && ignition && fuel_reaches && primed && s.cranked_seconds >= 0.3) {
            s.running = true;
            s.primer_strokes = 0;
        }
    } else {
        s.cranked_seconds = 0;
    }
    if (!s.running) s.primer_strokes = std::max(0.0, s.primer_strokes - 0.01 * seconds);

    double target = 0, time_constant = 1.5;
    if (s.running) {
        const double unloaded = 600 + 2200 * c.throttle + 8 * s.airspeed;
        const double governed = 1900 + 800 * c.propeller;
        target = std::min(unloaded, governed) - (c.magnetos == 1 || c.magnetos == 2 ? 80 : 0);
        time_constant = 0.5;
    } else if (cranking) {
        target = 250;
        time_constant = 0.3;
    } else if (!s.on_ground) {
        target = std::min(8 * s.airspeed, 1500.0);
    }
    s.rpm = approach(s.rpm, target, time_constant, seconds);
    if (target == 0 && s.rpm < 1) s.rpm = 0;

    const double outside_kpa = 101.325 * pressure_ratio(s.altitude);
    s.manifold_kpa = approach(s.manifold_kpa, s.running ? outside_kpa * (0.2 + 0.8 * c.throttle) : outside_kpa, 0.3, seconds);
    s.power = s.running ? s.manifold_kpa / 101.325 * s.rpm / 2700 : 0;

    const double air = air_temperature(s.altitude);
    if (s.running) {
        const double cooling = 0.6 * std::max(0.0, s.airspeed - 20);
        s.cylinder_head = approach(s.cylinder_head, air + 60 + 130 * s.power - cooling, 40, seconds);
        s.oil_temperature = approach(s.oil_temperature, air + 45 + 45 * s.power, 90, seconds);
    } else {
        s.cylinder_head = approach(s.cylinder_head, air, 240, seconds);
        s.oil_temperature = approach(s.oil_temperature, air, 600, seconds);
    }
    const double cold_oil = 1 + 0.25 * std::clamp((70 - s.oil_temperature) / 55, 0.0, 1.0);
    const double oil_target = s.running ? (20 + 40 * std::min(s.rpm, 2700.0) / 2700) * cold_oil : cranking ? 5 : 0;
    s.oil_pressure = approach(s.oil_pressure, oil_target, 0.7, seconds);
    const double pump = (s.running || cranking) && fuel_reaches ? 1400 * std::min(1.0, s.rpm / 800) : 0;
    s.fuel_pressure = approach(s.fuel_pressure, pump, 0.5, seconds);

    if (s.running) burn(s, c.fuel_selector, (2.5 + 14 * s.power) * seconds / 3600);
}

void pilot(Aircraft::State& s, double seconds) {
    if (s.heading_target) s.bank_target = std::clamp(1.5 * turn_to(s.heading, *s.heading_target), -25.0, 25.0);
    if (s.altitude_target) {
        const double vertical_speed = s.airspeed * std::sin(s.flight_path);
        const double wanted = std::clamp(0.1 * (*s.altitude_target - s.altitude), -4.0, 5.0);
        const double indicated = s.airspeed * std::sqrt(air_density(s.altitude) / 1.225);
        const double rate = 0.5 * (wanted - vertical_speed) - 0.5 * std::max(0.0, 33 - indicated);
        s.pitch_target = std::clamp(s.pitch_target + rate * seconds, -10.0, 12.0);
    }
    // On the ground the nose stays down until rotation speed, and the tail keeps it below 12 degrees.
    const double pitch_target =
        !s.on_ground ? s.pitch_target : s.airspeed < rotation_speed ? 0 : std::min(s.pitch_target, 12.0);
    const double bank_target = s.on_ground ? 0 : s.bank_target;
    s.pitch += std::clamp(1.5 * (pitch_target - s.pitch), -4.0, 4.0) * seconds;
    s.bank += std::clamp(1.5 * (bank_target - s.bank), -15.0, 15.0) * seconds;
}

void fly(Aircraft::State& s, const Controls& c, double seconds) {
    const double weight = mass * gravity;
    const double dynamic_pressure = 0.5 * air_density(s.altitude) * s.airspeed * s.airspeed;
    const double lift_at_zero = 0.25 + 0.35 * c.flaps, max_lift = 1.4 + 0.4 * c.flaps;
    const double zero_lift_drag = 0.04 + 0.04 * c.flaps;
    const double thrust = std::min(propeller_efficiency * full_power_watts * s.power / std::max(s.airspeed, 1.0),
                                   static_thrust * s.power);

    if (s.on_ground) {
        const double lift_coefficient = std::min(lift_at_zero + 5 * to_radians(s.pitch), max_lift);
        const double lift = dynamic_pressure * wing_area * lift_coefficient;
        const double drag = dynamic_pressure * wing_area * (zero_lift_drag + 0.06 * lift_coefficient * lift_coefficient);
        const double friction = std::max(0.0, weight - lift) * (0.03 + 0.5 * c.brakes);
        const double pushing = thrust - drag;
        if (s.airspeed > 0 || pushing > friction) s.airspeed = std::max(0.0, s.airspeed + (pushing - friction) / mass * seconds);
        s.flight_path = 0;
        s.turn_rate = 0;
        s.load_factor = 1;
        if (lift > weight) s.on_ground = false;
        return;
    }

    const double angle_of_attack = to_radians(s.pitch) - s.flight_path;
    const double lift_coefficient = std::clamp(lift_at_zero + 5 * angle_of_attack, -0.8, max_lift);
    const double lift = dynamic_pressure * wing_area * lift_coefficient;
    const double drag = dynamic_pressure * wing_area * (zero_lift_drag + 0.06 * lift_coefficient * lift_coefficient);
    const double bank = to_radians(s.bank);
    const double speed = std::max(s.airspeed, 5.0);
    const double path_bend = (lift * std::cos(bank) - weight * std::cos(s.flight_path)) / (mass * speed);
    const double turn = lift * std::sin(bank) / (mass * speed * std::max(std::cos(s.flight_path), 0.1));
    s.airspeed = std::max(1.0, s.airspeed + ((thrust - drag) / mass - gravity * std::sin(s.flight_path)) * seconds);
    s.altitude += speed * std::sin(s.flight_path) * seconds;
    s.flight_path = std::clamp(s.flight_path + path_bend * seconds, -1.4, 1.4);
    s.turn_rate = to_degrees(turn);
    s.heading = compass(s.heading + s.turn_rate * seconds);
    s.load_factor = lift / weight;
    if (s.altitude <= field_elevation && s.flight_path <= 0) {
        s.altitude = field_elevation;
        s.flight_path = 0;
        s.turn_rate = 0;
        s.load_factor = 1;
        s.on_ground = true;
    }
}

}  // namespace

Aircraft::Aircraft(HostServices& services) : services_(services), state_(std::make_unique<State>()) {
    TokenStore& tokens = services_.tokens;
    tokens.set(token::propeller, lever_travel);
    tokens.set(token::altimeter_setting, 1013);
    tokens.set(token::measurement_system, 2.0);
    tokens.set_integer(token::radio_frequency, 0x2280);
    tokens.set_integer(token::transponder_code, 0x7000);
    tokens.set(token::heading_index, runway_heading);
    services_.on_key_event = [this](HostServices&, std::uint32_t key_event) { answer(key_event); };
    step(0);
    publish();
}

Aircraft::~Aircraft() { services_.on_key_event = nullptr; }

void Aircraft::advance(double seconds) {
    if (!(seconds > 0)) return;
    constexpr double longest_step = 1.0 / 18;
    const double steps = std::ceil(std::min(seconds, 86400.0) / longest_step);
    for (double i = 0; i < steps; ++i) step(seconds / steps);
    publish();
}

void Aircraft::hold(std::uint32_t token) { held_.insert(token); }
void Aircraft::release(std::uint32_t token) { held_.erase(token); }

void Aircraft::load_fuel(double left_gallons, double right_gallons) {
    if (std::isfinite(left_gallons)) state_->left_fuel = std::clamp(left_gallons, 0.0, tank_capacity);
    if (std::isfinite(right_gallons)) state_->right_fuel = std::clamp(right_gallons, 0.0, tank_capacity);
    if (source_) source_->set_fuel(state_->left_fuel, state_->right_fuel);
    publish();
}

void Aircraft::charge_battery(double ampere_hours) {
    if (std::isfinite(ampere_hours)) state_->battery_charge = std::clamp(ampere_hours, 0.0, battery_capacity);
    step(0);
    publish();
}

// The flight instruments fed through their systems, as failed; the heading gyro's wander
// moves its card off the compass as the knob does, for the pilot to set it back.
void Aircraft::feed_instruments(const FailedSystems& failed, double seconds) {
    State& s = *state_;
    const InstrumentTruth truth = {.static_pressure = s.static_pressure,
                                   .indicated_airspeed = s.indicated_airspeed,
                                   .vertical_speed = s.vertical_speed,
                                   .pitch = s.pitch,
                                   .bank = s.bank,
                                   .heading = s.heading};
    s.feeds.advance(truth,
                    {.suction = 1 - failed.vacuum,
                     .pitot_blocked = failed.pitot || failed.pitot_drain,
                     .drain_blocked = failed.pitot_drain,
                     .static_blocked = failed.static_port},
                    seconds);
    s.gyro_offset = compass(s.gyro_offset + s.feeds.take_heading_drift());
    // The bus too low to feed the instruments and radios once the generator has failed.
    const bool bus_down = failed.generator > 0 && s.bus_voltage < live_bus_voltage;
    services_.failures.set_off_by_systems(bus_down ? std::vector<std::uint32_t>{20} : std::vector<std::uint32_t>{});
}

void Aircraft::hold_pitch(double nose_up) {
    if (!std::isfinite(nose_up)) return;
    state_->altitude_target.reset();
    state_->pitch_target = std::clamp(nose_up, -30.0, 30.0);
    if (source_) source_->hold_pitch(state_->pitch_target);
}

void Aircraft::hold_bank(double right_wing_down) {
    if (!std::isfinite(right_wing_down)) return;
    state_->heading_target.reset();
    state_->bank_target = std::clamp(right_wing_down, -60.0, 60.0);
    if (source_) source_->hold_bank(state_->bank_target);
}

void Aircraft::fly_heading(double heading) {
    if (std::isfinite(heading)) state_->heading_target = compass(heading);
}

void Aircraft::fly_altitude(double metres) {
    if (!std::isfinite(metres)) return;
    state_->altitude_target = std::clamp(metres, -400.0, 9000.0);
    if (source_) source_->hold_altitude(*state_->altitude_target);
}

void Aircraft::fly_with(std::unique_ptr<FlightSource> source) {
    source_ = std::move(source);
    step(0);
    publish();
}

void Aircraft::move_stick(double elevator, double aileron, double rudder) {
    if (std::isfinite(elevator)) stick_.elevator = std::clamp(elevator, -1.0, 1.0);
    if (std::isfinite(aileron)) stick_.aileron = std::clamp(aileron, -1.0, 1.0);
    if (std::isfinite(rudder)) stick_.rudder = std::clamp(rudder, -1.0, 1.0);
}

void Aircraft::move_throttle(double fraction) {
    if (std::isfinite(fraction)) services_.tokens.set(token::throttle, std::clamp(fraction, 0.0, 1.0) * lever_travel);
}

double Aircraft::throttle() const { return services_.tokens.get(token::throttle) / lever_travel; }

void Aircraft::hold_airspeed(double kilometres_an_hour) {
    if (source_ && std::isfinite(kilometres_an_hour)) source_->hold_airspeed(kilometres_an_hour / 3.6);
}

// With a flight source: the systems (electrics, starter, fuel selector, magnetos) work the
// source's controls, and its truth becomes the aircraft's flight and engine state, which
// publish() turns into tokens as ever.
void Aircraft::step_with_source(const FailedSystems& failed, double seconds) {
    State& s = *state_;
    Controls controls = read_controls(services_.tokens);
    s.time_of_day = std::fmod(s.time_of_day + seconds, 86400.0);
    fail_engine(controls, failed.engine, s.time_of_day);
    electrics(s, controls, failed.generator, seconds);
    if (failed.fuel_leak && seconds > 0)
        source_->set_fuel(std::max(0.0, s.left_fuel - leak_gallons_an_hour * seconds / 3600), s.right_fuel);
    if (s.starter_seconds > 0) s.starter_seconds = std::max(0.0, s.starter_seconds - seconds);
    if (s.heading_target)
        source_->hold_bank(std::clamp(1.5 * turn_to(s.heading, *s.heading_target), -25.0, 25.0));

    FlightControls flight = stick_;
    // Rolling, the pilot keeps to the heading with his feet (the rudder and the tailwheel it
    // steers), against the swing of the propeller's slipstream.
    if (s.heading_target && s.on_ground)
        flight.rudder = std::clamp(stick_.rudder + 0.1 * turn_to(s.heading, *s.heading_target) - 0.3 * s.turn_rate, -1.0, 1.0);
    flight.throttle = controls.throttle;
    flight.flaps = controls.flaps;
    // Tail heavy (the token up) trims the nose up: the elevator up, a command below zero.
    flight.pitch_trim = -within(services_.tokens.get(token::elevator_trim), -trim_limit, trim_limit);
    flight.rudder_trim = controls.rudder_trim;
    flight.left_brake = flight.right_brake = controls.brakes;
    flight.magnetos = std::clamp(controls.magnetos, 0, 3);
    flight.starter = s.starter_seconds > 0;
    flight.left_tank = controls.fuel_selector == 1 || controls.fuel_selector == 2;
    flight.right_tank = controls.fuel_selector == 1 || controls.fuel_selector == 3;
    flight.battery = controls.battery;
    flight.generator = controls.generator;
    flight.instruments = controls.instruments;
    flight.landing_light = controls.landing_light;
    flight.taxi_light = controls.taxi_light;
    flight.strobe_light = controls.strobe_light;
    flight.navigation_lights = controls.navigation_lights;
    flight.pitot_heat = controls.pitot_heat;
    source_->advance(flight, seconds);

    const FlightTruth& t = source_->truth();
    s.altitude = t.altitude;
    s.airspeed = t.true_airspeed;
    s.static_pressure = t.static_pressure;
    s.indicated_airspeed = t.indicated_airspeed;
    s.vertical_speed = t.vertical_speed;
    s.flight_path = std::asin(std::clamp(t.vertical_speed / std::max(t.true_airspeed, 1.0), -1.0, 1.0));
    s.pitch = t.pitch;
    s.bank = t.bank;
    s.heading = compass(t.heading);
    s.turn_rate = t.turn_rate;
    s.load_factor = t.load_factor;
    s.on_ground = t.on_ground;
    s.running = t.engine_running;
    s.rpm = t.rpm;
    s.manifold_kpa = t.manifold_pressure;
    s.cylinder_head = t.cylinder_head;
    s.oil_temperature = t.oil_temperature;
    s.oil_pressure = t.oil_pressure;
    s.left_fuel = t.left_fuel;
    s.right_fuel = t.right_fuel;
    // The engine-driven fuel pump, and the ball: a degree of slip moves it an eighth of its travel.
    const bool fuel_selected = controls.fuel_selector >= 1 && controls.fuel_selector <= 3;
    s.fuel_pressure = approach(s.fuel_pressure, fuel_selected ? 1400 * std::min(1.0, s.rpm / 800) : 0, 0.5, seconds);
    s.ball = std::clamp(t.sideslip / 8, -1.0, 1.0);
    release_brakes(controls.brakes, seconds);
}

bool Aircraft::engine_running() const { return state_->running; }
bool Aircraft::on_ground() const { return state_->on_ground; }
bool Aircraft::exit_open() const { return state_->exit_open; }
bool Aircraft::radio_on() const { return state_->radio_on; }

// The panel lights shine when their token is on and the bus, as the host shows it, is live.
bool Aircraft::panel_lights_on() const {
    const TokenStore& tokens = services_.tokens;
    return is_on(tokens.get(token::panel_lights)) && tokens.get(token::bus_voltage) >= live_bus_voltage;
}

double Aircraft::time_of_day() const { return services_.tokens.get(token::time_of_day); }

bool Aircraft::window_open(PopupWindow window) const {
    return window == PopupWindow::switch_panel ? state_->switch_panel_window : state_->centre_panel_window;
}

void Aircraft::set_time_of_day(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double day = std::fmod(seconds, 86400.0);
    state_->time_of_day = day < 0 ? day + 86400.0 : day;
    publish();
}

std::string Aircraft::summary() const {
    const State& s = *state_;
    const auto seconds = static_cast<long>(s.time_of_day);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%02ld:%02ld:%02ld %s at %.0f m, %.0f km/h, heading %03.0f, %s %.1f m/s; engine %s, %.0f rpm; "
                  "fuel %.0f + %.0f l; bus %.1f V",
                  seconds / 3600, seconds / 60 % 60, seconds % 60, s.on_ground ? "on the ground" : "flying", s.altitude,
                  s.airspeed * 3.6, std::floor(s.heading), s.vertical_speed < 0 ? "descending" : "climbing",
                  std::fabs(s.vertical_speed), s.running ? "running" : "stopped", s.rpm, s.left_fuel * 3.785412,
                  s.right_fuel * 3.785412, s.bus_voltage);
    return line;
}

void Aircraft::answer(std::uint32_t key_event) {
    TokenStore& tokens = services_.tokens;
    State& s = *state_;

    for (const Toggle& toggle : toggles)
        if (toggle.key_event == key_event) tokens.set(toggle.token, tokens.get(toggle.token) == 1.0 ? 0.0 : 1.0);
    for (const TokenStep& row : token_steps)
        if (row.key_event == key_event)
            tokens.set(row.token, within(tokens.get(row.token) + row.step, row.low, row.high));
    for (const TokenSetting& row : token_settings)
        if (row.key_event == key_event) tokens.set(row.token, row.value);
    for (int digit = 0; digit < 4; ++digit) {
        const bool up = key_event == key_event::transponder_digit_up[digit];
        if (up || key_event == key_event::transponder_digit_down[digit])
            tokens.set_integer(token::transponder_code,
                               turn_transponder_digit(tokens.get_integer(token::transponder_code), digit, up ? 1 : -1));
    }
    const std::int32_t magnetos = std::clamp(tokens.get_integer(token::magnetos), 0, 4);
    const std::int32_t frequency = tokens.get_integer(token::radio_frequency);

    switch (key_event) {
    case key_event::magnetos_up: tokens.set_integer(token::magnetos, magnetos < 3 ? magnetos + 1 : magnetos); break;
    case key_event::magnetos_down: tokens.set_integer(token::magnetos, magnetos > 0 ? magnetos - 1 : 0); break;
    case key_event::brakes:
        tokens.set(token::brakes, brake_full);
        s.brake_seconds = 0.5;
        break;
    case key_event::primer: s.primer_strokes = std::min(s.primer_strokes + 1, 5.0); break;
    case key_event::starter:
        if (!s.running && is_on(tokens.get(token::battery_switch)) &&
            battery_voltage_unloaded(s.battery_charge) >= starter_voltage)
            s.starter_seconds = 0.6;
        break;
    case key_event::toggle_exit: s.exit_open = !s.exit_open; break;
    case key_event::toggle_switch_panel_window: s.switch_panel_window = !s.switch_panel_window; break;
    case key_event::toggle_centre_panel_window: s.centre_panel_window = !s.centre_panel_window; break;
    case key_event::radio_megahertz_up: tokens.set_integer(token::radio_frequency, tune(frequency, 1, 0)); break;
    case key_event::radio_megahertz_down: tokens.set_integer(token::radio_frequency, tune(frequency, -1, 0)); break;
    case key_event::radio_kilohertz_up: tokens.set_integer(token::radio_frequency, tune(frequency, 0, 1)); break;
    case key_event::radio_kilohertz_down: tokens.set_integer(token::radio_frequency, tune(frequency, 0, -1)); break;
    case key_event::toggle_radio: s.radio_on = !s.radio_on; break;
    case key_event::gyro_heading_right: s.gyro_offset = compass(s.gyro_offset + 1); break;
    case key_event::gyro_heading_left: s.gyro_offset = compass(s.gyro_offset - 1); break;
    case key_event::heading_index_right:
        tokens.set(token::heading_index, compass(finite_or_zero(tokens.get(token::heading_index)) + 1));
        break;
    case key_event::heading_index_left:
        tokens.set(token::heading_index, compass(finite_or_zero(tokens.get(token::heading_index)) - 1));
        break;
    case key_event::clock_minute_on: s.time_of_day = std::fmod(s.time_of_day + 60, 86400.0); break;
    case key_event::clock_minute_back: s.time_of_day = std::fmod(s.time_of_day - 60 + 86400, 86400.0); break;
    default: break;  // the radio swap among them: this set has one frequency
    }
    step(0);
    publish();
}

void Aircraft::step(double seconds) {
    const FailedSystems failed = failed_systems(services_.failures);
    if (source_) step_with_source(failed, seconds);
    else step_alone(failed, seconds);
    feed_instruments(failed, seconds);
}

void Aircraft::step_alone(const FailedSystems& failed, double seconds) {
    State& s = *state_;
    Controls controls = read_controls(services_.tokens);
    s.time_of_day = std::fmod(s.time_of_day + seconds, 86400.0);
    fail_engine(controls, failed.engine, s.time_of_day);
    electrics(s, controls, failed.generator, seconds);
    engine(s, controls, seconds);
    if (failed.fuel_leak) s.left_fuel = std::max(0.0, s.left_fuel - leak_gallons_an_hour * seconds / 3600);
    pilot(s, seconds);
    fly(s, controls, seconds);
    s.static_pressure = sea_level_pressure * pressure_ratio(s.altitude);
    s.indicated_airspeed = s.airspeed * std::sqrt(air_density(s.altitude) / 1.225);
    s.vertical_speed = s.airspeed * std::sin(s.flight_path);

    const double slip = s.on_ground ? 0 : 0.25 * s.power * 30 / std::max(s.airspeed, 30.0) - 2.5 * controls.rudder_trim;
    s.ball = approach(s.ball, std::clamp(slip, -1.0, 1.0), 0.5, seconds);
    release_brakes(controls.brakes, seconds);
}

// The brakes (applied, 0..1) stay on for their half second, then let go over a quarter second.
void Aircraft::release_brakes(double applied, double seconds) {
    State& s = *state_;
    if (s.brake_seconds > 0) {
        s.brake_seconds = std::max(0.0, s.brake_seconds - seconds);
    } else if (applied > 0) {
        write(token::brakes, std::max(0.0, (applied - 4 * seconds) * brake_full));
    }
}

void Aircraft::write(std::uint32_t token, double value) {
    if (!held_.contains(token)) services_.tokens.set(token, value);
}

void Aircraft::publish() {
    const State& s = *state_;
    const TokenStore& tokens = services_.tokens;
    const double day = s.time_of_day;
    write(token::time_of_day, day);
    write(token::clock_hours, std::floor(day / 3600));
    write(token::clock_minutes, std::floor(std::fmod(day, 3600) / 60));
    write(token::clock_seconds, std::floor(std::fmod(day, 60)));

    const bool bus_live = s.bus_voltage >= live_bus_voltage;
    write(token::bus_voltage, s.bus_voltage);
    write(token::load_current, s.load_current);
    write(token::generator_current, s.generator_current);
    write(token::instrument_power, bus_live && is_on(tokens.get(token::instrument_switch)) ? 1 : 0);

    write(token::engine_rpm, s.rpm);
    write(token::engine_speed_scaler, 16384);
    write(token::engine_speed_raw, s.rpm * 16000 / (0.25 * 16384));
    write(token::manifold_pressure, s.manifold_kpa / 3.386389 * 1024);
    write(token::cylinder_head_fahrenheit, s.cylinder_head * 9 / 5 + 32);
    write(token::cylinder_head_rankine, rankine(s.cylinder_head));
    write(token::oil_temperature_raw, s.oil_temperature * 16384 / 140);
    write(token::oil_temperature_rankine, rankine(s.oil_temperature));
    write(token::oil_pressure_raw, s.oil_pressure * 16384 / 55);
    write(token::oil_pressure_psf, s.oil_pressure * 144);
    write(token::fuel_pressure, s.fuel_pressure);

    write(token::left_capacity, tank_capacity);
    write(token::right_capacity, tank_capacity);
    write(token::left_level, s.left_fuel / tank_capacity * 8388607);
    write(token::right_level, s.right_fuel / tank_capacity * 8388607);
    write(token::left_gallons, s.left_fuel);
    write(token::right_gallons, s.right_fuel);

    const double setting = within(tokens.get(token::altimeter_setting), 930, 1100);
    const double indicated_metres = altimeter_reading(s.feeds.static_pressure(), setting);
    const bool metric = tokens.get(token::measurement_system) == 2.0;
    write(token::indicated_airspeed, s.feeds.indicated_airspeed() / 0.514444);
    write(token::vertical_speed, s.feeds.vertical_speed() * 256);
    write(token::indicated_altitude, metric ? indicated_metres : indicated_metres * 3.28084);
    write(token::pitch, -s.feeds.attitude_pitch());
    write(token::bank, s.feeds.attitude_bank());
    write(token::magnetic_heading, s.heading);
    write(token::gyro_heading, compass(s.heading + s.gyro_offset));
    write(token::turn_rate, s.turn_rate * 256);
    write(token::ball, s.ball * 127);
    write(token::load_factor, s.load_factor * 625);
}

std::string_view key_event_name(std::uint32_t key_event) {
    struct Name {
        std::uint32_t key_event;
        std::string_view name;
    };
    static constexpr Name names[] = {
        {key_event::toggle_landing_light, "landing light"},
        {key_event::toggle_strobe_light, "strobe light"},
        {key_event::toggle_taxi_light, "taxi light"},
        {key_event::toggle_battery, "battery"},
        {key_event::toggle_generator, "generator"},
        {key_event::toggle_instrument_power, "instrument power"},
        {key_event::toggle_navigation_lights, "navigation lights"},
        {key_event::toggle_panel_lights, "panel lights"},
        {key_event::pitot_heat_on, "pitot heat on"},
        {key_event::pitot_heat_off, "pitot heat off"},
        {key_event::throttle_open, "throttle open"},
        {key_event::throttle_close, "throttle close"},
        {key_event::propeller_up, "propeller up"},
        {key_event::propeller_down, "propeller down"},
        {key_event::flaps_down, "flaps down"},
        {key_event::flaps_up, "flaps up"},
        {key_event::elevator_trim_tail_heavy, "elevator trim tail heavy"},
        {key_event::elevator_trim_nose_heavy, "elevator trim nose heavy"},
        {key_event::rudder_trim_right, "rudder trim right"},
        {key_event::rudder_trim_left, "rudder trim left"},
        {key_event::magnetos_up, "magnetos up"},
        {key_event::magnetos_down, "magnetos down"},
        {key_event::fuel_off, "fuel off"},
        {key_event::fuel_both, "fuel both tanks"},
        {key_event::fuel_left, "fuel left tank"},
        {key_event::fuel_right, "fuel right tank"},
        {key_event::brakes, "brakes"},
        {key_event::primer, "primer"},
        {key_event::starter, "starter"},
        {key_event::toggle_exit, "exit"},
        {key_event::toggle_switch_panel_window, "switch panel window"},
        {key_event::toggle_centre_panel_window, "centre panel window"},
        {key_event::altimeter_setting_up, "altimeter setting up"},
        {key_event::altimeter_setting_down, "altimeter setting down"},
        {key_event::radio_megahertz_up, "radio MHz up"},
        {key_event::radio_megahertz_down, "radio MHz down"},
        {key_event::radio_kilohertz_up, "radio kHz up"},
        {key_event::radio_kilohertz_down, "radio kHz down"},
        {key_event::radio_swap, "radio swap"},
        {key_event::toggle_radio, "radio volume"},
        {key_event::transponder_digit_up[0], "transponder digit 1 up"},
        {key_event::transponder_digit_up[1], "transponder digit 2 up"},
        {key_event::transponder_digit_up[2], "transponder digit 3 up"},
        {key_event::transponder_digit_up[3], "transponder digit 4 up"},
        {key_event::transponder_digit_down[0], "transponder digit 1 down"},
        {key_event::transponder_digit_down[1], "transponder digit 2 down"},
        {key_event::transponder_digit_down[2], "transponder digit 3 down"},
        {key_event::transponder_digit_down[3], "transponder digit 4 down"},
        {key_event::gyro_heading_right, "heading gyro right"},
        {key_event::gyro_heading_left, "heading gyro left"},
        {key_event::heading_index_right, "heading index right"},
        {key_event::heading_index_left, "heading index left"},
        {key_event::miniature_aircraft_up, "miniature aircraft up"},
        {key_event::miniature_aircraft_down, "miniature aircraft down"},
        {key_event::clock_minute_on, "clock minute on"},
        {key_event::clock_minute_back, "clock minute back"},
    };
    for (const Name& entry : names)
        if (entry.key_event == key_event) return entry.name;
    return {};
}

}  // namespace host
