// The host's update cycle, element values of every kind, mouse dispatch and tooltips,
// on a gauge built in test memory.
#include <doctest/doctest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_support/fake_module.h"
#include "host/runtime/gauge_runtime.h"
#include "host/formats/host_error.h"

namespace {

// What the gauge's code saw, in order.
std::vector<std::string> calls;

// Logs each service id the host passes. The tests expect 2 then 4 from start, and 6 at the head of
// every update.
void GAUGE_CALL gauge_callback(GaugeHeader*, std::int32_t service, std::uint32_t) {
    calls.push_back("service " + std::to_string(service));
}

// Reads the token value the host stored in the record before the call and doubles it. Wind 5 gives
// 10, which the table puts at 90 degrees, straight down.
double GAUGE_CALL needle_value(ElementHeader* e) {
    calls.push_back("needle");
    return element_as<NeedleElement>(e).token_var.value.number * 2;  // the token is fresh
}

// A constant y value. With y_scale -0.4, the slider's y shift comes out as 4 × -0.4 = -1.6.
double GAUGE_CALL slider_y(ElementHeader*) {
    calls.push_back("slider");
    return 4;
}

// Multiplied by the card's rotation_scale of -1, this gives the -90 degree angle that the value
// test checks.
double GAUGE_CALL sprite_rotation(ElementHeader*) { return 90; }

// Writes into the buffer the host placed in the record and returns 7. The host keeps 7 as the
// element's value alongside the text.
double GAUGE_CALL text_value(ElementHeader* e) {
    auto& text = element_as<StringElement>(e);
    calls.push_back("text");
    std::strcpy(text.text, "123");
    return 7;
}

// Fills 256 bytes with no terminator, so the host must report the missing NUL as a HostError.
double GAUGE_CALL runaway_text(ElementHeader* e) {
    std::memset(element_as<StringElement>(e).text, 'x', 256);  // no NUL anywhere
    return 0;
}

char own_text[] = "mine";
// Points the record at a buffer of the test's own. The host reports this with the same message as
// a null pointer.
double GAUGE_CALL text_elsewhere(ElementHeader* e) {
    element_as<StringElement>(e).text = own_text;
    return 0;
}

double GAUGE_CALL text_dropped(ElementHeader* e) {
    element_as<StringElement>(e).text = nullptr;
    return 0;
}

// Logs the flags it was called with and returns 1, which click hands back as its result.
std::uint32_t GAUGE_CALL knob(const void*, std::uint32_t flags) {
    calls.push_back("knob " + std::to_string(flags));
    return 1;
}

// Adds 0.9 so that truncation shows: the test's heading 41.5 becomes 42.4, which is printed as 42.
double GAUGE_CALL tooltip_number(double, std::uint32_t, const char*, TokenVar* var, std::uintptr_t) {
    return var->value.number + 0.9;  // the host shows a whole number, toward zero
}

// Rig passes this array to module.allow with its full size, NUL included, before tooltip_text
// returns a pointer to it.
const char locked[] = " / Locked";
const char* GAUGE_CALL tooltip_text(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t) { return locked; }

// Wind feeds the needle, the text and the second tooltip argument. Heading feeds both drum
// channels and the first argument. Slide feeds the x of the slider and of the card.
constexpr std::uint32_t wind = 700;  // test tokens
constexpr std::uint32_t heading = 701;
constexpr std::uint32_t slide = 702;

// Background with five children side by side; the needle has a table and a travel limit.
struct Records {
    ModuleLinkage<1> linkage;
    ImportTableRecord imports;
    GaugeHeader header;
    // header.root_element_slot points here, and the constructor stores the background in it.
    ElementHeader* root;
    StaticImageElement background;
    NeedleElement needle;
    IconElement lamp;
    SliderElement slider;
    MovingImageElement drum;
    SpriteElement card;
    StringElement text;
    // Six children plus the nullptr that ends the list.
    ElementHeader* children[7];
    NonlinearityPoint table[3];
    // Read only up to the entry whose key is 0, so the declaration holds just the first.
    FailureRecord failures[3];
    TooltipArg args[3];
    // Ten entries are filled, and end_of_list sits at index 9.
    MouseRect mouse[12];
    // Rig::gauge looks the gauge up by this name, and the error messages quote it.
    char name[8] = "Tester";
    // Inserts 1 and 2 are numbers shown truncated, and insert 3 is a string; they are filled from
    // args in order.
    char tooltip[40] = "%1!d! deg (%2!d! deg)%3!s!";

