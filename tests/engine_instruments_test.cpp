// The engine and fuel instruments: the conversions at their edges and in their order of
// evaluation, instrument power, the tank selector and the rate-limited volt-ammeter
// (their declarations are in the module's listing).
#include <doctest/doctest.h>

#include <cmath>
#include <limits>

#include "harness.h"

using namespace test;

namespace {

// With the speed scaler at 64000 the engine turns at exactly the raw token 136 value.
constexpr double rpm_as_raw = 64000;

// A module with its own services, the master switch in the position asked for and the
// host's electrical power (token 755) set.
struct Panel {
    // The module loads with the master switch off, so one left click on area 0 of Spinac_hlavni
    // turns it on and a Panel asked for off clicks nothing. Token 755 is set whether the switch is
    // on or not, so each PowerCase can pair either switch position with any power value.
    explicit Panel(bool master_on, double electrical_power = 1.0) {
        if (master_on) {
            host::Gauge master = loaded.started("Spinac_hlavni");
            master.click(0, left);
        }
        loaded.services.tokens.set(755, electrical_power);
    }
    // Tests also start other gauges of the same module through this, such as Kompresor, Pumpa or
    // Spinac_hlavni, to change state that the gauge under test reads.
    host::Gauge started(std::string_view name) { return loaded.started(name); }
    void set(std::uint32_t token, double value) { loaded.services.tokens.set(token, value); }
    // This is a reference to the services' record of token ids that the module fetched, in order.
    // Tests clear it before an update so that only that update's fetches are compared.
    std::vector<std::uint32_t>& lookups() { return loaded.services.token_lookups; }

    // A default member initializer runs before the constructor body, so the module is loaded by
    // the time the constructor clicks the master switch and sets token 755.
    test::LoadedModule loaded{"mainpanel"};
};

struct PowerCase {
    const char* what;
    bool master_on;
    double electrical_power;
    bool powered;
};
// Instrument power: the master switch on and token 755 anything but 0.
const PowerCase power_cases[] = {
    {"master on, power on", true, 1.0, true},
    {"master on, any non-zero power", true, -0.5, true},
    {"master off", false, 1.0, false},
    {"no electrical power", true, 0.0, false},
    {"negative zero power", true, -0.0, false},
    {"both off", false, 0.0, false},
};

}  // namespace

// The angle is 0.25 × scaler × raw / 16000 × 0.09 - 180. With the scaler at 64000 the first factor
// becomes exactly raw, so 2500 gives 2500 × 0.09 - 180 = 45. A scaler of 0 pins the needle at -180
// whatever the raw speed.
TEST_CASE("the engine-speed needle turns 0.09 degrees per rev/min from -180") {
    struct Case {
        double scaler, raw;
        double angle;
    };
    const Case cases[] = {
        {rpm_as_raw, 0, -180},
        {rpm_as_raw, 2000, 0},
        {rpm_as_raw, 2500, 45},
        {rpm_as_raw, 4000, 180},
        {rpm_as_raw, 6000, 360},  // no stop on the dial
        {0, 2400, -180},
        // 0.25 × scaler × raw / 16000, then × 0.09 - 180, in that order.
        {57299.5, 5423.25, 256.9915031835937},
    };
    // The master switch is off, yet every row expects the needle to move, because this gauge does
    // not check instrument power.
    Panel panel(false);
    host::Gauge gauge = panel.started("Rpm");
    for (const Case& c : cases) {
        CAPTURE(c.raw);
        panel.set(154, c.scaler);
        panel.set(136, c.raw);
        panel.lookups().clear();
        gauge.update();
        CHECK(gauge.element(1).value == c.angle);
        // Only token 154 shows up in the record for each update; token 755 never does.
        CHECK(panel.lookups() == std::vector<std::uint32_t>{154});  // no power test
    }
}

