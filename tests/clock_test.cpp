// The aircraft clock: the time of day it keeps from the host's clock, its two stopwatches
// and its knobs (its declaration is in the module's listing).
#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "harness.h"

using namespace test;

namespace {

// Elements in tree order.
enum Hand : std::size_t {
    timer_window = 2,
    chrono_minutes = 3,
    timer_hours = 4,
    timer_minutes = 5,
    hour = 6,
    minute = 7,
    chrono_seconds = 8,
};

// Child areas in list order: the left knob's halves, then the right knob's.
enum Knob : std::size_t { left_knob_left = 0, left_knob_right = 1, right_knob_left = 2, right_knob_right = 3 };

// The clock started from the host's hours and minutes, and a host clock whose seconds
// can move on (one tick per update) or stand still.
struct Clock {
    explicit Clock(double hours = 0, double minutes = 0) {
        loaded.services.tokens.set(3, hours);
        loaded.services.tokens.set(4, minutes);
        gauge = loaded.started("Hodiny");
    }
    void next_second() {
        host_second = host_second == 59 ? 0 : host_second + 1;
        loaded.services.tokens.set(5, host_second);
        gauge->update();
    }
    void seconds_pass(int n) {
        for (int i = 0; i < n; ++i) next_second();
    }
    void hold() { gauge->update(); }  // the host's seconds stand still
    void stop() { gauge->click(right_knob_right, right); }
    void run() { gauge->click(right_knob_left, right); }
    double operator[](Hand hand) const { return gauge->element(hand).value; }

    test::LoadedModule loaded{"mainpanel"};
    std::optional<host::Gauge> gauge;
    double host_second = 0;
};

}  // namespace

TEST_CASE("over the clock the host shows its help text") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Hodiny");
    CHECK(gauge.tooltip_at({150, 150}).help_id == 0xAB16);
    CHECK_FALSE(gauge.tooltip_at({150, 150}).text.has_value());
}

TEST_CASE("the clock starts at the host's whole minute and shows it") {
    struct Case {
        double hours, minutes;
        double hour_hand, minute_hand;
    };
    const Case cases[] = {
        {13, 45, 322.5, 180},
        {0, 0, -90, -90},
        {6, 30, 105, 90},
        {23, 59, 629.5, 264},
        {13.9, 45.9, 349.5, 144},  // 45.9 * 60 + 13.9 * 3600 seconds, truncated: 14:39:54
    };
    for (const Case& c : cases) {
        CAPTURE(c.hours);
        CAPTURE(c.minutes);
        Clock clock(c.hours, c.minutes);
        // Set-up took tokens 3 and 4 only.
        CHECK(clock.loaded.services.token_lookups == std::vector<std::uint32_t>{3, 4});
        clock.next_second();
        CHECK(clock[hour] == c.hour_hand);
        CHECK(clock[minute] == c.minute_hand);
        CHECK(clock.loaded.services.token_lookups == std::vector<std::uint32_t>{3, 4, 5});
    }
}

TEST_CASE("the clock ticks once per update when the host's seconds change") {
    Clock clock;
    clock.gauge->click(right_knob_left, left);  // the chronometer runs and counts the ticks
    // The stored second starts at 80, no seconds value: the first update ticks.
    struct Step {
        double host_second;
        double counted;
    };
    const Step steps[] = {{0, 1},  {0, 1},  {10, 2}, {10, 2}, {10, 2}, {15, 3},
                          {16, 4}, {16, 4}, {59, 5}, {0, 6},  {80, 7}, {80, 7}};
    for (const Step& s : steps) {
        CAPTURE(s.host_second);
        clock.loaded.services.tokens.set(5, s.host_second);
        clock.hold();
        CHECK(clock[chrono_seconds] == s.counted * 6 - 90);
    }

    // A host second of 80 at the first update gives no tick.
    Clock at_80;
    at_80.gauge->click(right_knob_left, left);
    at_80.loaded.services.tokens.set(5, 80);
    at_80.hold();
    CHECK(at_80[chrono_seconds] == -90);

    // Minute by minute, the hands follow the seconds counted.
    Clock minutes(10, 0);
    minutes.seconds_pass(59);
    CHECK(minutes[minute] == -90);
    minutes.next_second();
    CHECK(minutes[minute] == -84);
    CHECK(minutes[hour] == 10 * 30 - 90 + 0.5);
}

