// The airframe controls: the indicators' offsets and the key events of the controls
// (their declarations are in the module's listing).
#include <doctest/doctest.h>

#include <limits>
#include <optional>

#include "harness.h"

using namespace test;

// The points (45, 300) and (180, 40) lie far from each gauge's origin. Because the one area covers
// the whole gauge, any point inside it reports the same help id.
TEST_CASE("a trim indicator's only area speaks its help id over the whole gauge") {
    test::LoadedModule loaded("mainpanel");
    CHECK(loaded.started("Vyvazeni").tooltip_at({45, 300}).help_id == 0xAB54);
    CHECK(loaded.started("Smerove_vyvazeni").tooltip_at({180, 40}).help_id == 0xAB79);
}

TEST_CASE("airframe control gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("mainpanel");
    // The harness drives the callback of each of these seven gauges through the service ids.
    // Afterwards the host must show no trace of them: any side effect at any id fails the case.
    call_with_every_service_id(
        loaded, {"Brzda", "Klapky", "Vyvazeni", "Vyvazeni_ovl", "Smerove_vyvazeni", "Smerove_vyvazeni_ovl", "ExitOpen"});
    check_host_untouched(loaded);
}

TEST_CASE("the brake handle is pulled only beyond 30000") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge brake = loaded.started("Brzda");
    struct Reading {
        double token;
        double pixels_down;
    };
    // The brake test is strict, so 30000 leaves the handle up while 30000.000001 moves it 35
    // pixels down. NaN fails the comparison and stays at 0. Positive infinity passes it and gives
    // 35.
    const Reading readings[] = {{0, 0}, {30000, 0}, {30000.000001, 35}, {30001, 35}, {32767, 35},
                                {-32768, 0}, {not_a_number, 0}, {infinity, 35}, {-infinity, 0}};
    for (const Reading& r : readings) {
        CAPTURE(r.token);
        // The token is set before each update, so the update reads the new value.
        loaded.services.tokens.set(323, r.token);
        brake.update();
        CHECK(brake.element(1).y_shift == r.pixels_down);
        // The handle only slides vertically, so the sideways shift must stay 0 for every reading.
        CHECK(brake.element(1).x_shift == 0);
    }
}

TEST_CASE("the flap lever travels 175 pixels over the flap range and stays on its slot") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge flaps = loaded.started("Klapky");
    struct Reading {
        double token;
        double pixels_down;
    };
    // The travel is linear in the token: 16383 gives just under 175 pixels and half of 16383 gives
    // exactly half that. The 1e-13 relative epsilon demands the same double arithmetic, not merely
    // a close picture.
    for (const Reading& r : {Reading{0, 0}, Reading{16383, 174.9999294}, Reading{16383.0 / 2, 174.9999294 / 2}}) {
        CAPTURE(r.token);
        loaded.services.tokens.set(328, r.token);
        flaps.update();
        CHECK(flaps.element(1).y_shift == doctest::Approx(r.pixels_down).epsilon(1e-13));
        // The value stays 0 while the y shift moves, which keeps the lever on its slot.
        CHECK(flaps.element(1).value == 0);
        CHECK(flaps.element(1).x_shift == 0);
    }
}

TEST_CASE("the trim bars follow the trim 50 to 1, held within 10 of the middle") {
    struct Indicator {
        const char* gauge;
        std::uint32_t token;
        bool vertical;
        double half_range;  // the window's range is ± this
    };
    struct Reading {
        double trim;
        double bar;
    };
    // The bar reading is trim × 50, clamped to ±10. For example, 0.1 gives 5, 0.3 would give 15
    // and is clamped to 10, and the infinities clamp to the matching end.
    const Reading readings[] = {
        {0, 0}, {0.1, 5}, {-0.1, -5}, {0.2, 10}, {0.3, 10}, {-1, -10}, {1, 10},
        {1e308, 10}, {-1e308, -10}, {infinity, 10}, {-infinity, -10},
        {not_a_number, 0},  // no number: the bar stays in the middle
    };
    // The vertical window spans ±16 and the horizontal one ±15.
    for (const Indicator& in : {Indicator{"Vyvazeni", 783, true, 16}, Indicator{"Smerove_vyvazeni", 787, false, 15}}) {
        CAPTURE(in.gauge);
        // Each indicator gets a freshly loaded module, so the readings of one cannot leak into the
        // other's host state.
        test::LoadedModule loaded("mainpanel");
        host::Gauge indicator = loaded.started(in.gauge);
        for (const Reading& r : readings) {
            CAPTURE(r.trim);
            loaded.services.tokens.set(in.token, r.trim);
            indicator.update();
            const host::ElementState& bar = indicator.element(1);
            // The vertical indicator carries its reading in y_value with value 0, and the
            // horizontal one the reverse.
            CHECK((in.vertical ? bar.y_value : bar.value) == doctest::Approx(r.bar).epsilon(1e-12));
            CHECK((in.vertical ? bar.value : bar.y_value) == 0);
            // Never at either end of the window.
            const double travel = in.vertical ? bar.y_shift : bar.x_shift;
            // Travel is (bar + half_range) / (2 × half_range). Vertically, bar 10 gives 26/32 =
            // 0.8125 and bar −10 gives 6/32 = 0.1875. Clamping the bar to ±10 therefore keeps
            // travel strictly inside (0, 1).
            CHECK(travel == doctest::Approx((r.bar + in.half_range) / (2 * in.half_range)));
            CHECK(travel > 0);
            CHECK(travel < 1);
        }
    }
}