// The conversion is (F - 32) × 5 / 9, and the result is then held to -30 .. 300. For example -40
// °F is -40 °C, which is held at -30. 572 °F is exactly 300. Both infinities and 1e308 end at the
// nearer end.
TEST_CASE("the cylinder-head needle converts Fahrenheit and holds to -30 .. 300") {
    struct Case {
        double fahrenheit, celsius;
    };
    const Case cases[] = {
        {32, 0}, {212, 100}, {-40, -30}, {-22, -30}, {572, 300}, {600, 300}, {-infinity, -30}, {1e308, 300},
        {431, 221.66666666666666},  // (431 - 32) × 5 / 9: subtract, multiply, divide
    };
    Panel panel(false);
    host::Gauge gauge = panel.started("Teplota_hlav");
    for (const Case& c : cases) {
        CAPTURE(c.fahrenheit);
        panel.set(146, c.fahrenheit);
        gauge.update();
        CHECK(gauge.element(1).value == c.celsius);
    }
    // Across every update the record stays empty, so this needle makes no power check.
    CHECK(panel.lookups().empty());
}

TEST_CASE("the fuel-quantity needles show each tank on its two scales") {
    struct Case {
        const char* what;
        double capacity;  // US gallons
        double level;     // 8388607 full
        double lower, upper;
    };
    const Case cases[] = {
        {"a full tank of 20 gallons", 20, 8388607, 50, 15.708240000000004},
        {"empty", 20, 0, 0, 0},
        {"between 50 and 60 litres", 29.06, 8388607 / 2.0, 50, 0},
        {"beyond the top of the upper scale", 100, 8388607, 50, 60},
        {"a negative level", 20, -8388607, 0, 0},
        // capacity × 3.785412 × level / 8388607, in that order, to the last bit.
        {"order kept, lower scale", 24, 3532850, 38.26130212332035, 0},
        {"order kept, upper scale", 31, 8283381, 50, 55.875771147358805},
    };
    // Every power case is crossed with every contents case. Each pair gets a fresh Panel, so no
    // needle position or switch state carries over. Unpowered, all four needles read 0.
    for (const PowerCase& p : power_cases) {
        for (const Case& c : cases) {
            CAPTURE(p.what);
            CAPTURE(c.what);
            Panel panel(p.master_on, p.electrical_power);
            host::Gauge gauge = panel.started("Palivomer");
            // The two tanks get the same contents, the left one through 292 and 291,
            // the right one through 298 and 297.
            panel.set(292, c.capacity);
            panel.set(291, c.level);
            panel.set(298, c.capacity);
            panel.set(297, c.level);
            gauge.update();
            const double lower = p.powered ? c.lower : 0;
            const double upper = p.powered ? c.upper : 0;
            CHECK(gauge.element(1).value == lower);  // right, lower scale
            CHECK(gauge.element(2).value == lower);  // left, lower scale
            CHECK(gauge.element(3).value == upper);  // right, upper scale
            CHECK(gauge.element(4).value == upper);  // left, upper scale
            // Each needle fetches its tank's capacity, then the power, on every branch.
            CHECK(panel.lookups() == std::vector<std::uint32_t>{298, 755, 292, 755, 298, 755, 292, 755});
        }
    }
}

// Along x, 0 .. 99 gives one tank's help id and 100 .. 199 gives the other's, over y from 0 to
// 199. x = 250 falls outside both.
TEST_CASE("the fuel-quantity gauge names each tank over its own half") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge gauge = loaded.started("Palivomer");
    CHECK(gauge.tooltip_at({10, 100}).help_id == 0xAB29);
    CHECK(gauge.tooltip_at({99, 199}).help_id == 0xAB29);
    CHECK(gauge.tooltip_at({100, 0}).help_id == 0xAB2A);
    CHECK(gauge.tooltip_at({199, 100}).help_id == 0xAB2A);
    CHECK(gauge.tooltip_at({250, 100}).help_id == 0);  // outside both halves
}

