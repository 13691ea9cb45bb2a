// The electrical switch panel: declarations as the host reads them, and each switch's
// behaviour through the host contract.
#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "harness.h"

namespace {

constexpr std::uint32_t left = mouse_flag::left_click;
constexpr std::uint32_t right = mouse_flag::right_click;

struct ToggleSwitchCase {
    const char* gauge;
    std::uint32_t help_id;
    const char* tooltip;  // nullptr: a help id instead
    std::uint32_t token;  // 0: a module switch
    std::uint32_t key_event;  // 0: nothing sent
};

// The eleven toggle switches, as their table reads.
const ToggleSwitchCase toggle_switches[] = {
    {"Spinac_landlight", 0xAB3E, nullptr, 14, 0x100D7},
    {"Spinac_strobelight", 0xAB3D, nullptr, 368, 0x102BF},
    {"Spinac_taxilight", 0xAB43, nullptr, 369, 0x102C0},
    {"Spinac_baterie", 0xAB13, nullptr, 364, 0x102C1},
    {"Spinac_generator", 0xAB04, nullptr, 363, 0x102C2},
    {"Spinac_pristroje", 0xAB0F, nullptr, 740, 0x102F5},
    {"Spinac_pitot", 0xAB57, nullptr, 13, 0},  // the pitot rule decides what it sends
    {"Spinac_osvetleni", 0, "Lights switch", 0, 0},
    {"Spinac_menic", 0, "Converter switch", 0, 0},
    {"Spinac_radio", 0, "Radio switch", 0, 0},
    {"Spinac_starter", 0, "Starter switch", 0, 0},
};

void check_area(const host::MouseAreaDecl& area, MouseRectKind kind, PixelBox box, std::int32_t cursor) {
    CHECK(area.kind == kind);
    CHECK(area.box.x == box.x);
    CHECK(area.box.y == box.y);
    CHECK(area.box.width == box.width);
    CHECK(area.box.height == box.height);
    CHECK(area.cursor == cursor);
}

void check_click_area(const host::MouseAreaDecl& area, PixelBox box) {
    check_area(area, MouseRectKind::child, box, cursor::hand);
    CHECK(area.mouse_flags == left);
    CHECK((area.handler != nullptr));
    CHECK(area.event_id == 0);
}

}  // namespace

TEST_CASE("toggle switch declarations") {
    test::LoadedModule loaded("mainpanel");
    for (const ToggleSwitchCase& c : toggle_switches) {
        CAPTURE(c.gauge);
        const host::GaugeDecl& gauge = loaded.module->gauge(c.gauge);
        CHECK(gauge.nominal_width == 100);
        CHECK((gauge.callback != nullptr));

        REQUIRE(gauge.elements.size() == 2);
        const ElementHeader& nut = *gauge.elements[0].header;
        CHECK(nut.kind == ElementKind::static_image);
        CHECK(nut.bitmap_id == 4098);
        CHECK(nut.position.x == 0);
        CHECK(nut.position.y == 0);
        CHECK(nut.image_flags == 0x1);
        CHECK(element_as<StaticImageElement>(gauge.elements[0].header).token_var.token == 0);
        CHECK(gauge.elements[0].children == std::vector<std::size_t>{1});

        const auto& lever = element_as<IconElement>(gauge.elements[1].header);
        CHECK(lever.header.kind == ElementKind::icon);
        CHECK(lever.header.bitmap_id == 4099);
        CHECK(lever.header.position.x == 0);
        CHECK(lever.header.position.y == 0);
        CHECK(lever.header.image_flags == 0x3);
        CHECK(lever.header.next == nullptr);
        CHECK(lever.header.failures == nullptr);
        CHECK(lever.switch_type == 3);
        CHECK(lever.icon_count == 2);
        CHECK(lever.token_var.token == c.token);
        CHECK((lever.callback != nullptr));
        // Element addresses on 8 bytes, for the f64 they hold.
        CHECK(reinterpret_cast<std::uintptr_t>(gauge.elements[1].header) % 8 == 0);

        const auto& areas = gauge.mouse_areas;
        REQUIRE(areas.size() == (c.tooltip ? 4u : 3u));
        check_area(areas[0], MouseRectKind::parent, {0, 0, 0, 0}, cursor::none);
        CHECK(areas[0].help_id == c.help_id);
        std::size_t next = 1;
        if (c.tooltip) {
            check_area(areas[1], MouseRectKind::tooltip, {0, 0, 0, 0}, cursor::none);
            CHECK(areas[1].tooltip_text == c.tooltip);
            CHECK(areas[1].event_id == 0);
            CHECK(areas[1].tooltip_args.empty());
            next = 2;
        }
        check_click_area(areas[next], {0, 0, 33, 49});
        check_area(areas[next + 1], MouseRectKind::end_of_parent, {0, 0, 0, 0}, cursor::none);
        // The list ends with a kind-0 record: cursor -1, every other word 0.
        const MouseRect& end = areas.back().record[1];
        CHECK(end.kind == MouseRectKind::end_of_list);
        CHECK(end.cursor == -1);
        CHECK(end.help_id == 0);
        CHECK(end.mouse_flags == 0);
        CHECK(end.event_id == 0);
        CHECK((end.action.handler == nullptr));
        CHECK(end.tooltip_args == nullptr);
    }
}