TEST_CASE("the end of the day is shown and the next second starts a new one") {
    Clock clock(24, 0);
    clock.stop();
    clock.hold();
    CHECK(clock[hour] == 630);
    CHECK(clock[minute] == -90);
    clock.run();
    clock.next_second();
    CHECK(clock[hour] == -90);
    CHECK(clock[minute] == -90);
    // and the new day runs on from 0
    clock.seconds_pass(60);
    CHECK(clock[minute] == -84);

    // Reached by ticking: 23:59 and 60 seconds later still the last moment of the day.
    Clock ticking(23, 59);
    ticking.seconds_pass(60);
    CHECK(ticking[hour] == 630);
    ticking.next_second();
    CHECK(ticking[hour] == -90);
}

TEST_CASE("a stopped clock stops both stopwatches, and restarts with one tick") {
    Clock clock;
    clock.gauge->click(right_knob_left, left);  // chronometer running
    clock.gauge->click(left_knob_left, left);   // timer running
    clock.seconds_pass(3);
    CHECK(clock[chrono_seconds] == 3 * 6 - 90);

    clock.stop();
    clock.seconds_pass(100);
    CHECK(clock[chrono_seconds] == 3 * 6 - 90);
    CHECK(clock[minute] == -90);
    CHECK(clock[timer_minutes] == -90);

    // While stopped the stored second stays where it was: the host's seconds back at it
    // when the clock restarts give no tick.
    const double stored = 3;  // the host's second at the last tick
    clock.loaded.services.tokens.set(5, stored);
    clock.run();
    clock.hold();
    CHECK(clock[chrono_seconds] == 3 * 6 - 90);
    clock.loaded.services.tokens.set(5, stored + 1);
    clock.hold();
    CHECK(clock[chrono_seconds] == 4 * 6 - 90);

    // A right click on the right knob's left half while the clock runs changes nothing.
    clock.run();
    clock.hold();
    CHECK(clock[chrono_seconds] == 4 * 6 - 90);
}

TEST_CASE("the stopwatch buttons cycle start, stop and reset") {
    struct Stopwatch {
        const char* what;
        Knob halves[2];
        Hand minutes_hand;
        bool has_window;
    };
    const Stopwatch stopwatches[] = {
        {"12-hour timer", {left_knob_left, left_knob_right}, timer_minutes, true},
        {"chronometer", {right_knob_left, right_knob_right}, chrono_minutes, false},
    };
    for (const Stopwatch& s : stopwatches) {
        CAPTURE(s.what);
        const double minute_step = s.minutes_hand == chrono_minutes ? 12 : 6;
        Clock clock;
        auto press = [&](int n) { CHECK(clock.gauge->click(s.halves[n % 2], left) == 1u); };
        auto check = [&](double window, int whole_minutes) {
            clock.hold();
            if (s.has_window) CHECK(clock[timer_window] == window);
            CHECK(clock[s.minutes_hand] == whole_minutes * minute_step - 90);
        };
        clock.seconds_pass(5);
        check(0, 0);  // reset: it does not count
        press(0);     // running
        clock.seconds_pass(75);
        check(1, 1);
        press(1);  // stopped, holding its reading
        clock.seconds_pass(120);
        check(2, 1);
        press(0);  // reset to 0
        check(0, 0);
        press(1);  // running again, from 0
        clock.seconds_pass(60);
        check(1, 1);
        // Both halves of a knob work the same stopwatch; the clock itself runs on.
        CHECK(clock[minute] == 4 * 6 - 90);
        CHECK(clock.loaded.services.key_events.empty());
    }

    // The timer's window shows its state in the icon's three images.
    Clock clock;
    for (std::int32_t shown : {12545, 12546, 12544}) {
        clock.gauge->click(left_knob_right, left);
        clock.hold();
        CHECK(clock.gauge->element(timer_window).shown_bitmap == shown);
    }
}

