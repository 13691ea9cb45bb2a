// The instruments read the flight: JSBSim flies our aircraft in lock-step from cruise while
// the pilot changes throttle and pitch, and each instrument, read from the tokens its gauge
// gets and, for the six flight instruments, from its needle or card as the host draws it,
// agrees with JSBSim's own figures within what the instrument resolves. The needles turn at
// a limited pace, so they are read after each manoeuvre has settled; the attitude card,
// freed in flight, shows the attitude it was freed at as level, as a real gyro does.
#include <doctest/doctest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dial_reading.h"
#include "framework/key_events.h"
#include "framework/tokens.h"
#include "harness.h"
#include "host/flight/jsbsim_flight.h"
#include "mainpanel/dial_tables.h"

using namespace dial_reading;

namespace {

constexpr double kilometres_an_hour_per_knot = 1.852, litres_per_gallon = 3.785412;

// What each instrument resolves: half the spacing of the marks a pilot reads it by.
constexpr double airspeed_resolution = 5;        // km/h: marks every 10
constexpr double altitude_resolution = 10;       // m: the long hand's marks every 20
constexpr double vertical_speed_resolution = 0.5;  // m/s: marks every 1
constexpr double pitch_resolution = 2.5;         // degrees: card lines every 5
constexpr double bank_resolution = 2.5;
constexpr double turn_resolution = 0.5;          // degrees a second: a rate-one turn is 3
constexpr double heading_resolution = 2.5;       // degrees: the rose's marks every 5

// The main panel flown by JSBSim from cruise: switched on, the gyros freed, and every
// instrument gauge updated at each of the host's updates, as the panel runs them.
struct FlownCockpit {
    test::LoadedModule loaded{"mainpanel"};
    host::Aircraft aircraft{loaded.services};
    host::BitmapLibrary bitmaps{*loaded.module};
    std::map<std::string, host::Gauge> gauges;
    double pitch_freed = 0, bank_freed = 0;  // the attitude the card was freed at

    FlownCockpit() {
        host::TokenStore& tokens = loaded.services.tokens;
        tokens.set(token::battery_switch, 1);
        tokens.set(token::generator_switch, 1);
        tokens.set(token::instrument_switch, 1);
        tokens.set(token::magnetos, 3);
        tokens.set(token::fuel_selector, 1);
        tokens.set(token::elevator_trim, 0.031);  // trimmed for cruise
        aircraft.move_throttle(0.536);
        aircraft.fly_with(std::make_unique<host::JsbsimFlight>(host::jsbsim_start("cruise")));
        // Started in flight, so that the heading gyro aligns itself with the heading flown.
        for (const char* name : {"Rychlomer", "Horizont", "Vyskomer", "Zatackomer", "Gyrokompas", "Vario", "Rpm", "Boost",
                                 "Teplota_hlav", "Teplota_Tlak", "Palivomer", "Gmetr", "Spinac_hlavni", "Spinac_menic"})
            gauges.emplace(name, loaded.started(name));
        REQUIRE(gauges.at("Spinac_hlavni").click(0, test::left) == 1u);
        REQUIRE(gauges.at("Spinac_menic").click(0, test::left) == 1u);
        fly(1.0 / 18);
        pitch_freed = truth().pitch;
        bank_freed = truth().bank;
        REQUIRE(gauges.at("Horizont").click(0, test::left) == 1u);     // the caging knob
        REQUIRE(gauges.at("Gyrokompas").click(2, test::left) == 1u);   // the gyro unlocked
    }

    const host::FlightTruth& truth() const { return aircraft.flight_source()->truth(); }
    double token(std::uint32_t id) const { return loaded.services.tokens.get(id); }

    void fly(double seconds) {
        for (long update = std::lround(seconds * 18); update > 0; --update) {
            aircraft.advance(1.0 / 18);
            for (auto& [name, gauge] : gauges) gauge.update();
        }
    }

