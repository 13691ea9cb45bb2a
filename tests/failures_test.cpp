// Failures as the host applies them, seen in the drawn gauges of the real modules: each
// failure key set off on the gauges the modules bind to it, each action's effect on the
// picture (a held instrument, a needle or drum at rest, a blank text window), and repair
// bringing every reading back.
#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/tokens.h"
#include "harness.h"
#include "host/drawing/renderer.h"
#include "host/runtime/failures.h"

namespace {

using Tokens = std::vector<std::pair<std::uint32_t, double>>;

// A gauge's picture as the host renderer draws it, pixel by pixel.
struct Drawn {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Drawn&) const = default;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Drawn draw(const host::Gauge& gauge, host::BitmapLibrary& bitmaps) {
    const auto size = host::gauge_size(gauge, bitmaps);
    REQUIRE(size);
    host::Picture picture(size->width, size->height);
    host::draw_gauge(picture.context().get(), gauge, bitmaps);
    cairo_surface_flush(picture.surface());
    Drawn drawn{picture.width(), picture.height(), {}};
    const unsigned char* data = cairo_image_surface_get_data(picture.surface());
    const int stride = cairo_image_surface_get_stride(picture.surface());
    drawn.pixels.resize(static_cast<std::size_t>(drawn.width) * drawn.height);
    for (int y = 0; y < drawn.height; ++y)
        std::memcpy(&drawn.pixels[static_cast<std::size_t>(y) * drawn.width], data + static_cast<std::ptrdiff_t>(y) * stride,
                    4 * static_cast<std::size_t>(drawn.width));
    return drawn;
}

// One gauge of a freshly loaded module, fed tokens and drawn after its needles have
// settled (the slowest, the volt-ammeter's, moves 0.3 V an update).
struct Instrument {
    Instrument(const char* module, const char* gauge_name, const Tokens& start)
        : loaded(module), bitmaps(*loaded.module), gauge(started(gauge_name, start)) {}

    host::Gauge started(const char* gauge_name, const Tokens& start) {
        feed(start);
        // The volt-ammeter reads only with the master switch on; the attitude gyro, uncaged.
        if (std::string(gauge_name) == "VAmetr") loaded.started("Spinac_hlavni").click(0, test::left);
        host::Gauge started = loaded.started(gauge_name);
        if (std::string(gauge_name) == "att") started.click(2, test::left);
        return started;
    }
    void feed(const Tokens& tokens) {
        for (const auto& [token, value] : tokens) loaded.services.tokens.set(token, value);
    }
    Drawn settled(const Tokens& tokens) {
        feed(tokens);
        for (int i = 0; i < 200; ++i) gauge.update();
        return draw(gauge, bitmaps);
    }
    // The action each failure-bound element of the gauge takes for the key.
    std::vector<std::uint32_t> actions(std::uint32_t key) const {
        std::vector<std::uint32_t> found;
        for (const host::ElementDecl& e : gauge.declaration().elements)
            for (const FailureRecord& r : e.failures)
                if (r.key == key) found.push_back(r.action);
        return found;
    }

    test::LoadedModule loaded;
    host::BitmapLibrary bitmaps;
    host::Gauge gauge;
};

// In every text window bound to the key, every pixel is the window's own background.
bool text_windows_blank(const Instrument& instrument, const Drawn& drawn, std::uint32_t key) {
    for (const host::ElementDecl& e : instrument.gauge.declaration().elements) {
        if (e.kind != ElementKind::string || e.failures.empty() || e.failures[0].key != key) continue;
        const auto& text = element_as<StringElement>(e.header);
        const PixelPoint at = e.header->position;
        for (int y = at.y; y < at.y + text.box_height; ++y)
            for (int x = at.x; x < at.x + text.box_width; ++x)
                if (drawn.at(x, y) != drawn.at(at.x, at.y)) return false;
    }
    return true;
}

}  // namespace

