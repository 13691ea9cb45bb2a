// The host's own mechanics: needle tables, tooltip inserts, and the bounded, checked
// reading of a module's declarations.
#include <doctest/doctest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "host/modules/declarations.h"
#include "host/runtime/gauge_runtime.h"
#include "host/runtime/report.h"
#include "host/formats/host_error.h"
#include "harness.h"

namespace {

using host::table_angle;

NonlinearityPoint point(std::int32_t x, std::int32_t y, double value) { return {.x = x, .y = y, .value = value}; }

}  // namespace

TEST_CASE("needle tables") {
    const PixelPoint pivot{100, 100};
    // Right, down, left, up, right again: a full clockwise turn from 0 to 40.
    const std::vector<NonlinearityPoint> full_turn = {point(200, 100, 0), point(100, 200, 10), point(0, 100, 20),
                                                      point(100, 0, 30), point(200, 100, 40)};
    struct Case {
        const char* what;
        double value;
        double angle;
    };
    const Case cases[] = {
        {"first point", 0, 0},    {"between points", 5, 45}, {"a point", 20, 180}, {"past half a turn", 25, 225},
        {"last point, one turn on", 40, 360}, {"below the table", -5, 0}, {"above the table", 99, 360},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        CHECK(table_angle(full_turn, pivot, c.value) == doctest::Approx(c.angle));
    }
    CHECK(table_angle(full_turn, pivot, std::numeric_limits<double>::quiet_NaN()) == doctest::Approx(0));

    // The same points listed from the highest value down give the same needle.
    std::vector<NonlinearityPoint> descending(full_turn.rbegin(), full_turn.rend());
    for (double v : {0.0, 5.0, 25.0, 40.0}) {
        CAPTURE(v);
        CHECK(std::fmod(table_angle(descending, pivot, v) + 720, 360) ==
              doctest::Approx(std::fmod(table_angle(full_turn, pivot, v) + 720, 360)));
    }

    // Two turns: the sweep keeps counting instead of folding back.
    std::vector<NonlinearityPoint> two_turns = full_turn;
    for (int i = 1; i <= 4; ++i) two_turns.push_back(point(full_turn[i].x, full_turn[i].y, 40 + 10.0 * i));
    CHECK(table_angle(two_turns, pivot, 80) == doctest::Approx(720));
    CHECK(table_angle(two_turns, pivot, 65) == doctest::Approx(585));

    // Between neighbours the needle takes the shorter arc, even across the start.
    const std::vector<NonlinearityPoint> across = {point(100, 0, 0), point(200, 100, 1), point(100, 200, 2)};
    CHECK(table_angle(across, pivot, 0.5) == doctest::Approx(-45));
    // One pixel listed twice holds the needle still between the two values.
    const std::vector<NonlinearityPoint> repeated = {point(200, 100, 0), point(200, 100, 5), point(100, 200, 10)};
    CHECK(table_angle(repeated, pivot, 3) == doctest::Approx(0));
    CHECK(table_angle(repeated, pivot, 7.5) == doctest::Approx(45));
}

TEST_CASE("tooltip inserts") {
    const std::vector<host::InsertArgument> args = {{123, "123"}, {-4, "-4"}, {0, " / Locked"}};
    CHECK(host::format_message_inserts("Alt (%2!d! mb): %1!d! m / %3!d! ft", args) == "Alt (-4 mb): 123 m / 0 ft");
    CHECK(host::format_message_inserts("%1!d! deg (%2!d! deg)%3!s!", args) == "123 deg (-4 deg) / Locked");
    CHECK(host::format_message_inserts("Lights switch", {}) == "Lights switch");
    CHECK(host::format_message_inserts("100%% %3", args) == "100%  / Locked");
    for (const char* bad : {"%4!d!", "%0", "%1!d", "%1!q!", "%"}) {
        CAPTURE(bad);
        CHECK_THROWS_AS(host::format_message_inserts(bad, args), host::HostError);
    }
}

TEST_CASE("every help id the modules give is shown by name") {
    for (const char* module : {"mainpanel", "classicgauges"}) {
        test::LoadedModule loaded(module);
        for (const host::GaugeDecl& gauge : loaded.module->declarations().gauges)
            for (const host::MouseAreaDecl& area : gauge.mouse_areas) {
                if (area.help_id == 0) continue;
                CAPTURE(gauge.name);
                CAPTURE(area.help_id);
                CHECK(host::help_text(area.help_id).ends_with(")"));
            }
    }
    CHECK(host::help_text(0xAB4A) == "0xAB4A (master switch)");
    CHECK(host::help_text(0xA70E) == "0xA70E (radio)");
    CHECK(host::help_text(0x1234) == "0x1234");
}

