// The panel clock with its stopwatch, and the communication radio with digit drums.
// The clock reads the host's time of day; the stopwatch lives here. The radio shows the
// host's frequency; its knobs send the host's tuning commands.
#include "classicgauges/element_chain.h"
#include "classicgauges/gauges.h"
#include "framework/chain_elements.h"
#include "framework/help_ids.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/service_forwarders.h"
#include "framework/tokens.h"
#include "framework/whole_numbers.h"

namespace {

constexpr std::uint32_t click_and_hold = mouse_flag::left_click | mouse_flag::repeat;

// clock: three hands for the time of day on the main dial; the stopwatch's hours and
// minutes on the upper small dial, its seconds on the lower one; a status window
// (green running, half green stopped, white reset) and the button that cycles it.

alignas(8) constinit TokenVar time_of_day_token = {.token = token::time_of_day};

// Whole hours, minutes and seconds; each hand jumps by whole units.
struct HoursMinutesSeconds {
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
};

// Quotients toward zero, remainders with the sign of n.
constexpr HoursMinutesSeconds split_whole_seconds(std::int32_t n) {
    const std::int32_t below_hour = n % 3600;
    return {.hours = static_cast<double>(n / 3600),
            .minutes = static_cast<double>(below_hour / 60),
            .seconds = static_cast<double>(below_hour % 60)};
}

constinit std::int32_t stopwatch_running = 0;
constinit std::int32_t stopwatch_start_pending = 0;  // a start click waits for the next time of day
alignas(8) constinit double stopwatch_start_time = 0;
alignas(8) constinit double stopwatch_elapsed = 0;  // whole seconds; held while stopped, 0 when reset
alignas(8) constinit HoursMinutesSeconds time_of_day;
alignas(8) constinit HoursMinutesSeconds stopwatch_reading;

extern IconElement clock_running_window, clock_stopped_window;
extern NeedleElement clock_stopwatch_hours_hand, clock_stopwatch_minutes_hand, clock_stopwatch_seconds_hand,
    clock_hour_hand, clock_minute_hand, clock_seconds_hand;

// The status pictures' places in the chain, counted from the face as 0.
constexpr std::uint32_t running_window_in_chain = 1;
constexpr std::uint32_t stopped_window_in_chain = 2;

alignas(8) constinit StaticImageElement clock_face = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 8704, .gauge = &clock_gauge,
               .next = child_list<clock_running_window>, .image_flags = image_flag::part_on_black},
};

alignas(8) constinit IconElement clock_running_window = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 8816, .position = {112, 67}, .gauge = &clock_gauge,
               .next = child_list<clock_stopped_window>, .image_flags = image_flag::part_on_black},
    .icon_count = 1,
};

alignas(8) constinit IconElement clock_stopped_window = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 8832, .position = {112, 67}, .gauge = &clock_gauge,
               .next = child_list<clock_stopwatch_hours_hand>, .image_flags = image_flag::part_on_black},
    .icon_count = 1,
};

// The seconds hand comes last in the chain and works out every hand's value; the hands
// before it show what it stored in the previous update.
double GAUGE_CALL seconds_hand_angle(ElementHeader*) {
    forward_service_a0(&time_of_day_token);
    const double t = time_of_day_token.value.number;
    const std::int32_t whole_seconds = truncate_to_int32(t);
    if (stopwatch_start_pending != 0) {
        stopwatch_start_time = whole_seconds;
        stopwatch_start_pending = 0;
    }
    time_of_day = split_whole_seconds(whole_seconds);
    // Before the start time (past midnight, or the host's clock set back) the reading is 0.
    std::int32_t elapsed = truncate_to_int32(stopwatch_running != 0 ? t - stopwatch_start_time : stopwatch_elapsed);
    if (elapsed < 0) elapsed = 0;
    if (stopwatch_running != 0) stopwatch_elapsed = elapsed;
    stopwatch_reading = split_whole_seconds(elapsed);
    return time_of_day.seconds / 60 * 360;
}

// Hands are drawn pointing up at twelve o'clock.
double GAUGE_CALL minute_hand_angle(ElementHeader*) { return time_of_day.minutes / 60 * 360; }
double GAUGE_CALL hour_hand_angle(ElementHeader*) { return time_of_day.hours / 12 * 360; }
// The lower small dial turns once per 30 seconds.
double GAUGE_CALL stopwatch_seconds_hand_angle(ElementHeader*) { return stopwatch_reading.seconds / 30 * 360; }
double GAUGE_CALL stopwatch_minutes_hand_angle(ElementHeader*) { return stopwatch_reading.minutes / 60 * 360; }
double GAUGE_CALL stopwatch_hours_hand_angle(ElementHeader*) { return stopwatch_reading.hours / 12 * 360; }

