// The communication radio and the transponder: declarations as the host reads them, the
// texts shown from the host's packed digits, and the tuning knobs.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "harness.h"

namespace {

constexpr std::uint32_t left = mouse_flag::left_click;
constexpr std::uint32_t knob_flags = mouse_flag::left_click | mouse_flag::repeat;

// Radio elements in tree order: the face, two knobs, the toggle, the two text windows.
enum RadioElement : std::size_t { left_knob = 1, right_knob = 2, squelch = 3, megahertz = 4, kilohertz = 5 };
// Radio child areas in list order.
enum RadioArea : std::size_t { left_up = 0, left_down = 1, right_up = 2, right_down = 3, squelch_toggle = 4 };

struct AreaDecl {
    MouseRectKind kind;
    PixelBox box;
    std::int32_t cursor;
    std::uint32_t help_id, flags;
};

void check_areas(const host::GaugeDecl& gauge, const std::vector<AreaDecl>& expected) {
    REQUIRE(gauge.mouse_areas.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        CAPTURE(i);
        const host::MouseAreaDecl& a = gauge.mouse_areas[i];
        CHECK(a.kind == expected[i].kind);
        CHECK(a.box.x == expected[i].box.x);
        CHECK(a.box.y == expected[i].box.y);
        CHECK(a.box.width == expected[i].box.width);
        CHECK(a.box.height == expected[i].box.height);
        CHECK(a.cursor == expected[i].cursor);
        CHECK(a.help_id == expected[i].help_id);
        CHECK(a.mouse_flags == expected[i].flags);
        CHECK(a.event_id == 0);
        CHECK((a.handler != nullptr) == (a.kind == MouseRectKind::child));
    }
    CHECK(gauge.mouse_areas.back().record[1].kind == MouseRectKind::end_of_list);
}

void check_text_window(const host::ElementDecl& decl, PixelPoint at, std::int32_t width, std::uint32_t token,
                       std::uint32_t char_count) {
    const auto& text = element_as<StringElement>(decl.header);
    CHECK(text.header.kind == ElementKind::string);
    CHECK(text.header.bitmap_id == -1);
    CHECK(text.header.position.x == at.x);
    CHECK(text.header.position.y == at.y);
    CHECK(text.header.image_flags == 0x6);
    CHECK(text.header.next == nullptr);
    REQUIRE(decl.failures.size() == 1);
    CHECK(decl.failures[0].key == 20);
    CHECK(decl.failures[0].action == 0);
    CHECK(text.token_vars[0].token == token);
    CHECK(text.token_vars[1].token == 0);
    CHECK(text.token_vars[2].token == 0);
    CHECK(text.box_width == width);
    CHECK(text.box_height == 24);
    CHECK(text.text_colour == 0xBEBEBE);
    CHECK(text.background_colour == 0x000000);
    CHECK(text.highlight_colour == 0x5C5C5C);
    CHECK(std::string(text.font_name) == "Courier New");
    CHECK(std::all_of(text.font_name + 11, text.font_name + 32, [](char c) { return c == '\0'; }));
    CHECK(text.font_weight == 400);
    CHECK(text.font_charset == 1);
    CHECK(text.text_format == 0x25);
    CHECK(text.char_count == char_count);
    CHECK((text.callback != nullptr));
    CHECK(reinterpret_cast<std::uintptr_t>(decl.header) % 8 == 0);
}

// A text element's buffer as the host handed it over.
char* buffer_of(const host::Gauge& gauge, std::size_t element) {
    return element_as<StringElement>(gauge.declaration().elements[element].header).text;
}

}  // namespace