    // The gauge as its last update left it, drawn with only these elements.
    Drawing drawn(const std::string& gauge_name, const std::set<std::size_t>& shown) {
        host::Gauge& gauge = gauges.at(gauge_name);
        const auto& elements = gauge.declaration().elements;
        std::vector<std::uint32_t> kept;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            kept.push_back(elements[i].header->image_flags);
            if (!shown.contains(i)) elements[i].header->image_flags |= image_flag::hidden;
        }
        const auto size = host::gauge_size(gauge, bitmaps);
        REQUIRE(size);
        host::Picture picture(size->width, size->height);
        host::draw_gauge(picture.context().get(), gauge, bitmaps);
        for (std::size_t i = 0; i < elements.size(); ++i) elements[i].header->image_flags = kept[i];
        return Drawing(picture);
    }

    // The bearing of a needle's tip about its pivot, as drawn.
    double needle_bearing(const std::string& gauge_name, std::size_t element) {
        const ElementHeader* header = gauges.at(gauge_name).declaration().elements[element].header;
        const std::optional<Tip> tip = needle_tip(needle_alone(drawn(gauge_name, {element}), drawn(gauge_name, {})),
                                                  header->position.x + 0.5, header->position.y + 0.5);
        REQUIRE(tip);
        return tip->bearing;
    }
};

// The value whose mark lies nearest a bearing, on a dial's scale between two values.
double value_at(const Scale& scale, double bearing, double low, double high) {
    double best = low, off = 360;
    for (double v = low; v <= high; v += (high - low) / 20000) {
        const double d = std::abs(wrap180(scale.bearing(v) - bearing));
        if (d < off) off = d, best = v;
    }
    return best;
}

// The sky and the ground of the attitude card, as drawn: the row where the dark sky gives
// way to the blue ground, along a column.
std::optional<double> horizon_row(const Drawing& card, int x) {
    for (int y = 1; y + 3 < card.height; ++y) {
        bool ground = true;
        for (int below = 0; below < 3; ++below) {
            const Rgb c = card.colour(x, y + below);
            ground = ground && card.alpha(x, y + below) == 255 && c.b > c.r + 60;
        }
        const Rgb above = card.colour(x, y - 1);
        if (ground && card.alpha(x, y - 1) == 255 && above.b <= above.r + 60) return y;
    }
    return std::nullopt;
}

// The six flight instruments read from their drawings: airspeed (km/h), altitude (m),
// vertical speed (m/s), pitch and bank (degrees, as the card shows them), turn rate
// (degrees a second) and heading.
struct DrawnReadings {
    double airspeed, altitude, vertical_speed, pitch, bank, turn_rate, heading;
};

