// The gyro and direction instruments: the gyros' caging, locking and power, and the turn
// indicator and compass through the host contract (their declarations are in the
// module's listing).
#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "harness.h"

using namespace test;

namespace {

void switch_on(test::LoadedModule& loaded, const char* module_switch) {
    CHECK(loaded.started(module_switch).click(0, left) == 1u);
}

}  // namespace

namespace {

// The attitude indicator with the converter switch and the host's attitude and power.
struct AttitudeIndicator {
    test::LoadedModule loaded{"mainpanel"};
    host::Gauge horizont = loaded.started("Horizont");
    host::Gauge converter = loaded.started("Spinac_menic");

    void attitude(double pitch, double bank) {
        loaded.services.tokens.set(78, pitch);
        loaded.services.tokens.set(80, bank);
    }
    void power(bool converter_on, double electrical = 1.0) {
        converter.update();
        if ((converter.element(1).value == 1) != converter_on) CHECK(converter.click(0, left) == 1u);
        loaded.services.tokens.set(755, electrical);
    }
    void caging_knob() { CHECK(horizont.click(0, left) == 1u); }
    // The card after one update: pitch and bank, as the callbacks return them.
    std::pair<double, double> card() {
        horizont.update();
        const host::ElementState& card = horizont.element(1);
        CHECK(card.y_shift == card.y_value * -1.8666666);
        CHECK(card.angle == -card.rotation_value);
        return {card.y_value, card.rotation_value};
    }
    // Holds of the given attitude: freed level, then caged at it.
    void hold(double pitch, double bank) {
        power(true);
        attitude(0, 0);
        caging_knob();
        attitude(pitch, bank);
        caging_knob();
    }
};

}  // namespace

TEST_CASE("the attitude indicator starts caged and level") {
    AttitudeIndicator a;
    a.power(true);
    a.attitude(10, 20);
    for (int i = 0; i < 3; ++i) CHECK(a.card() == std::pair{0.0, 0.0});
    CHECK(a.horizont.element(2).value == 0);
    CHECK(a.horizont.element(2).shown_bitmap == 4128);  // the caging flag
}

TEST_CASE("a caged or unpowered attitude gyro creeps toward level") {
    struct Case {
        double hold;
        std::vector<double> shown;
    };
    // Below 0 the hold gains 1, then above 0 it loses 1: between -1 and 0 it comes back
    // to where it was.
    const Case cases[] = {
        {3.4, {2.4, 1.4, 0.4, -0.6, -0.6, -0.6}},
        {-2, {-1, 0, 0, 0}},
        {-0.5, {-0.5, -0.5}},
        {0.5, {-0.5, -0.5}},
        {0, {0, 0}},
    };
    enum class Why { caged, converter_off, no_electrical_power };
    for (Why why : {Why::caged, Why::converter_off, Why::no_electrical_power}) {
        for (const Case& c : cases) {
            CAPTURE(static_cast<int>(why));
            CAPTURE(c.hold);
            AttitudeIndicator a;
            a.hold(c.hold, c.hold);
            if (why != Why::caged) {
                a.caging_knob();  // freed, then the power goes
                if (why == Why::converter_off) a.power(false);
                else a.power(true, 0.0);
            }
            a.attitude(33, 44);  // the aircraft plays no part
            double last_pitch = c.hold;
            for (double shown : c.shown) {
                const auto [pitch, bank] = a.card();
                CHECK(pitch == doctest::Approx(shown));
                CHECK(bank == pitch);  // the bank hold settles the same way
                last_pitch = pitch;
            }
            // Once settled it stays bit for bit.
            CHECK(a.card().first == last_pitch);
        }
    }
}

