// The aircraft behind the panel, driven by key events alone: radio and transponder digits,
// magnetos, starting the engine, the fuel it burns, and tokens held from outside.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/aircraft/aircraft.h"

namespace {

// Every test case builds its own Cockpit, so no state carries over between cases. services is
// declared first so it is constructed before aircraft, which takes it in its initialiser.
struct Cockpit {
    host::HostServices services;
    host::Aircraft aircraft{services};

    // Each press triggers the key event with parameter 0 through the services, without advancing
    // the aircraft's time.
    void press(std::uint32_t key_event, int times = 1) {
        for (int i = 0; i < times; ++i) services.trigger_key_event(key_event, 0);
    }
    // Reads a token as a double; the tests compare many of these exactly.
    double token(std::uint32_t id) const { return services.tokens.get(id); }

    // Battery on, magnetos on both, the given tank selected, one stroke of the primer, starter.
    void start_engine(std::uint32_t fuel_selector_event = 0x101A5) {
        press(0x102C1);
        press(0x10063, 3);
        press(fuel_selector_event);
        press(0x10328);
        press(0x101EB);
        // One second is enough for the start to finish; the fuel tests REQUIRE a running engine
        // right after this.
        aircraft.advance(1);
    }
};

constexpr std::uint32_t megahertz_up = 0x10065, megahertz_down = 0x10064;
constexpr std::uint32_t kilohertz_up = 0x10067, kilohertz_down = 0x10066;

TEST_CASE("radio tuning keeps to 25 kHz channels from 118.000 to 136.975, each part wrapping on its own") {
    struct Case {
        std::int32_t from;
        std::uint32_t key_event;
        std::int32_t to;
    };
    // Token 23 holds the frequency as hex digits without the leading 1, and the 25 kHz steps keep
    // two kilohertz digits. For example, .400 .425 .450 .475 appear as 20 22 25 27.
    const Case cases[] = {
        {0x2280, megahertz_up, 0x2380},    // 122.800 to 123.800
        {0x3697, megahertz_up, 0x1897},    // 136.975 to 118.975: the kilohertz stay
        {0x1800, megahertz_down, 0x3600},  // 118.000 to 136.000
        {0x2120, kilohertz_up, 0x2122},    // .400 to .425, stored with a final 2
        {0x2122, kilohertz_up, 0x2125},
        {0x2125, kilohertz_up, 0x2127},
        {0x2127, kilohertz_up, 0x2130},    // .475 to .500
        {0x3697, kilohertz_up, 0x3600},    // .975 to .000 without carrying into the megahertz
        {0x1800, kilohertz_down, 0x1897},  // .000 to .975 without borrowing
        {0x2123, kilohertz_up, 0x2125},    // between channels: from the one below
        {0x1000, megahertz_up, 0x1900},    // 110 is off the band: from 118
        {0x2280, 0x10344, 0x2280},         // the swap changes nothing
    };
    // A fresh Cockpit per case, so one case's press cannot shift the next case's start.
    for (const Case& c : cases) {
        CAPTURE(c.from);
        CAPTURE(c.key_event);
        Cockpit cockpit;
        cockpit.services.tokens.set_integer(23, c.from);
        cockpit.press(c.key_event);
        CHECK(cockpit.services.tokens.get_integer(23) == c.to);
    }

    Cockpit cockpit;
    cockpit.services.tokens.set_integer(23, 0x1800);
    // The band 118 to 136 has 19 megahertz values and each megahertz has 40 channels, so 19 and 40
    // presses are both full turns.
    cockpit.press(megahertz_up, 19);
    cockpit.press(kilohertz_up, 40);
    CHECK(cockpit.services.tokens.get_integer(23) == 0x1800);  // both parts round to where they started
}

TEST_CASE("each transponder knob turns its own digit from 0 to 7 and round") {
    struct Case {
        std::int32_t from;
        std::uint32_t key_event;
        std::int32_t to;
    };
    // Token 38 holds four digits, one per hex nibble, and each key changes only its own nibble,
    // e.g. 0x1234 with digit 2 up gives 0x1334.
    const Case cases[] = {
        {0x7000, 0x10073, 0x0000},  // digit 1 up from 7
        {0x0000, 0x1039A, 0x0007},  // digit 4 down from 0
        {0x1234, 0x10074, 0x1334},  // digit 2 up
        {0x7777, 0x10399, 0x7767},  // digit 3 down
        {0x7777, 0x10075, 0x7707},  // digit 3 up from 7
        {0x0800, 0x10074, 0x0000},  // an 8 is no digit: up gives 0
        {0x0900, 0x10398, 0x0700},  // and down 7
    };
    for (const Case& c : cases) {
        CAPTURE(c.from);
        CAPTURE(c.key_event);
        Cockpit cockpit;
        cockpit.services.tokens.set_integer(38, c.from);
        cockpit.press(c.key_event);
        CHECK(cockpit.services.tokens.get_integer(38) == c.to);
    }
}

TEST_CASE("the magnetos step from 0 to 3 and stop there; the start position 4 steps down to both") {
    Cockpit cockpit;
    std::vector<std::int32_t> positions;
    // Four presses each way show the clamp: the fourth up stays at 3 and the fourth down stays at
    // 0.
    for (std::uint32_t key : {0x10063, 0x10063, 0x10063, 0x10063, 0x10062, 0x10062, 0x10062, 0x10062}) {
        cockpit.press(key);
        positions.push_back(cockpit.services.tokens.get_integer(132));
    }
    CHECK(positions == std::vector<std::int32_t>{1, 2, 3, 3, 2, 1, 0, 0});

    // 4 lies outside the stepping range: up leaves it there, and down returns to 3.
    cockpit.services.tokens.set_integer(132, 4);
    cockpit.press(0x10063);
    CHECK(cockpit.services.tokens.get_integer(132) == 4);
    cockpit.press(0x10062);
    CHECK(cockpit.services.tokens.get_integer(132) == 3);
}

// Levers, flaps, trims and knobs: each press moves the token one step, and it stops at the
// ends; a value that is no number starts again from the low end. Switches set or flip theirs.
TEST_CASE("each lever, trim and knob key moves its token by its step and stops at its limits") {
    // Used as a start value to show that a non-number begins again from the low end, e.g. token 75
    // from NaN gives 930.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::uint32_t key_event, token;
        double from;
        int presses;
        double to;
    };
    // Steps follow from the numbers: 1023.9375 is 16383/16, so 16 presses span token 128; 5461 is
    // a third of 16383. Token 783 moves by 1/64 and stops at ±0.25, after 16 steps. Token 75 stops
    // at 1100 and 930, and token 612 moves by 5 up to ±50.
    const Case cases[] = {
        {0x1003E, 128, 0, 1, 1023.9375},     {0x1003E, 128, 16000, 1, 16383},  {0x10042, 128, 16383, 20, 0},
        {0x100E9, 129, 0, 2, 2047.875},      {0x100EB, 129, 500, 1, 0},
        {0x100DF, 328, 0, 1, 5461},          {0x100DF, 328, 0, 5, 16383},      {0x100DE, 328, 16383, 1, 10922},
        {0x10047, 783, 0, 1, 0.015625},      {0x10047, 783, 0, 20, 0.25},      {0x1004F, 783, 0, 20, -0.25},
        {0x102E7, 787, 0, 1, 0.015625},      {0x102E6, 787, 0, 20, -0.25},
        {0x1015B, 75, 1013, 1, 1014},        {0x1015B, 75, 1099.5, 1, 1100},   {0x1015C, 75, 931, 5, 930},
        {0x1015B, 75, nan, 1, 930},
        {0x1030E, 612, 0, 1, 5},             {0x1030E, 612, 0, 11, 50},        {0x1030F, 612, 0, 11, -50},
        {0x10218, 13, 0, 1, 1},              {0x10219, 13, 1, 1, 0},
        {0x100D7, 14, 0, 1, 1},              {0x100D7, 14, 1, 1, 0},           {0x100D7, 14, 0.5, 1, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.key_event);
        CAPTURE(c.from);
        Cockpit cockpit;
        // Set as a raw double so that fractional and NaN start values can be tried.
        cockpit.services.tokens.set(c.token, c.from);
        cockpit.press(c.key_event, c.presses);
        CHECK(cockpit.token(c.token) == c.to);
    }
}

