// The system failures as the main panel's six flight instruments draw them, in lock-step with
// JSBSim: each needle or card drawn by the host renderer shows the failure's textbook
// signature, compared with the same gauge drawn from the reading that signature means, and
// drawn again as the aircraft is once the failure is repaired.
#include <doctest/doctest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/key_events.h"
#include "framework/tokens.h"
#include "harness.h"
#include "host/drawing/renderer.h"
#include "host/flight/jsbsim_flight.h"

namespace {

// The main panel in cruise under JSBSim: master, converter, battery, generator and
// instruments on, the attitude gyro freed and the heading gyro unlocked.
struct Cruise {
    // The construction order matters: the host tokens are set and the flight is prepared before
    // the gauges start, and the clicks come after, so the 20 seconds of flying at the end settle
    // every needle.
    Cruise() : loaded("mainpanel"), bitmaps(*loaded.module) {
        host::TokenStore& tokens = loaded.services.tokens;
        for (std::uint32_t on : {token::battery_switch, token::generator_switch, token::instrument_switch}) tokens.set(on, 1);
        tokens.set(token::magnetos, 3);
        tokens.set(token::fuel_selector, 1);
        tokens.set(token::elevator_trim, 0.031);
        aircraft.move_throttle(0.536);
        aircraft.fly_with(std::make_unique<host::JsbsimFlight>(host::jsbsim_start("cruise")));
        aircraft.hold_bank(0);
        aircraft.fly_altitude(1200);
        for (const char* name : {"Spinac_hlavni", "Spinac_menic", "Rychlomer", "Vario", "Vyskomer", "Horizont",
                                 "Gyrokompas", "Zatackomer"})
            gauges.push_back(std::make_unique<host::Gauge>(loaded.started(name)));
        // Left clicks on the master and converter switches turn on their module-held flags, which
        // start off.
        gauge("Spinac_hlavni").click(0, test::left);
        gauge("Spinac_menic").click(0, test::left);
        // Element 0 of Horizont frees the attitude gyro and element 2 of Gyrokompas unlocks the
        // heading gyro, as the struct's own comment describes.
        gauge("Horizont").click(0, test::left);
        gauge("Gyrokompas").click(2, test::left);
        fly(20);
    }

    host::Gauge& gauge(const std::string& name) {
        for (auto& g : gauges)
            if (g->declaration().name == name) return *g;
        // FAIL throws, so the bare throw after it only closes the function's path without a
        // return.
        FAIL("no gauge " << name);
        throw;
    }
    // The loop runs in steps of 1/18 s, so 20 s is lround(360) = 360 steps. In each step the
    // aircraft moves first, then the failures act on the fed readings, and only then does every
    // gauge update on that step's values.
    void fly(double seconds) {
        for (int i = 0; i < std::lround(seconds * 18); ++i) {
            aircraft.advance(1.0 / 18);
            loaded.services.failures.advance(1.0 / 18, readings);
            for (auto& g : gauges) g->update();
        }
    }
    host::DrawnElement drawn(const std::string& name, std::size_t element) {
        host::Gauge& g = gauge(name);
        // The element is drawn by the host renderer from its declaration, its current state and
        // the module's bitmaps, giving the angle and look compared below.
        return host::drawn_element(g.declaration().elements.at(element), g.element(element), bitmaps);
    }
    // The element as drawn from these readings, held for a few seconds (the needles settle),
    // then let go.
    host::DrawnElement drawn_reading(const std::string& name, std::size_t element,
                                     const std::vector<std::pair<std::uint32_t, double>>& readings) {
        for (const auto& [token, value] : readings) {
            // Holding the token keeps the flight from overwriting the value set next while the
            // needles settle.
            aircraft.hold(token);
            loaded.services.tokens.set(token, value);
        }
        // 4 s of flying is 72 steps, long enough for the needles to reach the held reading.
        fly(4);
        const host::DrawnElement reading = drawn(name, element);
        // The drawing is taken before release, so the flight takes the tokens back only
        // afterwards.
        for (const auto& [token, value] : readings) aircraft.release(token);
        return reading;
    }
    double token(std::uint32_t t) const { return loaded.services.tokens.get(t); }
    void fail(const char* name) { loaded.services.failures.fail(host::system_failure(name, std::nullopt)); }
    // REQUIRE stops the test when repair returns false.
    void repair(const char* name) { REQUIRE(loaded.services.failures.repair(name)); }

