// The communication radio and the transponder. The frequency and the code live in the
// host, which hands them over as packed decimal digits (one per hexadecimal digit of a
// 32-bit integer); the gauges show them as text and tune the host through key events.
// The module keeps only the knob and toggle positions, which are decoration.
#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/whole_numbers.h"
#include "mainpanel/gauges.h"

namespace {

// The window texts, as the platform's wsprintfA writes them for the formats "%X", "%s%s"
// and "%s". The module imports nothing, so it carries this much of a formatter itself.

// A short text with room for the eight digits of "%X"; every byte past its end is NUL.
struct ShortText {
    char chars[9] = {};
    std::uint32_t length = 0;
};

// "%X": uppercase hexadecimal without leading zeros, "0" for 0.
constexpr ShortText hex_text(std::uint32_t value) {
    ShortText text;
    text.length = 1;
    while (text.length < 8 && (value >> (4 * text.length)) != 0) ++text.length;
    for (std::uint32_t i = text.length; i-- > 0; value >>= 4) text.chars[i] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

// Up to `count` characters from position `from`, as far as the text goes.
constexpr ShortText characters_of(const ShortText& text, std::uint32_t from, std::uint32_t count) {
    ShortText part;
    for (std::uint32_t i = from; i < text.length && part.length < count; ++i) part.chars[part.length++] = text.chars[i];
    return part;
}

// "%s%s" (and "%s" with nothing second) into a window's buffer. The window shows at most
// char_count characters, and nothing is written past them and their NUL.
void show_text(StringElement& window, const char* first, const char* second = "") {
    std::uint32_t length = 0;
    auto append = [&](const char* part) {
        for (; *part != '\0' && length < window.char_count; ++part) window.text[length++] = *part;
    };
    append(first);
    append(second);
    window.text[length] = '\0';
}

// The host delivers tokens 23 and 38 in integer form: the first 32 bits of the value.
std::uint32_t packed_digits(StringElement& window) {
    return static_cast<std::uint32_t>(window.token_vars[0].value.integer);
}

// Radio frequency, e.g. 121.40 MHz as the digits 2, 1, 4, 0: the leading hundreds digit
// 1 is not stored. A value with fewer than four digits shows the digits it has: the text
// stops where the hexadecimal text does (0x700 gives "170" and "00", 0 gives "10" and "0").
double GAUGE_CALL megahertz_text(ElementHeader* element) {
    StringElement& window = element_as<StringElement>(element);
    const std::uint32_t frequency = packed_digits(window);
    show_text(window, "1", characters_of(hex_text(frequency), 0, 2).chars);
    return frequency;
}

// The 25 kHz channels are stored with a final 2 or 7 and shown ending in 5: 121.425,
// 121.475; the others end in 0.
double GAUGE_CALL kilohertz_text(ElementHeader* element) {
    StringElement& window = element_as<StringElement>(element);
    const std::uint32_t frequency = packed_digits(window);
    const ShortText decimals = characters_of(hex_text(frequency), 2, 2);
    const char last = decimals.chars[1];
    show_text(window, decimals.chars, last == '2' || last == '7' ? "5" : "0");
    return frequency;
}

// Transponder digit 1 to 4 from the left: the last four hexadecimal digits of the code,
// padded with '0' on the left.
template <std::int32_t Digit>
double GAUGE_CALL transponder_digit(ElementHeader* element) {
    StringElement& window = element_as<StringElement>(element);
    const ShortText code = hex_text(packed_digits(window));
    const std::int32_t at = static_cast<std::int32_t>(code.length) - 5 + Digit;
    const char digit[] = {at >= 0 ? code.chars[at] : '0', '\0'};
    show_text(window, digit);
    return 1;
}

// Knob positions: clicks up minus clicks down. The knob turns 18 degrees a click, which
// the 9-degree travel limit draws over two updates.
constinit std::int32_t radio_left_knob_steps = 0;
constinit std::int32_t radio_right_knob_steps = 0;

double GAUGE_CALL left_knob_angle(ElementHeader*) { return wrapping_multiply(radio_left_knob_steps, 18); }
double GAUGE_CALL right_knob_angle(ElementHeader*) { return wrapping_multiply(radio_right_knob_steps, 18); }

// The knob turns first, then the three events go out: the host wants every tuning event
// between two swaps.
template <std::int32_t& KnobSteps, std::int32_t Step, std::uint32_t TuningEvent>
std::uint32_t GAUGE_CALL tune(const void*, std::uint32_t) {
    KnobSteps = wrapping_add(KnobSteps, Step);
    trigger_key_event(key_event::radio_swap);
    trigger_key_event(TuningEvent);
    trigger_key_event(key_event::radio_swap);
    return 1;
}

// The SQ/O toggle only changes its own picture: 4226 toward SQ, 4227 toward O.
enum class SquelchToggle : std::int32_t { toward_sq = 0, toward_o = 1 };
constinit SquelchToggle radio_squelch_switch = SquelchToggle::toward_sq;

double GAUGE_CALL squelch_lever(ElementHeader*) { return static_cast<std::int32_t>(radio_squelch_switch); }

std::uint32_t GAUGE_CALL flip_squelch(const void*, std::uint32_t) {
    radio_squelch_switch =
        radio_squelch_switch == SquelchToggle::toward_sq ? SquelchToggle::toward_o : SquelchToggle::toward_sq;
    return 1;
}

template <std::uint32_t KeyEvent>
std::uint32_t GAUGE_CALL send_key_event(const void*, std::uint32_t) {
    trigger_key_event(KeyEvent);
    return 1;
}

// Every text window: light grey Courier New on black, one line centred, over the digits
// painted on the face; the host's failure 20 acts on it.
constexpr FailureRecord window_failures[] = {{.key = 20, .action = 0}, {}};

constexpr StringElement text_window(GaugeHeader* gauge, PixelPoint at, std::int32_t width, std::uint32_t token,
                                    std::uint32_t char_count, ElementCallback text) {
    return {.header = {.kind = ElementKind::string, .bitmap_id = -1, .position = at, .gauge = gauge,
                       .failures = window_failures, .image_flags = image_flag::text},
            .token_vars = {{.token = token}},
            .box_width = width,
            .box_height = 24,
            .text_colour = 0xBEBEBE,
            .background_colour = 0x000000,
            .highlight_colour = 0x5C5C5C,
            .font_name = "Courier New",
            .font_weight = 400,
            .font_charset = 1,
            .text_format = 0x25,
            .char_count = char_count,
            .callback = text};
}

// A tuning knob seen from the front, turned about its centre.
constexpr NeedleElement tuning_knob(PixelPoint pivot, ElementCallback angle) {
    return {.header = {.kind = ElementKind::needle, .bitmap_id = 4225, .position = pivot, .offset = {32, 32},
                       .gauge = &radio, .image_flags = image_flag::part_on_black},
            .max_degrees_per_update = 9,
            .callback = angle};
}

// Radio: the face, and on it side by side the two knobs, the toggle and the two halves
// of the frequency window (either side of the painted comma).
alignas(8) constinit NeedleElement radio_left_knob = tuning_knob({64, 191}, left_knob_angle);
alignas(8) constinit NeedleElement radio_right_knob = tuning_knob({236, 191}, right_knob_angle);
alignas(8) constinit IconElement radio_squelch_lever = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4226, .position = {131, 35}, .gauge = &radio,
               .image_flags = image_flag::part_on_black},
    .switch_type = 3,
    .icon_count = 2,
    .callback = squelch_lever,
};
alignas(8) constinit StringElement radio_megahertz_window = text_window(&radio, {101, 95}, 43, 23, 3, megahertz_text);
alignas(8) constinit StringElement radio_kilohertz_window = text_window(&radio, {151, 95}, 44, 23, 3, kilohertz_text);
constinit ElementList radio_face_children = {
    &radio_left_knob.header,        &radio_right_knob.header,        &radio_squelch_lever.header,
    &radio_megahertz_window.header, &radio_kilohertz_window.header,  nullptr,
};
alignas(8) constinit StaticImageElement radio_face = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4224, .gauge = &radio,
               .next = radio_face_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* radio_root = &radio_face.header;

