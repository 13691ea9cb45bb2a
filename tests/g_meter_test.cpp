// The G-meter: its declarations as the host reads them, the load factor on the dial and
// the peak needles with their reset.
#include <doctest/doctest.h>

#include <limits>
#include <optional>
#include <vector>

#include "harness.h"

namespace {

constexpr std::uint32_t left = mouse_flag::left_click;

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

TEST_CASE("G-meter declarations") {
    test::LoadedModule loaded("mainpanel");
    const host::GaugeDecl& gauge = loaded.module->gauge("Gmetr");
    CHECK(gauge.nominal_width == 100);
    CHECK((gauge.callback != nullptr));

    struct ElementExpect {
        ElementKind kind;
        std::int32_t bitmap;
        PixelPoint position;
        PixelPoint offset;
        std::uint32_t image_flags;
        std::uint32_t token;
    };
    const ElementExpect expected[] = {
        {ElementKind::static_image, 4136, {0, 0}, {0, 0}, 0x1, 0},
        {ElementKind::static_image, 4140, {0, 0}, {0, 0}, 0x4001, 0},
        {ElementKind::needle, 4139, {46, 45}, {0, 0}, 0x4003, 0},
        {ElementKind::needle, 4139, {46, 45}, {0, 0}, 0x4003, 0},
        {ElementKind::needle, 4138, {46, 45}, {10, 14}, 0x4003, 351},
        {ElementKind::static_image, 4137, {0, 0}, {0, 0}, 0x1, 0},
    };
    const std::vector<NonlinearityPoint> scale = {
        {7, 58, -5}, {6, 38, -4}, {18, 14, -2}, {46, 3, 0}, {71, 14, 2}, {85, 40, 4}, {75, 71, 6}, {49, 85, 8}, {20, 76, 10},
    };
    REQUIRE(gauge.elements.size() == std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        CAPTURE(i);
        const host::ElementDecl& element = gauge.elements[i];
        const ElementExpect& e = expected[i];
        CHECK(element.kind == e.kind);
        CHECK(element.header->bitmap_id == e.bitmap);
        CHECK(element.header->position.x == e.position.x);
        CHECK(element.header->position.y == e.position.y);
        CHECK(element.header->offset.x == e.offset.x);
        CHECK(element.header->offset.y == e.offset.y);
        CHECK(element.header->image_flags == e.image_flags);
        CHECK(element.header->failures == nullptr);
        CHECK(element.children == (i + 1 < std::size(expected) ? std::vector<std::size_t>{i + 1} : std::vector<std::size_t>{}));
        CHECK(reinterpret_cast<std::uintptr_t>(element.header) % 8 == 0);
        CHECK(element_as<StaticImageElement>(element.header).token_var.token == e.token);
        if (e.kind != ElementKind::needle) continue;
        const auto& needle = element_as<NeedleElement>(element.header);
        CHECK(needle.max_degrees_per_update == 6);
        CHECK((needle.callback != nullptr));
        // One table for all three needles.
        CHECK(needle.nonlinearity == element_as<NeedleElement>(gauge.elements[main_needle].header).nonlinearity);
        REQUIRE(element.nonlinearity.size() == scale.size());
        for (std::size_t p = 0; p < scale.size(); ++p) {
            CAPTURE(p);
            CHECK(element.nonlinearity[p].x == scale[p].x);
            CHECK(element.nonlinearity[p].y == scale[p].y);
            CHECK(element.nonlinearity[p].value == scale[p].value);
        }
    }

    const auto& areas = gauge.mouse_areas;
    REQUIRE(areas.size() == 3);
    CHECK(areas[0].kind == MouseRectKind::parent);
    CHECK(areas[0].box.width == 0);
    CHECK(areas[0].box.height == 0);
    CHECK(areas[0].cursor == cursor::none);
    CHECK(areas[0].help_id == 0xA51C);
    CHECK(areas[1].kind == MouseRectKind::child);
    CHECK(areas[1].box.x == 73);
    CHECK(areas[1].box.y == 83);
    CHECK(areas[1].box.width == 32);
    CHECK(areas[1].box.height == 32);
    CHECK(areas[1].cursor == cursor::hand);
    CHECK(areas[1].mouse_flags == left);
    CHECK((areas[1].handler != nullptr));
    CHECK(areas[2].kind == MouseRectKind::end_of_parent);
}

TEST_CASE("the G-meter shows the load factor within -5 ... 10 g") {
    struct Case {
        double load;  // 1/625 g
        double g;
    };
    const double infinity = std::numeric_limits<double>::infinity();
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
    m.update(std::numeric_limits<double>::quiet_NaN());
    CHECK(m.peaks() == std::pair{-1.0, 2.0});
    m.reset();
    m.update(std::numeric_limits<double>::quiet_NaN());
    CHECK(m.peaks() == std::pair{1.0, 1.0});
}