// Left to right the dial order is 0, 2, 3, 1, not numeric order. Any value off the four marks,
// including 4, -1 and both int32 limits, shows -55, the same as position 0.
TEST_CASE("the tank selector knob points at the host's position") {
    struct Case {
        std::int32_t position;
        double angle;
    };
    const Case cases[] = {
        {0, -55}, {2, -20}, {3, 20}, {1, 55},  // 0, 1.L, 2.P, L+P from left to right
        {4, -55}, {-1, -55}, {std::numeric_limits<std::int32_t>::min(), -55}, {std::numeric_limits<std::int32_t>::max(), -55},
    };
    // The selector needs no instrument power, so the master switch stays off.
    Panel panel(false);
    host::Gauge gauge = panel.started("Nadrze");
    for (const Case& c : cases) {
        CAPTURE(c.position);
        panel.loaded.services.tokens.set_integer(307, c.position);
        gauge.update();
        CHECK(gauge.element(1).value == c.angle);
    }
}

// The key events follow 0x101A3 + target position: from 2 (1.L) area 0 asks for 3 with 0x101A6,
// and area 1 asks for 0 with 0x101A3. Area 0 moves right along 0, 2, 3, 1 and area 1 moves left.
// At either end, or off the marks, the click is still taken (returns 1) but nothing is sent.
TEST_CASE("the tank selector moves one mark per click, and nothing past either end") {
    struct Case {
        std::int32_t position;
        std::vector<std::uint32_t> right_sends, left_sends;
    };
    const Case cases[] = {
        {0, {0x101A5}, {}},         // off: right selects 1.L, left is the end
        {2, {0x101A6}, {0x101A3}},  // 1.L
        {3, {0x101A4}, {0x101A5}},  // 2.P
        {1, {}, {0x101A6}},         // L+P: right is the end
        {4, {}, {}},                // unmarked positions stay where they are
        {-1, {}, {}},
        {std::numeric_limits<std::int32_t>::min(), {}, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.position);
        Panel panel(false);
        host::Gauge gauge = panel.started("Nadrze");
        panel.loaded.services.tokens.set_integer(307, c.position);
        CHECK(gauge.click(0, left) == 1u);
        CHECK(panel.loaded.key_events() == c.right_sends);
        // Each click fetches token 307 itself, so the step starts from the host's current
        // position, not from the last update, which here never ran.
        CHECK(panel.lookups() == std::vector<std::uint32_t>{307});
        panel.loaded.services.key_events.clear();
        CHECK(gauge.click(1, left) == 1u);
        CHECK(panel.loaded.key_events() == c.left_sends);
        CHECK(gauge.click(0, mouse_flag::right_click) == std::nullopt);
    }
}

// The host is unset, so the selector starts at 0. A press plus 4 repeats makes 5 reads, hence the
// five 307 lookups. The sends go 0→2 (0x101A5), 2→3 (0x101A6), 3→1 (0x101A4), and then two reads
// at the end send nothing. Going back from 1 gives 3, 2, 0.
TEST_CASE("a held selector area reads the host's position afresh at every repeat") {
    Panel panel(false);
    // The host moves the selector as each key event asks.
    panel.loaded.services.on_key_event = [](host::HostServices& sim, std::uint32_t key_event) {
        // 0x101A6 and any other id fall through to the last branch and select 3.
        const std::int32_t position = key_event == 0x101A3 ? 0 : key_event == 0x101A4 ? 1 : key_event == 0x101A5 ? 2 : 3;
        sim.tokens.set_integer(307, position);
    };
    host::Gauge gauge = panel.started("Nadrze");
    gauge.click(0, left, 4);
    CHECK(panel.loaded.key_events() == std::vector<std::uint32_t>{0x101A5, 0x101A6, 0x101A4});
    CHECK(panel.lookups() == std::vector<std::uint32_t>(5, 307));
    gauge.update();
    CHECK(gauge.element(1).value == 55);
    panel.loaded.services.key_events.clear();
    gauge.click(1, left, 4);
    CHECK(panel.loaded.key_events() == std::vector<std::uint32_t>{0x101A6, 0x101A5, 0x101A3});
    gauge.update();
    CHECK(gauge.element(1).value == -55);
}