alignas(8) constinit NeedleElement clock_stopwatch_hours_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8800, .position = {117, 50}, .offset = {5, 29},
               .gauge = &clock_gauge, .next = child_list<clock_stopwatch_minutes_hand>,
               .image_flags = image_flag::classic_needle},
    .callback = stopwatch_hours_hand_angle,
};

alignas(8) constinit NeedleElement clock_stopwatch_minutes_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8784, .position = {117, 50}, .offset = {4, 40},
               .gauge = &clock_gauge, .next = child_list<clock_stopwatch_seconds_hand>,
               .image_flags = image_flag::classic_needle},
    .callback = stopwatch_minutes_hand_angle,
};

alignas(8) constinit NeedleElement clock_stopwatch_seconds_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8768, .position = {117, 150}, .offset = {7, 42},
               .gauge = &clock_gauge, .next = child_list<clock_hour_hand>, .image_flags = image_flag::classic_needle},
    .callback = stopwatch_seconds_hand_angle,
};

alignas(8) constinit NeedleElement clock_hour_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8752, .position = {117, 100}, .offset = {6, 85},
               .gauge = &clock_gauge, .next = child_list<clock_minute_hand>, .image_flags = image_flag::classic_needle},
    .callback = hour_hand_angle,
};

alignas(8) constinit NeedleElement clock_minute_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8736, .position = {117, 100}, .offset = {3, 96},
               .gauge = &clock_gauge, .next = child_list<clock_seconds_hand>,
               .image_flags = image_flag::classic_needle},
    .callback = minute_hand_angle,
};

alignas(8) constinit NeedleElement clock_seconds_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8720, .position = {117, 100}, .offset = {5, 98},
               .gauge = &clock_gauge, .image_flags = image_flag::classic_needle},
    .callback = seconds_hand_angle,
};

constinit ElementHeader* clock_root = &clock_face.header;

// Reset, start, stop with the reading held, reset again.
std::uint32_t GAUGE_CALL stopwatch_button(const void*, std::uint32_t) {
    if (stopwatch_running != 0) {
        stopwatch_running = 0;
    } else if (stopwatch_elapsed == 0) {
        stopwatch_running = 1;
        stopwatch_start_pending = 1;
    } else {
        stopwatch_elapsed = 0;
    }
    return 0;
}

constinit MouseRect clock_mouse[] = {
    parent_area({}, help_id::clock),
    child_area_sending({200, 154, 17, 34}, cursor::down_arrow, click_and_hold, key_event::clock_minute_back),
    child_area_sending({217, 154, 17, 34}, cursor::up_arrow, click_and_hold, key_event::clock_minute_on),
    child_area({0, 155, 34, 34}, cursor::hand, mouse_flag::left_click, stopwatch_button),
    end_of_parent(),
    end_of_list(),
};

// Before each update the status window follows the stopwatch; with both pictures hidden
// the face's own white window shows.
void GAUGE_CALL show_stopwatch_status(GaugeHeader* gauge, std::int32_t service, std::uint32_t) {
    if (service != service_id::update) return;
    ElementHeader* face = *gauge->root_element_slot;
    if (stopwatch_running != 0) {
        ClearChainElementFlags(face, running_window_in_chain, image_flag::hidden);
        SetChainElementFlags(face, stopped_window_in_chain, image_flag::hidden);
    } else if (stopwatch_elapsed == 0) {
        SetChainElementFlags(face, running_window_in_chain, image_flag::hidden);
        SetChainElementFlags(face, stopped_window_in_chain, image_flag::hidden);
    } else {
        SetChainElementFlags(face, running_window_in_chain, image_flag::hidden);
        ClearChainElementFlags(face, stopped_window_in_chain, image_flag::hidden);
    }
}

}  // namespace

constinit GaugeHeader clock_gauge = gauge_header("clock", 40, &clock_root, clock_mouse, show_stopwatch_status);

// radio: the frequency on three drums behind the window (megahertz 118 to 137, tenths,
// and the 25 kHz channel) and two tuning knobs that turn with its digits.

