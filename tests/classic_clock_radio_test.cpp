// The classic clock with its stopwatch and the drum radio: their hands, status window,
// drums and knobs through the host contract (their declarations are in the module's
// listing).
#include <doctest/doctest.h>

#include <limits>

#include "harness.h"

using namespace test;

namespace {

using image_flag::hidden;

// Clock elements by their place in the chain.
enum ClockElement : std::size_t {
    running_window = 1,
    stopped_window = 2,
    stopwatch_hours_hand = 3,
    stopwatch_minutes_hand = 4,
    stopwatch_seconds_hand = 5,
    hour_hand = 6,
    minute_hand = 7,
    seconds_hand = 8,
};

// A hand's angle for `units` on a dial of `units_per_turn`, each step a double.
double hand(double units, double units_per_turn) { return stored(stored(units / units_per_turn) * 360); }

struct ClockFixture {
    test::LoadedModule loaded{"classicgauges"};
    host::Gauge clock = loaded.started("clock");

    std::uint32_t flags(std::size_t element) const {
        return clock.declaration().elements[element].header->image_flags;
    }
    // The hands before the seconds hand show the previous update's values: two updates
    // bring every hand to the time set.
    void show_time(double seconds_of_day) {
        loaded.services.tokens.set(557, seconds_of_day);
        clock.update();
        clock.update();
    }
    void press_button() { CHECK(clock.click(2, mouse_flag::left_click) == 0u); }
    double angle(std::size_t element) const { return clock.element(element).value; }
};

}  // namespace

TEST_CASE("clock hands show the whole hours, minutes and seconds of the time of day") {
    struct Case {
        double time_of_day;
        double hours, minutes, seconds;  // the split, with the sign of the time
    };
    const Case cases[] = {
        {12 * 3600 + 34 * 60 + 56.7, 12, 34, 56},
        {3723, 1, 2, 3},
        {24 * 3600 - 1, 23, 59, 59},
        {59.999, 0, 0, 59},
        {0, 0, 0, 0},
        {-3661.5, -1, -1, -1},
        {not_a_number, 0, 0, 0},
        {1e308, 596523, 14, 7},        // saturated at 2147483647 seconds
        {-1e308, -596523, -14, -8},    // saturated at -2147483648 seconds
    };
    ClockFixture f;
    for (const Case& c : cases) {
        CAPTURE(c.time_of_day);
        f.show_time(c.time_of_day);
        CHECK(f.angle(seconds_hand) == hand(c.seconds, 60));
        CHECK(f.angle(minute_hand) == hand(c.minutes, 60));
        CHECK(f.angle(hour_hand) == hand(c.hours, 12));
    }

    struct Reading {
        double time_of_day, seconds_hand, minute_hand, hour_hand;
    };
    for (const Reading& r : {Reading{12 * 3600 + 34 * 60 + 56.7, 336, 204, 360}, Reading{3723, 18, 12, 30},
                             Reading{24 * 3600 - 1, 354, 354, 690}}) {
        CAPTURE(r.time_of_day);
        f.show_time(r.time_of_day);
        CHECK(f.angle(seconds_hand) == doctest::Approx(r.seconds_hand));
        CHECK(f.angle(minute_hand) == doctest::Approx(r.minute_hand));
        CHECK(f.angle(hour_hand) == doctest::Approx(r.hour_hand));
    }

    // The seconds hand reads the time; the hands before it in the chain follow one
    // update later.
    f.show_time(0);
    f.loaded.services.token_lookups.clear();
    f.loaded.services.tokens.set(557, 3723);
    f.clock.update();
    CHECK(f.loaded.services.token_lookups == std::vector<std::uint32_t>{557});
    CHECK(f.angle(seconds_hand) == doctest::Approx(18));
    CHECK(f.angle(minute_hand) == 0);
    CHECK(f.angle(hour_hand) == 0);
    f.clock.update();
    CHECK(f.angle(minute_hand) == doctest::Approx(12));
    CHECK(f.angle(hour_hand) == doctest::Approx(30));
}