TEST_CASE("the low-fuel lights light below 15 litres with instrument power") {
    struct Case {
        const char* what;
        double capacity, level;
        double lit;  // when powered
    };
    const Case cases[] = {
        {"14.99 litres", 3.959938838889928, 8388607, 1},
        {"exactly 15 litres is not low", 3.96258055926277, 8388607, 0},
        {"empty", 20, 0, 1},
        {"full", 20, 8388607, 0},
        {"a huge tank", 1e308, 8388607, 0},
        {"an unreadable level", 20, not_a_number, 0},
    };
    struct Light {
        const char* gauge;
        std::uint32_t capacity_token, level_token;
    };
    for (const Light light : {Light{"Kontrolka_minpal_L", 292, 291}, Light{"Kontrolka_minpal_P", 298, 297}}) {
        for (const PowerCase& p : power_cases) {
            for (const Case& c : cases) {
                CAPTURE(light.gauge);
                CAPTURE(p.what);
                CAPTURE(c.what);
                Panel panel(p.master_on, p.electrical_power);
                host::Gauge gauge = panel.started(light.gauge);
                panel.set(light.capacity_token, c.capacity);
                panel.set(light.level_token, c.level);
                gauge.update();
                const double lit = p.powered ? c.lit : 0;
                CHECK(gauge.element(1).value == lit);
                // The bitmap ids are 4109 lit and 4108 dark, tied to value 1 and 0.
                CHECK(gauge.element(1).shown_bitmap == (lit == 1 ? 4109 : 4108));
                // The capacity token and then 755 are fetched on every update, even with the
                // master switch off.
                CHECK(panel.lookups() == std::vector<std::uint32_t>{light.capacity_token, 755});
            }
        }
    }
}