TEST_CASE("stopwatch limits are inclusive") {
    // The chronometer at 1800 seconds shows the 30 mark, then starts again at 0.
    Clock chrono;
    chrono.gauge->click(right_knob_left, left);
    chrono.seconds_pass(1800);
    chrono.hold();  // the sub-dial hands are drawn before the hour hand ticks
    CHECK(chrono[chrono_seconds] == -90);
    CHECK(chrono[chrono_minutes] == 270);
    chrono.next_second();
    chrono.hold();
    CHECK(chrono[chrono_seconds] == -90);
    CHECK(chrono[chrono_minutes] == -90);
    chrono.next_second();
    CHECK(chrono[chrono_seconds] == -84);

    // The 12-hour timer: one minute below 0 is 43200, two minutes 43140; running from
    // there it shows twelve hours after 60 seconds, and 0 the second after.
    Clock timer;
    timer.gauge->click(left_knob_left, right);
    timer.hold();
    CHECK(timer[timer_hours] == 270);
    CHECK(timer[timer_minutes] == -90);
    timer.gauge->click(left_knob_left, right);
    timer.gauge->click(left_knob_left, left);  // running
    timer.seconds_pass(59);
    timer.hold();
    CHECK(timer[timer_hours] == 269.5);
    CHECK(timer[timer_minutes] == 59 * 6 - 90);
    timer.next_second();
    timer.hold();
    CHECK(timer[timer_hours] == 270);
    CHECK(timer[timer_minutes] == -90);
    timer.next_second();
    timer.hold();
    CHECK(timer[timer_hours] == -90);
    timer.seconds_pass(60);
    timer.hold();
    CHECK(timer[timer_minutes] == -84);
}

TEST_CASE("the left knob sets the time and the timer by whole minutes") {
    struct Case {
        const char* what;
        double hours, minutes;
        int seconds_in;  // seconds passed after set-up (the first tick included)
        Knob half;
        std::uint32_t flags;
        double hour_hand, minute_hand;  // after the click
        double timer_hours_hand, timer_minutes_hand;
    };
    const double hours_13_44 = (13 + 44 / 60.0) * 30 - 90;
    const Case cases[] = {
        {"back a minute", 13, 45, 1, left_knob_left, right, hours_13_44, 44 * 6 - 90, 270, -90},
        {"forward a minute", 13, 45, 1, left_knob_right, right, (13 + 46 / 60.0) * 30 - 90, 46 * 6 - 90, -89.5, -84},
        {"30 seconds back a minute is the end of the day", 0, 0, 30, left_knob_left, right, 630, -90, 270, -90},
        {"20 seconds before the end forward a minute is 0", 23, 59, 40, left_knob_right, right, -90, -90, -89.5, -84},
        {"any flags but exactly a left click set the time", 13, 45, 1, left_knob_left, left | mouse_flag::repeat,
         hours_13_44, 44 * 6 - 90, 270, -90},
        {"a left click on the left half leaves the time", 13, 45, 1, left_knob_left, left, (13 + 45 / 60.0) * 30 - 90,
         180, -90, -90},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        Clock clock(c.hours, c.minutes);
        clock.seconds_pass(c.seconds_in);
        CHECK(clock.gauge->click(c.half, c.flags) == 1u);
        clock.hold();
        CHECK(clock[hour] == doctest::Approx(c.hour_hand));
        CHECK(clock[minute] == c.minute_hand);
        CHECK(clock[timer_hours] == c.timer_hours_hand);
        CHECK(clock[timer_minutes] == c.timer_minutes_hand);
    }

    // The timer moves with the time in every state. Reset: a minute forward, and it
    // starts from there.
    Clock reset(12, 0);
    reset.gauge->click(left_knob_right, right);
    reset.hold();
    CHECK(reset[timer_minutes] == -84);
    CHECK(reset[timer_window] == 0);
    reset.gauge->click(left_knob_right, left);
    reset.seconds_pass(60);
    reset.hold();
    CHECK(reset[timer_minutes] == -78);

    // Stopped at 75 seconds, three minutes forward with the button held.
    Clock clock(12, 0);
    clock.gauge->click(left_knob_left, left);
    clock.seconds_pass(75);
    clock.gauge->click(left_knob_left, left);
    clock.gauge->click(left_knob_right, right, 2);  // held: three minutes forward
    clock.hold();
    CHECK(clock[timer_minutes] == 4 * 6 - 90);
    CHECK(clock[minute] == 4 * 6 - 90);
    CHECK(clock[timer_window] == 2);
}

