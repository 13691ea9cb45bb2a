// The classic needle indicators: declarations as the host reads them, and each needle's
// reading through the host contract.
#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "harness.h"

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct Point {
    std::int32_t x, y;
    double value;
};

// One element of a gauge's chain, root first.
struct ElementCase {
    ElementKind kind;
    std::int32_t bitmap;
    PixelPoint position;
    PixelPoint offset = {};
    FailureRecord failure = {};        // key 0: no failure list
    std::int32_t max_degrees = 0;      // needles
    std::vector<Point> table = {};     // needles
};

struct GaugeCase {
    const char* name;
    std::uint32_t help_id;
    std::vector<ElementCase> chain;
};

constexpr FailureRecord airspeed_failure = {6, 1};
constexpr FailureRecord vertical_speed_failure = {19, 2};
constexpr FailureRecord instrument_failure = {20, 2};

ElementCase face(std::int32_t bitmap) { return {ElementKind::static_image, bitmap, {0, 0}}; }
ElementCase legend(std::int32_t bitmap, PixelPoint at) { return {ElementKind::icon, bitmap, at}; }
ElementCase needle(std::int32_t bitmap, PixelPoint pivot, PixelPoint pivot_in_bitmap, FailureRecord failure,
                   std::vector<Point> table, std::int32_t max_degrees = 0) {
    return {ElementKind::needle, bitmap, pivot, pivot_in_bitmap, failure, max_degrees, std::move(table)};
}

const std::vector<Point> airspeed_table = {
    {125, 234, 0},   {48, 202, 50},   {24, 168, 60},   {17, 126, 70},   {24, 84, 80},    {49, 50, 90},
    {84, 27, 100},   {125, 20, 110},  {166, 27, 120},  {201, 51, 130},  {223, 87, 140},  {231, 127, 150},
    {223, 167, 160}, {192, 210, 180}, {125, 234, 200}, {106, 186, 210}, {88, 179, 220},  {74, 164, 230},
    {64, 146, 240},  {60, 127, 250},  {64, 107, 260},  {74, 88, 270},   {86, 73, 280},   {105, 63, 290},
    {126, 60, 300},  {193, 126, 350}, {125, 234, 400},
};