TEST_CASE("master switch and panel-window button declarations") {
    test::LoadedModule loaded("mainpanel");

    const host::GaugeDecl& master = loaded.module->gauge("Spinac_hlavni");
    CHECK(master.nominal_width == 100);
    REQUIRE(master.elements.size() == 2);
    CHECK(master.elements[0].header->kind == ElementKind::static_image);
    CHECK(master.elements[0].header->bitmap_id == 4096);
    CHECK(master.elements[0].header->image_flags == 0x1);
    const auto& lever = element_as<IconElement>(master.elements[1].header);
    CHECK(lever.header.kind == ElementKind::icon);
    CHECK(lever.header.bitmap_id == 4096);
    CHECK(lever.header.image_flags == 0x2);
    CHECK(lever.token_var.token == 0);
    CHECK(lever.switch_type == 3);
    CHECK(lever.icon_count == 2);
    REQUIRE(master.mouse_areas.size() == 3);
    CHECK(master.mouse_areas[0].help_id == 0xAB4A);
    check_click_area(master.mouse_areas[1], {9, 11, 20, 55});

    struct Button {
        const char* gauge;
        std::int32_t bitmap;
        std::uint32_t key_event;
    };
    for (const Button& b : {Button{"Panel_spinace", 4134, 0x10174}, Button{"Panel_stred", 4135, 0x10173}}) {
        CAPTURE(b.gauge);
        const host::GaugeDecl& gauge = loaded.module->gauge(b.gauge);
        CHECK(gauge.nominal_width == 100);
        REQUIRE(gauge.elements.size() == 1);
        CHECK(gauge.elements[0].header->kind == ElementKind::static_image);
        CHECK(gauge.elements[0].header->bitmap_id == b.bitmap);
        CHECK(gauge.elements[0].header->image_flags == 0x4000);
        CHECK(gauge.elements[0].header->next == nullptr);
        REQUIRE(gauge.mouse_areas.size() == 3);
        CHECK(gauge.mouse_areas[0].help_id == 0);
        check_click_area(gauge.mouse_areas[1], {0, 0, 18, 16});

        host::Gauge button = loaded.started(b.gauge);
        loaded.services.key_events.clear();
        CHECK(button.click(0, left) == 1u);
        CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{b.key_event, 0}});
        CHECK(button.click(0, right) == std::nullopt);  // left click only
    }
}

TEST_CASE("host switches show the host's state and send the host's toggle") {
    struct Reading {
        double token;
        double landing_light;  // the landing light: lever up for exactly 1.0 only
        double others;         // the others pass the host's value through
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Reading readings[] = {
        {0.0, 0, 0}, {1.0, 1, 1}, {0.5, 0, 0.5}, {0.9999999, 0, 0.9999999}, {2.0, 0, 2.0}, {-1.0, 0, -1.0},
    };
    for (const ToggleSwitchCase& c : toggle_switches) {
        if (c.key_event == 0) continue;
        CAPTURE(c.gauge);
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(c.gauge);
        const bool landing = c.token == 14;
        for (const Reading& r : readings) {
            CAPTURE(r.token);
            loaded.services.tokens.set(c.token, r.token);
            gauge.update();
            CHECK(gauge.element(1).value == (landing ? r.landing_light : r.others));
        }
        loaded.services.tokens.set(c.token, 1.0);
        gauge.update();
        CHECK(gauge.element(1).shown_bitmap == 4100);  // lever up
        loaded.services.tokens.set(c.token, nan);
        gauge.update();
        if (landing) CHECK(gauge.element(1).value == 0);
        else CHECK(std::isnan(gauge.element(1).value));

        // A click only asks the host; the lever follows when the host's token does.
        loaded.services.tokens.set(c.token, 0.0);
        gauge.update();
        CHECK(gauge.click(0, left) == 1u);
        CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{c.key_event, 0}});
        gauge.update();
        CHECK(gauge.element(1).shown_bitmap == 4099);
        CHECK(gauge.click(0, right) == std::nullopt);
        CHECK(loaded.services.key_events.size() == 1);
    }
}

