// The engine and fuel instruments: engine speed, boost, cylinder-head temperature, the
// three-needle oil and fuel-pressure gauge, fuel quantity, the tank selector, the warning
// lights and the volt-ammeter. The electrically driven ones read 0 without instrument
// power: the master switch on and the host's electrical power (token 755) present.
#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "mainpanel/dial_tables.h"
#include "mainpanel/gauges.h"
#include "mainpanel/module_state.h"

namespace {

// Standalone records of the host quantities the callbacks fetch themselves, each
// refreshed right before it is read.
alignas(8) constinit TokenVar throttle_var = {.token = token::throttle};
// engine_turning_var holds the same token as rpm_needle's own record, but it is a separate record
// that the boost callback refreshes for itself.
alignas(8) constinit TokenVar engine_turning_var = {.token = token::engine_speed_raw};
alignas(8) constinit TokenVar engine_speed_scaler_var = {.token = token::engine_speed_scaler};
// Each capacity record is shared by both fuel-quantity needles of its side and by that side's
// low-fuel light, and every use refreshes it again through fetch.
alignas(8) constinit TokenVar left_tank_capacity_var = {.token = token::left_capacity};
alignas(8) constinit TokenVar right_tank_capacity_var = {.token = token::right_capacity};
// tank_selector_var holds the same token as the selector knob's record; clicks read this one so
// that each turn starts from a freshly fetched position.
alignas(8) constinit TokenVar tank_selector_var = {.token = token::fuel_selector};
alignas(8) constinit TokenVar generator_switch_var = {.token = token::generator_switch};
alignas(8) constinit TokenVar load_current_var = {.token = token::load_current};
alignas(8) constinit TokenVar bus_voltage_var = {.token = token::bus_voltage};
// generator_current_var and load_current_var are only used together in charging_current;
// bus_voltage_var feeds both the voltmeter and the generator light.
alignas(8) constinit TokenVar generator_current_var = {.token = token::generator_current};

// Refreshes the record with lookup_token_var, then returns its number. Every call makes its own
// lookup, so two callbacks fetching the same record each do one.
double fetch(TokenVar& var) {
    lookup_token_var(var);
    return var.value.number;
}

// Power is fetched on every call, whichever way the test then goes.
bool instrument_power() {
    lookup_token_var(electrical_power_var);
    // Both conditions must hold: a nonzero electrical power reading with the master switch off
    // still reads as unpowered, and so does the master switch on with zero power.
    return master_switch_on != 0 && electrical_power_var.value.number != 0;
}

// Multiplied left to right, then divided: in another order the last bits of the reading differ.
double engine_speed_rpm(double speed_scaler, double raw_engine_speed) {
    // Worked example: speed_scaler 16384 and raw speed 8000 give 0.25 × 16384 = 4096, × 8000 =
    // 32768000, / 16000 = 2048 rev/min. The rpm needle and the generator light both go through
    // here, so a change moves both.
    return 0.25 * speed_scaler * raw_engine_speed / 16000;
}

// Reads the number already held in the element's own token record. Unlike fetch it makes no
// lookup, so the value is whatever that record holds when the callback runs.
double needle_value(ElementHeader* needle) { return element_as<NeedleElement>(needle).token_var.value.number; }

// Rpm: the needle is drawn pointing up, so 0 rev/min is -180, straight down at the dial's 0,
// and the dial has no stop.
double GAUGE_CALL engine_speed_needle(ElementHeader* needle) {
    // The scaler is refreshed on each update, while the raw speed comes from the needle's own
    // record.
    const double speed_scaler = fetch(engine_speed_scaler_var);
    // A 0 rev/min reading returns -180, and each rev/min adds rpm_degrees_per_rpm degrees from
    // there.
    return engine_speed_rpm(speed_scaler, needle_value(needle)) * mainpanel_dials::rpm_degrees_per_rpm - 180;
}

// The forward declarations let the child lists below take the addresses of elements that are
// defined further down.
extern NeedleElement rpm_needle;
extern StaticImageElement rpm_arc;
// Each element's next list holds one element and a null end, so rpm_root leads to a single chain
// of dial face, then needle, then arc.
constinit ElementList rpm_dial_children = {&rpm_needle.header, nullptr};
constinit ElementList rpm_needle_children = {&rpm_arc.header, nullptr};
alignas(8) constinit StaticImageElement rpm_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4173, .gauge = &rpm, .next = rpm_dial_children,
               .image_flags = image_flag::dial_face},
};
// The needle turns at most 6 degrees per update, twice the limit the fuel-quantity needles use.
alignas(8) constinit NeedleElement rpm_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4174, .position = mainpanel_dials::rpm_pivot,
               .offset = {13, 144}, .gauge = &rpm, .next = rpm_needle_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::engine_speed_raw},
    .max_degrees_per_update = 6,
    .callback = engine_speed_needle,
};
alignas(8) constinit StaticImageElement rpm_arc = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4175, .gauge = &rpm,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* rpm_root = &rpm_dial.header;
constinit MouseRect rpm_mouse[] = {parent_area({}, help_id::engine_rpm), end_of_list()};

