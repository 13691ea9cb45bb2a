// The aircraft clock. It keeps its own time of day in whole seconds, set from the host's
// clock at start and advanced one second whenever the host's seconds change, and carries
// two stopwatches: a 12-hour timer on the upper sub-dial (its state in a small window)
// and a 30-minute chronometer on the sweep hand and the lower sub-dial. Left clicks on
// the knobs run the stopwatches; right clicks set the time by whole minutes (left knob)
// or stop and restart the clock (right knob).
#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "framework/whole_numbers.h"
#include "mainpanel/gauges.h"

namespace {

// Every limit is inclusive: the reading at the limit is shown (it looks like 0), and the
// next second takes it to 0.
constexpr std::int32_t seconds_per_day = 86400;
constexpr std::int32_t hour_timer_limit = 43200;  // 12 hours
constexpr std::int32_t chrono_limit = 1800;       // 30 minutes

// A stopwatch goes reset -> running -> stopped -> reset.
constexpr std::uint8_t stopwatch_reset = 0;
constexpr std::uint8_t stopwatch_running = 1;
constexpr std::uint8_t stopwatch_stopped = 2;

alignas(8) constinit TokenVar host_hours = {.token = token::clock_hours};
alignas(8) constinit TokenVar host_minutes = {.token = token::clock_minutes};
alignas(8) constinit TokenVar host_seconds = {.token = token::clock_seconds};

constinit std::int32_t clock_time_of_day = 0;
// 80 is no seconds value, so the first update after start ticks once.
constinit std::uint8_t clock_last_host_second = 80;
constinit std::int32_t clock_stopped = 0;
constinit std::uint8_t hour_timer_state = stopwatch_reset;
constinit std::int32_t hour_timer_seconds = 0;
constinit std::uint8_t chrono_state = stopwatch_reset;
constinit std::int32_t chrono_seconds = 0;

// The host's hours and minutes, taken once; its seconds are not, so the clock starts at
// the whole minute.
void GAUGE_CALL set_clock_from_host(GaugeHeader*, std::int32_t service, std::uint32_t) {
    if (service != service_id::gauge_start_4) return;
    lookup_token_var(host_hours);
    lookup_token_var(host_minutes);
    clock_time_of_day = truncate_to_int32(host_minutes.value.number * 60 + host_hours.value.number * 3600);
}

// One second, however far the host's seconds have moved since the last tick.
void tick(double host_second) {
    clock_last_host_second = static_cast<std::uint8_t>(truncate_to_int32(host_second));
    clock_time_of_day = wrapping_add(clock_time_of_day, 1);
    // The stopwatches never leave their ranges, so they cannot overflow.
    if (hour_timer_state == stopwatch_running) hour_timer_seconds += 1;
    if (chrono_state == stopwatch_running) chrono_seconds += 1;
    if (clock_time_of_day > seconds_per_day) clock_time_of_day = 0;
    if (hour_timer_seconds > hour_timer_limit) hour_timer_seconds = 0;
    if (chrono_seconds > chrono_limit) chrono_seconds = 0;
}

// Hands are drawn pointing right, so -90 points at twelve. An hour hand moves once a
// minute, by half a degree; a minute hand moves in whole minutes.
struct HoursAndMinutes {
    std::int32_t hours;
    std::int32_t minutes;
};

constexpr HoursAndMinutes hours_and_minutes(std::int32_t seconds) {
    return {.hours = seconds / 60 / 60, .minutes = seconds / 60 % 60};
}

double hour_hand_angle(std::int32_t seconds) {
    const HoursAndMinutes time = hours_and_minutes(seconds);
    return (time.hours + time.minutes / 60.0) * 30 - 90;
}

double minute_hand_angle(std::int32_t seconds) {
    return hours_and_minutes(seconds).minutes * 6 - 90;
}

// The hour hand is updated before the minute and sweep hands; it also runs the clock.
double GAUGE_CALL hour_hand(ElementHeader*) {
    lookup_token_var(host_seconds);
    const double host_second = host_seconds.value.number;
    if (clock_last_host_second != host_second && clock_stopped == 0) tick(host_second);
    return hour_hand_angle(clock_time_of_day);
}

double GAUGE_CALL minute_hand(ElementHeader*) { return minute_hand_angle(clock_time_of_day); }
double GAUGE_CALL timer_hours_hand(ElementHeader*) { return hour_hand_angle(hour_timer_seconds); }
double GAUGE_CALL timer_minutes_hand(ElementHeader*) { return minute_hand_angle(hour_timer_seconds); }
double GAUGE_CALL chrono_seconds_hand(ElementHeader*) { return chrono_seconds % 60 * 6 - 90; }
// The lower sub-dial turns once in 30 minutes; its hand jumps by whole minutes (a whole-number
// division).
double GAUGE_CALL chrono_minutes_hand(ElementHeader*) { return chrono_seconds / 60 * 12 - 90; }

// 0 dark window, 1 white (running), 2 half white (stopped).
double GAUGE_CALL hour_timer_window(ElementHeader*) { return hour_timer_state; }

// The stopwatch button: start, stop, and reset to 0.
void press_stopwatch_button(std::uint8_t& state, std::int32_t& reading) {
    if (state == stopwatch_reset) {
        state = stopwatch_running;
    } else if (state == stopwatch_running) {
        state = stopwatch_stopped;
    } else {
        state = stopwatch_reset;
        reading = 0;
    }
}

// The knob handlers take exactly a left single click as the stopwatch button; any other
// flags, a right click among them, set or stop the clock.

// Left knob, left half: one minute back. The time and the timer reading move together,
// and this half wraps them downwards only.
std::uint32_t GAUGE_CALL timer_button_or_minute_back(const void*, std::uint32_t mouse_flags) {
    if (mouse_flags == mouse_flag::left_click) {
        press_stopwatch_button(hour_timer_state, hour_timer_seconds);
    } else {
        clock_time_of_day = wrapping_add(clock_time_of_day, -60);
        hour_timer_seconds = wrapping_add(hour_timer_seconds, -60);
    }
    if (clock_time_of_day < 0) clock_time_of_day = seconds_per_day;
    if (hour_timer_seconds < 0) hour_timer_seconds = hour_timer_limit;
    return 1;
}

// Left knob, right half: one minute forward, wrapping upwards only (seconds beyond the
// limit are dropped).
std::uint32_t GAUGE_CALL timer_button_or_minute_forward(const void*, std::uint32_t mouse_flags) {
    if (mouse_flags == mouse_flag::left_click) {
        press_stopwatch_button(hour_timer_state, hour_timer_seconds);
    } else {
        clock_time_of_day = wrapping_add(clock_time_of_day, 60);
        hour_timer_seconds = wrapping_add(hour_timer_seconds, 60);
    }
    if (clock_time_of_day > seconds_per_day) clock_time_of_day = 0;
    if (hour_timer_seconds > hour_timer_limit) hour_timer_seconds = 0;
    return 1;
}

// Right knob, left half: the chronometer button, or the clock runs again.
std::uint32_t GAUGE_CALL chrono_button_or_clock_start(const void*, std::uint32_t mouse_flags) {
    if (mouse_flags == mouse_flag::left_click) press_stopwatch_button(chrono_state, chrono_seconds);
    else clock_stopped = 0;
    return 1;
}

// Right knob, right half: the chronometer button, or the clock and both stopwatches stand.
std::uint32_t GAUGE_CALL chrono_button_or_clock_stop(const void*, std::uint32_t mouse_flags) {
    if (mouse_flags == mouse_flag::left_click) press_stopwatch_button(chrono_state, chrono_seconds);
    else clock_stopped = 1;
    return 1;
}

// Every hand: no token, no table (the value is the angle), at most 800 degrees a step.
constexpr NeedleElement clock_hand(std::int32_t bitmap, PixelPoint pivot, PixelPoint pivot_in_bitmap,
                                   ElementHeader* const* children, ElementCallback angle) {
    return {.header = {.kind = ElementKind::needle, .bitmap_id = bitmap, .position = pivot,
                       .offset = pivot_in_bitmap, .gauge = &hodiny, .next = children,
                       .image_flags = image_flag::dial_needle},
            .max_degrees_per_update = 800,
            .callback = angle};
}

// The elements form one chain from the clock body to the sweep hand. Each is written
// after the element it carries, so the chain reads here from the sweep hand down.
alignas(8) constinit NeedleElement hodiny_chrono_seconds_hand =
    clock_hand(4146, {148, 189}, {7, 7}, nullptr, chrono_seconds_hand);
constinit ElementList hodiny_minute_hand_children = {&hodiny_chrono_seconds_hand.header, nullptr};
alignas(8) constinit NeedleElement hodiny_minute_hand =
    clock_hand(4145, {148, 189}, {7, 7}, hodiny_minute_hand_children, minute_hand);
constinit ElementList hodiny_hour_hand_children = {&hodiny_minute_hand.header, nullptr};
alignas(8) constinit NeedleElement hodiny_hour_hand =
    clock_hand(4144, {148, 189}, {7, 8}, hodiny_hour_hand_children, hour_hand);
constinit ElementList hodiny_timer_minutes_hand_children = {&hodiny_hour_hand.header, nullptr};
alignas(8) constinit NeedleElement hodiny_timer_minutes_hand =
    clock_hand(4148, {148, 136}, {4, 3}, hodiny_timer_minutes_hand_children, timer_minutes_hand);
constinit ElementList hodiny_timer_hours_hand_children = {&hodiny_timer_minutes_hand.header, nullptr};
alignas(8) constinit NeedleElement hodiny_timer_hours_hand =
    clock_hand(4147, {148, 136}, {4, 4}, hodiny_timer_hours_hand_children, timer_hours_hand);
constinit ElementList hodiny_chrono_minutes_hand_children = {&hodiny_timer_hours_hand.header, nullptr};
alignas(8) constinit NeedleElement hodiny_chrono_minutes_hand =
    clock_hand(4149, {148, 240}, {4, 3}, hodiny_chrono_minutes_hand_children, chrono_minutes_hand);
constinit ElementList hodiny_timer_window_children = {&hodiny_chrono_minutes_hand.header, nullptr};
// The timer's window: 12544 dark, 12545 white, 12546 half white.
alignas(8) constinit IconElement hodiny_timer_window = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 12544, .position = {139, 145}, .gauge = &hodiny,
               .next = hodiny_timer_window_children, .image_flags = image_flag::part_on_black},
    .switch_type = 0,
    .icon_count = 3,
    .callback = hour_timer_window,
};
constinit ElementList hodiny_face_children = {&hodiny_timer_window.header, nullptr};
alignas(8) constinit StaticImageElement hodiny_face = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4142, .gauge = &hodiny,
               .next = hodiny_face_children, .image_flags = image_flag::dial_face},
};
constinit ElementList hodiny_body_children = {&hodiny_face.header, nullptr};
alignas(8) constinit StaticImageElement hodiny_body = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4141, .gauge = &hodiny,
               .next = hodiny_body_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* hodiny_root = &hodiny_body.header;

// The left knob (red) answers held buttons too; the right knob (grey) single clicks only.
constexpr std::uint32_t left_knob_clicks = mouse_flag::right_click | mouse_flag::left_click | mouse_flag::repeat;
constexpr std::uint32_t right_knob_clicks = mouse_flag::right_click | mouse_flag::left_click;
constinit MouseRect hodiny_mouse[] = {
    parent_area({}, help_id::clock),
    child_area({6, 245, 20, 40}, cursor::hand, left_knob_clicks, timer_button_or_minute_back),
    child_area({26, 245, 20, 40}, cursor::hand, left_knob_clicks, timer_button_or_minute_forward),
    child_area({243, 249, 20, 40}, cursor::hand, right_knob_clicks, chrono_button_or_clock_start),
    child_area({263, 249, 20, 40}, cursor::hand, right_knob_clicks, chrono_button_or_clock_stop),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader hodiny = gauge_header("Hodiny", 100, &hodiny_root, hodiny_mouse, set_clock_from_host);
