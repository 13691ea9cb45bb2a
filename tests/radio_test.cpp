// The communication radio and the transponder: the texts shown from the host's packed
// digits, and the tuning knobs (their declarations are in the module's listing).
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "harness.h"

using namespace test;

namespace {

// Radio elements in tree order: the face, two knobs, the toggle, the two text windows.
enum RadioElement : std::size_t { left_knob = 1, right_knob = 2, squelch = 3, megahertz = 4, kilohertz = 5 };
// Radio child areas in list order.
enum RadioArea : std::size_t { left_up = 0, left_down = 1, right_up = 2, right_down = 3, squelch_toggle = 4 };

// A text element's buffer as the host handed it over.
char* buffer_of(const host::Gauge& gauge, std::size_t element) {
    return element_as<StringElement>(gauge.declaration().elements[element].header).text;
}

}  // namespace

TEST_CASE("over the radio and the transponder the host shows their help texts") {
    test::LoadedModule loaded("mainpanel");
    CHECK(loaded.started("Radio").tooltip_at({150, 150}).help_id == 0xA701);
    CHECK(loaded.started("Odpovidac").tooltip_at({10, 10}).help_id == 0xA70A);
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
    call_with_every_service_id(loaded, {"Radio", "Odpovidac"});
    check_host_untouched(loaded);
}