DrawnReadings read_drawn(FlownCockpit& cockpit) {
    namespace dials = mainpanel_dials;
    DrawnReadings r{};
    // The airspeed's first turn, 0 to 200 km/h, where these flights stay.
    r.airspeed = value_at(table_scale(dials::rychlomer_pivot, dials::rychlomer.points),
                          cockpit.needle_bearing("Rychlomer", 1), 0, 200);
    r.vertical_speed =
        value_at(table_scale(dials::vario_pivot, dials::vario.points), cockpit.needle_bearing("Vario", 1), -29, 29);
    // The altimeter's hands are drawn up and stand at 180 degrees at 0 m: the short hand
    // says which kilometre, the long one where in it.
    const double short_turn = 2 * dials::vyskomer_short_hand_metres_per_half_turn;
    const double long_turn = 2 * dials::vyskomer_long_hand_metres_per_half_turn;
    auto metres = [](double bearing, double turn) {
        const double part = std::fmod(bearing + 90 - 180 + 720, 360.0) / 360;
        return part * turn;
    };
    const double roughly = metres(cockpit.needle_bearing("Vyskomer", 2), short_turn);
    const double within = metres(cockpit.needle_bearing("Vyskomer", 3), long_turn);
    r.altitude = within + long_turn * std::round((roughly - within) / long_turn);
    // The turn needle is drawn up and turns 0.025 degrees for each 1/256 degree a second.
    r.turn_rate = wrap180(cockpit.needle_bearing("Zatackomer", 2) + 90) / (256 * 0.025);
    // The heading pointer is drawn up: its bearing is the heading on the fixed rose.
    r.heading = std::fmod(cockpit.needle_bearing("Gyrokompas", 3) + 90 + 720, 360.0);
    // The card against the miniature aircraft: the horizon's slope is the bank (it rises to
    // the right in a right bank), its height at the card's centre below the wings the pitch.
    const ElementHeader* card = cockpit.gauges.at("Horizont").declaration().elements[1].header;
    const double wings = wings_row(cockpit.drawn("Horizont", {4}));
    const Drawing drawn_card = cockpit.drawn("Horizont", {1});
    constexpr int across = 40;
    const int centre = card->offset.x;  // the card turns about its centre, there
    const std::optional<double> left = horizon_row(drawn_card, centre - across);
    const std::optional<double> right = horizon_row(drawn_card, centre + across);
    REQUIRE(left);
    REQUIRE(right);
    r.bank = std::atan2(*left - *right, 2.0 * across) * degrees;
    r.pitch = ((*left + *right) / 2 - wings) * std::cos(r.bank / degrees) / dials::horizont_card_pixels_per_degree;
    return r;
}

// A heading read, taken round the compass to lie within half a turn of another.
double beside(double heading, double other) { return other + wrap180(heading - other); }

// Each instrument from the tokens its gauge gets, against JSBSim's figure, within what it resolves.
void check_token_readings(const FlownCockpit& c) {
    const host::FlightTruth& t = c.truth();
    struct Row {
        const char* instrument;
        double reading, truth, resolution;
    };
    const Row rows[] = {
        {"airspeed, km/h", c.token(token::indicated_airspeed) * kilometres_an_hour_per_knot, t.indicated_airspeed * 3.6,
         airspeed_resolution},
        {"altimeter at the day's pressure, m", c.token(token::indicated_altitude), t.altitude, altitude_resolution},
        {"vertical speed, m/s", c.token(token::vertical_speed) / 256, t.vertical_speed, vertical_speed_resolution},
        {"pitch, degrees nose up", -c.token(token::pitch), t.pitch, pitch_resolution},
        {"bank, degrees right", c.token(token::bank), t.bank, bank_resolution},
        {"turn rate, degrees a second", c.token(token::turn_rate) / 256, t.turn_rate, turn_resolution},
        {"heading indicator", beside(c.token(token::gyro_heading), t.heading), t.heading, heading_resolution},
        {"compass", beside(c.token(token::magnetic_heading), t.heading), t.heading, heading_resolution},
        {"ball, an eighth of its travel a degree of slip", c.token(token::ball) / 127 * 8,
         std::clamp(t.sideslip, -8.0, 8.0), 0.5},
        {"G-meter, g", c.token(token::load_factor) / 625, t.load_factor, 0.1},  // marks every 0.2 g
        {"engine speed, rev/min", c.token(token::engine_rpm), t.rpm, 50},       // marks every 100
        {"manifold pressure, kPa", c.token(token::manifold_pressure) / 1024 * 3.386389, t.manifold_pressure, 2.5},
        {"cylinder head, °C", (c.token(token::cylinder_head_fahrenheit) - 32) * 5 / 9, t.cylinder_head, 5},
        {"oil temperature, °C", c.token(token::oil_temperature_raw) * 140 / 16384, t.oil_temperature, 5},
        {"oil pressure, psi", c.token(token::oil_pressure_raw) * 55 / 16384, t.oil_pressure, 2.5},
        {"left tank, l", c.token(token::left_gallons) * litres_per_gallon, t.left_fuel * litres_per_gallon, 2.5},
        {"right tank, l", c.token(token::right_gallons) * litres_per_gallon, t.right_fuel * litres_per_gallon, 2.5},
    };
    for (const Row& row : rows) {
        CAPTURE(row.instrument);
        CAPTURE(row.truth);
        CHECK(std::abs(row.reading - row.truth) <= row.resolution);
    }
}