// Boost: manifold pressure in kPa from the throttle, higher with the compressor engaged;
// a standing engine shows the 100 kPa of the air outside.
double GAUGE_CALL manifold_pressure_needle(ElementHeader*) {
    // Both records are refreshed on every call, even when the early return below ignores the
    // throttle.
    const double engine_turning = fetch(engine_turning_var);
    const double throttle = fetch(throttle_var);
    // A stopped engine returns 100 whatever the throttle or compressor reads.
    if (engine_turning == 0) return 100;
    // With the compressor off, a throttle value of 16384 gives 16384 × 0.004761 + 20 ≈ 98.0 kPa;
    // with it on, the same throttle gives 16384 × 0.005859732 + 20 ≈ 116.0 kPa. A zero throttle
    // gives 20 either way.
    double kpa = compressor_on == 0 ? throttle * 0.004761 + 20 : throttle * 0.005859732 + 20;
    // The 160 cap is reached from a throttle of about 23892 with the compressor on, or about 29406
    // with it off. The 0 floor only acts on throttle values below about -3413 (on) or -4201 (off).
    if (kpa > 160) kpa = 160;
    if (kpa < 0) kpa = 0;
    return kpa;
}

// The scale closes on itself: 0 and 160 kPa share the pixel at the bottom.
extern NeedleElement boost_needle;
// boost_scale is a local constexpr copy of the shared table, and the needle points at its points
// and count.
alignas(8) constexpr NonlinearityTable boost_scale = mainpanel_dials::boost;
constinit ElementList boost_dial_children = {&boost_needle.header, nullptr};
alignas(8) constinit StaticImageElement boost_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4115, .gauge = &boost, .next = boost_dial_children,
               .image_flags = image_flag::dial_face},
};
// Unlike the rpm needle, this one has no token record of its own: its callback fetches everything
// it needs.
alignas(8) constinit NeedleElement boost_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4116,
               .position = mainpanel_dials::boost_pivot, .offset = {27, 7},
               .gauge = &boost, .image_flags = image_flag::dial_needle},
    .nonlinearity = boost_scale.points,
    .nonlinearity_count = boost_scale.count,
    .max_degrees_per_update = 6,
    .callback = manifold_pressure_needle,
};
constinit ElementHeader* boost_root = &boost_dial.header;
constinit MouseRect boost_mouse[] = {parent_area({}, help_id::manifold_pressure), end_of_list()};

// Teplota_hlav: the host gives the cylinder head in Fahrenheit.
double GAUGE_CALL cylinder_head_needle(ElementHeader* needle) {
    // Worked example: 212 °F gives (212 - 32) × 5 / 9 = 100 °C.
    double celsius = (needle_value(needle) - 32) * 5 / 9;
    // The clamps keep the result between -30 and 300 °C, so below -22 °F or above 572 °F the
    // needle stays at an end.
    if (celsius < -30) celsius = -30;
    if (celsius > 300) celsius = 300;
    return celsius;
}

extern NeedleElement teplota_hlav_needle;
extern StaticImageElement teplota_hlav_hub;
alignas(8) constexpr NonlinearityTable teplota_hlav_scale = mainpanel_dials::teplota_hlav;
constinit ElementList teplota_hlav_dial_children = {&teplota_hlav_needle.header, nullptr};
// The hub is the needle's only child, so the chain runs dial, needle, hub.
constinit ElementList teplota_hlav_needle_children = {&teplota_hlav_hub.header, nullptr};
alignas(8) constinit StaticImageElement teplota_hlav_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4117, .gauge = &teplota_hlav,
               .next = teplota_hlav_dial_children, .image_flags = image_flag::dial_face},
};
// The needle reads the Fahrenheit token through its own record, which cylinder_head_needle
// converts.
alignas(8) constinit NeedleElement teplota_hlav_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4118,
               .position = mainpanel_dials::teplota_hlav_pivot, .offset = {1, 3},
               .gauge = &teplota_hlav, .next = teplota_hlav_needle_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::cylinder_head_fahrenheit},
    .nonlinearity = teplota_hlav_scale.points,
    .nonlinearity_count = teplota_hlav_scale.count,
    .max_degrees_per_update = 6,
    .callback = cylinder_head_needle,
};
alignas(8) constinit StaticImageElement teplota_hlav_hub = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4119, .gauge = &teplota_hlav,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* teplota_hlav_root = &teplota_hlav_dial.header;
constinit MouseRect teplota_hlav_mouse[] = {parent_area({}, help_id::cylinder_head_temperature), end_of_list()};

// Teplota_Tlak: oil temperature at the top, fuel pressure at the lower left, oil pressure
// at the lower right; all three need instrument power.
double GAUGE_CALL oil_temperature_needle(ElementHeader* needle) {
    // Worked example: a raw value of 8192 gives 140 × 8192 / 16384 = 70 °C. The 150 °C cap is
    // reached at a raw value of about 17554.
    double celsius = 140 * needle_value(needle) / 16384;  // 16384 stands for 140 °C
    if (celsius > 150) celsius = 150;
    if (celsius < 0) celsius = 0;
    // The reading is worked out and clamped before the power test; an unpowered gauge still does
    // that work and then returns 0.
    return instrument_power() ? celsius : 0;
}