TEST_CASE("the engine starts only with battery, ignition, fuel and a primed or warm engine") {
    struct Case {
        const char* what;
        bool battery, primed;
        int magneto_clicks;
        std::uint32_t fuel_selector_event;
        bool cranks, starts;
    };
    // The "one magneto" case clicks once and picks a different tank. "magnetos off" and "fuel off"
    // use the selector events that the later tests call both and off.
    const Case cases[] = {
        {"everything", true, true, 3, 0x101A5, true, true},
        {"one magneto", true, true, 1, 0x101A6, true, true},
        {"no battery", false, true, 3, 0x101A5, false, false},
        {"not primed", true, false, 3, 0x101A5, true, false},
        {"magnetos off", true, true, 0, 0x101A4, true, false},
        {"fuel off", true, true, 3, 0x101A3, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        Cockpit cockpit;
        if (c.battery) cockpit.press(0x102C1);
        cockpit.press(0x10063, c.magneto_clicks);
        cockpit.press(c.fuel_selector_event);
        if (c.primed) cockpit.press(0x10328);
        cockpit.press(0x101EB);
        // A quarter second checks cranking before any start can finish.
        cockpit.aircraft.advance(0.25);
        CHECK((cockpit.token(390) > 100) == c.cranks);
        // Without cranking, the check only asks for a non-negative value.
        CHECK(cockpit.token(750) >= (c.cranks ? 150 : 0));  // the starter's draw
        // Three more seconds, 3.25 in all, decide whether the engine caught.
        cockpit.aircraft.advance(3);
        CHECK(cockpit.aircraft.engine_running() == c.starts);
        CHECK((cockpit.token(390) >= 500) == c.starts);  // idling, one magneto alone 80 rpm below 600
    }
}

TEST_CASE("the engine burns fuel from the selected tank") {
    struct Case {
        const char* what;
        std::uint32_t selector_event;
        double left_gallons;
        double left_share;  // of what was burned
    };
    const Case cases[] = {
        {"left", 0x101A5, 20, 1},
        {"right", 0x101A6, 20, 0},
        {"both", 0x101A4, 20, 0.5},
        {"both, the left dry", 0x101A4, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        Cockpit cockpit;
        // The left tank gets the case's gallons and the right tank 20.
        cockpit.aircraft.load_fuel(c.left_gallons, 20);
        cockpit.start_engine(c.selector_event);
        REQUIRE(cockpit.aircraft.engine_running());
        const double left = cockpit.token(304), right = cockpit.token(303);
        // Ten minutes at 2.5 to 4 gal/h burns between about 0.417 and 0.667 gallons, the bounds
        // checked below.
        cockpit.aircraft.advance(600);
        CHECK(cockpit.aircraft.engine_running());
        const double burned = left - cockpit.token(304) + right - cockpit.token(303);
        CHECK(burned > 2.5 * 600 / 3600);  // idling: a little over 2.5 US gal/h
        CHECK(burned < 4.0 * 600 / 3600);
        // With "both" and the left tank dry, the whole burn must come from the right tank.
        CHECK(left - cockpit.token(304) == doctest::Approx(burned * c.left_share));
        // The gauges' tokens agree: level × capacity is the gallons.
        CHECK(cockpit.token(291) / 8388607 * cockpit.token(292) == doctest::Approx(cockpit.token(304)));
        CHECK(cockpit.token(297) / 8388607 * cockpit.token(298) == doctest::Approx(cockpit.token(303)));
    }
}

TEST_CASE("the fuel selector off stops the engine once the lines run dry, and nothing more burns") {
    Cockpit cockpit;
    cockpit.start_engine();
    cockpit.press(0x101A3);
    // Two seconds after shutoff the engine still runs on what is left in the lines, but it has
    // stopped by 3.5 s.
    cockpit.aircraft.advance(2);
    CHECK(cockpit.aircraft.engine_running());
    cockpit.aircraft.advance(1.5);
    CHECK_FALSE(cockpit.aircraft.engine_running());
    const double left = cockpit.token(304);
    // A further minute checks that the stopped engine burns nothing and its readings settle.
    cockpit.aircraft.advance(60);
    CHECK(cockpit.token(304) == left);
    CHECK(cockpit.token(390) == 0);
    CHECK(cockpit.token(136) == 0);  // not turning: the boost gauge shows the outside air
    CHECK(cockpit.token(425) < 1);
}

TEST_CASE("a dry tank starves the engine") {
    Cockpit cockpit;
    // 0.01 gallon at 2.5 to 4 gal/h lasts about 9 to 14 seconds. The engine still runs at 11 s in
    // all and has stopped by 26 s.
    cockpit.aircraft.load_fuel(0.01, 20);
    cockpit.start_engine();
    cockpit.aircraft.advance(10);
    CHECK(cockpit.aircraft.engine_running());
    cockpit.aircraft.advance(15);
    CHECK_FALSE(cockpit.aircraft.engine_running());
    // Only the selected left tank drained; token 297 stays at the full-scale 8388607 of the
    // untouched right tank.
    CHECK(cockpit.token(291) == 0);
    CHECK(cockpit.token(297) == 8388607);
}

TEST_CASE("instrument power needs a live bus and the instrument switch; the generator takes over at 1400 rpm") {
    Cockpit cockpit;
    CHECK(cockpit.token(755) == 0);
    CHECK(cockpit.token(753) == 0);
    cockpit.press(0x102F5);  // instruments, no battery
    CHECK(cockpit.token(755) == 0);
    cockpit.press(0x102C1);  // battery
    CHECK(cockpit.token(755) == 1);
    // 24.65 V: the bus voltage drops 0.02 V per ampere drawn.
    CHECK(cockpit.token(753) == doctest::Approx(24.75 - 0.02 * 5));  // 95 % charged, 5 A drawn
    CHECK(cockpit.token(754) == 0);
    cockpit.press(0x102F5);
    CHECK(cockpit.token(755) == 0);
    CHECK(cockpit.token(753) > 24);  // the bus stays live

    cockpit.press(0x102F5);
    cockpit.press(0x102C2);  // generator
    cockpit.press(0x10063, 3);
    cockpit.press(0x101A4);
    cockpit.press(0x10328);
    cockpit.press(0x101EB);
    cockpit.aircraft.advance(2);
    REQUIRE(cockpit.aircraft.engine_running());
    CHECK(cockpit.token(753) < 28);  // idling below the generator's cut-in
    // Eight presses raise token 128 to about 8191.5, half of 16383, which carries the engine past
    // 1400.
    cockpit.press(0x1003E, 8);
    cockpit.aircraft.advance(5);
    CHECK(cockpit.token(390) > 1400);
    CHECK(cockpit.token(753) == doctest::Approx(28.5).epsilon(0.01));
    CHECK(cockpit.token(754) > cockpit.token(750));  // load and charge
}

TEST_CASE("a token held from outside stays; released, the aircraft writes it again") {
    Cockpit cockpit;
    cockpit.press(0x102C1);
    cockpit.press(0x102F5);
    // While held, neither a key press nor a second of advance rewrites token 755. After release,
    // the next advance restores it.
    cockpit.services.tokens.set(755, 0);
    cockpit.aircraft.hold(755);
    cockpit.aircraft.advance(1);
    cockpit.press(0x100D7);
    CHECK(cockpit.token(755) == 0);
    cockpit.aircraft.release(755);
    cockpit.aircraft.advance(1);
    CHECK(cockpit.token(755) == 1);
}

TEST_CASE("inputs that are no numbers or far out of range leave the aircraft's tokens finite") {
    const double wild[] = {std::nan(""), INFINITY, -INFINITY, 1e308, -1e308};
    // Each value is written into every input token, then the keys and 30 s of advance must keep
    // every output finite.
    const std::uint32_t inputs[] = {10, 13, 14, 75, 128, 129, 323, 328, 335, 363, 364, 368, 369, 619, 740, 787, 855};
    const std::uint32_t outputs[] = {3,   4,   5,   61,  65,  69,  70,  74,  78,  80,  83,  84,  136, 146, 147, 148, 152,
                                     291, 297, 303, 304, 351, 390, 415, 416, 418, 425, 557, 750, 753, 754, 755};
    for (double value : wild) {
        CAPTURE(value);
        Cockpit cockpit;
        cockpit.start_engine();
        cockpit.aircraft.fly_altitude(1000);
        for (std::uint32_t id : inputs) cockpit.services.tokens.set(id, value);
        // The integer extremes push the stepping logic of tokens 132 and 307 to the far ends of
        // the int32 range.
        cockpit.services.tokens.set_integer(132, std::numeric_limits<std::int32_t>::min());
        cockpit.services.tokens.set_integer(307, std::numeric_limits<std::int32_t>::max());
        // One press each, so that each key's step logic meets the wild values.
        for (std::uint32_t key : {0x1003E, 0x100E9, 0x100DF, 0x102E7, 0x1015B, 0x10157, 0x10063, 0x100D8})
            cockpit.press(key);
        cockpit.aircraft.advance(30);
        for (std::uint32_t id : outputs) {
            CAPTURE(id);
            CHECK(std::isfinite(cockpit.token(id)));
        }
    }
}

TEST_CASE("the panel window buttons, the exit and the radio's volume knob open and close") {
    Cockpit cockpit;
    CHECK_FALSE(cockpit.aircraft.window_open(host::PopupWindow::switch_panel));
    cockpit.press(0x10174);
    CHECK(cockpit.aircraft.window_open(host::PopupWindow::switch_panel));
    CHECK_FALSE(cockpit.aircraft.window_open(host::PopupWindow::centre_panel));
    // Pressing 0x10173 and then 0x10174 leaves only centre_panel open: the two panels do not stay
    // open together.
    cockpit.press(0x10173);
    cockpit.press(0x10174);
    CHECK_FALSE(cockpit.aircraft.window_open(host::PopupWindow::switch_panel));
    CHECK(cockpit.aircraft.window_open(host::PopupWindow::centre_panel));
    cockpit.press(0x10355);
    CHECK(cockpit.aircraft.exit_open());
    cockpit.press(0x100AB);
    CHECK(cockpit.aircraft.radio_on());
}

}  // namespace

namespace {

TEST_CASE("the altimeter reads the field's height once set to today's 1020 mb, in feet unless token 335 is 2.0") {
    Cockpit cockpit;
    CHECK(cockpit.token(75) == 1013);
    // Set 7 mb below the day's, it reads 58 m low: near the ground a millibar is 8.3 m of air.
    CHECK(cockpit.token(74) == doctest::Approx(250 - 58).epsilon(0.002));
    cockpit.press(0x1015B, 7);
    CHECK(cockpit.token(75) == 1020);
    CHECK(cockpit.token(74) == doctest::Approx(250));
    // Values near 2.0 but not exactly 2.0, including 2.0000001, still give feet; 250 m is about
    // 820 ft.
    for (double setting : {0.0, 1.0, 2.0000001}) {
        cockpit.services.tokens.set(335, setting);
        cockpit.aircraft.advance(0.1);
        CHECK(cockpit.token(74) == doctest::Approx(250 * 3.28084));
    }
    // 200 presses would go far past the limit; the setting stops at 930.
    cockpit.press(0x1015C, 200);
    CHECK(cockpit.token(75) == 930);
}

TEST_CASE("the clock's tokens are whole hours, minutes and seconds of the time of day, which its knob sets") {
    Cockpit cockpit;
    cockpit.aircraft.advance(61.5);
    // The clock starts at 9:30:00, so 61.5 s later it reads 9:31:01.5, which shows as 9, 31 and 1.
    CHECK(cockpit.token(557) == doctest::Approx(9.5 * 3600 + 61.5));
    CHECK(cockpit.token(3) == 9);
    CHECK(cockpit.token(4) == 31);
    CHECK(cockpit.token(5) == 1);  // whole: the aircraft clock ticks when it changes
    // Each press of 0x1007B sets the clock back one minute; 1440 presses of 0x1007C go a whole day
    // forward to the same time.
    cockpit.press(0x1007B, 2);
    CHECK(cockpit.token(4) == 29);
    cockpit.press(0x1007C, 24 * 60);  // a day on: the same time
    CHECK(cockpit.token(4) == 29);
    CHECK(cockpit.token(3) == 9);
}

}  // namespace