TEST_CASE("radio declaration") {
    test::LoadedModule loaded("mainpanel");
    const host::GaugeDecl& radio = loaded.module->gauge("Radio");
    CHECK(radio.nominal_width == 40);
    CHECK((radio.callback != nullptr));

    REQUIRE(radio.elements.size() == 6);
    const ElementHeader& face = *radio.elements[0].header;
    CHECK(face.kind == ElementKind::static_image);
    CHECK(face.bitmap_id == 4224);
    CHECK(face.image_flags == 0x1);
    CHECK(radio.elements[0].children == std::vector<std::size_t>{1, 2, 3, 4, 5});

    for (auto [index, pivot_x] : {std::pair{left_knob, 64}, std::pair{right_knob, 236}}) {
        CAPTURE(index);
        const auto& knob = element_as<NeedleElement>(radio.elements[index].header);
        CHECK(knob.header.kind == ElementKind::needle);
        CHECK(knob.header.bitmap_id == 4225);
        CHECK(knob.header.position.x == pivot_x);
        CHECK(knob.header.position.y == 191);
        CHECK(knob.header.offset.x == 32);
        CHECK(knob.header.offset.y == 32);
        CHECK(knob.header.image_flags == 0x3);
        CHECK(knob.header.next == nullptr);
        CHECK(knob.token_var.token == 0);
        CHECK(knob.nonlinearity == nullptr);
        CHECK(knob.nonlinearity_count == 0);
        CHECK(knob.max_degrees_per_update == 9);
        CHECK((knob.callback != nullptr));
    }

    const auto& toggle = element_as<IconElement>(radio.elements[squelch].header);
    CHECK(toggle.header.kind == ElementKind::icon);
    CHECK(toggle.header.bitmap_id == 4226);
    CHECK(toggle.header.position.x == 131);
    CHECK(toggle.header.position.y == 35);
    CHECK(toggle.header.image_flags == 0x3);
    CHECK(toggle.token_var.token == 0);
    CHECK(toggle.switch_type == 3);
    CHECK(toggle.icon_count == 2);

    check_text_window(radio.elements[megahertz], {101, 95}, 43, 23, 3);
    check_text_window(radio.elements[kilohertz], {151, 95}, 44, 23, 3);
    for (const host::ElementDecl& e : radio.elements) CHECK(e.header->gauge == radio.header);

    check_areas(radio, {
                           {MouseRectKind::parent, {0, 0, 0, 0}, cursor::none, 0xA701, 0},
                           {MouseRectKind::child, {67, 155, 35, 70}, cursor::up_arrow, 0, knob_flags},
                           {MouseRectKind::child, {29, 155, 35, 70}, cursor::down_arrow, 0, knob_flags},
                           {MouseRectKind::child, {238, 155, 35, 70}, cursor::up_arrow, 0, knob_flags},
                           {MouseRectKind::child, {199, 155, 35, 70}, cursor::down_arrow, 0, knob_flags},
                           {MouseRectKind::child, {131, 35, 37, 21}, cursor::hand, 0, left},
                           {MouseRectKind::end_of_parent, {0, 0, 0, 0}, cursor::none, 0, 0},
                       });
    host::Gauge gauge = loaded.started("Radio");
    CHECK(gauge.tooltip_at({150, 150}).help_id == 0xA701);
}

TEST_CASE("transponder declaration") {
    test::LoadedModule loaded("mainpanel");
    const host::GaugeDecl& transponder = loaded.module->gauge("Odpovidac");
    CHECK(transponder.nominal_width == 50);
    CHECK((transponder.callback != nullptr));

    REQUIRE(transponder.elements.size() == 5);
    const ElementHeader& face = *transponder.elements[0].header;
    CHECK(face.kind == ElementKind::static_image);
    CHECK(face.bitmap_id == 12306);
    CHECK(face.image_flags == 0x0);
    CHECK(transponder.elements[0].children == std::vector<std::size_t>{1, 2, 3, 4});
    const std::int32_t digit_x[] = {185, 269, 352, 434};
    for (std::size_t k = 0; k < 4; ++k) {
        CAPTURE(k);
        check_text_window(transponder.elements[k + 1], {digit_x[k], 22}, 20, 38, 1);
        CHECK(transponder.elements[k + 1].header->gauge == transponder.header);
    }

    std::vector<AreaDecl> areas = {{MouseRectKind::parent, {0, 0, 0, 0}, cursor::none, 0xA70A, 0}};
    for (auto [up_x, down_x] : {std::pair{194, 170}, std::pair{282, 258}, std::pair{367, 343}, std::pair{452, 428}}) {
        areas.push_back({MouseRectKind::child, {up_x, 45, 20, 40}, cursor::up_arrow, 0, knob_flags});
        areas.push_back({MouseRectKind::child, {down_x, 45, 20, 40}, cursor::down_arrow, 0, knob_flags});
    }
    areas.push_back({MouseRectKind::end_of_parent, {0, 0, 0, 0}, cursor::none, 0, 0});
    check_areas(transponder, areas);
    host::Gauge gauge = loaded.started("Odpovidac");
    CHECK(gauge.tooltip_at({10, 10}).help_id == 0xA70A);
}