TEST_CASE("module switches keep their flag and send nothing") {
    for (const char* name : {"Spinac_hlavni", "Spinac_menic", "Spinac_radio", "Spinac_starter"}) {
        CAPTURE(name);
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(name);
        const std::vector<double> after_clicks = {0, 1, 0, 1};
        for (std::size_t clicks = 0; clicks < after_clicks.size(); ++clicks) {
            if (clicks > 0) CHECK(gauge.click(0, left) == 1u);
            gauge.update();
            CHECK(gauge.element(1).value == after_clicks[clicks]);
            CHECK(gauge.element(1).shown_bitmap == gauge.declaration().elements[1].header->bitmap_id +
                                                      static_cast<int>(after_clicks[clicks]));
        }
        CHECK(gauge.click(0, right) == std::nullopt);
        CHECK(loaded.services.key_events.empty());
        CHECK(loaded.services.token_lookups.empty());
    }
}

TEST_CASE("the master switch starts off whatever the host's battery says") {
    test::LoadedModule loaded("mainpanel");
    loaded.services.tokens.set(364, 1.0);
    host::Gauge battery = loaded.started("Spinac_baterie");
    host::Gauge master = loaded.started("Spinac_hlavni");
    battery.update();
    master.update();
    CHECK(battery.element(1).shown_bitmap == 4100);
    CHECK(master.element(1).shown_bitmap == 4096);
}

TEST_CASE("the pitot switch follows the host on update and asks for the opposite") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge pitot = loaded.started("Spinac_pitot");

    // Before any update the module's copy is off, whatever the host has.
    loaded.services.tokens.set(13, 1.0);
    pitot.click(0, left);
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x10218});

    struct Step {
        double token;
        double shown;
        std::uint32_t click_sends;
    };
    const Step steps[] = {{1.0, 1, 0x10219}, {0.0, 0, 0x10218}, {0.5, 0, 0x10218}, {1.0, 1, 0x10219}};
    for (const Step& s : steps) {
        CAPTURE(s.token);
        loaded.services.key_events.clear();
        loaded.services.tokens.set(13, s.token);
        pitot.update();
        CHECK(pitot.element(1).value == s.shown);
        CHECK(pitot.click(0, left) == 1u);
        CHECK(loaded.key_events() == std::vector<std::uint32_t>{s.click_sends});
    }
}

TEST_CASE("the lights switch keeps two host lights in step with its flag") {
    struct Case {
        const char* what;
        int clicks;  // before the update
        double light_10, light_619;
        std::vector<std::uint32_t> sent;
    };
    const Case cases[] = {
        {"off at load turns lit lights off", 0, 1.0, 1.0, {0x100D6, 0x1034B}},
        {"off leaves dark lights alone", 0, 0.0, 0.0, {}},
        {"off turns off only the lit one", 0, 0.0, 1.0, {0x1034B}},
        {"on turns dark lights on", 1, 0.0, 0.0, {0x100D6, 0x1034B}},
        {"on leaves lit lights alone", 1, 1.0, 1.0, {}},
        {"a light neither 0 nor 1 is left alone", 1, 0.5, 0.0, {0x1034B}},
        {"a light neither 0 nor 1 is left alone, off", 0, 1.0, 0.5, {0x100D6}},
        {"two clicks before an update send nothing", 2, 0.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        test::LoadedModule loaded("mainpanel");
        host::Gauge lights = loaded.started("Spinac_osvetleni");
        loaded.services.tokens.set(10, c.light_10);
        loaded.services.tokens.set(619, c.light_619);
        for (int i = 0; i < c.clicks; ++i) {
            CHECK(lights.click(0, left) == 1u);
            CHECK(loaded.services.key_events.empty());  // the click only flips the flag
        }
        lights.update();
        CHECK(loaded.key_events() == c.sent);
        CHECK(lights.element(1).value == c.clicks % 2);
        // Token 10 is fetched before token 619, on every update.
        CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{10, 619});
    }
}

TEST_CASE("with an aircraft answering, the lights settle after one update") {
    test::LoadedModule loaded("mainpanel");
    host::Aircraft aircraft(loaded.services);
    host::Gauge lights = loaded.started("Spinac_osvetleni");
    lights.click(0, left);
    lights.update();
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x100D6, 0x1034B});
    CHECK(loaded.services.tokens.get(10) == 1.0);
    CHECK(loaded.services.tokens.get(619) == 1.0);
    lights.update();
    CHECK(loaded.services.key_events.size() == 2);
}

TEST_CASE("switch panel gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("mainpanel");
    for (const host::GaugeDecl& gauge : loaded.module->declarations().gauges) {
        if (!gauge.name.starts_with("Spinac_") && !gauge.name.starts_with("Panel_")) continue;
        CAPTURE(gauge.name);
        REQUIRE((gauge.callback != nullptr));
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 13, -1, 0x7FFFFFFF, std::numeric_limits<std::int32_t>::min()})
            gauge.callback(gauge.header, id, 0xFFFFFFFF);
    }
    CHECK(loaded.services.key_events.empty());
    CHECK(loaded.services.token_lookups.empty());
    CHECK(loaded.services.service_calls.empty());
}
