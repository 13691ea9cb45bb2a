// The airframe controls: declarations as the host reads them, the indicators' offsets
// and the key events of the controls.
#include <doctest/doctest.h>

#include <limits>
#include <optional>

#include "gauge_checks.h"
#include "harness.h"

namespace {

using test::ExpectedArea;
using test::ElementRow;
using test::handler_area;
using test::parent_end;
using test::sending_area;
using test::whole_gauge_parent;

constexpr std::uint32_t left = mouse_flag::left_click;
constexpr std::uint32_t right = mouse_flag::right_click;
constexpr std::uint32_t drag = mouse_flag::left_drag;
constexpr std::uint32_t held = mouse_flag::left_click | mouse_flag::repeat;

constexpr ElementKind image = ElementKind::static_image;
constexpr ElementKind slider = ElementKind::slider;
constexpr ElementKind moving = ElementKind::moving_image;

struct ControlRow {
    const char* gauge;
    std::uint32_t nominal_width;
    std::vector<ElementRow> elements;
    std::vector<ExpectedArea> areas;
};

const ControlRow airframe_controls[] = {
    {"Brzda", 50, {{image, 4210, 0x1}, {slider, 4211, 0x3}},
     {whole_gauge_parent(0xAB51), handler_area({0, 0, 29, 98}, cursor::hand, held), parent_end()}},
    {"Klapky", 100, {{image, 4191, 0x1}, {slider, 4192, 0x3}},
     {whole_gauge_parent(0xAB7D), sending_area({8, 180, 59, 109}, cursor::down_arrow, left, 0x100DF),
      sending_area({8, 338, 59, 109}, cursor::up_arrow, left, 0x100DE), parent_end()}},
    {"Vyvazeni", 100, {{image, 4176, 0x1}, {moving, 4177, 0x3}}, {whole_gauge_parent(0xAB54)}},
    {"Vyvazeni_ovl", 100, {{image, 4179, 0x1}},
     {whole_gauge_parent(0xAB55), handler_area({0, 114, 35, 100}, cursor::down_arrow, held | drag),
      handler_area({0, 0, 35, 100}, cursor::up_arrow, held | drag), parent_end()}},
    {"Smerove_vyvazeni", 100, {{image, 4167, 0x1}, {moving, 4168, 0x3}}, {whole_gauge_parent(0xAB79)}},
    {"Smerove_vyvazeni_ovl", 100, {{image, 4170, 0x1}},
     {whole_gauge_parent(0xAB7A), sending_area({0, 0, 10, 20}, cursor::down_arrow, held, 0x102E6),
      sending_area({10, 0, 10, 20}, cursor::up_arrow, held, 0x102E7), parent_end()}},
    {"ExitOpen", 50, {{image, 4240, 0x1}},
     {whole_gauge_parent(), handler_area({0, 0, 50, 50}, cursor::hand, left), parent_end()}},
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

}  // namespace

TEST_CASE("airframe control declarations") {
    test::LoadedModule loaded("mainpanel");
    for (const ControlRow& row : airframe_controls) {
        CAPTURE(row.gauge);
        const host::GaugeDecl& gauge = loaded.module->gauge(row.gauge);
        CHECK(gauge.nominal_width == row.nominal_width);
        test::check_element_chain(gauge, row.elements);
        test::check_mouse_areas(gauge, row.areas);
    }

    // The brake handle and the flap lever move down only, one pixel per unit.
    struct SliderRow {
        const char* gauge;
        std::uint32_t y_token;
        bool x_callback;  // the flap lever's horizontal channel has one that returns 0
    };
    for (const SliderRow& row : {SliderRow{"Brzda", 323, false}, SliderRow{"Klapky", 328, true}}) {
        CAPTURE(row.gauge);
        const auto& part = element_as<SliderElement>(loaded.module->gauge(row.gauge).elements[1].header);
        CHECK(part.x_token_var.token == 0);
        CHECK(part.x_scale == 1.0);
        CHECK((part.x_callback != nullptr) == row.x_callback);
        CHECK(part.y_token_var.token == row.y_token);
        CHECK(part.y_scale == 1.0);
        CHECK((part.y_callback != nullptr));
    }

    // The trim bars: one channel on the trim token, the other held still by min = max = 0.
    struct BarRow {
        const char* gauge;
        std::uint32_t x_token;
        double x_min, x_max;
        std::uint32_t y_token;
        double y_min, y_max;
    };
    for (const BarRow& row : {BarRow{"Vyvazeni", 0, 0, 0, 783, -16, 16}, BarRow{"Smerove_vyvazeni", 787, -15, 15, 0, 0, 0}}) {
        CAPTURE(row.gauge);
        const auto& bar = element_as<MovingImageElement>(loaded.module->gauge(row.gauge).elements[1].header);
        CHECK(bar.x_token_var.token == row.x_token);
        CHECK(bar.x_min == row.x_min);
        CHECK(bar.x_max == row.x_max);
        CHECK(bar.y_token_var.token == row.y_token);
        CHECK(bar.y_min == row.y_min);
        CHECK(bar.y_max == row.y_max);
        CHECK((bar.x_callback != nullptr));
        CHECK((bar.y_callback != nullptr));
    }

    // An indicator's only area speaks its help id over the whole gauge.
    CHECK(loaded.started("Vyvazeni").tooltip_at({45, 300}).help_id == 0xAB54);
    CHECK(loaded.started("Smerove_vyvazeni").tooltip_at({180, 40}).help_id == 0xAB79);
}

TEST_CASE("airframe control gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("mainpanel");
    for (const ControlRow& row : airframe_controls) {
        CAPTURE(row.gauge);
        const host::GaugeDecl& gauge = loaded.module->gauge(row.gauge);
        REQUIRE((gauge.callback != nullptr));
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, -1, std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()})
            gauge.callback(gauge.header, id, 0xFFFFFFFF);
    }
    CHECK(loaded.services.key_events.empty());
    CHECK(loaded.services.token_lookups.empty());
    CHECK(loaded.services.service_calls.empty());
}