TEST_CASE("the airframe controls send their key events with argument 0") {
    struct Case {
        const char* gauge;
        std::size_t area;
        std::uint32_t flags;
        int held_repeats;
        // std::nullopt is expected where the click finds no handler, as with right clicks and the
        // directional drag.
        std::optional<std::uint32_t> result;  // 0: the host sent the area's event itself
        // This is the full sequence of key event ids, one entry per event the host recorded.
        std::vector<std::uint32_t> sent;
    };
    // The repeat count differs by control. The brake held for 2 repeats sends 3 events. The exit
    // sends one event even with 3 repeats. A drag with 1 repeat on the lower trim area sends 2.
    const Case cases[] = {
        {"Brzda", 0, left, 2, 1, {0x100D8, 0x100D8, 0x100D8}},
        {"Brzda", 0, right, 0, std::nullopt, {}},
        {"Klapky", 0, left, 2, 0, {0x100DF}},  // no repeat: one step per click
        {"Klapky", 1, left, 0, 0, {0x100DE}},
        {"Klapky", 0, right, 0, std::nullopt, {}},
        {"Vyvazeni_ovl", 1, left, 2, 1, {0x1004F, 0x1004F, 0x1004F}},
        {"Vyvazeni_ovl", 1, drag, 0, 1, {0x1004F}},  // each drag report inside the area
        {"Vyvazeni_ovl", 0, left, 0, 1, {0x10047}},
        {"Vyvazeni_ovl", 0, drag, 1, 1, {0x10047, 0x10047}},
        {"Vyvazeni_ovl", 0, right, 0, std::nullopt, {}},
        {"Smerove_vyvazeni_ovl", 0, left, 2, 0, {0x102E6, 0x102E6, 0x102E6}},
        {"Smerove_vyvazeni_ovl", 1, left, 0, 0, {0x102E7}},
        {"Smerove_vyvazeni_ovl", 1, drag, 0, std::nullopt, {}},
        {"ExitOpen", 0, left, 3, 1, {0x10355}},
        {"ExitOpen", 0, right, 0, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.gauge);
        CAPTURE(c.area);
        CAPTURE(c.flags);
        // A fresh module per case keeps key events from earlier cases out of the recorded list.
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(c.gauge);
        CHECK(gauge.click(c.area, c.flags, c.held_repeats) == c.result);
        CHECK(loaded.key_events() == c.sent);
        // Every recorded event, not only the first, must carry argument 0.
        for (const host::KeyEventSent& e : loaded.services.key_events) CHECK(e.argument == 0);
    }
}

TEST_CASE("the trim hot spots split where their areas do") {
    struct Point {
        const char* gauge;
        PixelPoint at;
        std::vector<std::uint32_t> sent;
    };
    // The upper trim area reaches y 99, rows 100 to 113 belong to no area, and the lower area
    // starts at 114 and still covers (34, 213). The directional trim splits between x 9 and x 10.
    const Point points[] = {
        {"Vyvazeni_ovl", {17, 0}, {0x1004F}},
        {"Vyvazeni_ovl", {17, 99}, {0x1004F}},
        {"Vyvazeni_ovl", {17, 100}, {}},  // the gap between the areas belongs to neither
        {"Vyvazeni_ovl", {17, 113}, {}},
        {"Vyvazeni_ovl", {17, 114}, {0x10047}},
        {"Vyvazeni_ovl", {34, 213}, {0x10047}},
        {"Smerove_vyvazeni_ovl", {9, 10}, {0x102E6}},
        {"Smerove_vyvazeni_ovl", {10, 10}, {0x102E7}},
    };
    for (const Point& p : points) {
        CAPTURE(p.gauge);
        CAPTURE(p.at.y);
        test::LoadedModule loaded("mainpanel");
        loaded.started(p.gauge).click_at(p.at, left);
        CHECK(loaded.key_events() == p.sent);
    }
}
