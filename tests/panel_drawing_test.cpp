// The panel as it is drawn frame by frame: each window's unchanging picture kept, only
// the gauges that changed redrawn, at any scale and in any light. Checked on the shipped
// cockpit against the same state drawn from nothing, against the old way of drawing each
// gauge whole and scaling it, and on a small gauge for the meaning of the lighting flags.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "harness.h"
#include "test_support/drawing_fixture.h"
#include "host/formats/host_error.h"
#include "host/drawing/panel_render.h"

namespace {

using test::Bytes;
using test::plain_dib;


// The cockpit in cruise: engine, electrics, flight instruments somewhere on their scales.
void set_cruise(host::HostServices& services) {
    const std::pair<std::uint32_t, double> tokens[] = {
        {364, 1}, {363, 1}, {740, 1}, {755, 1}, {753, 28}, {754, 22}, {154, 16384}, {136, 9375}, {128, 12000},
        {146, 356}, {147, 9362}, {148, 14000}, {291, 6000000}, {292, 20}, {297, 5000000}, {298, 20}, {61, 97},
        {65, 512}, {74, 4000}, {75, 1013}, {80, 12}, {83, 250}, {84, 250}, {23, 0x2250}, {38, 0x7000},
        {390, 2400}, {415, 816}, {304, 14}, {303, 12}, {3, 10}, {4, 25}, {5, 30}};
    for (const auto& [token, value] : tokens) services.tokens.set(token, value);
}

// Moves a share of the instruments, differently each step.
void fly_step(host::HostServices& services, int step) {
    services.tokens.set(61, 80 + 7 * step);
    services.tokens.set(80, -20 + 9 * step);
    services.tokens.set(84, 40 * step);
    services.tokens.set(390, 1800 + 150 * step);
    services.tokens.set(5, step * 11 % 60);
}

bool same_pixels(const host::Picture& a, const host::Picture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const int stride = cairo_image_surface_get_stride(a.surface());
    return std::memcmp(cairo_image_surface_get_data(a.surface()), cairo_image_surface_get_data(b.surface()),
                       std::size_t(stride) * a.height()) == 0;
}

// Pixels as cairo keeps them, row by row.
struct Pixels {
    explicit Pixels(const host::Picture& picture)
        : data(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture.surface()))),
          stride(cairo_image_surface_get_stride(picture.surface()) / 4) {
        cairo_surface_flush(picture.surface());
    }
    std::uint32_t at(int x, int y) const { return data[std::ptrdiff_t(y) * stride + x]; }
    const std::uint32_t* data;
    int stride;
};

int channel_difference(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

// The share of pixels whose largest channel difference is above the limit.
double share_beyond(const host::Picture& a, const host::Picture& b, int limit) {
    REQUIRE(a.width() == b.width());
    REQUIRE(a.height() == b.height());
    const Pixels pa(a), pb(b);
    long beyond = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) beyond += channel_difference(pa.at(x, y), pb.at(x, y)) > limit;
    return double(beyond) / (double(a.width()) * a.height());
}

// The picture shrunk by a whole factor, each pixel the mean of its square.
host::Picture box_shrunk(const host::Picture& from, int factor) {
    host::Picture to(from.width() / factor, from.height() / factor);
    const Pixels in(from);
    cairo_surface_flush(to.surface());
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(to.surface()));
    const int stride = cairo_image_surface_get_stride(to.surface()) / 4;
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x) {
            std::uint32_t sum[4] = {};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    for (int c = 0; c < 4; ++c) sum[c] += in.at(x * factor + dx, y * factor + dy) >> (8 * c) & 0xFF;
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) pixel |= (sum[c] + factor * factor / 2) / (factor * factor) << (8 * c);
            data[y * stride + x] = pixel;
        }
    cairo_surface_mark_dirty(to.surface());
    return to;
}

const char* const cockpits[] = {PANEL_SOURCE_DIR "/panel/panel.cfg", PANEL_SOURCE_DIR "/panel/classic/panel.cfg"};

}  // namespace