TEST_CASE("whole numbers from doubles are defined for every input") {
    const double inf = std::numeric_limits<double>::infinity();
    CHECK(truncate_to_int32(2.9) == 2);
    CHECK(truncate_to_int32(-2.9) == -2);
    CHECK(truncate_to_int32(std::numeric_limits<double>::quiet_NaN()) == 0);
    CHECK(truncate_to_int32(inf) == std::numeric_limits<std::int32_t>::max());
    CHECK(truncate_to_int32(-inf) == std::numeric_limits<std::int32_t>::min());
    CHECK(truncate_to_int32(1e300) == std::numeric_limits<std::int32_t>::max());
}

// A number token read as an integer goes through the same conversion: a scenario may set
// any double, and a bare cast of NaN or 1e300 has no defined result.
TEST_CASE("the token store reads any number token as a defined integer") {
    host::TokenStore tokens;
    const struct {
        double value;
        std::int32_t integer;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, std::numeric_limits<std::int32_t>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        CAPTURE(c.value);
        tokens.set(61, c.value);
        CHECK(tokens.get_integer(61) == c.integer);
        tokens.set(23, c.value);  // an integer token stores the same whole number
        CHECK(tokens.get_integer(23) == c.integer);
    }
}

// A host switch hands its token's value through as the icon value; far beyond the int
// range the bitmap id still comes out defined (the sanitizers watch the sum): it holds at
// the end of the range, where no bitmap is.
TEST_CASE("an icon value past the int range picks a defined bitmap") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge battery = loaded.started("Spinac_baterie");
    struct Case {
        double token;
        std::int32_t bitmap;
    };
    const Case cases[] = {{1e10, INT32_MAX}, {std::numeric_limits<double>::infinity(), INT32_MAX}, {-1e10, 4099 + INT32_MIN}};
    for (const Case& c : cases) {
        CAPTURE(c.token);
        loaded.services.tokens.set(364, c.token);
        battery.update();
        CHECK(battery.element(1).shown_bitmap == c.bitmap);
    }
}

namespace {

// A module made in test memory: one gauge of two elements with a mouse list, all
// inside one block that plays the image. Its code is the block `code`; one record may be
// put where nothing may be written.
struct ModuleInMemory {
    ModuleLinkage<1> linkage;
    GaugeHeader header;
    ElementHeader* root_slot;
    StaticImageElement background;
    IconElement lamp;
    ElementHeader* children[3] = {&lamp.header, nullptr, nullptr};
    TooltipArg tooltip_args[1];
    unsigned char code[16] = {};
    const void* read_only = nullptr;
    MouseRect mouse[4];  // what follows the list and the name is no record
    char name[8] = "Lampa";

    ModuleInMemory() {
        linkage.gauges[0] = &header;
        header.name = name;
        header.root_element_slot = &root_slot;
        header.mouse_rects = mouse;
        root_slot = &background.header;
        background.header.kind = ElementKind::static_image;
        background.header.next = children;
        lamp.header.kind = ElementKind::icon;
        mouse[0].kind = MouseRectKind::parent;
        mouse[1].kind = MouseRectKind::end_of_parent;
        mouse[2].kind = MouseRectKind::end_of_list;
    }