TEST_CASE("caged at an attitude that is none, the gyro holds level and then works as ever") {
    // Each of these once stayed held for good: settling by 1 never moves NaN, an
    // infinity or a number beyond 2^53, and 1e300 would take longer than the universe.
    for (double wild : {not_a_number, infinity, -infinity, 9007199254740994.0, 1e300, -361.0}) {
        CAPTURE(wild);
        AttitudeIndicator a;
        a.hold(wild, wild);
        CHECK(a.card() == std::pair{0.0, 0.0});
        a.attitude(5, 5);
        a.caging_knob();  // freed: the card shows the hold, then follows the aircraft
        CHECK(a.card() == std::pair{0.0, 0.0});
        a.attitude(8, -5);
        CHECK(a.card() == std::pair{3.0, -10.0});
    }
    // A sane attitude just inside a turn is held as it is.
    AttitudeIndicator a;
    a.hold(360, -360);
    CHECK(a.card() == std::pair{359.0, -359.0});
}

TEST_CASE("freeing the attitude gyro fixes offsets that caging undoes") {
    AttitudeIndicator a;
    a.power(true);
    a.attitude(10, 20);
    a.caging_knob();  // freed with both holds at 0
    CHECK(a.card() == std::pair{0.0, 0.0});
    CHECK(a.horizont.element(2).shown_bitmap == 4129);  // no such image: no flag drawn
    a.attitude(15, 27);
    CHECK(a.card() == std::pair{5.0, 7.0});

    // Caged here it holds what it showed, and creeps from there.
    a.caging_knob();
    CHECK(a.card() == std::pair{4.0, 6.0});
    CHECK(a.horizont.element(2).shown_bitmap == 4128);
    // Freed again, it goes on from the hold and follows the host's changes.
    a.attitude(-30, 100);
    a.caging_knob();
    CHECK(a.card() == std::pair{4.0, 6.0});
    a.attitude(-28, 90);
    CHECK(a.card() == std::pair{6.0, -4.0});
}

TEST_CASE("power lost while free shows the holds; back, the old offsets again") {
    AttitudeIndicator a;
    a.power(true);
    a.attitude(10, 20);
    a.caging_knob();
    a.attitude(12, 25);
    CHECK(a.card() == std::pair{2.0, 5.0});
    a.power(true, 0.0);
    CHECK(a.card() == std::pair{0.0, 0.0});  // the holds left from load
    a.power(false);
    CHECK(a.card() == std::pair{0.0, 0.0});
    a.power(true, -0.25);  // any non-zero reading is power
    CHECK(a.card() == std::pair{2.0, 5.0});
}

TEST_CASE("the free card stops at 60 degrees of pitch and never in bank") {
    struct Case {
        double pitch, bank;
        double shown_pitch, shown_bank;
    };
    const Case cases[] = {
        {75, 200, 60, 200}, {-61, -500, -60, -500}, {60, 0, 60, 0}, {-60, 0, -60, 0}, {infinity, 0, 60, 0}, {-infinity, 0, -60, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.pitch);
        AttitudeIndicator a;
        a.power(true);
        a.caging_knob();  // freed level: no offsets
        a.attitude(c.pitch, c.bank);
        CHECK(a.card() == std::pair{c.shown_pitch, c.shown_bank});
    }
    // Caged at 75 the hold keeps the whole 75.
    AttitudeIndicator a;
    a.hold(75, 0);
    CHECK(a.card().first == 74);
}

TEST_CASE("each card callback fetches the electrical power, whatever it then does") {
    for (bool caged : {true, false}) {
        CAPTURE(caged);
        AttitudeIndicator a;
        a.power(true);
        if (!caged) a.caging_knob();
        a.loaded.services.token_lookups.clear();
        a.card();
        CHECK(a.loaded.services.token_lookups == std::vector<std::uint32_t>{755, 755});
    }
}

TEST_CASE("the caging knob reads bank then pitch and works without power") {
    AttitudeIndicator a;
    a.attitude(10, 20);
    a.caging_knob();
    CHECK(a.loaded.services.token_lookups == std::vector<std::uint32_t>{80, 78});
    a.power(true);
    CHECK(a.card() == std::pair{0.0, 0.0});  // freed unpowered at 10, 20: offsets -10, -20
    a.attitude(11, 22);
    CHECK(a.card() == std::pair{1.0, 2.0});
    CHECK(a.horizont.click(0, right) == std::nullopt);  // left click only
}