    test::LoadedModule loaded;
    host::BitmapLibrary bitmaps;
    host::Aircraft aircraft{loaded.services};
    host::FedReadings readings{loaded.services.tokens};
    std::vector<std::unique_ptr<host::Gauge>> gauges;
};

// The smallest angle between two directions: 350 and 10 give remainder(340, 360) = -20, hence 20.
double turn_between(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

}  // namespace

TEST_CASE("the pitot-static failures drawn: airspeed to zero, airspeed as an altimeter, altimeter and vertical speed frozen") {
    Cruise cruise;
    const host::DrawnElement cruising_speed = cruise.drawn("Rychlomer", 1);

    cruise.fail("pitot");
    cruise.fly(20);
    const host::DrawnElement blocked = cruise.drawn("Rychlomer", 1);
    // The blocked needle must lie within 3 degrees of the needle drawn at an indicated airspeed of
    // 0.
    CHECK(turn_between(blocked.angle, cruise.drawn_reading("Rychlomer", 1, {{token::indicated_airspeed, 0}}).angle) < 3);
    CHECK(cruise.gauge("Rychlomer").element(1).value < 1);  // km/h
    cruise.repair("pitot");
    cruise.fly(10);
    // Ten seconds after the repair the needle is back within 6 degrees of its cruise angle.
    CHECK(turn_between(cruise.drawn("Rychlomer", 1).angle, cruising_speed.angle) < 6);

    // Pitot and drain blocked: climbing at the same true airspeed, the needle winds up.
    cruise.fail("pitot_drain");
    cruise.fly(1);
    const double before_climb = cruise.drawn("Rychlomer", 1).angle;
    cruise.aircraft.move_throttle(1);
    cruise.aircraft.hold_pitch(8);
    cruise.fly(20);
    // Full throttle and 8 degrees of pitch for 20 s must wind the needle more than 20 degrees past
    // its angle at the start of the climb.
    CHECK(cruise.drawn("Rychlomer", 1).angle > before_climb + 20);
    cruise.repair("pitot_drain");
    cruise.aircraft.move_throttle(0.536);
    cruise.aircraft.fly_altitude(1200);
    // Back to cruise settings for 60 s, so the static test starts from level flight.
    cruise.fly(60);

    // Static port blocked in a climb: the altimeter's hands stay put, the variometer at 0.
    cruise.fail("static");
    cruise.fly(1);
    // Elements 3 and 2 are the altimeter's two hands, kept to show they do not move during the
    // climb.
    const host::DrawnElement hundreds = cruise.drawn("Vyskomer", 3), thousands = cruise.drawn("Vyskomer", 2);
    cruise.aircraft.move_throttle(1);
    cruise.aircraft.hold_pitch(8);
    cruise.fly(15);
    CHECK(cruise.drawn("Vyskomer", 3) == hundreds);
    CHECK(cruise.drawn("Vyskomer", 2) == thousands);
    const host::DrawnElement level = cruise.drawn_reading("Vario", 1, {{token::vertical_speed, 0}});
    CHECK(cruise.drawn("Vario", 1) == level);
    cruise.repair("static");
    cruise.fly(5);
    // With the port open again the climb reaches the hands within 5 s.
    CHECK(cruise.drawn("Vyskomer", 3) != hundreds);  // the climb shows at once
    CHECK(cruise.drawn("Vario", 1) != level);
    CHECK(cruise.token(token::vertical_speed) > 2 * 256);
}

TEST_CASE("the vacuum pump failed, drawn: the attitude card banks and the heading card wanders; mended, they read true") {
    Cruise cruise;
    cruise.fail("vacuum");
    // 240 s gives the unpowered gyros time to drift.
    cruise.fly(240);
    const double true_bank = cruise.aircraft.flight_source()->truth().bank;
    // The aircraft itself stays within 1 degree of wings level, so a tilted card comes from the
    // failure alone.
    CHECK(std::fabs(true_bank) < 1);
    const host::DrawnElement toppled = cruise.drawn("Horizont", 1);
    const host::DrawnElement wings_level = cruise.drawn_reading("Horizont", 1, {{token::bank, true_bank}});
    CHECK(turn_between(toppled.angle, wings_level.angle) > 10);
    const double compass = cruise.token(token::magnetic_heading);
    CHECK(turn_between(cruise.token(token::gyro_heading), compass) > 10);

    cruise.repair("vacuum");
    cruise.fly(300);
    const double bank_now = cruise.aircraft.flight_source()->truth().bank;
    // After 300 s with vacuum restored, the card lies within half a degree of the card drawn at
    // the true bank.
    CHECK(turn_between(cruise.drawn("Horizont", 1).angle, cruise.drawn_reading("Horizont", 1, {{token::bank, bank_now}}).angle) < 0.5);
    // The heading gyro keeps its error until the pilot turns it back to the compass.
    const double error = std::remainder(cruise.token(token::gyro_heading) - cruise.token(token::magnetic_heading), 360.0);
    CHECK(std::fabs(error) > 10);
    // Key events are sent as many times as the error's rounded size in degrees: leftward for a
    // positive error, rightward for a negative one.
    for (int i = 0; i < std::lround(std::fabs(error)); ++i)
        cruise.loaded.services.on_key_event(cruise.loaded.services,
                                            error > 0 ? key_event::gyro_heading_left : key_event::gyro_heading_right);
    cruise.fly(2);
    const host::DrawnElement card = cruise.drawn("Gyrokompas", 3);
    const double heading = cruise.token(token::magnetic_heading);
    // The heading card must then lie within 1 degree of the card drawn at the compass heading.
    CHECK(turn_between(card.angle, cruise.drawn_reading("Gyrokompas", 3, {{token::gyro_heading, heading}}).angle) < 1);
}

TEST_CASE("the generator failed, drawn: the battery runs down and the turn indicator stops; mended, it turns again") {
    Cruise cruise;
    // Banking 20 degrees moves the turn needle, giving a deflected angle to compare with.
    cruise.aircraft.hold_bank(20);
    cruise.fly(10);
    const host::DrawnElement turning = cruise.drawn("Zatackomer", 2);
    cruise.aircraft.charge_battery(1.6);
    cruise.fail("generator");
    cruise.fly(5);
    // Generator current below load current means the battery is being drained.
    CHECK(cruise.token(token::generator_current) - cruise.token(token::load_current) < 0);  // discharging
    // For the first 5 s the battery still holds the turn needle where it was.
    CHECK(turn_between(cruise.drawn("Zatackomer", 2).angle, turning.angle) < 1);
    cruise.fly(120);
    CHECK(cruise.token(token::bus_voltage) < 12);
    const host::DrawnElement stopped = cruise.drawn("Zatackomer", 2);
    // The turning angle lay more than 5 degrees off zero, so a stopped needle at exactly 0 is a
    // real change.
    CHECK(turn_between(turning.angle, 0) > 5);
    CHECK(stopped.angle == 0);
    cruise.repair("generator");
    cruise.fly(10);
    // Ten seconds after the repair the needle is back within 1 degree of its turning angle.
    CHECK(turn_between(cruise.drawn("Zatackomer", 2).angle, turning.angle) < 1);
}