TEST_CASE("the brake handle is pulled only beyond 30000") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge brake = loaded.started("Brzda");
    struct Reading {
        double token;
        double pixels_down;
    };
    const Reading readings[] = {{0, 0}, {30000, 0}, {30000.000001, 35}, {30001, 35}, {32767, 35},
                                {-32768, 0}, {nan, 0}, {inf, 35}, {-inf, 0}};
    for (const Reading& r : readings) {
        CAPTURE(r.token);
        loaded.services.tokens.set(323, r.token);
        brake.update();
        CHECK(brake.element(1).y_shift == r.pixels_down);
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
    for (const Reading& r : {Reading{0, 0}, Reading{16383, 174.9999294}, Reading{16383.0 / 2, 174.9999294 / 2}}) {
        CAPTURE(r.token);
        loaded.services.tokens.set(328, r.token);
        flaps.update();
        CHECK(flaps.element(1).y_shift == doctest::Approx(r.pixels_down).epsilon(1e-13));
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
    const Reading readings[] = {
        {0, 0}, {0.1, 5}, {-0.1, -5}, {0.2, 10}, {0.3, 10}, {-1, -10}, {1, 10},
        {1e308, 10}, {-1e308, -10}, {inf, 10}, {-inf, -10},
        {nan, 0},  // no number: the bar stays in the middle
    };
    for (const Indicator& in : {Indicator{"Vyvazeni", 783, true, 16}, Indicator{"Smerove_vyvazeni", 787, false, 15}}) {
        CAPTURE(in.gauge);
        test::LoadedModule loaded("mainpanel");
        host::Gauge indicator = loaded.started(in.gauge);
        for (const Reading& r : readings) {
            CAPTURE(r.trim);
            loaded.services.tokens.set(in.token, r.trim);
            indicator.update();
            const host::ElementState& bar = indicator.element(1);
            CHECK((in.vertical ? bar.y_value : bar.value) == doctest::Approx(r.bar).epsilon(1e-12));
            CHECK((in.vertical ? bar.value : bar.y_value) == 0);
            // Never at either end of the window.
            const double travel = in.vertical ? bar.y_shift : bar.x_shift;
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
        std::optional<std::uint32_t> result;  // 0: the host sent the area's event itself
        std::vector<std::uint32_t> sent;
    };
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
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(c.gauge);
        CHECK(gauge.click(c.area, c.flags, c.held_repeats) == c.result);
        CHECK(loaded.key_events() == c.sent);
        for (const host::KeyEventSent& e : loaded.services.key_events) CHECK(e.argument == 0);
    }
}

TEST_CASE("the trim hot spots split where their areas do") {
    struct Point {
        const char* gauge;
        PixelPoint at;
        std::vector<std::uint32_t> sent;
    };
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
