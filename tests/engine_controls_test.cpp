// The engine controls: each control's behaviour through the host contract (their
// declarations are in the module's listing).
#include <doctest/doctest.h>

#include <limits>
#include <optional>

#include "harness.h"

using namespace test;

namespace {

// Sets the flags and the magneto the starter asks for, through the gauges that own them.
struct StarterConditions {
    bool starter_switch;
    bool master_switch;
    bool compressor;
    std::int32_t magneto_token;
};

void set_up(test::LoadedModule& loaded, const StarterConditions& c) {
    if (c.starter_switch) loaded.started("Spinac_starter").click(0, left);
    if (c.master_switch) loaded.started("Spinac_hlavni").click(0, left);
    if (c.compressor) loaded.started("Kompresor").click(0, left);
    loaded.services.tokens.set_integer(132, c.magneto_token);
    loaded.started("Magneta").update();
}

}  // namespace

TEST_CASE("engine control gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("mainpanel");
    call_with_every_service_id(loaded, {"Plyn", "Vrtule", "Smes", "Vetrani", "Kompresor", "Magneta", "Starter",
                                        "Nastrik", "Pumpa", "Kontrola pitot"});
    check_host_untouched(loaded);
}

TEST_CASE("the throttle and propeller levers show the host's lever and step it") {
    struct Lever {
        const char* gauge;
        std::uint32_t token;
        double travel;  // pixels down at 0
        std::uint32_t up, down;
    };
    for (const Lever& lever : {Lever{"Plyn", 128, 95, 0x1003E, 0x10042}, Lever{"Vrtule", 129, 44, 0x100E9, 0x100EB}}) {
        CAPTURE(lever.gauge);
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(lever.gauge);
        struct Reading {
            double token;
            double pixels_down;
        };
        for (const Reading& r : {Reading{0, lever.travel}, Reading{16383, 0}, Reading{16383.0 / 2, lever.travel / 2},
                                 Reading{16383.0 / 4, lever.travel * 3 / 4}}) {
            CAPTURE(r.token);
            loaded.services.tokens.set(lever.token, r.token);
            gauge.update();
            CHECK(gauge.element(1).y_shift == doctest::Approx(r.pixels_down).epsilon(1e-12));
            CHECK(gauge.element(1).x_shift == 0);
        }
        loaded.services.tokens.set(lever.token, 16383);
        gauge.update();
        CHECK(gauge.element(1).y_value == 0);  // exactly at the top

        // Each click and each repeat while held asks the host for one step.
        CHECK(gauge.click(0, left, 2) == 1u);
        CHECK(loaded.services.key_events ==
              std::vector<host::KeyEventSent>{{lever.up, 0}, {lever.up, 0}, {lever.up, 0}});
        loaded.services.key_events.clear();
        CHECK(gauge.click(1, left) == 1u);
        CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{lever.down, 0}});
        CHECK(gauge.click(0, right) == std::nullopt);
        CHECK(gauge.click(1, right) == std::nullopt);
    }
}

TEST_CASE("the mixture knob turns in steps of 300 within 0 to 16383 and tells the host nothing") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge mixture = loaded.started("Smes");
    mixture.update();
    CHECK(mixture.element(1).value == 30);  // position 0 at load

    constexpr std::size_t up = 0, down = 1;
    struct Step {
        std::size_t area;
        int clicks;
        double degrees;  // after the clicks: 30 - position / 266, whole
    };
    const Step steps[] = {
        {up, 1, 29},      // 300
        {up, 53, -30},    // 54 × 300 = 16200
        {up, 1, -31},     // 16500, held at 16383
        {up, 5, -31},     // stays there
        {down, 1, -30},   // 16083
        {down, 53, 30},   // 183
        {down, 1, 30},    // -117, held at 0
        {up, 1, 29},      // 300 again: the knob did stop at 0
        {down, 3, 30},    // held at 0
    };
    for (const Step& s : steps) {
        CAPTURE(s.area);
        CAPTURE(s.clicks);
        CHECK(mixture.click(s.area, left, s.clicks - 1) == 1u);
        mixture.update();
        CHECK(mixture.element(1).value == s.degrees);
    }
    CHECK(loaded.services.key_events.empty());
    CHECK(loaded.services.token_lookups.empty());
}