// The six flight instruments as drawn, against JSBSim's figures; the card shows the
// attitude less the one it was freed at.
void check_drawn_readings(FlownCockpit& c) {
    const host::FlightTruth& t = c.truth();
    const DrawnReadings r = read_drawn(c);
    struct Row {
        const char* instrument;
        double reading, truth, resolution;
    };
    const Row rows[] = {
        {"airspeed needle, km/h", r.airspeed, t.indicated_airspeed * 3.6, airspeed_resolution},
        {"altimeter hands, m", r.altitude, t.altitude, altitude_resolution},
        {"vertical speed needle, m/s", r.vertical_speed, t.vertical_speed, vertical_speed_resolution},
        {"attitude card's pitch", r.pitch, t.pitch - c.pitch_freed, pitch_resolution},
        {"attitude card's bank", r.bank, t.bank - c.bank_freed, bank_resolution},
        {"turn needle, degrees a second", r.turn_rate, t.turn_rate, turn_resolution},
        {"heading pointer", beside(r.heading, t.heading), t.heading, heading_resolution},
    };
    for (const Row& row : rows) {
        CAPTURE(row.instrument);
        CAPTURE(row.truth);
        CHECK(std::abs(row.reading - row.truth) <= row.resolution);
    }
}

}  // namespace

TEST_CASE("flown by JSBSim, every instrument reads the flight within its resolution, tokens and drawn needles alike") {
    FlownCockpit cockpit;
    struct Stage {
        const char* what;
        double throttle, pitch, bank, seconds;
    };
    // Each stage settles for as long as the slowest needle needs to follow (6 degrees an update).
    const Stage stages[] = {
        {"cruise, hands off", 0.536, std::nan(""), std::nan(""), 5},
        {"full throttle, the nose 10 degrees up", 1, 10, 0, 25},
        {"throttle back, nose 2 degrees down, a right turn", 0.35, -2, 20, 20},
        {"a left turn, level", 0.6, 3, -25, 20},
    };
    for (const Stage& stage : stages) {
        CAPTURE(stage.what);
        cockpit.aircraft.move_throttle(stage.throttle);
        if (!std::isnan(stage.pitch)) cockpit.aircraft.hold_pitch(stage.pitch);
        if (!std::isnan(stage.bank)) cockpit.aircraft.hold_bank(stage.bank);
        cockpit.fly(stage.seconds);
        check_token_readings(cockpit);
        check_drawn_readings(cockpit);
    }
}

TEST_CASE("flown by JSBSim, the altimeter reads the true altitude at the day's pressure, and the setting's error away from it") {
    FlownCockpit cockpit;
    cockpit.fly(2);
    const host::FlightTruth& t = cockpit.truth();
    CHECK(t.sea_level_pressure == doctest::Approx(1013.25).epsilon(1e-4));  // JSBSim's standard day
    CHECK(cockpit.token(token::altimeter_setting) == 1013);
    CHECK(std::abs(cockpit.token(token::indicated_altitude) - t.altitude) <= 4);  // a quarter mb from the day's
    // Set 10 mb low, it reads 10.25 mb low: 8.2 m each, the altimeter's own standard air at its height.
    for (int click = 0; click < 10; ++click) cockpit.loaded.services.trigger_key_event(key_event::altimeter_setting_down, 0);
    cockpit.fly(1.0 / 18);
    CHECK(cockpit.token(token::altimeter_setting) == 1003);
    CHECK(cockpit.token(token::indicated_altitude) - t.altitude == doctest::Approx(-10.25 * 8.2).epsilon(0.02));
}