// In hundredths of kg/cm². Each stroke of the hand pump adds to the pressure; here the
// pump's share is capped at 40 and bleeds away by 0.002 per update, powered or not.
double GAUGE_CALL fuel_pressure_needle(ElementHeader* needle) {
    // The two factors multiply to about 0.02001, so a raw value of 1000 gives about 20.01 before
    // the pump share and the -5 offset are applied.
    double hundredths = needle_value(needle) * 0.04882428 * 0.409836065;  // from lb/ft²
    // Capping before the sum means any pump share above 40 is lost, not kept for later updates.
    if (pump_pressure_boost > 40) pump_pressure_boost = 40;
    // Continuing the example: with no pump share 20.01 - 5 = 15.01; with the full 40 it is 55.01,
    // which the next line clamps to 50.
    hundredths = hundredths + pump_pressure_boost - 5;
    if (hundredths > 50) hundredths = 50;
    if (hundredths < 0) hundredths = 0;
    // The bleed runs before the power test, so a full share of 40 drains in 40 / 0.002 = 20000
    // updates.
    if (pump_pressure_boost > 0) pump_pressure_boost -= 0.002;
    else pump_pressure_boost = 0;
    return instrument_power() ? hundredths : 0;
}

double GAUGE_CALL oil_pressure_needle(ElementHeader* needle) {
    // Worked example: a raw value of 16384 gives 55 × 0.07030696 ≈ 3.87 kg/cm². The 10 kg/cm² cap
    // needs a raw value of about 42370.
    double kg_per_cm2 = needle_value(needle) / 16384 * 55 * 0.07030696;  // 16384 stands for 55 psi
    if (kg_per_cm2 > 10) kg_per_cm2 = 10;
    if (kg_per_cm2 < 0) kg_per_cm2 = 0;
    return instrument_power() ? kg_per_cm2 : 0;
}

// The three needles chain oil pressure, then fuel pressure, then oil temperature, each the only
// child of the one before, and the arcs image ends the chain.
extern NeedleElement teplota_tlak_oil_pressure;
extern NeedleElement teplota_tlak_fuel_pressure;
extern NeedleElement teplota_tlak_oil_temperature;
extern StaticImageElement teplota_tlak_arcs;
alignas(8) constexpr NonlinearityTable teplota_tlak_oil_pressure_scale = mainpanel_dials::teplota_tlak_oil_pressure;
alignas(8) constexpr NonlinearityTable teplota_tlak_fuel_pressure_scale = mainpanel_dials::teplota_tlak_fuel_pressure;
alignas(8) constexpr NonlinearityTable teplota_tlak_oil_temperature_scale =
    mainpanel_dials::teplota_tlak_oil_temperature;
constinit ElementList teplota_tlak_dial_children = {&teplota_tlak_oil_pressure.header, nullptr};
constinit ElementList teplota_tlak_oil_pressure_children = {&teplota_tlak_fuel_pressure.header, nullptr};
constinit ElementList teplota_tlak_fuel_pressure_children = {&teplota_tlak_oil_temperature.header, nullptr};
constinit ElementList teplota_tlak_oil_temperature_children = {&teplota_tlak_arcs.header, nullptr};
alignas(8) constinit StaticImageElement teplota_tlak_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4120, .gauge = &teplota_tlak,
               .next = teplota_tlak_dial_children, .image_flags = image_flag::dial_face},
};
// The oil-pressure and fuel-pressure needles share one needle bitmap, while the oil-temperature
// needle has its own.
alignas(8) constinit NeedleElement teplota_tlak_oil_pressure = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4123,
               .position = mainpanel_dials::teplota_tlak_oil_pressure_pivot, .offset = {0, 3},
               .gauge = &teplota_tlak, .next = teplota_tlak_oil_pressure_children,
               .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::oil_pressure_raw},
    .nonlinearity = teplota_tlak_oil_pressure_scale.points,
    .nonlinearity_count = teplota_tlak_oil_pressure_scale.count,
    .max_degrees_per_update = 6,
    .callback = oil_pressure_needle,
};
alignas(8) constinit NeedleElement teplota_tlak_fuel_pressure = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4123,
               .position = mainpanel_dials::teplota_tlak_fuel_pressure_pivot, .offset = {0, 3},
               .gauge = &teplota_tlak, .next = teplota_tlak_fuel_pressure_children,
               .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::fuel_pressure},
    .nonlinearity = teplota_tlak_fuel_pressure_scale.points,
    .nonlinearity_count = teplota_tlak_fuel_pressure_scale.count,
    .max_degrees_per_update = 6,
    .callback = fuel_pressure_needle,
};
// Each of the three needles reads its own token through its own record and its own nonlinearity
// table, all turning at most 6 degrees per update.
alignas(8) constinit NeedleElement teplota_tlak_oil_temperature = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4122,
               .position = mainpanel_dials::teplota_tlak_oil_temperature_pivot, .offset = {0, 3},
               .gauge = &teplota_tlak, .next = teplota_tlak_oil_temperature_children,
               .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::oil_temperature_raw},
    .nonlinearity = teplota_tlak_oil_temperature_scale.points,
    .nonlinearity_count = teplota_tlak_oil_temperature_scale.count,
    .max_degrees_per_update = 6,
    .callback = oil_temperature_needle,
};
alignas(8) constinit StaticImageElement teplota_tlak_arcs = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4121, .gauge = &teplota_tlak,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* teplota_tlak_root = &teplota_tlak_dial.header;
constinit MouseRect teplota_tlak_mouse[] = {parent_area({}, help_id::engine_gauge), end_of_list()};

