// The classic altimeter, attitude indicator and heading indicator: their hands, card and
// pointers through the host contract (their declarations are in the module's listing).
#include <doctest/doctest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "harness.h"

using namespace test;

namespace {

using image_flag::hidden;

// The altimeter's arithmetic in its order, each step a double.
double hand_angle(bool metres, double altitude, double metres_per_turn) {
    double angle = metres ? altitude : stored(0.3048 * altitude);
    angle = stored(angle * 360);
    return stored(angle / metres_per_turn);
}

}  // namespace

TEST_CASE("alt hands: metres only when the measurement system reads exactly 2.0") {
    struct Case {
        double system;
        double altitude;
        bool metres;
    };
    const double just_above_two = std::bit_cast<double>(std::uint64_t{0x4000000000000001});
    const Case cases[] = {
        {2.0, 1000, true},   {2.0, -250, true},    {2.0, 12345.6, true},
        {0.0, 1000, false},  {1.0, 1000, false},   {2.0000001, 1000, false},
        {just_above_two, 1000, false}, {-2.0, 1000, false}, {not_a_number, 1000, false},
        // Altitudes whose last bits depend on the order of the steps.
        {1.0, 3333.3, false}, {1.0, -3333.3, false}, {1.0, 1234.5, false}, {1.0, 4321.1, false},
        {2.0, 4321.1, true},
    };
    test::LoadedModule loaded("classicgauges");
    host::Gauge alt = loaded.started("alt");
    for (const Case& c : cases) {
        CAPTURE(c.system);
        CAPTURE(c.altitude);
        loaded.services.tokens.set(335, c.system);
        loaded.services.tokens.set(74, c.altitude);
        alt.update();
        CHECK(alt.element(3).value == hand_angle(c.metres, c.altitude, 1000));
        CHECK(alt.element(2).value == hand_angle(c.metres, c.altitude, 10000));
    }

    // One turn per 1000 m and per 10 000 m; below zero anticlockwise.
    struct Reading {
        double system, altitude, hundred_metre_hand, kilometre_hand;
    };
    for (const Reading& r : {Reading{2.0, 1000, 360, 36}, Reading{2.0, -250, -90, -9},
                             Reading{1.0, 1000, 109.728, 10.9728}, Reading{2.0, 0, 0, 0}}) {
        CAPTURE(r.altitude);
        loaded.services.tokens.set(335, r.system);
        loaded.services.tokens.set(74, r.altitude);
        alt.update();
        CHECK(alt.element(3).value == doctest::Approx(r.hundred_metre_hand));
        CHECK(alt.element(2).value == doctest::Approx(r.kilometre_hand));
    }

    // Each hand refreshes the altitude and the system itself, after the pressure dial.
    loaded.services.token_lookups.clear();
    alt.update();
    CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{75, 74, 335, 74, 335});

    // Huge and non-numbers pass through without trouble.
    loaded.services.tokens.set(335, 2.0);
    loaded.services.tokens.set(74, not_a_number);
    alt.update();
    CHECK(std::isnan(alt.element(2).value));
    loaded.services.tokens.set(74, 1e308);
    alt.update();
    CHECK(std::isinf(alt.element(3).value));
}

TEST_CASE("alt pressure dial turns 2.02 degrees per millibar from 113") {
    test::LoadedModule loaded("classicgauges");
    host::Gauge alt = loaded.started("alt");
    for (const double mb : {0.0, 1013.25, 930.0, 1100.0, -5.0}) {
        CAPTURE(mb);
        loaded.services.tokens.set(75, mb);
        alt.update();
        const double expected = stored(stored(mb * 2.02) + 113);
        CHECK(alt.element(1).rotation_value == expected);
        CHECK(alt.element(1).angle == expected);  // rotation scale 1
        CHECK(alt.element(1).x_shift == 0);
        CHECK(alt.element(1).y_shift == 0);
    }
}

TEST_CASE("att starts caged, and the caging knob frees and cages the card") {
    test::LoadedModule loaded("classicgauges");
    host::Gauge att = loaded.started("att");
    const host::GaugeDecl& decl = att.declaration();
    auto flags = [&](std::size_t i) { return decl.elements[i].header->image_flags; };

    // Before the first update the flag is drawn as the static data has it.
    CHECK(flags(7) == 0x3);

    loaded.services.tokens.set(78, 30);
    loaded.services.tokens.set(80, 20);
    att.update();
    CHECK(att.element(1).y_value == 0);  // caged: level whatever the host says
    CHECK(att.element(1).rotation_value == 0);
    CHECK(flags(7) == 0x3);  // caging flag shown

    CHECK(att.click(2, mouse_flag::left_click) == 0u);
    CHECK(flags(7) == 0x3);  // the flag follows at the next update
    att.update();
    CHECK(flags(7) == (0x3 | hidden));
    CHECK(att.element(1).y_value == 30);
    CHECK(att.element(1).rotation_value == 20);
    CHECK(att.element(1).y_shift == 30 * -1.7);
    CHECK(att.element(1).angle == -20);

    // Only the flag's hidden bit moves; its neighbours keep theirs.
    CHECK(flags(6) == 0x3);
    CHECK(flags(8) == 0x83);

    // Held down, the knob flips the state at every repeat: three flips leave it caged.
    CHECK(att.click(2, mouse_flag::left_click, 2) == 0u);
    att.update();
    CHECK(flags(7) == 0x3);
    CHECK(att.element(1).y_value == 0);
    CHECK(loaded.services.key_events.empty());

    // Start-up service ids leave the flag alone.
    att.click(2, mouse_flag::left_click);
    decl.callback(decl.header, service_id::gauge_start_2, 0);
    decl.callback(decl.header, service_id::gauge_start_4, 0);
    decl.callback(decl.header, 0x7FFFFFFF, 0);
    CHECK(flags(7) == 0x3);
    att.update();
    CHECK(flags(7) == (0x3 | hidden));
}