    Records() {
        linkage.gauges[0] = &header;
        header.name = name;
        header.root_element_slot = &root;
        header.mouse_rects = mouse;
        header.callback = gauge_callback;
        root = &background.header;
        // The nullptr ends the list. children gets a copy because this local array ends with the
        // constructor.
        ElementHeader* kids[] = {&needle.header, &lamp.header, &slider.header, &drum.header, &card.header,
                                 &text.header, nullptr};
        std::copy(std::begin(kids), std::end(kids), children);
        background.header = {.kind = ElementKind::static_image, .next = children};
        // Each child points back to its gauge, and the terminating nullptr is skipped.
        for (ElementHeader* h : kids)
            if (h) h->gauge = &header;
        background.header.gauge = &header;

        needle.header.kind = ElementKind::needle;
        needle.header.position = {50, 50};
        needle.token_var.token = wind;
        needle.callback = needle_value;
        // With the pivot at (50,50), value 0 lies right (0 degrees), 10 lies below (90 degrees)
        // and 20 lies left (180 degrees).
        table[0] = {.x = 100, .y = 50, .value = 0};   // right
        table[1] = {.x = 50, .y = 100, .value = 10};  // down
        table[2] = {.x = 0, .y = 50, .value = 20};    // left
        needle.nonlinearity = table;
        needle.nonlinearity_count = 3;
        // In the value test the first update already shows 90. The move on to 180 then goes 120,
        // 150, 180, at most 30 degrees each.
        needle.max_degrees_per_update = 30;
        failures[0] = {20, 2};
        failures[1] = {0, 0};
        failures[2] = {7, 1};  // after the zero key: never read
        needle.header.failures = failures;

        // One image and neither a token nor a callback, so the host shows bitmap 5000 unchanged.
        lamp.header = {.kind = ElementKind::icon, .bitmap_id = 5000};
        lamp.icon_count = 1;  // no token, no callback

        slider.header.kind = ElementKind::slider;
        // In the value test, slide 10 × x_scale 0.5 gives the x shift 5.
        slider.x_token_var.token = slide;
        slider.x_scale = 0.5;
        slider.y_scale = -0.4;
        slider.y_callback = slider_y;

        drum.header.kind = ElementKind::moving_image;
        // The test's heading 90 against x_max 360 gives the x shift 0.25.
        drum.x_token_var.token = heading;
        drum.x_max = 360;  // y channel: min = max = 0, never moves
        drum.y_token_var.token = heading;

        card.header.kind = ElementKind::sprite;
        card.x_token_var.token = slide;
        // Slide 10 × -1.8666666 gives the x shift -18.666666.
        card.x_scale = -1.8666666;
        card.rotation_scale = -1;
        card.rotation_callback = sprite_rotation;

        text.header = {.kind = ElementKind::string, .bitmap_id = -1};
        // Shares the wind token with the needle, though its callback writes "123" regardless.
        text.token_vars[0].token = wind;
        text.char_count = 3;
        text.callback = text_value;

        // A whole-gauge parent holding two half parents with their own help ids; the right
        // half has a tooltip; children answer different events.
        mouse[0] = {.kind = MouseRectKind::parent, .help_id = 0x100};
        // The left half opens here and is closed by mouse[3]. The right half opens at mouse[4] and
        // is closed by mouse[7].
        mouse[1] = {.kind = MouseRectKind::parent, .box = {0, 0, 50, 100}, .help_id = 0x101};
        // The only child with a handler: knob answers left and right clicks in the top-left
        // quarter.
        mouse[2] = {.kind = MouseRectKind::child, .box = {0, 0, 50, 50}, .cursor = 5,
                    .mouse_flags = mouse_flag::left_click | mouse_flag::right_click, .action = {.handler = knob}};
        mouse[3] = {.kind = MouseRectKind::end_of_parent};
        mouse[4] = {.kind = MouseRectKind::parent, .box = {50, 0, 50, 100}, .help_id = 0x102};
        // event_id 3 equals the number of entries in args, as event_id 1 does for the one-argument
        // tooltip in the declaration tests.
        mouse[5] = {.kind = MouseRectKind::tooltip, .event_id = 3, .action = {.tooltip_text = tooltip}, .tooltip_args = args};
        // Has no handler, so the host sends 0x10101 as a key event. The repeat flag makes it
        // resend while the button is held.
        mouse[6] = {.kind = MouseRectKind::child, .box = {50, 0, 50, 50}, .cursor = 1,
                    .mouse_flags = mouse_flag::left_click | mouse_flag::repeat, .event_id = 0x10101};
        mouse[7] = {.kind = MouseRectKind::end_of_parent};
        // Closes the whole-gauge parent opened at mouse[0].
        mouse[8] = {.kind = MouseRectKind::end_of_parent};
        mouse[9] = {.kind = MouseRectKind::end_of_list};
        // Inserts in order: heading through tooltip_number, then wind's own value, then the string
        // from tooltip_text.
        args[0].token_var.token = heading;
        args[0].numeric_callback = tooltip_number;
        args[1].token_var.token = wind;  // no callback: the token's own value
        args[2].string_callback = tooltip_text;
    }
};

// Members are built in declaration order, so records and services exist before module takes their
// addresses.
struct Rig {
    Records records;
    host::HostServices services;
    test::FakeModule module{&records, sizeof records, reinterpret_cast<LinkageHead*>(&records.linkage),
                            &records.imports, services};
    Rig() {
        // calls is shared by every test, so each Rig starts it empty.
        calls.clear();
        module.allow(locked, sizeof locked);
    }
    // A new host gauge object over the same records on each call; the text test makes several of
    // them.
    host::Gauge gauge() { return host::Gauge(module, "Tester", services); }
};

}  // namespace