TEST_CASE("each failure key shows its record's action in the drawn gauge, and repair brings the reading back") {
    using namespace token;
    struct Case {
        const char* module;
        const char* gauge;
        std::uint32_t key;
        std::uint32_t action;  // what the module's records ask of the gauge's bound elements
        Tokens first, second;  // two readings the gauge shows differently
        Tokens zero;           // the instrument reading 0 of itself (at rest)
    };
    const Case cases[] = {
        {"classicgauges", "asilark", 6, 1, {{indicated_airspeed, 100}}, {{indicated_airspeed, 60}}, {}},
        {"classicgauges", "alt", 7, 1, {{measurement_system, 2}, {indicated_altitude, 500}}, {{indicated_altitude, 1500}}, {}},
        {"classicgauges", "att", 7, 1, {{pitch, 5}, {bank, 20}}, {{pitch, -5}, {bank, -15}}, {}},
        {"classicgauges", "vsi", 19, 2, {{vertical_speed, 3 * 256}}, {{vertical_speed, -2 * 256}}, {{vertical_speed, 0}}},
        {"classicgauges", "rpm", 20, 2, {{engine_rpm, 2400}}, {{engine_rpm, 1200}}, {{engine_rpm, 0}}},
        {"classicgauges", "boost", 20, 2, {{manifold_pressure, 30 * 1024}}, {{manifold_pressure, 21 * 1024}},
         {{manifold_pressure, 0}}},
        {"classicgauges", "vai", 20, 2, {{bus_voltage, 28}, {generator_current, 10}},
         {{bus_voltage, 24}, {generator_current, 2}}, {{bus_voltage, 0}, {generator_current, 0}}},
        // The knobs, which no failure stops, stand alike at x8.x0 MHz; 118.00 is every drum's first row.
        {"classicgauges", "radio", 20, 2, {{radio_frequency, 0x2850}}, {{radio_frequency, 0x1880}},
         {{radio_frequency, 0x1800}}},
        {"mainpanel", "VAmetr", 20, 2, {{bus_voltage, 28}, {generator_current, 10}, {load_current, 5}},
         {{bus_voltage, 24}, {generator_current, 0}, {load_current, 8}},
         {{bus_voltage, 0}, {generator_current, 0}, {load_current, 0}}},
        {"mainpanel", "Radio", 20, 0, {{radio_frequency, 0x2280}}, {{radio_frequency, 0x3595}}, {}},
        {"mainpanel", "Odpovidac", 20, 0, {{transponder_code, 0x7000}}, {{transponder_code, 0x1234}}, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.gauge);
        CAPTURE(c.key);
        Instrument instrument(c.module, c.gauge, c.first);
        const std::vector<std::uint32_t> actions = instrument.actions(c.key);
        REQUIRE(!actions.empty());
        for (std::uint32_t action : actions) CHECK(action == c.action);

        const Drawn at_rest = c.zero.empty() ? Drawn{} : instrument.settled(c.zero);
        const Drawn second = instrument.settled(c.second);
        const Drawn first = instrument.settled(c.first);
        REQUIRE(first != second);

        instrument.loaded.services.failures.fail({.name = "key", .keys = {c.key}, .gauge = {}, .seconds_to_effect = 0});
        const Drawn failed = instrument.settled(c.first);
        const Drawn failed_later = instrument.settled(c.second);
        // The needle takes its way to rest at the pace it always turns.
        CHECK(failed_later == failed);
        switch (c.action) {
        case host::failure_action::held: CHECK(failed == first); break;
        case host::failure_action::at_rest:
            CHECK(failed != first);
            CHECK(failed == at_rest);
            break;
        case host::failure_action::blank:
            CHECK(failed != first);
            CHECK(!text_windows_blank(instrument, first, c.key));
            CHECK(text_windows_blank(instrument, failed, c.key));
            break;
        }

        CHECK(instrument.loaded.services.failures.repair("key"));
        CHECK(instrument.settled(c.second) == second);
        CHECK(instrument.settled(c.first) == first);
    }
}