TEST_CASE("the attitude indicator's ball") {
    struct Case {
        double deflection;
        double across, down;
    };
    const Case cases[] = {
        {127, 43, -8.89}, {-127, -43, -8.89}, {50, 30, -3.5}, {-50, -30, -3.5}, {71, 42.6, -4.97}, {0, 0, 0},
    };
    test::LoadedModule loaded("mainpanel");
    host::Gauge horizont = loaded.started("Horizont");
    for (const Case& c : cases) {
        CAPTURE(c.deflection);
        loaded.services.tokens.set(69, c.deflection);
        horizont.update();
        const host::ElementState& ball = horizont.element(3);
        CHECK(ball.x_shift == doctest::Approx(c.across));
        CHECK(ball.y_shift == doctest::Approx(c.down));
    }
}

TEST_CASE("the miniature aircraft knob stops at 40 pixels either way") {
    test::LoadedModule loaded("mainpanel");  // no power needed
    host::Gauge horizont = loaded.started("Horizont");
    struct Turn {
        std::size_t area;  // 1 up, 2 down
        int held_repeats;
        double offset;
    };
    const Turn turns[] = {{1, 0, 1}, {1, 4, 6}, {1, 50, 40}, {1, 0, 40}, {2, 0, 39}, {2, 100, -40}, {2, 3, -40}, {1, 0, -39}};
    for (const Turn& t : turns) {
        CHECK(horizont.click(t.area, left, t.held_repeats) == 1u);
        horizont.update();
        CHECK(horizont.element(4).y_value == t.offset);
        CHECK(horizont.element(4).y_shift == t.offset);
        CHECK(horizont.element(4).x_shift == 0);
    }
}

namespace {

// The directional gyro, started with the host heading given.
struct DirectionalGyro {
    explicit DirectionalGyro(double host_heading) { loaded.services.tokens.set(84, host_heading); }

    test::LoadedModule loaded{"mainpanel"};
    host::Gauge converter = loaded.started("Spinac_menic");
    host::Gauge gyro{*loaded.module, "Gyrokompas", loaded.services};

    void start() { gyro.start(); }
    void power() {
        CHECK(converter.click(0, left) == 1u);
        loaded.services.tokens.set(755, 1.0);
    }
    void heading(double host_heading) { loaded.services.tokens.set(84, host_heading); }
    void knob_right(int held_repeats = 0) { CHECK(gyro.click(0, left, held_repeats) == 1u); }
    void knob_left(int held_repeats = 0) { CHECK(gyro.click(1, left, held_repeats) == 1u); }
    void lock(std::uint32_t mouse_flags) { CHECK(gyro.click(2, mouse_flags) == 1u); }
    double pointer() {
        gyro.update();
        return gyro.element(3).value;
    }
    double index() {
        gyro.update();
        return gyro.element(2).value;
    }
    std::string tooltip() { return gyro.tooltip_at({10, 10}).text.value_or("(help id)"); }
};

}  // namespace

TEST_CASE("the directional gyro is aligned with the host's heading at start, toward zero") {
    struct Case {
        double host_heading;
        double pointer;
    };
    const Case cases[] = {{123.9, 123}, {359.99, 359}, {-0.7, 0}, {-1.5, 359}, {360, 0}, {719, 359}, {not_a_number, 0}};
    for (const Case& c : cases) {
        CAPTURE(c.host_heading);
        DirectionalGyro g(c.host_heading);
        g.start();
        CHECK(g.loaded.services.token_lookups == std::vector<std::uint32_t>{84});
        CHECK(g.pointer() == c.pointer);
        CHECK(g.gyro.element(3).angle == c.pointer);  // drawn pointing up: the angle is the heading
        CHECK(g.index() == 15);
    }
    // Without service id 2 the pointer stays at 0; the other ids do nothing.
    DirectionalGyro g(123.9);
    for (std::int32_t id : {0, 4, 6, 7, -2}) g.gyro.declaration().callback(g.gyro.declaration().header, id, 0);
    CHECK(g.loaded.services.token_lookups.empty());
    CHECK(g.pointer() == 0);
}