// Each knob half: the right half tunes up, the left half down, again while held.
constexpr std::uint32_t knob_clicks = mouse_flag::left_click | mouse_flag::repeat;
constinit MouseRect radio_mouse[] = {
    parent_area({}, help_id::radio),
    child_area({67, 155, 35, 70}, cursor::up_arrow, knob_clicks,
               tune<radio_left_knob_steps, +1, key_event::radio_megahertz_up>),
    child_area({29, 155, 35, 70}, cursor::down_arrow, knob_clicks,
               tune<radio_left_knob_steps, -1, key_event::radio_megahertz_down>),
    child_area({238, 155, 35, 70}, cursor::up_arrow, knob_clicks,
               tune<radio_right_knob_steps, +1, key_event::radio_kilohertz_up>),
    child_area({199, 155, 35, 70}, cursor::down_arrow, knob_clicks,
               tune<radio_right_knob_steps, -1, key_event::radio_kilohertz_down>),
    child_area({131, 35, 37, 21}, cursor::hand, mouse_flag::left_click, flip_squelch),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader radio = gauge_header("Radio", 40, &radio_root, radio_mouse);

// Odpovidac, the transponder: four code windows in a row, a knob below each. The mode
// selector and the IDENT button are painted on the face only.
namespace {

alignas(8) constinit StringElement odpovidac_digit_1 = text_window(&odpovidac, {185, 22}, 20, 38, 1, transponder_digit<1>);
alignas(8) constinit StringElement odpovidac_digit_2 = text_window(&odpovidac, {269, 22}, 20, 38, 1, transponder_digit<2>);
alignas(8) constinit StringElement odpovidac_digit_3 = text_window(&odpovidac, {352, 22}, 20, 38, 1, transponder_digit<3>);
alignas(8) constinit StringElement odpovidac_digit_4 = text_window(&odpovidac, {434, 22}, 20, 38, 1, transponder_digit<4>);
constinit ElementList odpovidac_face_children = {
    &odpovidac_digit_1.header, &odpovidac_digit_2.header, &odpovidac_digit_3.header, &odpovidac_digit_4.header, nullptr,
};
alignas(8) constinit StaticImageElement odpovidac_face = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 12306, .gauge = &odpovidac,
               .next = odpovidac_face_children, .image_flags = image_flag::none},
};
constinit ElementHeader* odpovidac_root = &odpovidac_face.header;