// Palivomer: each tank on two scales, the lower one for its first 50 litres, the upper
// one from 60 litres (its mark 0) to 120 (its last point).
constexpr double litres_per_us_gallon = 3.785412;
constexpr double full_tank_level = 8388607;

double tank_litres(TokenVar& capacity_var, double level) {
    return fetch(capacity_var) * litres_per_us_gallon * level / full_tank_level;
}

double lower_fuel_scale(TokenVar& capacity_var, ElementHeader* needle) {
    // With 47.3 litres this scale shows 47.3; with 94.6 it stays at 50.
    double litres = tank_litres(capacity_var, needle_value(needle));
    if (litres > 50) litres = 50;
    if (litres < 0) litres = 0;
    return instrument_power() ? litres : 0;
}

double upper_fuel_scale(TokenVar& capacity_var, ElementHeader* needle) {
    // Subtracting 60 puts the upper scale's mark 0 at 60 litres: 94.6 litres gives 34.6, and
    // anything at or below 60 gives 0. Between 50 and 60 litres neither needle of the tank moves.
    double above_60 = tank_litres(capacity_var, needle_value(needle)) - 60;
    if (above_60 > 60) above_60 = 60;
    if (above_60 < 0) above_60 = 0;
    return instrument_power() ? above_60 : 0;
}

// Each wrapper binds one tank's capacity record to the shared scale code, while the needle brings
// its own level record.
double GAUGE_CALL left_tank_lower_needle(ElementHeader* needle) { return lower_fuel_scale(left_tank_capacity_var, needle); }
double GAUGE_CALL left_tank_upper_needle(ElementHeader* needle) { return upper_fuel_scale(left_tank_capacity_var, needle); }
double GAUGE_CALL right_tank_lower_needle(ElementHeader* needle) { return lower_fuel_scale(right_tank_capacity_var, needle); }
double GAUGE_CALL right_tank_upper_needle(ElementHeader* needle) { return upper_fuel_scale(right_tank_capacity_var, needle); }