// The light needs the master switch on, a bus voltage (753) and generator switch (363) that are
// not 0, and engine speed below 1400. A NaN speed fails "below", so the light stays dark.
TEST_CASE("the generator light: generator on to a live bus, engine below 1400 rev/min") {
    struct Case {
        const char* what;
        bool master_on;
        double bus_voltage, generator_switch, engine_rpm;
        double lit;
    };
    const Case cases[] = {
        {"engine stopped", true, 28, 1, 0, 1},
        {"just below 1400", true, 28, 1, 1399.99, 1},
        {"exactly 1400", true, 28, 1, 1400, 0},
        {"cruise", true, 28, 1, 2400, 0},
        {"master off", false, 28, 1, 0, 0},
        {"dead bus", true, 0, 1, 0, 0},
        {"generator switched off", true, 28, 0, 0, 0},
        {"an unreadable engine speed", true, 28, 1, not_a_number, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        // Token 755 plays no part: the light has its own conditions.
        Panel panel(c.master_on, 0.0);
        host::Gauge gauge = panel.started("Kontrolka_generator");
        // The scaler of 64000 makes token 136 read directly as rev/min, as the engine-speed test
        // shows.
        panel.set(154, rpm_as_raw);
        panel.set(753, c.bus_voltage);
        panel.set(363, c.generator_switch);
        panel.set(136, c.engine_rpm);
        gauge.update();
        CHECK(gauge.element(1).value == c.lit);
        CHECK(gauge.element(1).shown_bitmap == (c.lit == 1 ? 4106 : 4105));
        CHECK(panel.lookups() == std::vector<std::uint32_t>{154, 753, 363});
    }
}

// Starting the gauge fetches the readings at once and puts the needles there. The ammeter value is
// token 754 - token 750, here 10 - 4 = 6. With the master switch on, the first update keeps both
// at the reading. With it off, the target is 0 and each needle takes one 0.3 step toward it: 6 →
// 5.7 and 28 → 27.7.
TEST_CASE("the volt-ammeter needles start from the live readings, master switch or not") {
    for (bool master_on : {true, false}) {
        CAPTURE(master_on);
        Panel panel(master_on);
        panel.set(753, 28);
        panel.set(754, 10);
        panel.set(750, 4);
        host::Gauge gauge = panel.started("VAmetr");
        CHECK(panel.lookups() == std::vector<std::uint32_t>{753, 754, 750});
        panel.lookups().clear();
        gauge.update();
        // Ammeter first in the tree, then the voltmeter.
        CHECK(panel.lookups() == std::vector<std::uint32_t>{754, 750, 753});
        CHECK(gauge.element(1).value == (master_on ? 6 : 5.7));
        CHECK(gauge.element(2).value == (master_on ? 28 : 27.7));
    }
}

// A second click on Spinac_hlavni turns the master switch off again. 28 / 0.3 is 93.3 steps. After
// 93 steps, 0.0999... is left, which is less than a step, so update 94 lands exactly on 0 and
// later updates stay there.
TEST_CASE("with the master switch off the voltmeter sinks from 28 V to 0 in 94 updates") {
    Panel panel(true);
    panel.set(753, 28);
    host::Gauge gauge = panel.started("VAmetr");
    gauge.update();
    CHECK(gauge.element(2).value == 28);
    host::Gauge master = panel.started("Spinac_hlavni");
    master.click(0, left);
    double previous = 28;
    for (int update = 1; update <= 93; ++update) {
        CAPTURE(update);
        gauge.update();
        CHECK(gauge.element(2).value == doctest::Approx(previous - 0.3));
        previous = gauge.element(2).value;
    }
    CHECK(previous == 0.09999999999995646);  // 93 steps of 0.3
    gauge.update();
    CHECK(gauge.element(2).value == 0);  // lands on 0, never below
    gauge.update();
    CHECK(gauge.element(2).value == 0);
}

// From 0 toward 1.0 the steps give 0.3, 0.6 and 0.8999999999999999 in double arithmetic. The
// remaining 0.1 is less than a step, so the fourth update lands on 1.0. The ammeter mirrors this
// toward -1.0.
TEST_CASE("the volt-ammeter needles move 0.3 per update and land on the reading") {
    Panel panel(true);
    host::Gauge gauge = panel.started("VAmetr");  // all readings 0
    panel.set(753, 1.0);
    panel.set(754, -1.0);
    const double volts[] = {0.3, 0.6, 0.8999999999999999, 1.0, 1.0};
    const double amperes[] = {-0.3, -0.6, -0.8999999999999999, -1.0, -1.0};
    for (int update = 0; update < 5; ++update) {
        CAPTURE(update);
        gauge.update();
        CHECK(gauge.element(2).value == volts[update]);
        CHECK(gauge.element(1).value == amperes[update]);
    }
    // An unreadable reading leaves both needles where they stand.
    panel.set(753, not_a_number);
    panel.set(754, not_a_number);
    gauge.update();
    CHECK(gauge.element(2).value == 1.0);
    CHECK(gauge.element(1).value == -1.0);
}

// The voltmeter is shown within 0 .. 40 and the ammeter within -60 .. 20, but the needles keep
// their true positions. From 45 V, stepping toward 0, update 1 is 44.7 and still shows 40, and
// update 17 is 45 - 5.1 = 39.9. Charging at 30 A shows 20, and the voltmeter shows 0 because token
// 753 was never set.
TEST_CASE("the volt-ammeter shows its scales' ends while the needles keep following") {
    Panel panel(true);
    panel.set(753, 45);
    panel.set(750, 70);  // -70 A
    host::Gauge gauge = panel.started("VAmetr");
    gauge.update();
    CHECK(gauge.element(2).value == 40);
    CHECK(gauge.element(1).value == -60);
    // The needles themselves stand at 45 V and -70 A: 17 steps back toward 0 show
    // 39.9 V, and 34 steps -59.8 A.
    host::Gauge master = panel.started("Spinac_hlavni");
    master.click(0, left);
    for (int update = 1; update <= 34; ++update) {
        gauge.update();
        if (update == 1) CHECK(gauge.element(2).value == 40);
        if (update == 17) CHECK(gauge.element(2).value == 39.90000000000005);
    }
    CHECK(gauge.element(1).value == doctest::Approx(-59.8));

    Panel charging(true);
    charging.set(754, 30);
    host::Gauge ammeter = charging.started("VAmetr");
    ammeter.update();
    CHECK(ammeter.element(1).value == 20);
    CHECK(ammeter.element(2).value == 0);
}

// Ids other than 4 fetch nothing, so the next update only steps 0.3 from the starting 0 toward 20
// and 12. Id 4 makes the gauge take up the live readings again, so the update after it shows 20
// and 12 exactly.
TEST_CASE("the volt-ammeter gauge callback acts on service id 4 only") {
    Panel panel(true);
    host::Gauge gauge = panel.started("VAmetr");
    const host::GaugeDecl& decl = gauge.declaration();
    panel.set(753, 20);
    panel.set(754, 12);
    panel.lookups().clear();
    for (std::int32_t id : {0, 2, 3, 5, 6, -4, std::numeric_limits<std::int32_t>::min()})
        decl.callback(decl.header, id, 0);
    CHECK(panel.lookups().empty());
    gauge.update();
    CHECK(gauge.element(2).value == 0.3);
    CHECK(gauge.element(1).value == 0.3);
    decl.callback(decl.header, 4, 0);
    gauge.update();
    CHECK(gauge.element(2).value == 20);
    CHECK(gauge.element(1).value == 12);
}

// After each of these starting readings, the first update jumps straight to 28 V and 5 A instead
// of stepping 0.3. Once it has done so, it steps normally again: 28 → 27 shows 27.7.
TEST_CASE("a volt-ammeter started on an unreadable reading takes the next one at once") {
    for (double start : {not_a_number, infinity, -infinity, 1e300, -1e300, 100.5, -9007199254740993.0}) {
        CAPTURE(start);
        Panel panel(true);
        panel.set(753, start);
        panel.set(754, start);
        host::Gauge gauge = panel.started("VAmetr");
        panel.set(753, 28);
        panel.set(754, 5);
        gauge.update();
        CHECK(gauge.element(2).value == 28);
        CHECK(gauge.element(1).value == 5);
        panel.set(753, 27);
        gauge.update();
        CHECK(gauge.element(2).value == 27.7);
    }
}

// A token 136 equal to 0, -0.0 included, shows 100 kPa. Any other value, NaN included since it
// compares unequal to 0, shows throttle × factor + 20 held to 0 .. 160. The factor is larger with
// the compressor on, so full throttle gives about 116 instead of about 98.
TEST_CASE("the boost needle: 100 kPa with the engine stopped, else from the throttle") {
    struct Case {
        const char* what;
        bool compressor_on;
        double engine_turning, throttle;
        double kpa;
    };
    const Case cases[] = {
        {"engine stopped", false, 0, 16383, 100},
        {"engine stopped, compressor on", true, 0, 1e308, 100},
        {"engine stopped, negative zero", false, -0.0, 0, 100},
        {"throttle closed", false, 2400, 0, 20},
        {"throttle closed, compressor on", true, 1, 0, 20},
        {"throttle open", false, 2400, 16383, 97.99946299999999},
        {"throttle open, compressor on", true, 2400, 16383, 115.999989356},
        {"beyond the scale", true, 2400, 1e308, 160},
        {"below the scale", false, 2400, -5000, 0},
        {"any engine speed but 0 turns", false, not_a_number, 0, 20},
        // throttle × factor + 20, to the last bit.
        {"order kept", false, 2400, 845.5, 24.0254255},
        {"order kept, compressor on", true, 2400, 5921.5, 54.698403038},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        // The boost needle needs no instrument power, and only 136 and 128 are fetched.
        Panel panel(false);
        // One left click on Kompresor turns the compressor on; the knob flips with each click.
        if (c.compressor_on) panel.started("Kompresor").click(0, left);
        host::Gauge gauge = panel.started("Boost");
        panel.set(136, c.engine_turning);
        panel.set(128, c.throttle);
        gauge.update();
        CHECK(gauge.element(1).value == c.kpa);
        CHECK(panel.lookups() == std::vector<std::uint32_t>{136, 128});
    }
}

// Oil temperature is raw / 16384 × 140, held to 0 .. 150, so 20000 gives 170.9, shown as 150. Oil
// pressure is raw / 16384 × 55 × 0.07030696, held to 0 .. 10. Element 3 is temperature and element
// 1 is pressure.
TEST_CASE("oil temperature and oil pressure need instrument power") {
    struct Case {
        const char* what;
        double oil_temperature_raw, oil_pressure_raw;
        double celsius, kg_per_cm2;
    };
    const Case cases[] = {
        {"16384 for each", 16384, 16384, 140, 3.8668828},  // 55 psi × 0.07030696
        {"half", 8192, 8192, 70, 1.9334414},
        {"beyond the scales", 20000, 1e6, 150, 10},
        {"below the scales", -1, -1, 0, 0},
        {"huge", 1e308, 1e308, 150, 10},
        // raw / 16384 × 55 × 0.07030696, to the last bit.
        {"order kept", 0, 2662.1, 0, 0.6282976502612305},
    };
    for (const PowerCase& p : power_cases) {
        for (const Case& c : cases) {
            CAPTURE(p.what);
            CAPTURE(c.what);
            Panel panel(p.master_on, p.electrical_power);
            host::Gauge gauge = panel.started("Teplota_Tlak");
            panel.set(147, c.oil_temperature_raw);
            panel.set(148, c.oil_pressure_raw);
            gauge.update();
            CHECK(gauge.element(3).value == (p.powered ? c.celsius : 0));
            CHECK(gauge.element(1).value == (p.powered ? c.kg_per_cm2 : 0));
            // Oil pressure, fuel pressure, oil temperature: each fetches the power.
            CHECK(panel.lookups() == std::vector<std::uint32_t>{755, 755, 755});
        }
    }
}

// The shown value is the engine-driven pressure from token 425 plus one per pump stroke, capped at
// 40 strokes, minus 5, held to 0 .. 50. Ten strokes alone give 10 - 5 = 5. A hundred strokes count
// as forty: 40 - 5 = 35. Forty strokes with 1000 lb/ft² give about 50.01, shown as 50.
TEST_CASE("the fuel pressure needle with and without the hand pump") {
    struct Case {
        const char* what;
        int pump_strokes;
        double lb_per_ft2;
        double hundredths;
    };
    const Case cases[] = {
        {"nothing: -5 held at 0", 0, 0, 0},
        {"1000 lb/ft²", 0, 1000, 15.009950791658198},
        {"order kept", 0, 263, 0.26261705820610715},
        {"beyond the scale", 0, 1e308, 50},
        {"ten strokes", 10, 0, 5},
        {"forty strokes", 40, 0, 35},
        {"a hundred strokes count as forty", 100, 0, 35},
        {"pump and engine pump beyond the scale", 40, 1000, 50},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        Panel panel(true);
        host::Gauge pump = panel.started("Pumpa");
        for (int i = 0; i < c.pump_strokes; ++i) pump.click(0, left);
        host::Gauge gauge = panel.started("Teplota_Tlak");
        panel.set(425, c.lb_per_ft2);
        gauge.update();
        CHECK(gauge.element(2).value == c.hundredths);
    }
}

TEST_CASE("the hand pump's pressure bleeds away by 0.002 per update, powered or not") {
    Panel panel(true);
    host::Gauge pump = panel.started("Pumpa");
    host::Gauge gauge = panel.started("Teplota_Tlak");
    panel.set(425, 0);
    for (int i = 0; i < 10; ++i) pump.click(0, left);
    const double shown[] = {5, 4.997999999999999, 4.995999999999999};
    for (double expected : shown) {
        gauge.update();
        CHECK(gauge.element(2).value == expected);
    }

    // Unpowered the needle rests at 0, but the pump's share still bleeds away.
    Panel dark(false);
    host::Gauge dark_pump = dark.started("Pumpa");
    host::Gauge dark_gauge = dark.started("Teplota_Tlak");
    dark.set(425, 0);
    for (int i = 0; i < 40; ++i) dark_pump.click(0, left);
    for (int i = 0; i < 1000; ++i) {
        dark_gauge.update();
        REQUIRE(dark_gauge.element(2).value == 0);
    }
    dark.started("Spinac_hlavni").click(0, left);
    dark_gauge.update();
    CHECK(dark_gauge.element(2).value == doctest::Approx(33));  // 40 - 1000 × 0.002 - 5
}

// 15.0099... plus 40 strokes minus 5 is above 50, so the needle stays at 50 until update 2505.
// Around update 20000 the pump's share is almost gone. The last subtraction overshoots below 0 by
// a sliver, so 20001 reads just under the engine-only value, and from 20002 on the share is 0
// exactly.
TEST_CASE("forty strokes of the hand pump take 20 000 updates to bleed away") {
    Panel panel(true);
    host::Gauge pump = panel.started("Pumpa");
    host::Gauge gauge = panel.started("Teplota_Tlak");
    panel.set(425, 1000);  // 15.009950791658198 without the pump
    for (int i = 0; i < 40; ++i) pump.click(0, left);
    struct Checkpoint {
        int update;
        double hundredths;
    };
    const Checkpoint checkpoints[] = {
        {1, 50}, {2505, 50}, {2506, 49.999950791652076}, {19000, 17.01195079165528},
        {20000, 15.01195079165528}, {20001, 15.009950791655278},  // a last sliver below 0, then 0
        {20002, 15.009950791658198}, {20010, 15.009950791658198},
    };
    // The update count carries from one checkpoint to the next, so the gauge is updated exactly up
    // to each listed update and no more.
    int update = 0;
    for (const Checkpoint& c : checkpoints) {
        while (update < c.update) {
            gauge.update();
            ++update;
        }
        CAPTURE(update);
        CHECK(gauge.element(2).value == c.hundredths);
    }
}

// The light needs the test running, token 13 exactly 1.0, the master switch on and 755 not 0. The
// heat is taken from Spinac_pitot's last update, which is why that gauge is updated before each
// test press. Only token 755 is fetched by the light itself.
TEST_CASE("the pitot-heat light lights only while its test runs, with heat and power") {
    struct Case {
        const char* what;
        bool master_on;
        double electrical_power;
        double pitot_heat;  // token 13, as Spinac_pitot reads it
        bool test_pressed;
        double lit;
    };
    const Case cases[] = {
        {"test with heat and power", true, 1, 1.0, true, 1},
        {"no test", true, 1, 1.0, false, 0},
        {"no heat", true, 1, 0.0, true, 0},
        {"heat not exactly on", true, 1, 0.5, true, 0},
        {"master off", false, 1, 1.0, true, 0},
        {"no electrical power", true, 0, 1.0, true, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        Panel panel(c.master_on, c.electrical_power);
        panel.set(13, c.pitot_heat);
        panel.started("Spinac_pitot").update();
        if (c.test_pressed) panel.started("Kontrola pitot").click(0, left);
        host::Gauge light = panel.started("Kontrolka_pitot");
        panel.lookups().clear();
        light.update();
        CHECK(light.element(1).value == c.lit);
        CHECK(light.element(1).shown_bitmap == (c.lit == 1 ? 4103 : 4102));
        CHECK(panel.lookups() == std::vector<std::uint32_t>{755});
    }
}

// The light's own updates never advance the button's countdown: 30 light updates after the press
// still show it lit. Only button updates count down, and on the 12th the button is released and
// the light goes dark, matching the 11-update press.
TEST_CASE("the pitot-heat light follows the test button's countdown and never runs it") {
    Panel panel(true);
    panel.set(13, 1.0);
    panel.started("Spinac_pitot").update();
    host::Gauge button = panel.started("Kontrola pitot");
    host::Gauge light = panel.started("Kontrolka_pitot");
    button.click(0, left);
    for (int i = 0; i < 30; ++i) light.update();
    CHECK(light.element(1).value == 1);
    for (int update = 1; update <= 12; ++update) {
        CAPTURE(update);
        button.update();
        light.update();
        CHECK(light.element(1).value == (update < 12 ? 1 : 0));
    }
    // The heat going off shows only once Spinac_pitot has seen it.
    button.click(0, left);
    panel.set(13, 0.0);
    light.update();
    CHECK(light.element(1).value == 1);
    panel.started("Spinac_pitot").update();
    light.update();
    CHECK(light.element(1).value == 0);
}