    host::ModuleDecl read() {
        const auto* low = reinterpret_cast<const char*>(this);
        auto inside = [low](const void* a, std::size_t n) {
            const auto* p = static_cast<const char*>(a);
            return p >= low && p <= low + sizeof(ModuleInMemory) && n <= std::size_t(low + sizeof(ModuleInMemory) - p);
        };
        auto writable = [this, inside](const void* a, std::size_t n) {
            const auto* p = static_cast<const char*>(a);
            const auto* locked = static_cast<const char*>(read_only);
            return inside(a, n) && !(locked != nullptr && p <= locked && locked < p + std::max<std::size_t>(n, 1));
        };
        auto runs_code = [this](const void* a) { return a >= code && a < code + sizeof code; };
        return host::read_declarations(reinterpret_cast<const LinkageHead*>(&linkage),
                                       host::ImageBounds(inside, writable, runs_code), "fake.gau");
    }
    template <typename Callback>
    Callback in_data() {
        return reinterpret_cast<Callback>(reinterpret_cast<void*>(name));
    }
};

std::string error_of(ModuleInMemory& module) {
    try {
        module.read();
    } catch (const host::HostError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_CASE("declarations are read in tree and list order") {
    ModuleInMemory module;
    const host::ModuleDecl decl = module.read();
    REQUIRE(decl.gauges.size() == 1);

    CHECK(decl.gauges[0].name == "Lampa");
    REQUIRE(decl.gauges[0].elements.size() == 2);
    CHECK(decl.gauges[0].elements[1].header == &module.lamp.header);
    CHECK(decl.gauges[0].elements[1].depth == 1);
    CHECK(decl.gauges[0].mouse_areas.size() == 2);
}

TEST_CASE("a mouse list may end with its parents still open") {
    ModuleInMemory module;
    module.mouse[0].help_id = 0xAB54;
    module.mouse[1].kind = MouseRectKind::parent;
    module.mouse[1].box = {0, 0, 10, 10};
    module.mouse[2].kind = MouseRectKind::end_of_list;
    const host::ModuleDecl decl = module.read();
    const auto& areas = decl.gauges.at(0).mouse_areas;
    REQUIRE(areas.size() == 2);
    CHECK(areas[0].help_id == 0xAB54);
    CHECK(areas[1].parent == 0);
    CHECK(areas[1].depth == 1);
}

TEST_CASE("a broken module is a clear error, never a hang or a crash") {
    static ElementHeader outside;  // not part of the fake image
    struct Case {
        const char* what;
        void (*break_it)(ModuleInMemory&);
        const char* message;
        const char* ending = "";
    };
    const Case cases[] = {
        {"root slot outside", [](ModuleInMemory& m) { m.header.root_element_slot = reinterpret_cast<ElementHeader**>(&outside); },
         "fake.gau: gauge 'Lampa': root element slot at"},
        {"child outside", [](ModuleInMemory& m) { m.children[0] = &outside; },
         "element at"},
        {"cycle", [](ModuleInMemory& m) { m.lamp.header.next = m.children; }, "runs in a cycle"},
        {"unknown kind", [](ModuleInMemory& m) { m.lamp.header.kind = static_cast<ElementKind>(9); }, "unknown kind 9"},
        {"mouse list without end", [](ModuleInMemory& m) { m.mouse[2].kind = MouseRectKind::child; m.mouse[3].kind = MouseRectKind::child; },
         "mouse area"},
        {"closing an unopened parent", [](ModuleInMemory& m) { m.mouse[0].kind = MouseRectKind::end_of_parent; },
         "closes a parent that is not open"},
        {"gauge name without its end", [](ModuleInMemory& m) { std::memset(m.name, 'x', sizeof m.name); }, "gauge name"},
        // One element in two places of the tree is no cycle, but the host keeps one state
        // per element.
        {"child listed twice", [](ModuleInMemory& m) { m.children[1] = &m.lamp.header; }, "is listed under two parents"},
        // Code pointers into data, records the host writes where nothing may be written.
        {"gauge callback in data", [](ModuleInMemory& m) { m.header.callback = m.in_data<GaugeCallback>(); },
         "gauge callback at", "executable sections"},
        {"icon callback in data", [](ModuleInMemory& m) { m.lamp.callback = m.in_data<ElementCallback>(); },
         "icon callback at", "executable sections"},
        {"mouse handler in data",
         [](ModuleInMemory& m) {
             m.mouse[1].kind = MouseRectKind::child;
             m.mouse[1].action.handler = m.in_data<MouseHandler>();
             m.mouse[2].kind = MouseRectKind::end_of_parent;
             m.mouse[3].kind = MouseRectKind::end_of_list;
         },
         "mouse handler at", "executable sections"},
        {"element read-only", [](ModuleInMemory& m) { m.read_only = &m.lamp; }, "element at", "writable sections"},
        {"tooltip argument read-only",
         [](ModuleInMemory& m) {
             m.mouse[1].kind = MouseRectKind::tooltip;
             m.mouse[1].action.tooltip_text = m.name;
             m.mouse[1].event_id = 1;
             m.mouse[1].tooltip_args = m.tooltip_args;
             m.mouse[2].kind = MouseRectKind::end_of_parent;
             m.mouse[3].kind = MouseRectKind::end_of_list;
             m.read_only = &m.tooltip_args[0];
         },
         "tooltip argument at", "writable sections"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        ModuleInMemory module;
        c.break_it(module);
        const std::string message = error_of(module);
        CAPTURE(message);
        CHECK(message.find(c.message) != std::string::npos);
        CHECK(message.ends_with(c.ending));
        CHECK(message.find('\n') == std::string::npos);
    }
}