TEST_CASE("locked, the directional gyro stands still and its knob sets the pointer") {
    DirectionalGyro g(100);
    g.start();
    g.power();
    g.heading(140);
    CHECK(g.pointer() == 100);
    g.knob_right();
    CHECK(g.pointer() == 101);
    g.knob_right(4);
    CHECK(g.pointer() == 106);
    g.knob_left(6);
    CHECK(g.pointer() == 99);
    g.knob_left(98);  // 99 clicks down to 0
    CHECK(g.pointer() == 0);
    g.knob_left();
    CHECK(g.pointer() == 359);
    g.knob_right();
    CHECK(g.pointer() == 0);
    CHECK(g.index() == 15);
    // Unlocking now does not catch up with the host's turn made while locked.
    g.lock(left);
    g.heading(150);
    CHECK(g.pointer() == 10);
}

TEST_CASE("unlocked and powered, the directional gyro follows the host's changes of heading") {
    DirectionalGyro g(359.7);
    g.start();
    g.power();
    g.lock(left);
    CHECK(g.pointer() == 359);
    struct Step {
        double host_heading;
        double pointer;
    };
    // 359 → 2 adds -357 and wraps once to 2.
    const Step steps[] = {{2.2, 2}, {10.9, 10}, {350, 350}, {-0.5, 0}, {-3, 357}, {359, 359}};
    for (const Step& s : steps) {
        CAPTURE(s.host_heading);
        g.heading(s.host_heading);
        CHECK(g.pointer() == s.pointer);
    }
    // The knob now sets the course index, wrapping once either way.
    g.knob_right();
    CHECK(g.index() == 16);
    g.knob_left(16);  // 17 clicks: 16 → -1 → 359
    CHECK(g.index() == 359);
    g.knob_right();
    CHECK(g.index() == 0);
    CHECK(g.pointer() == 359);
}

TEST_CASE("an unlocked directional gyro without power loses the heading changes") {
    for (bool converter_on : {false, true}) {
        CAPTURE(converter_on);
        DirectionalGyro g(90);
        g.start();
        g.lock(left);
        g.power();
        if (converter_on) g.loaded.services.tokens.set(755, 0.0);
        else CHECK(g.converter.click(0, left) == 1u);  // electrical power, converter off
        g.heading(100);
        CHECK(g.pointer() == 90);
        g.heading(110);
        CHECK(g.pointer() == 90);
        if (converter_on) g.loaded.services.tokens.set(755, 1.0);
        else CHECK(g.converter.click(0, left) == 1u);
        g.heading(115);
        CHECK(g.pointer() == 95);  // only the change since the last update counts
    }
}

TEST_CASE("the directional gyro's lock answers only a plain left or right click") {
    DirectionalGyro g(123.4);
    g.start();
    g.index();  // aligned pointer and index on the tooltip
    CHECK(g.tooltip() == "123 deg (15 deg) / Locked");
    struct Press {
        std::uint32_t flags;
        bool locked_after;
    };
    const Press presses[] = {
        {left, false}, {right | left, false}, {right, true}, {right | left, true}, {left | mouse_flag::repeat, true},
        {left, false}, {right | mouse_flag::left_drag, false}, {right, true},
    };
    for (const Press& p : presses) {
        CAPTURE(p.flags);
        g.lock(p.flags);
        CHECK(g.tooltip() == (p.locked_after ? "123 deg (15 deg) / Locked" : "123 deg (15 deg)"));
    }
    g.knob_right(2);
    CHECK(g.tooltip() == "126 deg (15 deg) / Locked");
}