// The left column mirrors the right one, so its tables run from the top value down.
extern NeedleElement palivomer_right_lower;
extern NeedleElement palivomer_left_lower;
extern NeedleElement palivomer_right_upper;
extern NeedleElement palivomer_left_upper;
extern StaticImageElement palivomer_hubs;
alignas(8) constexpr NonlinearityTable palivomer_right_lower_scale = mainpanel_dials::palivomer_right_lower;
alignas(8) constexpr NonlinearityTable palivomer_left_lower_scale = mainpanel_dials::palivomer_left_lower;
alignas(8) constexpr NonlinearityTable palivomer_right_upper_scale = mainpanel_dials::palivomer_right_upper;
alignas(8) constexpr NonlinearityTable palivomer_left_upper_scale = mainpanel_dials::palivomer_left_upper;
// The four needles form one chain, in the order right lower, left lower, right upper, left upper,
// and the hubs image ends it.
constinit ElementList palivomer_dial_children = {&palivomer_right_lower.header, nullptr};
constinit ElementList palivomer_right_lower_children = {&palivomer_left_lower.header, nullptr};
constinit ElementList palivomer_left_lower_children = {&palivomer_right_upper.header, nullptr};
constinit ElementList palivomer_right_upper_children = {&palivomer_left_upper.header, nullptr};
constinit ElementList palivomer_left_upper_children = {&palivomer_hubs.header, nullptr};
alignas(8) constinit StaticImageElement palivomer_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4131, .gauge = &palivomer,
               .next = palivomer_dial_children, .image_flags = image_flag::dial_face},
};
// Both needles of a tank read the same level token through separate records. Each turns at most 3
// degrees per update, half the limit of the engine dials.
alignas(8) constinit NeedleElement palivomer_right_lower = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4132,
               .position = mainpanel_dials::palivomer_right_lower_pivot, .offset = {0, 3},
               .gauge = &palivomer, .next = palivomer_right_lower_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::right_level},
    .nonlinearity = palivomer_right_lower_scale.points,
    .nonlinearity_count = palivomer_right_lower_scale.count,
    .max_degrees_per_update = 3,
    .callback = right_tank_lower_needle,
};
alignas(8) constinit NeedleElement palivomer_left_lower = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4132,
               .position = mainpanel_dials::palivomer_left_lower_pivot, .offset = {0, 3},
               .gauge = &palivomer, .next = palivomer_left_lower_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::left_level},
    .nonlinearity = palivomer_left_lower_scale.points,
    .nonlinearity_count = palivomer_left_lower_scale.count,
    .max_degrees_per_update = 3,
    .callback = left_tank_lower_needle,
};
alignas(8) constinit NeedleElement palivomer_right_upper = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4132,
               .position = mainpanel_dials::palivomer_right_upper_pivot, .offset = {0, 3},
               .gauge = &palivomer, .next = palivomer_right_upper_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::right_level},
    .nonlinearity = palivomer_right_upper_scale.points,
    .nonlinearity_count = palivomer_right_upper_scale.count,
    .max_degrees_per_update = 3,
    .callback = right_tank_upper_needle,
};
alignas(8) constinit NeedleElement palivomer_left_upper = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4132,
               .position = mainpanel_dials::palivomer_left_upper_pivot, .offset = {0, 3},
               .gauge = &palivomer, .next = palivomer_left_upper_children, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::left_level},
    .nonlinearity = palivomer_left_upper_scale.points,
    .nonlinearity_count = palivomer_left_upper_scale.count,
    .max_degrees_per_update = 3,
    .callback = left_tank_upper_needle,
};
alignas(8) constinit StaticImageElement palivomer_hubs = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4133, .gauge = &palivomer,
               .image_flags = image_flag::on_black},
};
// palivomer_root is the dial face. In the mouse table below, a first parent_area() opens an outer
// area. Inside it, the left and right 100 by 200 areas, at x 0 and x 100, each carry their own
// tank's help id and close with end_of_parent. A third end_of_parent then closes the outer area.
constinit ElementHeader* palivomer_root = &palivomer_dial.header;
// Each half of the gauge names its own tank.
constinit MouseRect palivomer_mouse[] = {
    parent_area(),
    parent_area({0, 0, 100, 200}, help_id::left_fuel_quantity),
    end_of_parent(),
    parent_area({100, 0, 100, 200}, help_id::right_fuel_quantity),
    end_of_parent(),
    end_of_parent(),
    end_of_list(),
};

// Nadrze: the plate reads, left to right, 0 (off), 1.L, 2.P and L+P; the host numbers
// those positions 0, 2, 3 and 1. The knob is drawn pointing up.
constexpr std::int32_t fuel_off = 0, both_tanks = 1, left_tank = 2, right_tank = 3;

// The knob's own token record picks the angle: off -55, 1.L -20, 2.P 20 and L+P 55. The angles
// rise across the plate in the order it is read.
double GAUGE_CALL tank_selector_knob(ElementHeader* knob) {
    switch (element_as<NeedleElement>(knob).token_var.value.integer) {
    case both_tanks: return 55;
    case left_tank: return -20;
    case right_tank: return 20;
    default: return -55;  // off, and any position the plate does not mark
    }
}

// Each click moves the knob one mark from where the host has it now; at either end, or
// from an unmarked position, nothing is sent.
std::int32_t current_tank_selection() {
    // Unlike the knob, this refreshes its own record, so a click acts on the position the host
    // reports now, not on the one last drawn.
    lookup_token_var(tank_selector_var);
    return tank_selector_var.value.integer;
}

// Turning right steps off → 1.L → 2.P → L+P by sending the key event for the next mark. From L+P
// (host 1) the default branch sends nothing. The callback returns 1 whether or not an event was
// sent.
std::uint32_t GAUGE_CALL turn_selector_right(const void*, std::uint32_t) {
    switch (current_tank_selection()) {
    case fuel_off: trigger_key_event(key_event::fuel_left); break;
    case left_tank: trigger_key_event(key_event::fuel_right); break;
    case right_tank: trigger_key_event(key_event::fuel_both); break;
    default: break;
    }
    return 1;
}

// Turning left retraces the same marks, L+P → 2.P → 1.L → off. From off (host 0) nothing is sent.
std::uint32_t GAUGE_CALL turn_selector_left(const void*, std::uint32_t) {
    switch (current_tank_selection()) {
    case both_tanks: trigger_key_event(key_event::fuel_right); break;
    case right_tank: trigger_key_event(key_event::fuel_left); break;
    case left_tank: trigger_key_event(key_event::fuel_off); break;
    default: break;
    }
    return 1;
}