TEST_CASE("the ventilation knob moves down as the vent opens, within 0 to 100") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge vent = loaded.started("Vetrani");
    constexpr std::size_t open = 0, close = 1;  // the lower area opens, the upper closes
    struct Step {
        std::size_t area;
        int clicks;
        double pixels_down;
    };
    const Step steps[] = {
        {open, 1, 1.1}, {open, 49, 55}, {open, 1, 55}, {close, 1, 53.9}, {close, 49, 0}, {close, 1, 0}, {open, 1, 1.1},
    };
    vent.update();
    CHECK(vent.element(1).y_shift == 0);
    for (const Step& s : steps) {
        CAPTURE(s.area);
        CAPTURE(s.clicks);
        CHECK(vent.click(s.area, left, s.clicks - 1) == 1u);
        vent.update();
        CHECK(vent.element(1).y_shift == doctest::Approx(s.pixels_down).epsilon(1e-12));
    }
    CHECK(loaded.services.key_events.empty());
}

TEST_CASE("the compressor knob flips with each click and shows it at the next update") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge compressor = loaded.started("Kompresor");
    compressor.update();
    CHECK(compressor.element(1).shown_bitmap == 4199);  // lower position at load
    for (std::int32_t expected : {4200, 4199, 4200}) {
        CHECK(compressor.click(0, left) == 1u);
        CHECK(compressor.element(1).shown_bitmap != expected);  // not before the update
        compressor.update();
        CHECK(compressor.element(1).shown_bitmap == expected);
    }
    CHECK(compressor.click(0, right) == std::nullopt);
    CHECK(loaded.services.key_events.empty());
}

TEST_CASE("the magneto key shows the marked positions and holds the last one at the host's 4") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge magneto = loaded.started("Magneta");
    struct Reading {
        std::int32_t token;
        double shown;  // the key: 4160 + shown
    };
    const Reading readings[] = {
        {4, 0},  // nothing marked yet: the position at load
        {0, 0}, {1, 1}, {2, 2}, {3, 3},
        {4, 3},  // the unmarked fifth position: the key stays at both
        {7, 0},  // no position at all: 0 is shown, but the stored 3 is kept
        {4, 3},  // ... as the next 4 shows
        {1, 1},
        {-1, 0}, {5, 0}, {std::numeric_limits<std::int32_t>::min(), 0}, {std::numeric_limits<std::int32_t>::max(), 0},
        {4, 1},
    };
    for (const Reading& r : readings) {
        CAPTURE(r.token);
        loaded.services.tokens.set_integer(132, r.token);
        loaded.services.token_lookups.clear();
        magneto.update();
        CHECK(magneto.element(1).value == r.shown);
        CHECK(magneto.element(1).shown_bitmap == 4160 + static_cast<std::int32_t>(r.shown));
        CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{132});
    }
    CHECK(loaded.services.key_events.empty());
}

TEST_CASE("the magneto clicks step from the position the key last showed, never past either end") {
    constexpr std::size_t up = 0, down = 1;  // right half toward both, left half toward 0
    struct Case {
        std::int32_t shown_token;  // token 132 at the last update
        std::int32_t token_now;    // changed since, without an update
        std::vector<std::uint32_t> up_sends, down_sends;
    };
    const Case cases[] = {
        {0, 0, {0x10063}, {}},
        {1, 1, {0x10063}, {0x10062}},
        {2, 2, {0x10063}, {0x10062}},
        {3, 3, {}, {0x10062}},
        {3, 0, {}, {0x10062}},       // the stored 3 decides, not the host's 0
        {0, 3, {0x10063}, {}},       // and the stored 0, not the host's 3
        {4, 4, {0x10063}, {}},       // 4 right after load: the stored 0
        {9, 9, {0x10063}, {}},       // an unknown position leaves the stored 0
    };
    for (const Case& c : cases) {
        CAPTURE(c.shown_token);
        CAPTURE(c.token_now);
        test::LoadedModule loaded("mainpanel");
        host::Gauge magneto = loaded.started("Magneta");
        loaded.services.tokens.set_integer(132, c.shown_token);
        magneto.update();
        loaded.services.tokens.set_integer(132, c.token_now);
        loaded.services.token_lookups.clear();

        CHECK(magneto.click(up, left, 3) == 1u);  // held: no repeat
        CHECK(loaded.key_events() == c.up_sends);
        loaded.services.key_events.clear();
        CHECK(magneto.click(down, left) == 1u);
        CHECK(loaded.key_events() == c.down_sends);
        CHECK(loaded.services.token_lookups.empty());
        CHECK(magneto.click(up, right) == std::nullopt);
        CHECK(magneto.click(down, right) == std::nullopt);
    }
}