TEST_CASE("start and update call the gauge and its elements in the host's order") {
    Rig rig;
    host::Gauge gauge = rig.gauge();
    gauge.start();
    // Start reaches only the gauge callback: no element callback runs until the first update.
    CHECK(calls == std::vector<std::string>{"service 2", "service 4"});
    calls.clear();
    gauge.update();
    gauge.update();
    // Only the callbacks that log appear, in tree order. The card's rotation callback and the lamp
    // log nothing.
    const std::vector<std::string> cycle = {"service 6", "needle", "slider", "text"};
    std::vector<std::string> two_cycles = cycle;
    two_cycles.insert(two_cycles.end(), cycle.begin(), cycle.end());
    CHECK(calls == two_cycles);

    const host::GaugeDecl& decl = gauge.declaration();
    // The background and its six children, with the children numbered 1 to 6 in list order.
    REQUIRE(decl.elements.size() == 7);
    CHECK(decl.elements[0].children == std::vector<std::size_t>{1, 2, 3, 4, 5, 6});
    REQUIRE(decl.elements[1].failures.size() == 1);  // read up to the zero key only
    CHECK(decl.elements[1].failures[0].key == 20);
}

TEST_CASE("element values of every kind") {
    Rig rig;
    host::Gauge gauge = rig.gauge();
    gauge.start();
    rig.services.tokens.set(wind, 5);  // the needle's callback doubles it: 10, pointing down
    rig.services.tokens.set(slide, 10);
    rig.services.tokens.set(heading, 90);
    gauge.update();

    CHECK(gauge.element(1).value == 10);
    CHECK(gauge.element(1).angle == doctest::Approx(90));
    CHECK(gauge.element(2).shown_bitmap == 5000);  // one image, no token or callback
    CHECK(gauge.element(3).x_shift == 5);
    // The y shift is 4 × -0.4.
    CHECK(gauge.element(3).y_shift == doctest::Approx(-1.6));
    CHECK(gauge.element(4).x_shift == 0.25);
    CHECK(gauge.element(4).y_shift == 0);  // min = max never moves
    CHECK(gauge.element(5).x_shift == doctest::Approx(-18.666666));
    CHECK(gauge.element(5).angle == -90);
    CHECK(gauge.element(6).text == "123");
    CHECK(gauge.element(6).value == 7);

    // The travel limit: 30 degrees an update toward the new value.
    rig.services.tokens.set(wind, 10);  // 20: pointing left, 180 degrees
    // Each update turns the needle at most 30 degrees from 90 toward 180.
    for (double expected : {120.0, 150.0, 180.0, 180.0}) {
        gauge.update();
        CHECK(gauge.element(1).angle == doctest::Approx(expected));
    }
    rig.services.tokens.set(wind, std::nan(""));
    gauge.update();
    CHECK(gauge.element(1).angle == doctest::Approx(150));  // NaN holds at the table's first point
}