// The gauges as their description reads, each element with its table point by point.
const std::vector<GaugeCase> gauges = {
    {"rpm", 0xAB58,
     {face(4096),
      needle(4112, {116, 116}, {48, 9}, instrument_failure,
             {{116, 230, 0}, {36, 198, 500}, {3, 116, 1000}, {36, 36, 1500}, {116, 3, 2000}, {195, 36, 2500},
              {228, 116, 3000}, {195, 195, 3500}, {167, 217, 3700}})}},
    {"asilark", 0xAB02,
     {face(4352), needle(4368, {126, 127}, {53, 9}, airspeed_failure, airspeed_table), face(4384)}},
    {"asikite", 0xAB02,
     {face(4352), needle(4368, {126, 127}, {53, 9}, airspeed_failure, airspeed_table), face(4400)}},
    {"vsi", 0xAB76,
     {face(4864),
      needle(4880, {116, 125}, {52, 10}, vertical_speed_failure,
             {{245, 125, -30}, {235, 155, -20}, {225, 182, -10}, {114, 244, -5}, {5, 126, 0}, {117, 5, 5},
              {211, 43, 10}, {239, 93, 20}, {245, 125, 30}})}},
    {"boost", 0xAB46,
     {face(5120),
      needle(5136, {89, 89}, {28, 7}, instrument_failure,
             {{52, 169, 0.3}, {24, 142, 0.4}, {8, 108, 0.5}, {7, 72, 0.6}, {24, 39, 0.7}, {52, 17, 0.8},
              {88, 6, 0.9}, {125, 17, 1}, {155, 39, 1.1}, {174, 73, 1.2}, {174, 109, 1.3}, {158, 144, 1.4},
              {129, 168, 1.5}},
             6)}},
    {"cht", 0xAB15,
     {face(5376),
      needle(5392, {89, 145}, {15, 2}, instrument_failure,
             {{7, 77, -30}, {19, 57, 0}, {70, 29, 100}, {135, 39, 200}, {169, 70, 300}}),
      legend(5408, {0, 0})}},
    {"tri", 0xAB4F,
     {face(5632),
      needle(5648, {34, 137}, {7, 3}, instrument_failure,
             {{71, 85, -0.5}, {87, 103, -0.4}, {95, 125, -0.3}, {96, 148, -0.2}, {87, 170, -0.1}, {72, 187, 0}}),
      needle(5648, {165, 137}, {7, 3}, instrument_failure, {{127, 187, 0}, {102, 137, 5}, {127, 86, 10}}),
      needle(5648, {100, 79}, {0, 3}, instrument_failure,
             {{39, 38, 0}, {76, 11, 50}, {122, 11, 100}, {160, 37, 150}}),
      legend(5664, {14, 60})}},
    {"fuel", 0xAB26,
     {face(6400),
      needle(6416, {148, 148}, {0, 3}, instrument_failure,
             {{137, 185, 0}, {115, 168, 10}, {109, 148, 20}, {113, 132, 30}, {122, 119, 40}, {137, 111, 50}}),
      needle(6416, {148, 49}, {0, 3}, instrument_failure,
             {{136, 86, 0}, {114, 69, 10}, {109, 49, 20}, {112, 32, 30}, {122, 20, 40}, {131, 13, 50}}),
      needle(6416, {50, 148}, {0, 3}, instrument_failure,
             {{62, 111, -50}, {76, 120, -40}, {85, 132, -30}, {89, 148, -20}, {84, 168, -10}, {62, 185, 0}}),
      needle(6416, {50, 49}, {0, 3}, instrument_failure,
             {{66, 14, -50}, {76, 20, -40}, {86, 33, -30}, {89, 49, -20}, {84, 68, -10}, {62, 86, 0}}),
      legend(6432, {33, 34})}},
    {"mask", 0, {face(8192)}},
    {"vai", 0,
     {face(8448),
      needle(8464, {86, 75}, {0, 3}, instrument_failure,
             {{86, 18, -60}, {108, 22, -50}, {127, 35, -40}, {139, 53, -30}, {141, 75, -20}, {140, 96, -10},
              {127, 115, 0}, {108, 126, 10}, {86, 132, 20}}),
      needle(8464, {62, 75}, {0, 3}, instrument_failure,
             {{62, 132, 0}, {22, 115, 10}, {3, 75, 20}, {22, 33, 30}, {62, 17, 40}}),
      legend(8480, {0, 0})}},
};

bool aligned_to_8(const void* address) { return reinterpret_cast<std::uintptr_t>(address) % 8 == 0; }

void check_element(const host::ElementDecl& element, const ElementCase& expected) {
    const ElementHeader& header = *element.header;
    CHECK(header.kind == expected.kind);
    CHECK(header.bitmap_id == expected.bitmap);
    CHECK(header.position.x == expected.position.x);
    CHECK(header.position.y == expected.position.y);
    CHECK(header.offset.x == expected.offset.x);
    CHECK(header.offset.y == expected.offset.y);
    CHECK(aligned_to_8(element.header));

    if (expected.failure.key == 0) {
        CHECK(header.failures == nullptr);
    } else {
        REQUIRE(element.failures.size() == 1);
        CHECK(element.failures[0].key == expected.failure.key);
        CHECK(element.failures[0].action == expected.failure.action);
    }

    switch (expected.kind) {
    case ElementKind::static_image:
        CHECK(header.image_flags == 0x3);
        CHECK(element_as<StaticImageElement>(element.header).token_var.token == 0);
        break;
    case ElementKind::icon: {
        const auto& icon = element_as<IconElement>(element.header);
        CHECK(header.image_flags == 0x3);
        CHECK(icon.token_var.token == 0);
        CHECK(icon.switch_type == 0);
        CHECK(icon.icon_count == 1);
        CHECK((icon.callback == nullptr));
        break;
    }
    case ElementKind::needle: {
        const auto& needle = element_as<NeedleElement>(element.header);
        CHECK(header.image_flags == 0x83);
        CHECK(needle.token_var.token == 0);  // the callback fetches its own token
        CHECK((needle.callback != nullptr));
        CHECK(needle.max_degrees_per_update == expected.max_degrees);
        CHECK(aligned_to_8(needle.nonlinearity));
        CHECK(needle.nonlinearity_count == expected.table.size());
        REQUIRE(element.nonlinearity.size() == expected.table.size());
        for (std::size_t i = 0; i < expected.table.size(); ++i) {
            CAPTURE(i);
            CHECK(element.nonlinearity[i].x == expected.table[i].x);
            CHECK(element.nonlinearity[i].y == expected.table[i].y);
            CHECK(element.nonlinearity[i].value == expected.table[i].value);
            CHECK(element.nonlinearity[i].reserved_10[0] == 0);
            CHECK(element.nonlinearity[i].reserved_10[1] == 0);
        }
        break;
    }
    default: FAIL("an element kind these gauges do not use");
    }
}

}  // namespace