extern NeedleElement nadrze_knob;
constinit ElementList nadrze_plate_children = {&nadrze_knob.header, nullptr};
alignas(8) constinit StaticImageElement nadrze_plate = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4155, .gauge = &nadrze, .next = nadrze_plate_children,
               .image_flags = image_flag::on_black},
};
// The knob has no nonlinearity table; like the rpm needle, its callback returns degrees, and the
// knob turns at most 6 degrees per update.
alignas(8) constinit NeedleElement nadrze_knob = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4156, .position = {75, 51}, .offset = {40, 40},
               .gauge = &nadrze, .image_flags = image_flag::part_on_black},
    .token_var = {.token = token::fuel_selector},
    .max_degrees_per_update = 6,
    .callback = tank_selector_knob,
};
constinit ElementHeader* nadrze_root = &nadrze_plate.header;
// Both click areas share these flags.
constexpr std::uint32_t selector_flags = mouse_flag::left_click | mouse_flag::repeat;
// The area at x 77 turns the knob right under the up arrow, and the area at x 34 turns it left
// under the down arrow; both sit inside the gauge's help area.
constinit MouseRect nadrze_mouse[] = {
    parent_area({}, help_id::fuel_selector),
    child_area({77, 11, 40, 80}, cursor::up_arrow, selector_flags, turn_selector_right),
    child_area({34, 11, 40, 80}, cursor::down_arrow, selector_flags, turn_selector_left),
    end_of_parent(),
    end_of_list(),
};

// Kontrolka_minpal_L and Kontrolka_minpal_P: lit below 15 litres in their tank. The
// unlit image is all black, so the lens of the background shows through.
double low_fuel_light(TokenVar& capacity_var, ElementHeader* light) {
    // Worked example: a 25-gallon tank holds about 94.6 litres when full, so its light comes on
    // below 15 / 94.6 ≈ 15.9 % of full_tank_level. The litres are worked out, and the capacity
    // refreshed, before the power test.
    const double litres = tank_litres(capacity_var, element_as<IconElement>(light).token_var.value.number);
    if (!instrument_power()) return 0;
    // Exactly 15 litres leaves the light off.
    return litres < 15 ? 1 : 0;
}

double GAUGE_CALL left_low_fuel_light(ElementHeader* light) { return low_fuel_light(left_tank_capacity_var, light); }
double GAUGE_CALL right_low_fuel_light(ElementHeader* light) { return low_fuel_light(right_tank_capacity_var, light); }

extern IconElement kontrolka_minpal_l_light;
constinit ElementList kontrolka_minpal_l_lens_children = {&kontrolka_minpal_l_light.header, nullptr};
alignas(8) constinit StaticImageElement kontrolka_minpal_l_lens = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4107, .gauge = &kontrolka_minpal_l,
               .next = kontrolka_minpal_l_lens_children, .image_flags = image_flag::on_black},
};
// The light reads the left level through its own record, while the capacity comes from
// left_tank_capacity_var. Its callback returns only 0 or 1.
alignas(8) constinit IconElement kontrolka_minpal_l_light = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4108, .gauge = &kontrolka_minpal_l,
               .image_flags = image_flag::warning_lamp},
    .token_var = {.token = token::left_level},
    .switch_type = 3,
    .icon_count = 2,
    .callback = left_low_fuel_light,
};
constinit ElementHeader* kontrolka_minpal_l_root = &kontrolka_minpal_l_lens.header;
constinit MouseRect kontrolka_minpal_l_mouse[] = {parent_area(), end_of_parent(), end_of_list()};

extern IconElement kontrolka_minpal_p_light;
constinit ElementList kontrolka_minpal_p_lens_children = {&kontrolka_minpal_p_light.header, nullptr};
alignas(8) constinit StaticImageElement kontrolka_minpal_p_lens = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4107, .gauge = &kontrolka_minpal_p,
               .next = kontrolka_minpal_p_lens_children, .image_flags = image_flag::on_black},
};
// This light has the same layout and bitmaps as the left one, but reads the right level token and
// the right capacity record.
alignas(8) constinit IconElement kontrolka_minpal_p_light = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4108, .gauge = &kontrolka_minpal_p,
               .image_flags = image_flag::warning_lamp},
    .token_var = {.token = token::right_level},
    .switch_type = 3,
    .icon_count = 2,
    .callback = right_low_fuel_light,
};
constinit ElementHeader* kontrolka_minpal_p_root = &kontrolka_minpal_p_lens.header;
constinit MouseRect kontrolka_minpal_p_mouse[] = {parent_area(), end_of_parent(), end_of_list()};

// Kontrolka_pitot: shows the pitot heat working, but only while its test button is held
// and for a few updates after; the button counts the test down, the light only reads it.
double GAUGE_CALL pitot_heat_light(ElementHeader*) {
    // The pitot switch must read exactly 1; any other nonzero value leaves the light dark, as does
    // a countdown at 0 or below.
    return instrument_power() && pitot_switch_on == 1 && pitot_test_countdown > 0 ? 1 : 0;
}