namespace {

// The host keeps the frequency as four packed decimal digits: 121.40 MHz is 0x2140
// (the leading 1 is not stored).
alignas(8) constinit TokenVar frequency_bcd = {.token = token::radio_frequency};

constexpr FailureRecord failure_key_20[] = {{.key = 20, .action = 2}, {}};

struct FrequencyDigits {
    std::int32_t megahertz_tens;
    std::int32_t megahertz_units;
    std::int32_t tenths;
    std::int32_t hundredths;
};

FrequencyDigits frequency_digits() {
    forward_service_a0(&frequency_bcd);
    const auto v = static_cast<std::uint32_t>(frequency_bcd.value.integer);
    return {.megahertz_tens = static_cast<std::int32_t>((v >> 12) & 0xF),
            .megahertz_units = static_cast<std::int32_t>((v >> 8) & 0xF),
            .tenths = static_cast<std::int32_t>((v >> 4) & 0xF),
            .hundredths = static_cast<std::int32_t>(v & 0xF)};
}

// Knobs turn 36 degrees per digit: the left one with the megahertz units, the right one
// with the last digit.
double GAUGE_CALL left_knob_angle(ElementHeader*) { return frequency_digits().megahertz_units / 10.0 * 360; }
double GAUGE_CALL right_knob_angle(ElementHeader*) { return frequency_digits().hundredths / 10.0 * 360; }

// Row 0 of the drum is 118 MHz.
double GAUGE_CALL megahertz_drum_row(ElementHeader*) {
    const FrequencyDigits digits = frequency_digits();
    return digits.megahertz_tens * 10 + digits.megahertz_units - 18;
}

double GAUGE_CALL tenths_drum_row(ElementHeader*) { return frequency_digits().tenths; }

// The drum reads 00, 25, 50, 75: the 25 kHz channels, whose last digit is 0, 2, 5 or 7.
// Any other digit shows the channel at or below it.
double GAUGE_CALL hundredths_drum_row(ElementHeader*) { return (frequency_digits().hundredths * 10 + 5) / 25; }

extern NeedleElement radio_left_knob, radio_right_knob;
extern MovingImageElement radio_megahertz_drum, radio_tenths_drum, radio_hundredths_drum;

alignas(8) constinit StaticImageElement radio_face = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 8960, .gauge = &radio,
               .next = child_list<radio_left_knob>, .image_flags = image_flag::part_on_black},
};

alignas(8) constinit NeedleElement radio_left_knob = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 9024, .position = {53, 137}, .offset = {31, 31},
               .gauge = &radio, .next = child_list<radio_right_knob>, .image_flags = image_flag::classic_needle},
    .token_var = {.token = token::radio_frequency},
    .callback = left_knob_angle,
};

alignas(8) constinit NeedleElement radio_right_knob = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 9024, .position = {202, 137}, .offset = {31, 31},
               .gauge = &radio, .next = child_list<radio_megahertz_drum>, .image_flags = image_flag::classic_needle},
    .token_var = {.token = token::radio_frequency},
    .callback = right_knob_angle,
};

alignas(8) constinit MovingImageElement radio_megahertz_drum = {
    .header = {.kind = ElementKind::moving_image, .bitmap_id = 8976, .position = {83, 64}, .gauge = &radio,
               .next = child_list<radio_tenths_drum>, .failures = failure_key_20,
               .image_flags = image_flag::part_on_black},
    .y_token_var = {.token = token::radio_frequency},
    .y_max = 19,
    .y_callback = megahertz_drum_row,
};

alignas(8) constinit MovingImageElement radio_tenths_drum = {
    .header = {.kind = ElementKind::moving_image, .bitmap_id = 8992, .position = {135, 64}, .gauge = &radio,
               .next = child_list<radio_hundredths_drum>, .failures = failure_key_20,
               .image_flags = image_flag::part_on_black},
    .y_token_var = {.token = token::radio_frequency},
    .y_max = 9,
    .y_callback = tenths_drum_row,
};

alignas(8) constinit MovingImageElement radio_hundredths_drum = {
    .header = {.kind = ElementKind::moving_image, .bitmap_id = 9008, .position = {150, 64}, .gauge = &radio,
               .failures = failure_key_20, .image_flags = image_flag::part_on_black},
    .y_token_var = {.token = token::radio_frequency},
    .y_max = 3,
    .y_callback = hundredths_drum_row,
};

constinit ElementHeader* radio_root = &radio_face.header;

constinit MouseRect radio_mouse[] = {
    parent_area({}, help_id::classic_radio),
    child_area_sending({22, 106, 31, 62}, cursor::down_arrow, click_and_hold, key_event::radio_megahertz_down),
    child_area_sending({53, 106, 31, 62}, cursor::up_arrow, click_and_hold, key_event::radio_megahertz_up),
    child_area_sending({171, 106, 31, 62}, cursor::down_arrow, click_and_hold, key_event::radio_kilohertz_down),
    child_area_sending({202, 106, 31, 62}, cursor::up_arrow, click_and_hold, key_event::radio_kilohertz_up),
    child_area_sending({100, 170, 56, 56}, cursor::hand, mouse_flag::left_click, key_event::toggle_radio),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader radio = gauge_header("radio", 40, &radio_root, radio_mouse);
