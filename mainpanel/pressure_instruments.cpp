// The pitot-static instruments: airspeed in km/h, vertical speed in m/s and the
// altimeter in metres with its pressure-setting knob. Each hand comes from one host
// token; none of them needs electrical power.
#include <bit>

#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "mainpanel/dial_tables.h"
#include "mainpanel/gauges.h"
#include "mainpanel/key_event_handler.h"

namespace {

// Rychlomer: the needle makes two turns, 0 to 200 km/h on the outer scale, then 250 to
// 400 on the inner one.
double GAUGE_CALL airspeed_needle(ElementHeader* needle) {
    // Dividing the token value by 0.539612 gives km/h; for example, 107.9224 gives 200, the end of
    // the outer scale. The clamp keeps the needle between 0 and 400, the end of the inner scale,
    // even for negative or larger readings.
    double kmh = element_as<NeedleElement>(needle).token_var.value.number / 0.539612;
    if (kmh > 400) kmh = 400;
    else if (kmh < 0) kmh = 0;
    return kmh;
}

// Declared ahead because the dial's child list, defined next, takes the needle's address before
// its definition.
extern NeedleElement rychlomer_needle;
extern StaticImageElement rychlomer_arcs;
// The needle gets its point list and count from this table, so the callback only has to return
// km/h.
alignas(8) constexpr NonlinearityTable rychlomer_scale = mainpanel_dials::rychlomer;
// The element tree runs from the dial to the needle and then to the arcs image, which is the
// needle's child. Each child list ends with nullptr.
constinit ElementList rychlomer_dial_children = {&rychlomer_needle.header, nullptr};
constinit ElementList rychlomer_needle_children = {&rychlomer_arcs.header, nullptr};
alignas(8) constinit StaticImageElement rychlomer_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4184, .gauge = &rychlomer,
               .next = rychlomer_dial_children, .image_flags = image_flag::dial_face},
};
// With at most 6 degrees per update, a sudden change in speed sweeps the needle over several
// updates instead of jumping.
alignas(8) constinit NeedleElement rychlomer_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4185,
               .position = mainpanel_dials::rychlomer_pivot, .offset = {3, 3},
               .gauge = &rychlomer, .next = rychlomer_needle_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::indicated_airspeed},
    .nonlinearity = rychlomer_scale.points,
    .nonlinearity_count = rychlomer_scale.count,
    .max_degrees_per_update = 6,
    .callback = airspeed_needle,
};
alignas(8) constinit StaticImageElement rychlomer_arcs = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4186, .gauge = &rychlomer,
               .image_flags = image_flag::on_black},
};
// This root is handed to the gauge header at the end of the file.
constinit ElementHeader* rychlomer_root = &rychlomer_dial.header;
// The airspeed indicator has only a help area and takes no clicks.
constinit MouseRect rychlomer_mouse[] = {
    parent_area({}, help_id::airspeed),
    end_of_list(),
};

// Vario: the host counts in 1/256 m/s; climb and descent share the 30 mark at the right.
double GAUGE_CALL vertical_speed_needle(ElementHeader* needle) {
    // A token value of 1280 gives 5 m/s. The clamp to plus or minus 30 makes a climb or descent
    // beyond the scale rest on the shared 30 mark.
    double climb = element_as<NeedleElement>(needle).token_var.value.number / 256;
    if (climb > 30) climb = 30;
    else if (climb < -30) climb = -30;
    return climb;
}

extern NeedleElement vario_needle;
// The vario needle's points come from this table, just as the airspeed needle's do.
alignas(8) constexpr NonlinearityTable vario_scale = mainpanel_dials::vario;
constinit ElementList vario_dial_children = {&vario_needle.header, nullptr};
alignas(8) constinit StaticImageElement vario_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4171, .gauge = &vario, .next = vario_dial_children,
               .image_flags = image_flag::dial_face},
};
// The vario needle has no next list, so its tree is only the dial and the needle.
alignas(8) constinit NeedleElement vario_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4172,
               .position = mainpanel_dials::vario_pivot, .offset = {2, 3},
               .gauge = &vario, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::vertical_speed},
    .nonlinearity = vario_scale.points,
    .nonlinearity_count = vario_scale.count,
    .max_degrees_per_update = 6,
    .callback = vertical_speed_needle,
};
constinit ElementHeader* vario_root = &vario_dial.header;
constinit MouseRect vario_mouse[] = {
    parent_area({}, help_id::vertical_speed),
    end_of_list(),
};

// Vyskomer: the host gives the altitude in feet unless its measurement setting (token
// 335) reads exactly 2.0, when it is already in metres. The setting is fetched afresh at
// every call, never kept.
alignas(8) constinit TokenVar measurement_system_var = {.token = token::measurement_system};

// The lookup runs on every call, so a change to the measurement setting takes effect at the next
// update or tooltip.
bool altitude_in_metres() {
    // Refreshes the cached setting before its bits are compared.
    lookup_token_var(measurement_system_var);
    // Exactly 2.0, bit for bit: 2.0000001 still means feet.
    return std::bit_cast<std::uint64_t>(measurement_system_var.value.number) == 0x4000000000000000;
}

constexpr double metres_per_foot = 0.3047999902464003;  // 1 / 3.28084
constexpr double feet_per_metre = 3.28084;

// In feet mode, 3280.84 ft becomes about 1000 m. In metres mode, the value passes through
// unchanged.
double altitude_metres(double altitude) {
    return altitude_in_metres() ? altitude : altitude * metres_per_foot;
}

