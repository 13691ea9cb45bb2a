// The classic needle indicators: each needle's reading through the host contract (their
// declarations are in the module's listing).
#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "harness.h"

using namespace test;

namespace {

// The needle indicators, each in a gauge of its own.
const char* const indicators[] = {"rpm", "asilark", "asikite", "vsi", "boost", "cht", "tri", "fuel", "mask", "vai"};

}  // namespace

TEST_CASE("needles show their reading converted and held inside the dial") {
    struct Reading {
        const char* gauge;
        std::size_t needle;  // element index
        std::uint32_t token;
        double token_value;
        double shown;  // in-range readings written as the dial's formula reads
    };
    const Reading readings[] = {
        {"rpm", 1, 390, 2400, 2400},
        {"rpm", 1, 390, 3700, 3700},
        {"rpm", 1, 390, 3700.5, 3700},
        {"rpm", 1, 390, -50, 0},

        {"asilark", 1, 61, 100, 100 * 1.853},
        {"asilark", 1, 61, 250, 400},  // 463.25
        {"asilark", 1, 61, -10, 0},
        {"asikite", 1, 61, 100, 100 * 1.853},
        {"asikite", 1, 61, 250, 400},

        {"vsi", 1, 65, 1000, 1000 * 0.00508},
        {"vsi", 1, 65, -1000, -1000 * 0.00508},
        {"vsi", 1, 65, -6000, -30},  // below -30 / 0.00508
        {"vsi", 1, 65, 6000, 30},

        {"boost", 1, 152, 0, 0.3},
        {"boost", 1, 152, 30000, 30000 * 0.0000328},  // about 0.984
        {"boost", 1, 152, 46000, 1.5},                 // above 1.5 / 3.28e-05

        {"cht", 1, 415, 491.67, 0},
        {"cht", 1, 415, 950, (950 - 491.67) * 5 / 9},  // about 254.63
        {"cht", 1, 415, 648, (648 - 491.67) * 5 / 9},  // 86.84999999999998: the formula's order
        {"cht", 1, 415, 400, -30},                     // about -50.93
        {"cht", 1, 415, 2000, 300},

        {"tri", 1, 425, 1000, 1000 * -0.00013},
        {"tri", 1, 425, 5000, -0.5},  // -0.65
        {"tri", 1, 425, -1000, 0},    // a negative pressure would read positive
        {"tri", 2, 418, 10000, 10000 * 0.0004788},
        {"tri", 2, 418, 25000, 10},  // above 10 / 0.0004788
        {"tri", 2, 418, -1, 0},
        {"tri", 3, 416, 671.67, (671.67 - 491.67) * 5 / 9},  // 100 to rounding
        {"tri", 3, 416, 648, (648 - 491.67) * 5 / 9},
        {"tri", 3, 416, 400, 0},
        {"tri", 3, 416, 1000, 150},

        // 20 gallons are 75.708 litres: the lower dial full, the upper one past 60.
        {"fuel", 1, 303, 20, 50},
        {"fuel", 2, 303, 20, 20 * 3.7854 - 60},
        {"fuel", 3, 304, 20, -50},
        {"fuel", 4, 304, 20, -(20 * 3.7854 - 60)},
        // 10 gallons: the lower dials only; the upper left is raised to 0 before negation.
        {"fuel", 1, 303, 10, 10 * 3.7854},
        {"fuel", 2, 303, 10, 0},
        {"fuel", 3, 304, 10, -(10 * 3.7854)},
        {"fuel", 4, 304, 10, 0},
        {"fuel", 2, 303, 40, 50},
        {"fuel", 4, 304, 40, -50},

        {"vai", 2, 753, 28, 28},
        {"vai", 2, 753, 50, 40},
        {"vai", 2, 753, -3, 0},
        {"vai", 1, 754, 30, -30},
        {"vai", 1, 754, 75, -60},
        {"vai", 1, 754, -25, 20},
        {"vai", 1, 754, -20, 20},
    };
    // One module per gauge: each reading follows the previous one, so every update must
    // fetch the token afresh.
    for (const char* name : indicators) {
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(name);
        for (const Reading& r : readings) {
            if (std::string_view(r.gauge) != name) continue;
            CAPTURE(r.gauge);
            CAPTURE(r.needle);
            CAPTURE(r.token_value);
            loaded.services.tokens.set(r.token, r.token_value);
            gauge.update();
            CHECK(gauge.element(r.needle).value == r.shown);
        }
    }
}