TEST_CASE("a frame, and the screen, drawn gauge by gauge as they change equal the same state drawn from nothing") {
    struct Case {
        const char* panel;
        host::DrawSettings drawing;
    };
    const Case cases[] = {
        {cockpits[0], {}},
        {cockpits[0], {.scale = 0.73, .lighting = {host::Daylight::night, true}}},
        {cockpits[1], {}},
        {cockpits[1], {.scale = 1.6, .lighting = {host::Daylight::dusk, false}}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.panel));
        CAPTURE(c.drawing.scale);
        host::HostServices services;
        set_cruise(services);
        host::Panel kept(host::read_panel_config(c.panel), test::module_source(), services);
        host::Panel fresh(host::read_panel_config(c.panel), test::module_source(), services);
        host::PanelDrawing kept_drawing(kept), fresh_drawing(fresh);
        kept_drawing.set_drawing(c.drawing);
        fresh_drawing.set_drawing(c.drawing);
        const auto windows = kept.config().windows;

        kept.update();
        fresh.update();
        for (const host::PanelWindow& window : windows) kept_drawing.frame(window.number);
        for (int step = 0; step < 6; ++step) {
            fly_step(services, step);
            if (step == 3)  // a switch flips: an icon and every instrument it powers
                for (host::Panel* panel : {&kept, &fresh})
                    if (host::Gauge* master = panel->find("Spinac_hlavni")) master->click(0, mouse_flag::left_click);
            kept.update();
            fresh.update();
            // The screen takes what its windows' frames redrew, also over frames it missed.
            if (step % 2 == 0) (void)kept_drawing.screen_frame(true);
            else for (const host::PanelWindow& window : windows) kept_drawing.frame(window.number);
        }
        for (const host::PanelWindow& window : windows) {
            CAPTURE(window.number);
            CHECK(same_pixels(kept_drawing.frame(window.number), fresh_drawing.frame(window.number)));
        }
        CHECK(same_pixels(kept_drawing.screen_frame(true), fresh_drawing.draw_screen(true)));

        // With nothing changed (the needles that turn at a limited rate settled) nothing is
        // redrawn; after a change, only what changed.
        for (int i = 0; i < 100; ++i) kept.update();
        for (const host::PanelWindow& window : windows) kept_drawing.frame(window.number);
        kept.update();
        for (const host::PanelWindow& window : windows) {
            kept_drawing.frame(window.number);
            CHECK(kept_drawing.gauges_redrawn() == 0);
        }
        services.tokens.set(61, 150);
        kept.update();
        std::size_t redrawn = 0;
        for (const host::PanelWindow& window : windows) {
            kept_drawing.frame(window.number);
            redrawn += kept_drawing.gauges_redrawn();
        }
        CHECK(redrawn >= 1);
        CHECK(redrawn <= 3);
    }
}

TEST_CASE("a window called up is drawn with its gauges updated, as one cycle later") {
    // The switch panel's levers and the trim marks are set by their gauges' first update:
    // drawn before it, the toggles would show no lever at all. (One panel: the window keys
    // reach the panel whose services are the host's.)
    host::HostServices services;
    set_cruise(services);
    host::Panel panel(host::read_panel_config(cockpits[0]), test::module_source(), services);
    host::PanelDrawing drawing(panel);
    const int switch_panel = panel.window_of("Spinac_baterie")->number;
    panel.update();
    panel.click("Panel_spinace", 0, mouse_flag::left_click);
    const host::Picture at_once = drawing.draw_window(switch_panel);
    panel.update();
    CHECK(same_pixels(at_once, drawing.draw_window(switch_panel)));

    // Called up again after a change it did not see, it is updated again before it is drawn.
    panel.click("Panel_spinace", 0, mouse_flag::left_click);
    services.tokens.set(364, 0);  // the battery switched off while the window was away
    panel.update();
    panel.click("Panel_spinace", 0, mouse_flag::left_click);
    const host::Picture again = drawing.draw_window(switch_panel);
    CHECK_FALSE(same_pixels(again, at_once));
    panel.update();
    CHECK(same_pixels(again, drawing.draw_window(switch_panel)));
}