extern IconElement kontrolka_pitot_light;
constinit ElementList kontrolka_pitot_lens_children = {&kontrolka_pitot_light.header, nullptr};
alignas(8) constinit StaticImageElement kontrolka_pitot_lens = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4101, .gauge = &kontrolka_pitot,
               .next = kontrolka_pitot_lens_children, .image_flags = image_flag::on_black},
};
// This light has no token record: its callback reads only module state and the power test.
alignas(8) constinit IconElement kontrolka_pitot_light = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4102, .gauge = &kontrolka_pitot,
               .image_flags = image_flag::warning_lamp},
    .switch_type = 3,
    .icon_count = 2,
    .callback = pitot_heat_light,
};
constinit ElementHeader* kontrolka_pitot_root = &kontrolka_pitot_lens.header;
constinit MouseRect kontrolka_pitot_mouse[] = {parent_area(), end_of_parent(), end_of_list()};

// Kontrolka_generator: lit while the generator is switched on to a live bus but the
// engine turns too slowly to charge; it has its own conditions instead of instrument power.
double GAUGE_CALL generator_light(ElementHeader* light) {
    // All three records are refreshed on each update, before any test, even when the light stays
    // dark.
    const double speed_scaler = fetch(engine_speed_scaler_var);
    const double bus_voltage = fetch(bus_voltage_var);
    const double generator_switch = fetch(generator_switch_var);
    // Worked example: with speed_scaler 16384, a raw speed of 5468 gives about 1399.8 rev/min and
    // lights the lamp, while 5469 gives about 1400.1 and leaves it dark.
    const double rpm = engine_speed_rpm(speed_scaler, element_as<IconElement>(light).token_var.value.number);
    // The host's electrical power token is not read here. The three conditions are a nonzero bus
    // voltage, the master switch and the generator switch.
    if (master_switch_on == 0 || bus_voltage == 0 || generator_switch == 0) return 0;
    return rpm < 1400 ? 1 : 0;
}

extern IconElement kontrolka_generator_light;
constinit ElementList kontrolka_generator_lens_children = {&kontrolka_generator_light.header, nullptr};
alignas(8) constinit StaticImageElement kontrolka_generator_lens = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4104, .gauge = &kontrolka_generator,
               .next = kontrolka_generator_lens_children, .image_flags = image_flag::on_black},
};
// The light reads the raw engine speed through its own record, while the scaler comes from
// engine_speed_scaler_var.
alignas(8) constinit IconElement kontrolka_generator_light = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4105, .gauge = &kontrolka_generator,
               .image_flags = image_flag::warning_lamp},
    .token_var = {.token = token::engine_speed_raw},
    .switch_type = 3,
    .icon_count = 2,
    .callback = generator_light,
};
constinit ElementHeader* kontrolka_generator_root = &kontrolka_generator_lens.header;
constinit MouseRect kontrolka_generator_mouse[] = {parent_area(), end_of_parent(), end_of_list()};

// VAmetr: both needles move toward their reading by at most 0.3 per update and land on
// it exactly. They start from the live readings when the gauge starts.
constinit double voltmeter_needle = 0;  // volts
// These two hold the needle positions between updates. The positions themselves are never clamped;
// only the value each callback returns is.
constinit double ammeter_needle = 0;    // amperes

// Moves the needle by at most step toward the target on each call and stops on it exactly. From
// 27.9 toward 28.0, a full step would reach 28.2, so the needle lands on 28.0.
void step_toward(double& needle, double target) {
    constexpr double step = 0.3;
    // Only a wild start-up reading can leave the needle at NaN, an infinity or far past
    // any bus or current of this aircraft (100 V or A), from where steps of 0.3 would
    // take hours or for ever: it takes the reading at once instead.
    constexpr double farthest_reading = 100;
    // NaN fails both comparisons, so it takes the reset branch just as out-of-range values do.
    const bool needle_is_a_reading = needle >= -farthest_reading && needle <= farthest_reading;
    if (!needle_is_a_reading) needle = target;
    else if (target > needle) needle = needle + step > target ? target : needle + step;
    else if (target < needle) needle = needle - step < target ? target : needle - step;
}

double GAUGE_CALL voltmeter(ElementHeader*) {
    double volts = fetch(bus_voltage_var);
    // With the master switch off the target is 0, but the needle still walks there: from 28 V it
    // takes 94 updates (28 / 0.3 ≈ 93.3, rounded up).
    if (master_switch_on == 0) volts = 0;
    step_toward(voltmeter_needle, volts);
    // The copy is clamped, not the needle, so a needle past 40 must walk back under 40 before the
    // dial moves.
    double shown = voltmeter_needle;
    if (shown > 40) shown = 40;
    if (shown < 0) shown = 0;
    return shown;
}

double charging_current() {
    const double generator_amperes = fetch(generator_current_var);
    // The result is positive when the generator supplies more than the load draws, and negative
    // otherwise: 25 A generated with 35 A drawn gives -10 A.
    return generator_amperes - fetch(load_current_var);
}

double GAUGE_CALL ammeter(ElementHeader*) {
    double amperes = charging_current();
    if (master_switch_on == 0) amperes = 0;
    step_toward(ammeter_needle, amperes);
    double shown = ammeter_needle;
    // Worked example: a steady 30 A drives the needle state to 30 while the dial shows 20. When
    // the current drops to 0, the dial stays at 20 for about (30 - 20) / 0.3 ≈ 34 updates before
    // it moves.
    if (shown > 20) shown = 20;
    if (shown < -60) shown = -60;
    return shown;
}

