// The G-meter: a needle for the present load factor and two peak needles that remember
// the highest and lowest load shown since the knob last reset them. It needs no power.
#include "framework/help_ids.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "mainpanel/dial_tables.h"
#include "mainpanel/gauges.h"

namespace {

// Highest and lowest load factor shown, in g; both 0 at load, 1 after a reset.
constinit double gmeter_peak_high = 0;
constinit double gmeter_peak_low = 0;

double GAUGE_CALL low_peak(ElementHeader*);
double GAUGE_CALL high_peak(ElementHeader*);
double GAUGE_CALL load_factor(ElementHeader* needle);
std::uint32_t GAUGE_CALL reset_peaks(const void*, std::uint32_t);

// The dial, in g, shared by all three needles: 0 at the top, up to 10 clockwise down the
// right side and across the bottom, down to -5 on the upper left.
alignas(8) constexpr NonlinearityTable gmetr_scale = mainpanel_dials::gmetr;

extern StaticImageElement gmetr_dial;
extern NeedleElement gmetr_low_peak_needle;
extern NeedleElement gmetr_high_peak_needle;
extern NeedleElement gmetr_needle;
extern StaticImageElement gmetr_range_arcs;

constinit ElementList gmetr_case_children = {&gmetr_dial.header, nullptr};
alignas(8) constinit StaticImageElement gmetr_case = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4136, .gauge = &gmetr,
               .next = gmetr_case_children, .image_flags = image_flag::on_black},
};
constinit ElementList gmetr_dial_children = {&gmetr_low_peak_needle.header, nullptr};
alignas(8) constinit StaticImageElement gmetr_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4140, .gauge = &gmetr,
               .next = gmetr_dial_children, .image_flags = image_flag::dial_face},
};
// The thin peak needles turn about their top-left corner.
constinit ElementList gmetr_low_peak_needle_children = {&gmetr_high_peak_needle.header, nullptr};
alignas(8) constinit NeedleElement gmetr_low_peak_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4139,
               .position = mainpanel_dials::gmetr_pivot, .offset = {0, 0},
               .gauge = &gmetr, .next = gmetr_low_peak_needle_children, .image_flags = image_flag::dial_needle},
    .nonlinearity = gmetr_scale.points,
    .nonlinearity_count = gmetr_scale.count,
    .max_degrees_per_update = 6,
    .callback = low_peak,
};
constinit ElementList gmetr_high_peak_needle_children = {&gmetr_needle.header, nullptr};
alignas(8) constinit NeedleElement gmetr_high_peak_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4139,
               .position = mainpanel_dials::gmetr_pivot, .offset = {0, 0},
               .gauge = &gmetr, .next = gmetr_high_peak_needle_children, .image_flags = image_flag::dial_needle},
    .nonlinearity = gmetr_scale.points,
    .nonlinearity_count = gmetr_scale.count,
    .max_degrees_per_update = 6,
    .callback = high_peak,
};
// The main needle turns about its hub, over the peak needles.
constinit ElementList gmetr_needle_children = {&gmetr_range_arcs.header, nullptr};
alignas(8) constinit NeedleElement gmetr_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4138,
               .position = mainpanel_dials::gmetr_pivot, .offset = {10, 14},
               .gauge = &gmetr, .next = gmetr_needle_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::load_factor},
    .nonlinearity = gmetr_scale.points,
    .nonlinearity_count = gmetr_scale.count,
    .max_degrees_per_update = 6,
    .callback = load_factor,
};
alignas(8) constinit StaticImageElement gmetr_range_arcs = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4137, .gauge = &gmetr,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* gmetr_root = &gmetr_case.header;

constinit MouseRect gmetr_mouse[] = {
    parent_area({}, help_id::g_meter),
    child_area({73, 83, 32, 32}, cursor::hand, mouse_flag::left_click, reset_peaks),  // the knob
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader gmetr = gauge_header("Gmetr", 100, &gmetr_root, gmetr_mouse);

namespace {

double GAUGE_CALL low_peak(ElementHeader*) {
    return gmeter_peak_low;
}

double GAUGE_CALL high_peak(ElementHeader*) {
    return gmeter_peak_high;
}

// Token 351 counts 1/625 g. The peaks follow what the needle shows, after the dial's
// limits, so they never leave -5 ... 10; a reading that is not a number moves neither.
double GAUGE_CALL load_factor(ElementHeader* needle) {
    double g = element_as<NeedleElement>(needle).token_var.value.number / 625;
    if (g > 10) g = 10;
    if (g < -5) g = -5;
    if (g > gmeter_peak_high) gmeter_peak_high = g;
    if (g < gmeter_peak_low) gmeter_peak_low = g;
    return g;
}

std::uint32_t GAUGE_CALL reset_peaks(const void*, std::uint32_t) {
    gmeter_peak_high = 1.0;
    gmeter_peak_low = 1.0;
    return 1;
}

}  // namespace