TEST_CASE("the radio shows the host's frequency in its two windows") {
    struct Case {
        std::uint32_t digits;  // the host's packed digits
        const char* megahertz;
        const char* kilohertz;
    };
    const Case cases[] = {
        {0x2140, "121", "400"},
        {0x2142, "121", "425"},
        {0x2145, "121", "450"},
        {0x2147, "121", "475"},
        {0x3697, "136", "975"},
        {0x1800, "118", "000"},
        {0x2347, "123", "475"},
        // More than four digits: the first four count.
        {0x12345, "112", "340"},
        {0x12372, "112", "375"},
        {0xFFFFFFFF, "1FF", "FF0"},
        // Fewer than four digits: each window shows the digits there are.
        {0x700, "170", "00"},
        {0x702, "170", "20"},
        {0x12, "112", "0"},
        {0x7, "17", "0"},
        {0, "10", "0"},
    };
    test::LoadedModule loaded("mainpanel");
    host::Gauge radio = loaded.started("Radio");
    for (const Case& c : cases) {
        CAPTURE(c.digits);
        // Fill each buffer so that any byte written past the text and its NUL shows.
        for (std::size_t window : {megahertz, kilohertz}) std::memset(buffer_of(radio, window), '#', 16);
        loaded.services.tokens.set_integer(23, static_cast<std::int32_t>(c.digits));
        radio.update();
        CHECK(radio.element(megahertz).text == c.megahertz);
        CHECK(radio.element(kilohertz).text == c.kilohertz);
        for (std::size_t window : {megahertz, kilohertz}) {
            const char* buffer = buffer_of(radio, window);
            const std::size_t length = std::strlen(buffer);
            CHECK(std::all_of(buffer + length + 1, buffer + 16, [](char b) { return b == '#'; }));
            // The windows return the host's integer, unsigned.
            CHECK(radio.element(window).value == static_cast<double>(c.digits));
        }
    }
    // Whatever the switches say: the radio needs no power.
    CHECK(loaded.services.token_lookups.empty());
    CHECK(loaded.services.key_events.empty());
}

TEST_CASE("the transponder shows the last four digits of its code") {
    struct Case {
        std::uint32_t digits;
        const char* shown;  // digits 1 to 4, left to right
    };
    const Case cases[] = {
        {0x7000, "7000"}, {0x7777, "7777"},     {0x1200, "1200"}, {0x12, "0012"}, {0x7, "0007"},
        {0, "0000"},      {0x12345, "2345"},    {0xABCD, "ABCD"}, {0xFFFFFFFF, "FFFF"},
        {0x80000000, "0000"},
    };
    test::LoadedModule loaded("mainpanel");
    host::Gauge transponder = loaded.started("Odpovidac");
    for (const Case& c : cases) {
        CAPTURE(c.digits);
        for (std::size_t k = 1; k <= 4; ++k) std::memset(buffer_of(transponder, k), '#', 8);
        loaded.services.tokens.set_integer(38, static_cast<std::int32_t>(c.digits));
        transponder.update();
        for (std::size_t k = 1; k <= 4; ++k) {
            CAPTURE(k);
            CHECK(transponder.element(k).text == std::string(1, c.shown[k - 1]));
            CHECK(transponder.element(k).value == 1);
            const char* buffer = buffer_of(transponder, k);
            CHECK(std::all_of(buffer + 2, buffer + 8, [](char b) { return b == '#'; }));
        }
    }
}