// At start the needles jump to the live readings, master switch or not.
void GAUGE_CALL vametr_service(GaugeHeader*, std::int32_t service, std::uint32_t) {
    // Any other service id leaves the needles alone; only the gauge start resets them.
    if (service != service_id::gauge_start_4) return;
    // The value is read straight from the host without the master-switch test. A 28 V bus with the
    // master off starts the voltmeter at 28, and the following updates walk it down to 0.
    voltmeter_needle = fetch(bus_voltage_var);
    ammeter_needle = charging_current();
}

// The same failure list, closed by an empty record, is attached to both meter needles.
constexpr FailureRecord electrics_failure[] = {{.key = 20, .action = 2}, {}};

extern NeedleElement vametr_ammeter;
extern NeedleElement vametr_voltmeter;
extern IconElement vametr_cover;
alignas(8) constexpr NonlinearityTable vametr_ammeter_scale = mainpanel_dials::vametr_ammeter;
alignas(8) constexpr NonlinearityTable vametr_voltmeter_scale = mainpanel_dials::vametr_voltmeter;
constinit ElementList vametr_dial_children = {&vametr_ammeter.header, nullptr};
constinit ElementList vametr_ammeter_children = {&vametr_voltmeter.header, nullptr};
constinit ElementList vametr_voltmeter_children = {&vametr_cover.header, nullptr};
alignas(8) constinit StaticImageElement vametr_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 12288, .gauge = &vametr, .next = vametr_dial_children,
               .image_flags = image_flag::part_on_black},
};
// The ammeter and voltmeter set no token record and no max_degrees_per_update; their callbacks
// pace the needles themselves through step_toward.
alignas(8) constinit NeedleElement vametr_ammeter = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 12291,
               .position = mainpanel_dials::vametr_ammeter_pivot, .offset = {0, 3},
               .gauge = &vametr, .next = vametr_ammeter_children, .failures = electrics_failure,
               .image_flags = image_flag::part_on_black},
    .nonlinearity = vametr_ammeter_scale.points,
    .nonlinearity_count = vametr_ammeter_scale.count,
    .callback = ammeter,
};
alignas(8) constinit NeedleElement vametr_voltmeter = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 12291,
               .position = mainpanel_dials::vametr_voltmeter_pivot, .offset = {0, 3},
               .gauge = &vametr, .next = vametr_voltmeter_children, .failures = electrics_failure,
               .image_flags = image_flag::part_on_black},
    .nonlinearity = vametr_voltmeter_scale.points,
    .nonlinearity_count = vametr_voltmeter_scale.count,
    .callback = voltmeter,
};
// The cover is a one-image icon with no callback, and it ends the chain after the voltmeter.
alignas(8) constinit IconElement vametr_cover = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 12294, .gauge = &vametr,
               .image_flags = image_flag::part_on_black},
    .icon_count = 1,
};
constinit ElementHeader* vametr_root = &vametr_dial.header;
constinit MouseRect vametr_mouse[] = {parent_area(), end_of_parent(), end_of_list()};

}  // namespace

// Each header ties a name string to the address of its root pointer and to its mouse table. Those
// roots and tables sit in the unnamed namespace, so other files reach them only through these
// headers.
constinit GaugeHeader rpm = gauge_header("Rpm", 100, &rpm_root, rpm_mouse);
constinit GaugeHeader boost = gauge_header("Boost", 100, &boost_root, boost_mouse);
constinit GaugeHeader teplota_hlav = gauge_header("Teplota_hlav", 100, &teplota_hlav_root, teplota_hlav_mouse);
constinit GaugeHeader teplota_tlak = gauge_header("Teplota_Tlak", 100, &teplota_tlak_root, teplota_tlak_mouse);
constinit GaugeHeader palivomer = gauge_header("Palivomer", 100, &palivomer_root, palivomer_mouse);
constinit GaugeHeader nadrze = gauge_header("Nadrze", 100, &nadrze_root, nadrze_mouse);
constinit GaugeHeader kontrolka_minpal_l = gauge_header("Kontrolka_minpal_L", 100, &kontrolka_minpal_l_root, kontrolka_minpal_l_mouse);
constinit GaugeHeader kontrolka_minpal_p = gauge_header("Kontrolka_minpal_P", 100, &kontrolka_minpal_p_root, kontrolka_minpal_p_mouse);
constinit GaugeHeader kontrolka_pitot = gauge_header("Kontrolka_pitot", 100, &kontrolka_pitot_root, kontrolka_pitot_mouse);
constinit GaugeHeader kontrolka_generator = gauge_header("Kontrolka_generator", 100, &kontrolka_generator_root, kontrolka_generator_mouse);
// VAmetr alone passes a service callback, vametr_service, and alone gives 50 rather than 100 as
// the second argument.
constinit GaugeHeader vametr = gauge_header("VAmetr", 50, &vametr_root, vametr_mouse, vametr_service);