TEST_CASE("att free card: pitch within 45 either way, bank as it comes") {
    struct Case {
        double pitch, bank;
        double card_pitch, card_bank;
    };
    const Case cases[] = {
        {60, 10, 45, 10},    {-50, -10, -45, -10}, {45, 400, 45, 400}, {-45, -720, -45, -720},
        {12.5, 0, 12.5, 0}, {infinity, 1e308, 45, 1e308}, {-infinity, 0, -45, 0}, {not_a_number, 0, -45, 0},
    };
    test::LoadedModule loaded("classicgauges");
    host::Gauge att = loaded.started("att");
    att.click(2, mouse_flag::left_click);
    for (const Case& c : cases) {
        CAPTURE(c.pitch);
        CAPTURE(c.bank);
        loaded.services.tokens.set(78, c.pitch);
        loaded.services.tokens.set(80, c.bank);
        att.update();
        CHECK(att.element(1).y_value == c.card_pitch);
        CHECK(att.element(1).rotation_value == c.card_bank);
    }
    loaded.services.tokens.set(78, 60);
    att.update();
    CHECK(att.element(1).y_shift == doctest::Approx(-76.5));

    loaded.services.tokens.set(80, not_a_number);
    att.update();
    CHECK(std::isnan(att.element(1).rotation_value));  // the bank is not limited
}

TEST_CASE("att pointer, ball and miniature aircraft work caged and free") {
    struct Case {
        double turn_rate, pointer;
        double ball, ball_height;
    };
    const Case cases[] = {
        {60, 60 * 0.02, 40, 40 * -0.05}, {3000, 45, -40, -40 * 0.05}, {-3000, -45, 0, 0},
        {-100, -100 * 0.02, 3, 3 * -0.05}, {not_a_number, -45, -1e308, -1e308 * 0.05},
    };
    for (const bool free : {false, true}) {
        CAPTURE(free);
        test::LoadedModule loaded("classicgauges");
        host::Gauge att = loaded.started("att");
        if (free) att.click(2, mouse_flag::left_click);
        for (const Case& c : cases) {
            CAPTURE(c.turn_rate);
            CAPTURE(c.ball);
            loaded.services.tokens.set(70, c.turn_rate);
            loaded.services.tokens.set(69, c.ball);
            loaded.services.tokens.set(612, 10);
            att.update();
            CHECK(att.element(2).value == c.pointer);
            CHECK(att.element(3).y_value == c.ball_height);
            CHECK(att.element(3).x_shift == std::max(c.ball * 0.5, -host::far_shift));  // drawn far out, not at -5e307
            CHECK(att.element(4).y_shift == 10 * -0.4);
            CHECK(att.element(8).angle == 10);  // the adjusting knob turns with the setting
        }
    }

    // The pointer and the ball each refresh their own token; pitch and bank come with
    // the card.
    test::LoadedModule loaded("classicgauges");
    host::Gauge att = loaded.started("att");
    att.update();
    CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{70, 69});
}

TEST_CASE("gyro pointers show their headings unchanged") {
    test::LoadedModule loaded("classicgauges");
    host::Gauge gyro = loaded.started("gyro");
    for (const double heading : {0.0, 90.0, 370.0, -10.0, 1e308}) {
        CAPTURE(heading);
        loaded.services.tokens.set(84, heading);
        loaded.services.tokens.set(855, heading + 45);
        gyro.update();
        CHECK(gyro.element(2).value == heading);
        CHECK(gyro.element(1).value == heading + 45);
    }
    loaded.services.token_lookups.clear();
    gyro.update();
    CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{855, 84});
}

TEST_CASE("knobs of alt, att and gyro send their key events") {
    struct Case {
        const char* gauge;
        std::size_t area;
        std::uint32_t key_event;
    };
    const Case cases[] = {
        {"alt", 0, 0x1015C},  {"alt", 1, 0x1015B},  {"att", 0, 0x1030F},  {"att", 1, 0x1030E},
        {"gyro", 0, 0x10157}, {"gyro", 1, 0x10156}, {"gyro", 2, 0x10155}, {"gyro", 3, 0x10158},
    };
    for (const Case& c : cases) {
        CAPTURE(c.gauge);
        CAPTURE(c.area);
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(c.gauge);
        gauge.click(c.area, mouse_flag::left_click, 1);  // held for one repeat
        CHECK(loaded.services.key_events ==
              std::vector<host::KeyEventSent>{{c.key_event, 0}, {c.key_event, 0}});
    }
}