TEST_CASE("each half of the left knob wraps one way only, after either action") {
    // 25:00 from the host is beyond the day; the knob brings it back only where its half
    // tests that side, the stopwatch button included.
    struct Case {
        Knob half;
        std::uint32_t flags;
        double hour_hand;
    };
    const Case cases[] = {
        {left_knob_right, left, -90},                       // button, then above the day: 0
        {left_knob_right, right, -90},                      // forward a minute, above the day: 0
        {left_knob_left, left, 25 * 30 - 90},               // button; the left half tests only below 0
        {left_knob_left, right, (24 + 59 / 60.0) * 30 - 90},  // back a minute, still above the day
    };
    for (const Case& c : cases) {
        CAPTURE(c.half);
        CAPTURE(c.flags);
        Clock clock(25, 0);
        clock.stop();
        clock.gauge->click(c.half, c.flags);
        clock.hold();
        CHECK(clock[hour] == doctest::Approx(c.hour_hand));
    }
}

TEST_CASE("the clock's gauge callback acts on service id 4 only") {
    test::LoadedModule loaded("mainpanel");
    loaded.services.tokens.set(3, 13);
    const host::GaugeDecl& decl = loaded.module->gauge("Hodiny");
    for (std::int32_t id : {0, 1, 2, 3, 5, 6, 7, -1, 0x7FFFFFFF, std::numeric_limits<std::int32_t>::min()})
        decl.callback(decl.header, id, 0xFFFFFFFF);
    CHECK(loaded.services.token_lookups.empty());

    host::Gauge clock(*loaded.module, decl, loaded.services);
    loaded.services.tokens.set(5, 80);  // no tick: the hands show the time as set
    clock.update();
    CHECK(clock.element(hour).value == -90);
    decl.callback(decl.header, 4, 0);
    clock.update();
    CHECK(clock.element(hour).value == 13 * 30 - 90);
}

TEST_CASE("the clock is defined for any host value") {
    const double odd_values[] = {not_a_number, infinity, -infinity, 1e308, -1e308, 2147483647.0, -2147483648.0,
                                 1e10,         255.9,    256,       -1};

    // NaN hours or minutes count as 0.
    Clock nan_clock(not_a_number, not_a_number);
    nan_clock.stop();
    nan_clock.hold();
    CHECK(nan_clock[hour] == -90);
    CHECK(nan_clock[minute] == -90);

    for (double v : odd_values) {
        CAPTURE(v);
        Clock clock(v, v);
        clock.gauge->click(left_knob_left, left);
        clock.gauge->click(right_knob_left, left);
        for (double second : odd_values) {
            clock.loaded.services.tokens.set(5, second);
            clock.hold();
            for (Knob k : {left_knob_left, left_knob_right, right_knob_left, right_knob_right})
                clock.gauge->click(k, right);
            clock.hold();
        }
        for (std::size_t i = timer_window; i < clock.gauge->element_count(); ++i) {
            CAPTURE(i);
            CHECK(std::isfinite(clock.gauge->element(i).value));
        }
        CHECK(clock[chrono_seconds] >= -90);
        CHECK(clock[chrono_seconds] < 270);
    }

    // A host second that no 8-bit whole number equals (NaN, a fraction) ticks every update.
    for (double second : {not_a_number, 10.5}) {
        CAPTURE(second);
        Clock clock;
        clock.gauge->click(right_knob_left, left);
        clock.loaded.services.tokens.set(5, second);
        for (int i = 0; i < 3; ++i) clock.hold();
        CHECK(clock[chrono_seconds] == 3 * 6 - 90);
    }
    // Whole seconds beyond 8 bits are stored modulo 256: 300 is kept as 44.
    Clock clock;
    clock.gauge->click(right_knob_left, left);
    clock.loaded.services.tokens.set(5, 300);
    clock.hold();
    clock.loaded.services.tokens.set(5, 44);
    clock.hold();
    CHECK(clock[chrono_seconds] == 1 * 6 - 90);
}