TEST_CASE("stopwatch cycles reset, running, stopped with its reading, reset") {
    ClockFixture f;
    auto stopwatch_hands = [&] {
        return std::vector<double>{f.angle(stopwatch_hours_hand), f.angle(stopwatch_minutes_hand),
                                   f.angle(stopwatch_seconds_hand)};
    };
    auto stopwatch_reads = [&](double hours, double minutes, double seconds) {
        return stopwatch_hands() == std::vector<double>{hand(hours, 12), hand(minutes, 60), hand(seconds, 30)};
    };
    auto window = [&] { return std::vector<std::uint32_t>{f.flags(running_window), f.flags(stopped_window)}; };
    const std::vector<std::uint32_t> white = {0x3 | hidden, 0x3 | hidden};
    const std::vector<std::uint32_t> green = {0x3, 0x3 | hidden};
    const std::vector<std::uint32_t> half_green = {0x3 | hidden, 0x3};

    // Both pictures are drawn until the first update; start-up leaves them alone.
    CHECK(window() == std::vector<std::uint32_t>{0x3, 0x3});
    f.show_time(1000.4);
    CHECK(window() == white);
    CHECK(stopwatch_reads(0, 0, 0));

    // Start: the next time of day read, in whole seconds, is the start time.
    f.press_button();
    CHECK(window() == white);  // the window follows at the next update
    f.show_time(1000.4);
    CHECK(window() == green);
    f.show_time(1000 + 3723.9);
    CHECK(stopwatch_reads(1, 2, 3));
    CHECK(stopwatch_hands()[0] == doctest::Approx(30));
    CHECK(stopwatch_hands()[1] == doctest::Approx(12));
    CHECK(stopwatch_hands()[2] == doctest::Approx(36));
    f.show_time(1000 + 59);
    CHECK(stopwatch_reads(0, 0, 59));  // 708 degrees: the seconds dial turns once per 30 s
    f.show_time(1000 + 3723.9);

    // Stop: the reading is held whatever the time does.
    f.press_button();
    f.show_time(9999);
    CHECK(window() == half_green);
    CHECK(stopwatch_reads(1, 2, 3));

    // Reset.
    f.press_button();
    f.show_time(9999);
    CHECK(window() == white);
    CHECK(stopwatch_reads(0, 0, 0));

    // And round again, from the new start.
    f.press_button();
    f.show_time(5000.9);
    f.show_time(5010.2);
    CHECK(window() == green);
    CHECK(stopwatch_reads(0, 0, 10));

    // Flags elsewhere in the chain are never touched.
    CHECK(f.flags(0) == 0x3);
    for (std::size_t i = stopwatch_hours_hand; i <= seconds_hand; ++i) CHECK(f.flags(i) == 0x83);
}

TEST_CASE("a second click before the start time is taken stops the stopwatch at 0") {
    ClockFixture f;
    f.show_time(100);
    f.press_button();  // start, pending
    f.press_button();  // stopped with 0: the reset state
    f.show_time(500.5);
    CHECK(f.flags(running_window) == (0x3 | hidden));
    CHECK(f.flags(stopped_window) == (0x3 | hidden));
    CHECK(f.angle(stopwatch_seconds_hand) == 0);

    // The pending start was used up at that read: the next start times from its own click.
    f.press_button();
    f.show_time(600.5);
    f.show_time(610.9);
    CHECK(f.angle(stopwatch_seconds_hand) == hand(10, 30));
}

TEST_CASE("stopwatch reading is never negative") {
    ClockFixture f;
    f.press_button();
    f.show_time(86000.5);  // start time 86000
    f.show_time(100);      // past midnight
    CHECK(f.angle(stopwatch_seconds_hand) == 0);
    CHECK(f.angle(stopwatch_minutes_hand) == 0);
    CHECK(f.angle(stopwatch_hours_hand) == 0);
    f.show_time(not_a_number);
    CHECK(f.angle(stopwatch_seconds_hand) == 0);
    f.show_time(86010.2);
    CHECK(f.angle(stopwatch_seconds_hand) == hand(10, 30));
    f.show_time(1e308);  // far beyond: the reading saturates at 2147483647 seconds
    CHECK(f.angle(stopwatch_hours_hand) == hand(596523, 12));
    CHECK(f.angle(stopwatch_minutes_hand) == hand(14, 60));
    CHECK(f.angle(stopwatch_seconds_hand) == hand(7, 30));

    // Stopped, that reading is held whatever the time does.
    f.press_button();
    f.show_time(-1e308);
    CHECK(f.angle(stopwatch_hours_hand) == hand(596523, 12));
}