TEST_CASE("classic needle indicator declarations") {
    test::LoadedModule loaded("classicgauges");
    for (const GaugeCase& c : gauges) {
        CAPTURE(c.name);
        const host::GaugeDecl& gauge = loaded.module->gauge(c.name);
        CHECK(gauge.version == 700);
        CHECK(gauge.nominal_width == 40);
        CHECK(gauge.nominal_height == 0);
        CHECK((gauge.callback != nullptr));

        // A chain: each element holds the next one as its only child.
        REQUIRE(gauge.elements.size() == c.chain.size());
        for (std::size_t i = 0; i < c.chain.size(); ++i) {
            CAPTURE(i);
            check_element(gauge.elements[i], c.chain[i]);
            if (i + 1 < c.chain.size()) CHECK(gauge.elements[i].children == std::vector<std::size_t>{i + 1});
            else CHECK(gauge.elements[i].header->next == nullptr);
        }

        // Only the host's help text, over the whole gauge.
        REQUIRE(gauge.mouse_areas.size() == 2);
        const host::MouseAreaDecl& parent = gauge.mouse_areas[0];
        CHECK(parent.kind == MouseRectKind::parent);
        CHECK(parent.box.x == 0);
        CHECK(parent.box.y == 0);
        CHECK(parent.box.width == 0);
        CHECK(parent.box.height == 0);
        CHECK(parent.cursor == cursor::none);
        CHECK(parent.help_id == c.help_id);
        CHECK(gauge.mouse_areas[1].kind == MouseRectKind::end_of_parent);
        const MouseRect& end = gauge.mouse_areas.back().record[1];
        CHECK(end.kind == MouseRectKind::end_of_list);
        CHECK(end.cursor == cursor::none);
        CHECK(end.help_id == 0);

        host::Gauge running = loaded.started(c.name);
        CHECK(running.child_area_count() == 0);
        CHECK(running.tooltip_at({40, 40}).help_id == c.help_id);
    }
}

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
    for (const GaugeCase& g : gauges) {
        test::LoadedModule loaded("classicgauges");
        host::Gauge gauge = loaded.started(g.name);
        for (const Reading& r : readings) {
            if (std::string_view(r.gauge) != g.name) continue;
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
    for (const GaugeCase& c : gauges) {
        CAPTURE(c.name);
        const host::GaugeDecl& gauge = loaded.module->gauge(c.name);
        std::vector<std::uint32_t> flags;
        for (const host::ElementDecl& e : gauge.elements) flags.push_back(e.header->image_flags);
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 13, -1, 0x7FFFFFFF, std::numeric_limits<std::int32_t>::min()})
            gauge.callback(gauge.header, id, 0xFFFFFFFF);
        for (std::size_t i = 0; i < gauge.elements.size(); ++i)
            CHECK(gauge.elements[i].header->image_flags == flags[i]);
    }
    CHECK(loaded.services.key_events.empty());
    CHECK(loaded.services.token_lookups.empty());
    CHECK(loaded.services.service_calls.empty());
}