TEST_CASE("the cockpit drawn in layers stays close to each gauge drawn whole and scaled") {
    // Backgrounds are now scaled with a better filter and moving parts resampled once
    // instead of twice: differences are small and few (measured: 0.05 % of the main
    // window's pixels beyond 48 in a channel, 1.1 % beyond 12; none where gauges are
    // drawn at their own size).
    host::HostServices services;
    set_cruise(services);
    host::Panel panel(host::read_panel_config(cockpits[0]), test::module_source(), services);
    for (const host::PanelWindow& window : panel.config().windows) panel.windows().open(window);  // every gauge updates
    struct Loaded {
        std::unique_ptr<host::Module> module;
        std::unique_ptr<host::BitmapLibrary> bitmaps;
    };
    std::map<std::string, Loaded> modules;
    std::vector<host::Gauge> gauges;
    for (const host::PanelWindow& window : panel.config().windows)
        for (const host::PanelGauge& entry : window.gauges) {
            auto found = modules.find(entry.module);
            if (found == modules.end()) {
                auto module = host::load_module_by_name(entry.module, test::module_source(), services);
                auto bitmaps = std::make_unique<host::BitmapLibrary>(*module);
                found = modules.emplace(entry.module, Loaded{std::move(module), std::move(bitmaps)}).first;
            }
            gauges.emplace_back(*found->second.module, entry.gauge, services);
        }
    for (host::Gauge& gauge : gauges) gauge.start();
    for (int i = 0; i < 30; ++i) {
        panel.update();
        for (host::Gauge& gauge : gauges) gauge.update();
    }

    host::PanelDrawing drawing(panel);
    std::size_t next = 0;
    for (const host::PanelWindow& window : panel.config().windows) {
        CAPTURE(window.number);
        host::Picture whole(window.width, window.height);
        const host::ContextHandle cr = whole.context();
        cairo_set_source_rgb(cr.get(), (window.background_rgb >> 16) / 255.0, (window.background_rgb >> 8 & 0xFF) / 255.0,
                             (window.background_rgb & 0xFF) / 255.0);
        cairo_paint(cr.get());
        if (!window.file.empty()) {
            const host::SurfaceHandle background = host::surface_of(host::read_window_background(panel.config(), window), false);
            cairo_set_source_surface(cr.get(), background.get(), 0, 0);
            cairo_paint(cr.get());
        }
        for (const host::PanelGauge& entry : window.gauges) {
            host::Gauge& gauge = gauges[next++];
            host::BitmapLibrary& bitmaps = *modules.at(entry.module).bitmaps;
            const auto own = host::gauge_size(gauge, bitmaps);
            std::optional<host::PixelSize> size = own;
            if (entry.width && entry.height) size = host::PixelSize{*entry.width, *entry.height};
            else if (entry.width && own)
                size = host::PixelSize{*entry.width, int(std::lround(double(*entry.width) * own->height / own->width))};
            host::draw_gauge_at(cr.get(), gauge, bitmaps, entry.x, entry.y, size);
        }
        const host::Picture& layered = drawing.frame(window.number);
        CHECK(share_beyond(layered, whole, 48) < 0.002);
        CHECK(share_beyond(layered, whole, 12) < 0.02);
    }
}

TEST_CASE("the panel at any scale: its size, a shrink and an enlarge that look right, and the largest picture") {
    host::HostServices services;
    set_cruise(services);
    host::Panel running(host::read_panel_config(cockpits[0]), test::module_source(), services);
    running.update();
    host::PanelDrawing panel(running);
    const host::Picture normal = panel.draw_screen(true);

    panel.set_drawing({.scale = 0.5});
    const host::Picture half = panel.draw_screen(true);
    CHECK(half.width() == normal.width() / 2);
    CHECK(half.height() == normal.height() / 2);
    panel.set_drawing({.scale = 2});
    const host::Picture twice = panel.draw_screen(true);
    CHECK(twice.width() == normal.width() * 2);
    CHECK(twice.height() == normal.height() * 2);

    // Averaged back to the same size, the pictures agree but for a few edge pixels.
    CHECK(share_beyond(half, box_shrunk(normal, 2), 40) < 0.005);
    CHECK(share_beyond(normal, box_shrunk(twice, 2), 40) < 0.005);
    CHECK(share_beyond(half, box_shrunk(normal, 2), 16) < 0.02);
    CHECK(share_beyond(normal, box_shrunk(twice, 2), 16) < 0.02);

    // 4K wide is drawn; beyond the largest picture is an error that names the limit, and
    // the panel keeps drawing at its last scale.
    panel.set_drawing({.scale = 3840.0 / normal.width()});
    CHECK(panel.screen_size(true).width == 3840);
    for (const double scale : {6.0, 3.4, 1e308, 0.0, 0.001, -1.0, std::nan("")}) {
        CAPTURE(scale);
        try {
            panel.set_drawing({.scale = scale});
            FAIL("drawn at scale " << scale);
        } catch (const host::HostError& e) {
            const bool too_large = scale > 1;
            CHECK((std::string(e.what()).find("8192 pixels a side and 16 megapixels") != std::string::npos) == too_large);
        }
    }
    CHECK(panel.drawing().scale == doctest::Approx(3840.0 / normal.width()));
}