TEST_CASE("radio drums and knobs follow the frequency digits") {
    struct Case {
        std::int32_t frequency;  // packed decimal digits, without the leading 1
        double megahertz_row, tenths_row, hundredths_row;
        double left_knob_digit, right_knob_digit;
    };
    const Case cases[] = {
        {0x2140, 3, 4, 0, 1, 0},
        {0x3697, 18, 9, 3, 6, 7},
        {0x1822, 0, 2, 1, 8, 2},
        {0x1825, 0, 2, 2, 8, 5},
        {0x3750, 19, 5, 0, 7, 0},
        {0x1000, -8, 0, 0, 0, 0},
        {0x0000, -18, 0, 0, 0, 0},
        // Final digits off the 25 kHz channels show the channel at or below them.
        {0x2141, 3, 4, 0, 1, 1},
        {0x2143, 3, 4, 1, 1, 3},
        {0x2144, 3, 4, 1, 1, 4},
        {0x2146, 3, 4, 2, 1, 6},
        {0x2148, 3, 4, 3, 1, 8},
        {0x2149, 3, 4, 3, 1, 9},
        // Only the low 16 bits carry digits; digits beyond 9 go past the drums' ends.
        {static_cast<std::int32_t>(0xFFFF2140), 3, 4, 0, 1, 0},
        {0xFFFF, 147, 15, 6, 15, 15},
    };
    test::LoadedModule loaded("classicgauges");
    host::Gauge radio = loaded.started("radio");
    for (const Case& c : cases) {
        CAPTURE(c.frequency);
        loaded.services.tokens.set_integer(23, c.frequency);
        radio.update();
        CHECK(radio.element(3).y_value == c.megahertz_row);
        CHECK(radio.element(4).y_value == c.tenths_row);
        CHECK(radio.element(5).y_value == c.hundredths_row);
        CHECK(radio.element(1).value == stored(stored(c.left_knob_digit / 10) * 360));
        CHECK(radio.element(2).value == stored(stored(c.right_knob_digit / 10) * 360));
        for (std::size_t i : {3, 4, 5}) CHECK(radio.element(i).value == 0);  // the drums never move sideways
    }

    // 36 degrees per digit; 136.975 MHz turns the knobs to 216 and 252.
    loaded.services.tokens.set_integer(23, 0x3697);
    radio.update();
    CHECK(radio.element(1).angle == doctest::Approx(216));
    CHECK(radio.element(2).angle == doctest::Approx(252));
    CHECK(radio.element(3).y_shift == doctest::Approx(18.0 / 19));

    // Every callback refreshes the module's own record of the frequency.
    loaded.services.token_lookups.clear();
    radio.update();
    CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>(5, 23));
}

TEST_CASE("knobs of the clock and the radio send their key events") {
    struct Case {
        const char* gauge;
        std::size_t area;
        std::uint32_t key_event;
        int sent_when_held;  // held for one repeat
    };
    const Case cases[] = {
        {"clock", 0, 0x1007B, 2}, {"clock", 1, 0x1007C, 2}, {"radio", 0, 0x10064, 2}, {"radio", 1, 0x10065, 2},
        {"radio", 2, 0x10066, 2}, {"radio", 3, 0x10067, 2}, {"radio", 4, 0x100AB, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.gauge);
        CAPTURE(c.area);
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(c.gauge);
        gauge.click(c.area, mouse_flag::left_click, 1);
        CHECK(loaded.services.key_events ==
              std::vector<host::KeyEventSent>(static_cast<std::size_t>(c.sent_when_held), {c.key_event, 0}));
    }
}