TEST_CASE("non-numbers and huge host headings are defined and a single one is undone") {
    for (double bad : {not_a_number, infinity, -infinity, 1e308, -1e308, 3e9, -3e9}) {
        CAPTURE(bad);
        DirectionalGyro g(10);
        g.start();
        g.power();
        g.lock(left);
        CHECK(g.pointer() == 10);
        g.heading(bad);
        g.pointer();  // whatever it shows, without overflow
        g.heading(12);
        CHECK(g.pointer() == 12);
    }
    // A heading that is none is no change, even while locked: once such a heading stood
    // as the last one seen and the next sane change sent the pointer to billions of
    // degrees, wrapping back 360 an update.
    for (double bad : {not_a_number, infinity, 1e300, -3e9}) {
        CAPTURE(bad);
        DirectionalGyro g(10);
        g.start();
        g.power();
        g.heading(bad);
        CHECK(g.pointer() == 10);
        g.lock(left);
        g.heading(25);
        CHECK(g.pointer() == 25);
    }
    for (double bad : {not_a_number, 1e300}) {
        CAPTURE(bad);
        DirectionalGyro g(bad);  // never aligned: the pointer stays at 0 until the gyro follows
        g.start();
        CHECK(g.pointer() == 0);
        g.power();
        g.lock(left);
        g.heading(100);
        CHECK(g.pointer() == 100);
        g.heading(90);
        CHECK(g.pointer() == 90);
    }
    // Aligned at a saturated heading, the locked pointer's knob wraps around the int range.
    for (double bad : {1e308, -1e308}) {
        CAPTURE(bad);
        DirectionalGyro g(bad);
        g.start();
        g.knob_right(3);
        g.knob_left(3);
        g.pointer();
        g.tooltip();
    }
}

TEST_CASE("the turn needle needs the master switch and electrical power") {
    struct Case {
        bool master;
        double electrical;
        double turn;
        double angle;
    };
    const Case cases[] = {
        {false, 1, 2000, 0}, {false, 1, -1400, 0}, {true, 0, 2000, 0},    {true, 1, 2000, 35},
        {true, 1, -1400, -35}, {true, 1, 400, 10}, {true, -1, -1000, -25}, {true, 1, 1400, 35},
    };
    for (const Case& c : cases) {
        CAPTURE(c.master);
        CAPTURE(c.electrical);
        CAPTURE(c.turn);
        test::LoadedModule loaded("mainpanel");
        host::Gauge turn = loaded.started("Zatackomer");  // no gauge callback to call
        if (c.master) switch_on(loaded, "Spinac_hlavni");
        loaded.services.tokens.set(755, c.electrical);
        loaded.services.tokens.set(70, c.turn);
        loaded.services.token_lookups.clear();
        turn.update();
        CHECK(turn.element(2).value == c.angle);
        CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{755});
    }
}

TEST_CASE("the turn indicator's ball folds a right deflection over into its own token") {
    struct Case {
        double deflection;
        double across, down;
        double token_after;
    };
    const Case cases[] = {
        {127, 74.0, -6.0, -127}, {-127, -74.0, -6.0, -127}, {10, 5.826771, -0.47244, -10}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.deflection);
        test::LoadedModule loaded("mainpanel");
        host::Gauge turn = loaded.started("Zatackomer");
        loaded.services.tokens.set(69, c.deflection);
        turn.update();
        CHECK(turn.element(1).x_shift == doctest::Approx(c.across).epsilon(1e-6));
        CHECK(turn.element(1).y_shift == doctest::Approx(c.down).epsilon(1e-4));
        const auto& ball = element_as<SliderElement>(turn.declaration().elements[1].header);
        CHECK(ball.y_token_var.value.number == c.token_after);
        CHECK(ball.x_token_var.value.number == c.deflection);  // the other channel's token is its own
    }
}

TEST_CASE("the compass card moves against the heading") {
    struct Case {
        double heading;
        double card;
    };
    const Case cases[] = {{0, 360}, {360, 0}, {90, 270}, {270, 90}, {359.5, 0.5}, {360.5, 0}, {-0.5, 0}, {720, 0}};
    test::LoadedModule loaded("mainpanel");
    host::Gauge compass = loaded.started("Kompas");
    for (const Case& c : cases) {
        CAPTURE(c.heading);
        loaded.services.tokens.set(83, c.heading);
        compass.update();
        CHECK(compass.element(1).value == c.card);
        CHECK(compass.element(1).x_shift == doctest::Approx(c.card / 360));
        CHECK(compass.element(1).y_value == 1);
        CHECK(compass.element(1).y_shift == 0);  // a range of 0 to 0 never moves
    }
    loaded.services.tokens.set(83, 247.8);
    CHECK(compass.tooltip_at({30, 15}).text == "Compass: 247 deg");
}