TEST_CASE("the starter engages only with its switch, the master switch, the compressor and both magnetos") {
    struct Case {
        const char* what;
        StarterConditions conditions;
        bool engages;
    };
    const Case cases[] = {
        {"all four", {true, true, true, 3}, true},
        {"starter switch off", {false, true, true, 3}, false},
        {"master switch off", {true, false, true, 3}, false},
        {"compressor off", {true, true, false, 3}, false},
        {"one magneto", {true, true, true, 2}, false},
        {"magnetos off", {true, true, true, 0}, false},
        {"the unmarked position straight after load", {true, true, true, 4}, false},  // the stored 0
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        test::LoadedModule loaded("mainpanel");
        set_up(loaded, c.conditions);
        host::Gauge starter = loaded.started("Starter");
        loaded.services.key_events.clear();
        CHECK(starter.click(0, left, 3) == 1u);  // a press and three repeats while held
        const std::vector<std::uint32_t> sent(c.engages ? 4 : 0, 0x101EB);
        CHECK(loaded.key_events() == sent);
        for (const host::KeyEventSent& e : loaded.services.key_events) CHECK(e.argument == 0);
        starter.update();
        CHECK(starter.element(1).value == 0);  // pressed, whatever it started
        CHECK(starter.click(0, right) == std::nullopt);
    }

    // The magneto key held at both by the host's unmarked position still counts as both.
    test::LoadedModule loaded("mainpanel");
    set_up(loaded, {true, true, true, 3});
    loaded.services.tokens.set_integer(132, 4);
    loaded.started("Magneta").update();
    loaded.services.key_events.clear();
    loaded.started("Starter").click(0, left);
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x101EB});
}

TEST_CASE("push buttons show pressed for 11 updates after the last press") {
    struct Button {
        const char* gauge;
        std::int32_t pressed_bitmap;
    };
    for (const Button& b : {Button{"Starter", 4165}, Button{"Kontrola pitot", 4194}}) {
        CAPTURE(b.gauge);
        test::LoadedModule loaded("mainpanel");
        host::Gauge button = loaded.started(b.gauge);
        button.update();
        CHECK(button.element(1).value == 1);  // released at load
        // Released selects the id after the pressed image: no bitmap of the module, so
        // only the background's released button shows.
        CHECK(button.element(1).shown_bitmap == b.pressed_bitmap + 1);
        CHECK_FALSE(loaded.module->bitmap_resource(static_cast<std::uint32_t>(b.pressed_bitmap + 1)).has_value());

        auto expect_pressed_for_11_updates = [&] {
            for (int update = 1; update <= 11; ++update) {
                CAPTURE(update);
                button.update();
                CHECK(button.element(1).value == 0);
                CHECK(button.element(1).shown_bitmap == b.pressed_bitmap);
            }
            button.update();
            CHECK(button.element(1).value == 1);
            button.update();
            CHECK(button.element(1).value == 1);
        };
        CHECK(button.click(0, left) == 1u);
        expect_pressed_for_11_updates();

        // A press midway starts the count again; so does each repeat while held.
        CHECK(button.click(0, left) == 1u);
        for (int update = 0; update < 6; ++update) button.update();
        CHECK(button.click(0, left) == 1u);
        expect_pressed_for_11_updates();
        CHECK(button.click(0, left, 5) == 1u);
        expect_pressed_for_11_updates();
    }
}

TEST_CASE("the primer sends one prime per click, held or not") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge primer = loaded.started("Nastrik");
    CHECK(primer.click(0, left, 5) == 1u);
    CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{0x10328, 0}});
    CHECK(primer.click(0, right) == std::nullopt);
    CHECK(primer.tooltip_at({25, 15}).help_id == 0xA03D);
}

TEST_CASE("the pump handle comes back 2 pixels an update after each stroke") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge pump = loaded.started("Pumpa");
    pump.update();
    CHECK(pump.element(1).y_shift == 0);

    auto expect_return_from_32 = [&] {
        for (double pixels = 30; pixels >= 0; pixels -= 2) {
            CAPTURE(pixels);
            pump.update();
            CHECK(pump.element(1).y_shift == pixels);
        }
        pump.update();
        CHECK(pump.element(1).y_shift == 0);
    };
    CHECK(pump.click(0, left) == 1u);
    expect_return_from_32();

    // A stroke midway, or held with repeats, pushes the handle back to 32.
    CHECK(pump.click(0, left) == 1u);
    pump.update();
    pump.update();
    CHECK(pump.element(1).y_shift == 28);
    CHECK(pump.click(0, left, 4) == 1u);
    expect_return_from_32();
    CHECK(loaded.services.key_events.empty());
}