TEST_CASE("each radio knob click turns the knob and sends three events") {
    struct Case {
        RadioArea area;
        RadioElement knob;
        double angle;
        std::uint32_t tuning_event;
    };
    const Case cases[] = {
        {left_up, left_knob, 18, 0x10065},
        {left_down, left_knob, -18, 0x10064},
        {right_up, right_knob, 18, 0x10067},
        {right_down, right_knob, -18, 0x10066},
    };
    for (const Case& c : cases) {
        CAPTURE(c.area);
        test::LoadedModule loaded("mainpanel");
        host::Gauge radio = loaded.started("Radio");
        radio.update();
        CHECK(radio.click(c.area, left) == 1u);
        CHECK(loaded.services.key_events ==
              std::vector<host::KeyEventSent>{{0x10344, 0}, {c.tuning_event, 0}, {0x10344, 0}});
        radio.update();
        const RadioElement other = c.knob == left_knob ? right_knob : left_knob;
        CHECK(radio.element(c.knob).value == c.angle);
        CHECK(radio.element(other).value == 0);
        // The host draws the 18 degrees over two updates.
        CHECK(radio.element(c.knob).angle == c.angle / 2);
        radio.update();
        CHECK(radio.element(c.knob).angle == c.angle);
        // Only a left click answers.
        CHECK(radio.click(c.area, mouse_flag::right_click) == std::nullopt);
    }
}

TEST_CASE("radio knobs count their clicks for good") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge radio = loaded.started("Radio");
    for (int i = 0; i < 20; ++i) radio.click(left_up, left);
    radio.update();
    CHECK(radio.element(left_knob).value == 360);
    radio.click(left_down, left);
    radio.update();
    CHECK(radio.element(left_knob).value == 342);
    CHECK(loaded.services.key_events.size() == 21 * 3);

    // Held, the click repeats with its step and its events.
    loaded.services.key_events.clear();
    CHECK(radio.click(right_down, left, 3) == 1u);
    radio.update();
    CHECK(radio.element(right_knob).value == -72);
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x10344, 0x10066, 0x10344, 0x10344, 0x10066, 0x10344,
                                                            0x10344, 0x10066, 0x10344, 0x10344, 0x10066, 0x10344});
    CHECK(loaded.services.token_lookups.empty());
}

TEST_CASE("the squelch toggle only changes its picture") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge radio = loaded.started("Radio");
    for (std::int32_t shown : {4226, 4227, 4226, 4227}) {
        radio.update();
        CHECK(radio.element(squelch).shown_bitmap == shown);
        CHECK(radio.click(squelch_toggle, left) == 1u);
    }
    CHECK(radio.click(squelch_toggle, mouse_flag::right_click) == std::nullopt);
    CHECK(loaded.services.key_events.empty());
}

TEST_CASE("each transponder knob half sends its one event") {
    const std::uint32_t events[] = {0x10073, 0x10397, 0x10074, 0x10398, 0x10075, 0x10399, 0x10076, 0x1039A};
    test::LoadedModule loaded("mainpanel");
    host::Gauge transponder = loaded.started("Odpovidac");
    for (std::size_t area = 0; area < std::size(events); ++area) {
        CAPTURE(area);
        loaded.services.key_events.clear();
        CHECK(transponder.click(area, left, 1) == 1u);  // held for one repeat
        CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{events[area], 0}, {events[area], 0}});
    }
}

TEST_CASE("radio and transponder gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("mainpanel");
    for (const char* name : {"Radio", "Odpovidac"}) {
        const host::GaugeDecl& gauge = loaded.module->gauge(name);
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, -1, std::numeric_limits<std::int32_t>::min()})
            gauge.callback(gauge.header, id, 0xFFFFFFFF);
    }
    CHECK(loaded.services.token_lookups.empty());
    CHECK(loaded.services.key_events.empty());
    CHECK(loaded.services.service_calls.empty());
}