TEST_CASE("a text element that breaks its buffer is a clear error") {
    struct Case {
        ElementCallback callback;
        const char* fault;
    };
    const Case cases[] = {
        {runaway_text, "text element 6 wrote no NUL within its buffer"},
        {text_elsewhere, "text element 6 turned its text pointer away from the host's buffer"},
        {text_dropped, "text element 6 turned its text pointer away from the host's buffer"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.fault);
        Rig rig;
        // Each case swaps the callback in the shared records, so each case gets a fresh Rig.
        rig.records.text.callback = c.callback;
        host::Gauge gauge = rig.gauge();
        // No start is needed. The message is prefixed with the module file name and the quoted
        // gauge name.
        CHECK_THROWS_WITH_AS(gauge.update(), (std::string("fake.gau: gauge 'Tester': ") + c.fault).c_str(),
                             host::HostError);
    }
}

TEST_CASE("two objects of one gauge each get their own text, the later one gone or not") {
    Rig rig;
    host::Gauge first = rig.gauge();
    {
        host::Gauge second = rig.gauge();
        // second is destroyed at the end of this scope, and first is updated afterwards.
        second.update();
        CHECK(second.element(6).text == "123");
    }
    first.update();  // the record last held the freed gauge's buffer
    CHECK(first.element(6).text == "123");
    host::Gauge third = rig.gauge();
    // Writes through whichever buffer pointer the record holds now. Both gauges still show "123",
    // because each update hands the callback that gauge's own buffer.
    std::strcpy(element_as<StringElement>(&rig.records.text.header).text, "old");
    first.update();
    third.update();
    CHECK(first.element(6).text == "123");
    CHECK(third.element(6).text == "123");
}

TEST_CASE("mouse events go to the answering child area") {
    Rig rig;
    host::Gauge gauge = rig.gauge();
    // The two child areas are mouse[2] and mouse[6], numbered 0 and 1, so index 2 throws below.
    CHECK(gauge.child_area_count() == 2);
    CHECK(gauge.click(0, mouse_flag::right_click) == 1u);
    CHECK(calls == std::vector<std::string>{"knob " + std::to_string(mouse_flag::right_click)});
    CHECK(gauge.click(0, mouse_flag::left_drag) == std::nullopt);  // not among its flags

    // The second area has no handler: the host sends its event, and repeats while held.
    CHECK(gauge.click(1, mouse_flag::left_click, 2) == 0u);
    CHECK(rig.services.key_events == std::vector<host::KeyEventSent>(3, {0x10101, 0}));
    CHECK(gauge.click(1, mouse_flag::right_click) == std::nullopt);

    calls.clear();
    // mouse[2] lacks the repeat flag, so a count of 5 still calls knob once.
    CHECK(gauge.click(0, mouse_flag::left_click, 5) == 1u);  // no repeat flag: once
    CHECK(calls.size() == 1);

    // (10,10) lies in mouse[2]'s box, so knob answers with 1.
    CHECK(gauge.click_at({10, 10}, mouse_flag::left_click) == 1u);
    CHECK(gauge.click_at({10, 80}, mouse_flag::left_click) == std::nullopt);  // no child there
    CHECK_THROWS_AS(gauge.click(2, mouse_flag::left_click), host::HostError);
}

TEST_CASE("tooltips: nested parents and formatted arguments") {
    Rig rig;
    host::Gauge gauge = rig.gauge();
    rig.services.tokens.set(heading, 41.5);
    rig.services.tokens.set(wind, -3.7);
    // (10,90) is in the left half but below its only child.
    CHECK(gauge.tooltip_at({10, 90}).help_id == 0x101);  // the left half's own help id
    CHECK_FALSE(gauge.tooltip_at({10, 90}).text.has_value());
    // (150,150) lies outside both half boxes, so the whole-gauge parent's help id applies.
    CHECK(gauge.tooltip_at({150, 150}).help_id == 0x100);  // outside both halves
    const host::Tooltip right = gauge.tooltip_at({70, 90});
    REQUIRE(right.text.has_value());
    // 41.5 + 0.9 = 42.4 shows as 42, and -3.7 truncates toward zero to -3.
    CHECK(*right.text == "42 deg (-3 deg) / Locked");
}