TEST_CASE("lighting: self-lit never dimmed, panel-lit by the panel lights, the rest ambient; colour key first") {
    // A grey background (no flags), a plate of three stripes: pure black (see-through
    // under 0x1), a colour so dark that night turns it black, and light grey.
    constexpr std::uint32_t grey = 0x808080, dark = 0x020202, light_grey = 0xC0C0C0;
    const Bytes plate = test::make_dib(30, 10, {0x000000, dark, light_grey}, [](int x, int) { return std::uint8_t(x / 10); });
    struct Case {
        std::uint32_t plate_flags;
        host::Lighting lighting;
    };
    const host::Lighting day{}, day_lamps{host::Daylight::day, true}, dusk{host::Daylight::dusk, false},
        night{host::Daylight::night, false}, night_lamps{host::Daylight::night, true};
    const Case cases[] = {
        {0x1, day}, {0x1, day_lamps}, {0x1, dusk}, {0x1, night}, {0x1, night_lamps},
        {0x7, night}, {0x7, night_lamps}, {0x4001, night}, {0x4001, night_lamps}, {0x4001, dusk},
    };
    for (const Case& c : cases) {
        CAPTURE(c.plate_flags);
        CAPTURE(host::daylight_name(c.lighting.daylight));
        CAPTURE(c.lighting.panel_lights);
        test::TestImage image;
        image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
        image.element(image.overlay.header, ElementKind::static_image, 2, {0, 0}, c.plate_flags);
        image.chain({&image.background.header, &image.overlay.header});
        test::DrawnGauge drawn(image, {{1, plain_dib(30, 10, grey)}, {2, plate}});
        drawn.gauge.update();
        host::Picture picture(30, 10);
        host::draw_gauge(picture.context().get(), drawn.gauge, drawn.library, {.lighting = c.lighting});

        const host::Light ambient = host::element_light(0, c.lighting), plate_light = host::element_light(c.plate_flags, c.lighting);
        // Through the see-through stripe the background shows, in its own light.
        CHECK(picture.pixel(5, 5) == (0xFF000000u | host::lit(grey, ambient)));
        // The dark stripe stays opaque however dark the light makes it.
        CHECK((picture.pixel(15, 5) >> 24) == 0xFFu);
        CHECK(picture.pixel(25, 5) == (0xFF000000u | host::lit(light_grey, plate_light)));

        if (c.lighting.daylight == host::Daylight::day || (c.plate_flags & 0x4) != 0) {
            CHECK(plate_light.full());  // full day and self-lit: as drawn
        } else {
            const host::Light dark_lamps = host::element_light(c.plate_flags, {c.lighting.daylight, false});
            if (c.lighting.panel_lights) CHECK(plate_light.red > dark_lamps.red);  // the lamps add light
            if ((c.plate_flags & 0x4000) != 0 && c.lighting.panel_lights) CHECK(plate_light.red > ambient.red);
            CHECK(plate_light.red < 256);
        }
    }
}

TEST_CASE("the dimmer turns the panel lights down, on what they aim at and on what they spill onto") {
    const host::Lighting dark{host::Daylight::night, false};
    for (const std::uint32_t flags : {0x4000u, 0u}) {
        CAPTURE(flags);
        const auto light = [&](int dimmer) {
            return host::element_light(flags, {host::Daylight::night, true, dimmer}).red;
        };
        CHECK(light(0) == host::element_light(flags, dark).red);  // turned right down: as if off
        CHECK(light(0) < light(128));
        CHECK(light(128) < light(256));
        CHECK(light(256) == host::element_light(flags, {host::Daylight::night, true}).red);  // full by default
        CHECK(light(-5) == light(0));  // held within its range
        CHECK(light(1000) == light(256));
    }
    CHECK(host::element_light(0x4, {host::Daylight::night, true, 0}).full());  // self-lit stays lit
}

TEST_CASE("in full day the lighting step changes no byte; the daylight follows the clock") {
    host::HostServices services;
    set_cruise(services);
    host::Panel plain(host::read_panel_config(cockpits[0]), test::module_source(), services);
    host::Panel lamps(host::read_panel_config(cockpits[0]), test::module_source(), services);
    host::PanelDrawing plain_drawing(plain), lamps_drawing(lamps);
    lamps_drawing.set_drawing({.lighting = {host::Daylight::day, true}});
    plain.update();
    lamps.update();
    CHECK(same_pixels(plain_drawing.draw_screen(true), lamps_drawing.draw_screen(true)));
    lamps_drawing.set_drawing({.lighting = {host::Daylight::night, true}});
    CHECK_FALSE(same_pixels(plain_drawing.draw_screen(true), lamps_drawing.draw_screen(true)));

    const std::pair<double, host::Daylight> times[] = {
        {0, host::Daylight::night},      {4.99 * 3600, host::Daylight::night}, {5 * 3600, host::Daylight::dusk},
        {9.5 * 3600, host::Daylight::day}, {19.6 * 3600, host::Daylight::dusk}, {21 * 3600, host::Daylight::night},
        {-3600, host::Daylight::night},  {86400 + 12 * 3600, host::Daylight::day}, {std::nan(""), host::Daylight::day}};
    for (const auto& [seconds, daylight] : times) {
        CAPTURE(seconds);
        CHECK(host::daylight_at(seconds) == daylight);
    }
}
