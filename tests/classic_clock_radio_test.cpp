// The classic clock with its stopwatch and the drum radio: declarations as the host
// reads them, and their hands, status window, drums and knobs through the host contract.
#include <doctest/doctest.h>

#include <limits>

#include "gauge_checks.h"

namespace {

using test::stored;

constexpr std::uint32_t click_and_hold = mouse_flag::left_click | mouse_flag::repeat;
constexpr std::uint32_t hidden = image_flag::hidden;
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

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

TEST_CASE("classic clock and radio declarations") {
    test::LoadedModule loaded("classicgauges");
    using K = ElementKind;

    SUBCASE("clock") {
        const host::GaugeDecl& clock = loaded.module->gauge("clock");
        CHECK(clock.nominal_width == 40);
        CHECK((clock.callback != nullptr));
        test::check_element_chain(clock, {
            {K::static_image, 8704, {0, 0}, {0, 0}, 0x3},
            {K::icon, 8816, {112, 67}, {0, 0}, 0x3},
            {K::icon, 8832, {112, 67}, {0, 0}, 0x3},
            {K::needle, 8800, {117, 50}, {5, 29}, 0x83},
            {K::needle, 8784, {117, 50}, {4, 40}, 0x83},
            {K::needle, 8768, {117, 150}, {7, 42}, 0x83},
            {K::needle, 8752, {117, 100}, {6, 85}, 0x83},
            {K::needle, 8736, {117, 100}, {3, 96}, 0x83},
            {K::needle, 8720, {117, 100}, {5, 98}, 0x83},
        });
        for (std::size_t i : {running_window, stopped_window}) {
            const auto& window = element_as<IconElement>(clock.elements[i].header);
            CHECK(window.token_var.token == 0);
            CHECK(window.switch_type == 0);
            CHECK(window.icon_count == 1);
            CHECK((window.callback == nullptr));
        }
        for (std::size_t i = stopwatch_hours_hand; i <= seconds_hand; ++i) {
            CAPTURE(i);
            const auto& needle = element_as<NeedleElement>(clock.elements[i].header);
            CHECK(needle.token_var.token == 0);
            CHECK(needle.nonlinearity == nullptr);
            CHECK(needle.nonlinearity_count == 0);
            CHECK(needle.max_degrees_per_update == 0);
            CHECK((needle.callback != nullptr));
        }
        test::check_mouse_areas(clock, {
            test::whole_gauge_parent(0xAB16),
            test::sending_area({200, 154, 17, 34}, cursor::down_arrow, click_and_hold, 0x1007B),
            test::sending_area({217, 154, 17, 34}, cursor::up_arrow, click_and_hold, 0x1007C),
            test::handler_area({0, 155, 34, 34}, cursor::hand, mouse_flag::left_click),
            test::parent_end(),
        });
    }

    SUBCASE("radio") {
        const host::GaugeDecl& radio = loaded.module->gauge("radio");
        CHECK(radio.nominal_width == 40);
        CHECK((radio.callback != nullptr));
        test::check_element_chain(radio, {
            {K::static_image, 8960, {0, 0}, {0, 0}, 0x3},
            {K::needle, 9024, {53, 137}, {31, 31}, 0x83},
            {K::needle, 9024, {202, 137}, {31, 31}, 0x83},
            {K::moving_image, 8976, {83, 64}, {0, 0}, 0x3, {20, 2}},
            {K::moving_image, 8992, {135, 64}, {0, 0}, 0x3, {20, 2}},
            {K::moving_image, 9008, {150, 64}, {0, 0}, 0x3, {20, 2}},
        });
        for (std::size_t i : {1, 2}) {
            const auto& knob = element_as<NeedleElement>(radio.elements[i].header);
            CHECK(knob.token_var.token == 23);
            CHECK(knob.nonlinearity == nullptr);
            CHECK(knob.nonlinearity_count == 0);
            CHECK(knob.max_degrees_per_update == 0);
            CHECK((knob.callback != nullptr));
        }
        const double drum_rows[] = {19, 9, 3};
        for (std::size_t i : {3, 4, 5}) {
            CAPTURE(i);
            const auto& drum = element_as<MovingImageElement>(radio.elements[i].header);
            CHECK(drum.x_token_var.token == 0);
            CHECK(drum.x_min == 0);
            CHECK(drum.x_max == 0);
            CHECK((drum.x_callback == nullptr));
            CHECK(drum.y_token_var.token == 23);
            CHECK(drum.y_min == 0);
            CHECK(drum.y_max == drum_rows[i - 3]);
            CHECK((drum.y_callback != nullptr));
        }
        test::check_mouse_areas(radio, {
            test::whole_gauge_parent(0xA70E),
            test::sending_area({22, 106, 31, 62}, cursor::down_arrow, click_and_hold, 0x10064),
            test::sending_area({53, 106, 31, 62}, cursor::up_arrow, click_and_hold, 0x10065),
            test::sending_area({171, 106, 31, 62}, cursor::down_arrow, click_and_hold, 0x10066),
            test::sending_area({202, 106, 31, 62}, cursor::up_arrow, click_and_hold, 0x10067),
            test::sending_area({100, 170, 56, 56}, cursor::hand, mouse_flag::left_click, 0x100AB),
            test::parent_end(),
        });
    }
}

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