// The hands are drawn pointing up, so 180 points them down at the dial's 0. The long
// hand turns once per 1000 m, the short one once per 10 000 m; below 0 m they turn back.
double GAUGE_CALL kilometre_hand(ElementHeader* hand) {
    // Each hand converts on its own, so both hands follow the setting at every update.
    const double metres = altitude_metres(element_as<NeedleElement>(hand).token_var.value.number);
    // The hand turns 180 degrees for each half turn's worth of metres, offset by 180. At 0 m the
    // result is 180, pointing at the 0 mark, and a negative altitude gives less than 180, turning
    // the hand back.
    return metres * 180 / mainpanel_dials::vyskomer_short_hand_metres_per_half_turn + 180;
}

double GAUGE_CALL hundred_metre_hand(ElementHeader* hand) {
    // The same formula as the other hand, with its own metres per half turn, so this hand turns
    // faster.
    const double metres = altitude_metres(element_as<NeedleElement>(hand).token_var.value.number);
    return metres * 180 / mainpanel_dials::vyskomer_long_hand_metres_per_half_turn + 180;
}

// Each tooltip callback ignores every argument except its TokenVar, and the number it returns
// fills one placeholder in the format.
double GAUGE_CALL tooltip_metres(double, std::uint32_t, const char*, TokenVar* altitude, std::uintptr_t) {
    return altitude_metres(altitude->value.number);
}

// The altimeter setting token is shown as it stands, in millibars.
double GAUGE_CALL tooltip_pressure_setting(double, std::uint32_t, const char*, TokenVar* millibars, std::uintptr_t) {
    return millibars->value.number;
}

// This is the reverse of altitude_metres: a reading already in metres is multiplied by 3.28084,
// while a reading in feet passes through unchanged.
double GAUGE_CALL tooltip_feet(double, std::uint32_t, const char*, TokenVar* altitude, std::uintptr_t) {
    return altitude_in_metres() ? altitude->value.number * feet_per_metre : altitude->value.number;
}

// Declared ahead for the child lists that follow.
extern StaticImageElement vyskomer_dial;
extern NeedleElement vyskomer_kilometre_hand;
extern NeedleElement vyskomer_hundred_metre_hand;
// The element tree runs from the case to the dial, then to the kilometre hand and then to the
// hundred-metre hand, each one the child of the one before.
constinit ElementList vyskomer_case_children = {&vyskomer_dial.header, nullptr};
constinit ElementList vyskomer_dial_children = {&vyskomer_kilometre_hand.header, nullptr};
constinit ElementList vyskomer_kilometre_hand_children = {&vyskomer_hundred_metre_hand.header, nullptr};
alignas(8) constinit StaticImageElement vyskomer_case = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4110, .gauge = &vyskomer, .next = vyskomer_case_children,
               .image_flags = image_flag::on_black},
};
alignas(8) constinit StaticImageElement vyskomer_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4112, .gauge = &vyskomer, .next = vyskomer_dial_children,
               .image_flags = image_flag::dial_face},
};
// The altimeter hands have no nonlinearity table, so the angle their callbacks return is used
// directly. Both hands share one pivot and one offset.
alignas(8) constinit NeedleElement vyskomer_kilometre_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4114, .position = mainpanel_dials::vyskomer_pivot,
               .offset = {10, 130},
               .gauge = &vyskomer, .next = vyskomer_kilometre_hand_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::indicated_altitude},
    .max_degrees_per_update = 6,
    .callback = kilometre_hand,
};
alignas(8) constinit NeedleElement vyskomer_hundred_metre_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4113, .position = mainpanel_dials::vyskomer_pivot,
               .offset = {10, 130},
               .gauge = &vyskomer, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::indicated_altitude},
    .max_degrees_per_update = 6,
    .callback = hundred_metre_hand,
};
constinit ElementHeader* vyskomer_root = &vyskomer_case.header;
// The order of the entries matches the placeholders: %1 is metres, %2 is the setting in millibars
// and %3 is feet.
alignas(8) constinit TooltipArg vyskomer_tooltip_args[] = {
    {.token_var = {.token = token::indicated_altitude}, .numeric_callback = tooltip_metres},
    {.token_var = {.token = token::altimeter_setting}, .numeric_callback = tooltip_pressure_setting},
    {.token_var = {.token = token::indicated_altitude}, .numeric_callback = tooltip_feet},
};
// With repeat set, holding the button down keeps sending the knob's event.
constexpr std::uint32_t knob_flags = mouse_flag::left_click | mouse_flag::repeat;
// The knob is split into two areas 32 wide: the one at x 33 raises the pressure setting and the
// one at x 0 lowers it.
constinit MouseRect vyskomer_mouse[] = {
    parent_area({}, help_id::altimeter),
    tooltip("Alt (%2!d! mb): %1!d! m / %3!d! ft", vyskomer_tooltip_args),
    child_area({33, 299, 32, 67}, cursor::up_arrow, knob_flags, send_on_click<key_event::altimeter_setting_up>),
    child_area({0, 299, 32, 67}, cursor::down_arrow, knob_flags, send_on_click<key_event::altimeter_setting_down>),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

// The elements above refer back to these gauge headers through their gauge field.
constinit GaugeHeader rychlomer = gauge_header("Rychlomer", 100, &rychlomer_root, rychlomer_mouse);
constinit GaugeHeader vario = gauge_header("Vario", 100, &vario_root, vario_mouse);
constinit GaugeHeader vyskomer = gauge_header("Vyskomer", 100, &vyskomer_root, vyskomer_mouse);