TEST_CASE("any host value leaves a needle on its dial") {
    struct Extreme {
        double token_value, shown;
    };
    struct Needle {
        const char* gauge;
        std::size_t needle;
        std::uint32_t token;
        double at_nan;  // the low stop, after any negation
        double at_huge, at_minus_huge;
    };
    const Needle needles[] = {
        {"rpm", 1, 390, 0, 3700, 0},
        {"asilark", 1, 61, 0, 400, 0},
        {"asikite", 1, 61, 0, 400, 0},
        {"vsi", 1, 65, -30, 30, -30},
        {"boost", 1, 152, 0.3, 1.5, 0.3},
        {"cht", 1, 415, -30, 300, -30},
        {"tri", 1, 425, -0.5, -0.5, 0},
        {"tri", 2, 418, 0, 10, 0},
        {"tri", 3, 416, 0, 150, 0},
        {"fuel", 1, 303, 0, 50, 0},
        {"fuel", 2, 303, 0, 50, 0},
        {"fuel", 3, 304, 0, -50, 0},
        {"fuel", 4, 304, 0, -50, 0},
        {"vai", 1, 754, 20, -60, 20},
        {"vai", 2, 753, 0, 40, 0},
    };
    for (const Needle& n : needles) {
        CAPTURE(n.gauge);
        CAPTURE(n.needle);
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(n.gauge);
        const Extreme extremes[] = {{not_a_number, n.at_nan}, {-not_a_number, n.at_nan},
                                    {infinity, n.at_huge},     {1e308, n.at_huge},
                                    {-infinity, n.at_minus_huge}, {-1e308, n.at_minus_huge}};
        for (const Extreme& e : extremes) {
            CAPTURE(e.token_value);
            loaded.services.tokens.set(n.token, e.token_value);
            gauge.update();
            CHECK(gauge.element(n.needle).value == e.shown);
            CHECK(std::isfinite(gauge.element(n.needle).angle));
        }
    }
}

TEST_CASE("negated readings point at the marks their tables give them") {
    struct Pointing {
        const char* gauge;
        std::size_t needle;
        std::uint32_t token;
        double token_value;
        PixelPoint mark;
    };
    const Pointing cases[] = {
        {"tri", 1, 425, 5000, {71, 85}},   // 0.5 kg/cm² and more: the top of the fuel pressure dial
        {"tri", 1, 425, 0, {72, 187}},     // nothing: the bottom
        {"fuel", 3, 304, 20, {62, 111}},   // the left lower dial full
        {"fuel", 4, 304, 0, {62, 86}},     // the left upper dial empty
        {"vai", 1, 754, 60, {86, 18}},     // a current of 60: the top of the scale, marked 60
        {"vai", 1, 754, -20, {86, 132}},   // a current of -20: the bottom, marked 20
        {"vai", 1, 754, not_a_number, {86, 132}},
        {"asilark", 1, 61, 300 / 1.853, {126, 60}},  // the second turn
    };
    for (const Pointing& c : cases) {
        CAPTURE(c.gauge);
        CAPTURE(c.token_value);
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(c.gauge);
        loaded.services.tokens.set(c.token, c.token_value);
        gauge.update();
        const PixelPoint pivot = gauge.declaration().elements[c.needle].header->position;
        const double bearing = std::atan2(c.mark.y - pivot.y, c.mark.x - pivot.x) * 180 / M_PI;
        const double off = std::remainder(gauge.element(c.needle).angle - bearing, 360.0);
        CHECK(std::abs(off) < 1e-6);
    }
}

TEST_CASE("each needle fetches its own token at every update, and nothing else happens") {
    struct Fetches {
        const char* gauge;
        std::vector<std::uint32_t> tokens;  // in tree order
    };
    const Fetches fetches[] = {
        {"rpm", {390}},   {"asilark", {61}},         {"asikite", {61}},           {"vsi", {65}},
        {"boost", {152}}, {"cht", {415}},            {"tri", {425, 418, 416}},    {"fuel", {303, 303, 304, 304}},
        {"mask", {}},     {"vai", {754, 753}},
    };
    for (const Fetches& f : fetches) {
        CAPTURE(f.gauge);
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(f.gauge);
        gauge.update();
        CHECK(loaded.services.token_lookups == f.tokens);
        gauge.update();
        std::vector<std::uint32_t> twice = f.tokens;
        twice.insert(twice.end(), f.tokens.begin(), f.tokens.end());
        CHECK(loaded.services.token_lookups == twice);
        CHECK(loaded.services.key_events.empty());
        CHECK(loaded.services.service_calls.empty());
    }
}

TEST_CASE("classic needle indicator gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("classicgauges");
    call_with_every_service_id(loaded, indicators);
    check_host_untouched(loaded);
}
