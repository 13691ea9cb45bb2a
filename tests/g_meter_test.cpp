// The G-meter: the load factor on the dial and the peak needles with their reset.
#include <doctest/doctest.h>

#include <limits>
#include <optional>
#include <vector>

#include "harness.h"

using namespace test;

namespace {

// Element order: case, dial, low peak, high peak, main needle, range arcs. The peak
// needles come before the main needle, so they show the peaks as the previous update
// left them.
constexpr std::size_t low_peak = 2, high_peak = 3, main_needle = 4;

struct GMeter {
    test::LoadedModule loaded{"mainpanel"};
    host::Gauge gauge = loaded.started("Gmetr");

    // One update at a load given in 1/625 g.
    void update(double load) {
        loaded.services.tokens.set(351, load);
        gauge.update();
    }
    double shown() const { return gauge.element(main_needle).value; }
    // The peaks as the main needle's last value left them: the next update shows them.
    std::pair<double, double> peaks() {
        gauge.update();
        return {gauge.element(low_peak).value, gauge.element(high_peak).value};
    }
    void reset() { CHECK(gauge.click(0, left) == 1u); }
};

}  // namespace

// The rest of its declarations are in the module's listing.
TEST_CASE("the G-meter's three needles read one table") {
    test::LoadedModule loaded("mainpanel");
    const host::GaugeDecl& gauge = loaded.module->gauge("Gmetr");
    const auto* table = element_as<NeedleElement>(gauge.elements[main_needle].header).nonlinearity;
    CHECK(element_as<NeedleElement>(gauge.elements[low_peak].header).nonlinearity == table);
    CHECK(element_as<NeedleElement>(gauge.elements[high_peak].header).nonlinearity == table);
}

TEST_CASE("the G-meter shows the load factor within -5 ... 10 g") {
    struct Case {
        double load;  // 1/625 g
        double g;
    };
    const Case cases[] = {
        {625, 1},   {312.5, 0.5}, {-625, -1},         {10 * 625, 10},  {10 * 625 + 1, 10}, {1e308, 10},
        {infinity, 10}, {-5 * 625, -5}, {-5 * 625 - 1, -5}, {-1e308, -5}, {-infinity, -5},  {0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.load);
        GMeter m;
        m.update(c.load);
        CHECK(m.shown() == c.g);
    }
}

TEST_CASE("the G-meter's peak needles") {
    GMeter m;
    // Straight after load both peaks stand at 0; in level flight the high one goes to 1.
    m.update(625);
    CHECK(m.peaks() == std::pair{0.0, 1.0});
    m.update(3 * 625);
    m.update(-1.5 * 625);
    m.update(625);
    CHECK(m.peaks() == std::pair{-1.5, 3.0});
    // Peaks are taken after the dial's limits.
    m.update(20 * 625);
    m.update(-20 * 625);
    CHECK(m.peaks() == std::pair{-5.0, 10.0});

    // A reset during a pull of 3 g sets both to 1; the next update moves only the high one.
    m.update(3 * 625);
    m.reset();
    m.gauge.update();
    CHECK(m.gauge.element(low_peak).value == 1);
    CHECK(m.gauge.element(high_peak).value == 1);
    CHECK(m.peaks() == std::pair{1.0, 3.0});
    CHECK(m.gauge.click(0, mouse_flag::right_click) == std::nullopt);  // left click only
}

TEST_CASE("a load factor that is not a number moves no peak") {
    GMeter m;
    m.update(2 * 625);
    m.update(-625);
    m.update(not_a_number);
    CHECK(m.peaks() == std::pair{-1.0, 2.0});
    m.reset();
    m.update(not_a_number);
    CHECK(m.peaks() == std::pair{1.0, 1.0});
}