// Per knob, its right half counts the digit up and its left half down, again while held.
constexpr PixelBox code_knob_half(std::int32_t x) { return {x, 45, 20, 40}; }
constinit MouseRect odpovidac_mouse[] = {
    parent_area({}, help_id::transponder),
    child_area(code_knob_half(194), cursor::up_arrow, knob_clicks, send_key_event<key_event::transponder_digit_up[0]>),
    child_area(code_knob_half(170), cursor::down_arrow, knob_clicks,
               send_key_event<key_event::transponder_digit_down[0]>),
    child_area(code_knob_half(282), cursor::up_arrow, knob_clicks, send_key_event<key_event::transponder_digit_up[1]>),
    child_area(code_knob_half(258), cursor::down_arrow, knob_clicks,
               send_key_event<key_event::transponder_digit_down[1]>),
    child_area(code_knob_half(367), cursor::up_arrow, knob_clicks, send_key_event<key_event::transponder_digit_up[2]>),
    child_area(code_knob_half(343), cursor::down_arrow, knob_clicks,
               send_key_event<key_event::transponder_digit_down[2]>),
    child_area(code_knob_half(452), cursor::up_arrow, knob_clicks, send_key_event<key_event::transponder_digit_up[3]>),
    child_area(code_knob_half(428), cursor::down_arrow, knob_clicks,
               send_key_event<key_event::transponder_digit_down[3]>),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader odpovidac = gauge_header("Odpovidac", 50, &odpovidac_root, odpovidac_mouse);
