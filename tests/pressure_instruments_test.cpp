// Airspeed, vertical speed and the altimeter: the conversions at their edges, and the
// altimeter's tooltip and knob (their declarations are in the module's listing).
#include <doctest/doctest.h>

#include <cmath>
#include <limits>

#include "harness.h"

using namespace test;

TEST_CASE("the airspeed needle shows km/h from 0 to 400") {
    struct Case {
        double knots;
        double kmh;
    };
    const Case cases[] = {
        {0, 0},
        {100, 185.31833984418435},  // 100 / 0.539612
        {215.8448, 400},  // 400 × 0.539612 kn: the 400 mark, and everything beyond it
        {216, 400},
        {1e308, 400},
        {infinity, 400},
        {-0.001, 0},
        {-infinity, 0},
    };
    // A fresh module and a started airspeed gauge. Each update reads token 61 in knots and sets
    // element 1's value in km/h.
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Rychlomer");
    for (const Case& c : cases) {
        CAPTURE(c.knots);
        // Infinite and huge speeds must clamp rather than overflow; minus infinity and small
        // negatives clamp to 0.
        loaded.services.tokens.set(61, c.knots);
        gauge.update();
        CHECK(gauge.element(1).value == c.kmh);
    }
}

TEST_CASE("the vertical speed needle shows m/s from -30 to 30") {
    struct Case {
        double raw;  // 1/256 m/s
        double ms;
    };
    const Case cases[] = {
        {0, 0}, {128, 0.5}, {-1280, -5}, {30 * 256, 30}, {30 * 256 + 1, 30}, {1e300, 30},
        {-30 * 256, -30}, {-30 * 256 - 1, -30}, {-infinity, -30},
    };
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Vario");
    for (const Case& c : cases) {
        CAPTURE(c.raw);
        // Token 65 holds 1/256 m/s, so 128 gives 0.5 and 30 × 256 gives exactly 30. The needle
        // clamps at ±30.
        loaded.services.tokens.set(65, c.raw);
        gauge.update();
        CHECK(gauge.element(1).value == c.ms);
    }
}

TEST_CASE("the altimeter hands and tooltip, in metres only for a setting of exactly 2.0") {
    struct Case {
        const char* what;
        double setting;   // token 335
        double altitude;  // token 74
        double kilometre_hand, hundred_metre_hand;
        const char* tooltip;  // with 1013 mb set
    };
    // For 1000 m with metres set: the kilometre hand is 1000 × 180 / 5000 + 180 = 216, and the
    // hundred-metre hand is 1000 × 180 / 500 + 180 = 540. For 1000 ft the hands use 304.8 m; the
    // tooltip cuts that to 304 m, and 1000 m to 3280 ft.
    const Case cases[] = {
        {"metric", 2.0, 1000, 216, 540, "Alt (1013 mb): 1000 m / 3280 ft"},
        {"feet", 1.0, 1000, 190.97279964887042, 289.7279964887041, "Alt (1013 mb): 304 m / 1000 ft"},
        {"not quite 2.0 is feet", 2.0000001, 1000, 190.97279964887042, 289.7279964887041,
         "Alt (1013 mb): 304 m / 1000 ft"},
        {"NaN is feet", not_a_number, 1000, 190.97279964887042, 289.7279964887041, "Alt (1013 mb): 304 m / 1000 ft"},
        {"zero is feet", 0.0, 0, 180, 180, "Alt (1013 mb): 0 m / 0 ft"},
        // Below 0 m the hands turn back from the 0 mark; nothing is clamped.
        {"negative metres", 2.0, -500, 162, 0, "Alt (1013 mb): -500 m / -1640 ft"},
        // The order of evaluation decides the last bits: metres × 180, / 500, + 180.
        {"metres, order kept", 2.0, 18747.5, 854.91, 6929.1, "Alt (1013 mb): 18747 m / 61507 ft"},
        {"feet, order kept", 0.0, 34713, 560.8987942112385, 3988.987942112385, "Alt (1013 mb): 10580 m / 34713 ft"},
        {"feet to metres, order kept", 0.0, 19778, 397.02003145535895, 2350.2003145535896,
         "Alt (1013 mb): 6028 m / 19778 ft"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        // Each case loads a fresh module, so the token lookups checked below hold only this
        // update's.
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started("Vyskomer");
        loaded.services.tokens.set(335, c.setting);
        loaded.services.tokens.set(74, c.altitude);
        // 1013.9 is shown as 1013: the pressure's fraction is dropped.
        loaded.services.tokens.set(75, 1013.9);
        gauge.update();
        CHECK(gauge.element(2).value == c.kilometre_hand);
        CHECK(gauge.element(3).value == c.hundred_metre_hand);
        // The setting is fetched afresh for each hand.
        CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{335, 335});
        const host::Tooltip tip = gauge.tooltip_at({150, 150});
        REQUIRE(tip.text.has_value());
        CHECK(*tip.text == c.tooltip);
    }
}

TEST_CASE("the altimeter reads the measurement setting at every call, never a kept one") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Vyskomer");
    loaded.services.tokens.set(74, 1000);
    loaded.services.tokens.set(75, 990);
    loaded.services.tokens.set(335, 2.0);
    gauge.update();
    CHECK(gauge.element(3).value == 540);
    // The setting changes with no update in between, yet the tooltip follows it at once.
    loaded.services.tokens.set(335, 1.0);
    CHECK(*gauge.tooltip_at({10, 10}).text == "Alt (990 mb): 304 m / 1000 ft");
    loaded.services.tokens.set(335, 2.0);
    CHECK(*gauge.tooltip_at({10, 10}).text == "Alt (990 mb): 1000 m / 3280 ft");
}

TEST_CASE("altimeter hands and tooltip stay defined for any altitude") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Vyskomer");
    for (double setting : {0.0, 2.0}) {
        loaded.services.tokens.set(335, setting);
        // Altitude and pressure get the same extreme value; the tooltip must still give some text.
        for (double altitude : {1e308, -1e308, infinity, not_a_number}) {
            CAPTURE(setting);
            CAPTURE(altitude);
            loaded.services.tokens.set(74, altitude);
            loaded.services.tokens.set(75, altitude);
            gauge.update();
            CHECK(gauge.tooltip_at({10, 10}).text.has_value());
        }
    }
}

TEST_CASE("the pressure-setting knob sends its key event for every click and held repeat") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Vyskomer");
    // Area 0 answers a left click by sending 0x1015B, the event for raising the setting.
    CHECK(gauge.click(0, left) == 1u);
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x1015B});
    loaded.services.key_events.clear();
    // Held for two repeats, area 1 sends its lowering event 0x1015C three times: once for the
    // click and once per repeat.
    CHECK(gauge.click(1, left, 2) == 1u);
    CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>(3, {0x1015C, 0}));
    loaded.services.key_events.clear();
    // A right click is not answered and sends nothing.
    CHECK(gauge.click(0, mouse_flag::right_click) == std::nullopt);
    CHECK(loaded.services.key_events.empty());
    // The right half of the knob raises the setting, the left half lowers it.
    gauge.click_at({50, 320}, left);
    gauge.click_at({10, 320}, left);
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x1015B, 0x1015C});
}

TEST_CASE("pressure instrument gauge callbacks do nothing") {
    test::LoadedModule loaded("mainpanel");
    // Each of the three gauges' callbacks is called with every service id. Afterwards the host
    // must show no change.
    call_with_every_service_id(loaded, {"Rychlomer", "Vario", "Vyskomer"});
    check_host_untouched(loaded);
}
