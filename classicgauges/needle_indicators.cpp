// The classic needle indicators: engine speed, airspeed for both airframes, vertical
// speed, boost, head temperature, the three-needle engine gauge, fuel quantity, the
// volt-ammeter and a blank cover plate. Each needle reads one host quantity through the
// gauge's own token record, converts it into the dial's unit and holds it inside the
// dial; the needle's table turns that into the angle.
//
// Every tree is written from its topmost element down to the dial face, so each list of
// children names elements already declared.
#include "classicgauges/dial_tables.h"
#include "classicgauges/gauges.h"
#include "classicgauges/needle_conversion.h"
#include "framework/help_ids.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/service_forwarders.h"
#include "framework/tokens.h"

namespace {

// The needles carry no token of their own: each gauge keeps a record per host quantity,
// fetched afresh through the module's LookupTokenVar forwarder before every read.
double refreshed(TokenVar& record) {
    forward_service_a0(&record);
    return record.value.number;
}

// The failure keys the host applies to the needles: 6 for airspeed, 19 for vertical
// speed, 20 for every other needle.
constexpr FailureRecord airspeed_failure[] = {{.key = 6, .action = 1}, {}};
constexpr FailureRecord vertical_speed_failure[] = {{.key = 19, .action = 2}, {}};
constexpr FailureRecord instrument_failure[] = {{.key = 20, .action = 2}, {}};

// A dial face, cover or overlay drawn over the whole gauge from its top-left corner.
constexpr StaticImageElement face(std::int32_t bitmap, GaugeHeader* gauge, ElementHeader* const* children) {
    return {.header = {.kind = ElementKind::static_image, .bitmap_id = bitmap, .gauge = gauge, .next = children,
                       .image_flags = image_flag::part_on_black}};
}

// A legend or cover drawn over the needles: one image, always shown.
constexpr IconElement legend(std::int32_t bitmap, PixelPoint at, GaugeHeader* gauge) {
    return {.header = {.kind = ElementKind::icon, .bitmap_id = bitmap, .position = at, .gauge = gauge,
                       .image_flags = image_flag::part_on_black},
            .switch_type = 0,
            .icon_count = 1};
}

}  // namespace

// rpm: engine speed on a dial in hundreds of revolutions per minute.
namespace {
double GAUGE_CALL rpm_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable rpm_scale = classic_dials::rpm;
alignas(8) constinit NeedleElement rpm_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4112, .position = classic_dials::rpm_pivot, .offset = {48, 9},
               .gauge = &rpm, .failures = instrument_failure, .image_flags = image_flag::classic_needle},
    .nonlinearity = rpm_scale.points,
    .nonlinearity_count = rpm_scale.count,
    .callback = rpm_reading,
};
constinit ElementList rpm_dial_children = {&rpm_needle.header, nullptr};
alignas(8) constinit StaticImageElement rpm_dial = face(4096, &rpm, rpm_dial_children);
constinit ElementHeader* rpm_root = &rpm_dial.header;
constexpr MouseRect rpm_mouse[] = {parent_area({}, help_id::engine_rpm), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader rpm = gauge_header("rpm", 40, &rpm_root, rpm_mouse);

namespace {
alignas(8) constinit TokenVar rpm_engine_speed = {.token = token::engine_rpm};

double GAUGE_CALL rpm_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(rpm_engine_speed), 0, 3700);
}
}  // namespace

// asilark and asikite: airspeed in km/h, the same dial and needle for both airframes,
// each with the speed-range arcs of its own. The needle makes two turns: 0 to 200 km/h on
// the outer ring, 200 to 400 on the inner one, 0, 200 and 400 at the bottom.
namespace {
double GAUGE_CALL asilark_reading(ElementHeader*);
double GAUGE_CALL asikite_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable airspeed_scale = classic_dials::airspeed;

alignas(8) constinit StaticImageElement asilark_arcs = face(4384, &asilark, nullptr);
constinit ElementList asilark_needle_children = {&asilark_arcs.header, nullptr};
alignas(8) constinit NeedleElement asilark_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4368,
               .position = classic_dials::airspeed_pivot, .offset = {53, 9},
               .gauge = &asilark, .next = asilark_needle_children, .failures = airspeed_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = airspeed_scale.points,
    .nonlinearity_count = airspeed_scale.count,
    .callback = asilark_reading,
};
constinit ElementList asilark_dial_children = {&asilark_needle.header, nullptr};
alignas(8) constinit StaticImageElement asilark_dial = face(4352, &asilark, asilark_dial_children);
constinit ElementHeader* asilark_root = &asilark_dial.header;
constexpr MouseRect asilark_mouse[] = {parent_area({}, help_id::airspeed), end_of_parent(), end_of_list()};

alignas(8) constinit StaticImageElement asikite_arcs = face(4400, &asikite, nullptr);
constinit ElementList asikite_needle_children = {&asikite_arcs.header, nullptr};
alignas(8) constinit NeedleElement asikite_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4368,
               .position = classic_dials::airspeed_pivot, .offset = {53, 9},
               .gauge = &asikite, .next = asikite_needle_children, .failures = airspeed_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = airspeed_scale.points,
    .nonlinearity_count = airspeed_scale.count,
    .callback = asikite_reading,
};
constinit ElementList asikite_dial_children = {&asikite_needle.header, nullptr};
alignas(8) constinit StaticImageElement asikite_dial = face(4352, &asikite, asikite_dial_children);
constinit ElementHeader* asikite_root = &asikite_dial.header;
constexpr MouseRect asikite_mouse[] = {parent_area({}, help_id::airspeed), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader asilark = gauge_header("asilark", 40, &asilark_root, asilark_mouse);
constinit GaugeHeader asikite = gauge_header("asikite", 40, &asikite_root, asikite_mouse);

namespace {
// Knots to km/h; each airframe's gauge keeps its own record of the airspeed.
alignas(8) constinit TokenVar asilark_airspeed = {.token = token::indicated_airspeed};
alignas(8) constinit TokenVar asikite_airspeed = {.token = token::indicated_airspeed};

double GAUGE_CALL asilark_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(asilark_airspeed) * 1.853, 0, 400);
}

double GAUGE_CALL asikite_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(asikite_airspeed) * 1.853, 0, 400);
}
}  // namespace

// vsi: vertical speed in m/s, 0 at the left, climb above and descent below, both ends
// meeting at 30 on the right.
namespace {
double GAUGE_CALL vsi_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable vsi_scale = classic_dials::vsi;
alignas(8) constinit NeedleElement vsi_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4880, .position = classic_dials::vsi_pivot, .offset = {52, 10},
               .gauge = &vsi, .failures = vertical_speed_failure, .image_flags = image_flag::classic_needle},
    .nonlinearity = vsi_scale.points,
    .nonlinearity_count = vsi_scale.count,
    .callback = vsi_reading,
};
constinit ElementList vsi_dial_children = {&vsi_needle.header, nullptr};
alignas(8) constinit StaticImageElement vsi_dial = face(4864, &vsi, vsi_dial_children);
constinit ElementHeader* vsi_root = &vsi_dial.header;
constexpr MouseRect vsi_mouse[] = {parent_area({}, help_id::vertical_speed), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader vsi = gauge_header("vsi", 40, &vsi_root, vsi_mouse);

namespace {
// Feet per minute to metres per second.
alignas(8) constinit TokenVar vsi_vertical_speed = {.token = token::vertical_speed};

double GAUGE_CALL vsi_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(vsi_vertical_speed) * 0.00508, -30, 30);
}
}  // namespace

// boost: manifold pressure in units of 100 kPa; the needle turns at most 6 degrees an
// update.
namespace {
double GAUGE_CALL boost_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable boost_scale = classic_dials::boost;
alignas(8) constinit NeedleElement boost_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5136,
               .position = classic_dials::boost_pivot, .offset = {28, 7},
               .gauge = &boost, .failures = instrument_failure, .image_flags = image_flag::classic_needle},
    .nonlinearity = boost_scale.points,
    .nonlinearity_count = boost_scale.count,
    .max_degrees_per_update = 6,
    .callback = boost_reading,
};
constinit ElementList boost_dial_children = {&boost_needle.header, nullptr};
alignas(8) constinit StaticImageElement boost_dial = face(5120, &boost, boost_dial_children);
constinit ElementHeader* boost_root = &boost_dial.header;
constexpr MouseRect boost_mouse[] = {parent_area({}, help_id::manifold_pressure), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader boost = gauge_header("boost", 40, &boost_root, boost_mouse);

namespace {
alignas(8) constinit TokenVar boost_manifold_pressure = {.token = token::manifold_pressure};

double GAUGE_CALL boost_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(boost_manifold_pressure) * 0.0000328, 0.3, 1.5);
}
}  // namespace

// cht: cylinder head temperature in hundreds of degrees Celsius, under a cover carrying
// the legend.
namespace {
double GAUGE_CALL cht_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable cht_scale = classic_dials::cht;
alignas(8) constinit IconElement cht_cover = legend(5408, {0, 0}, &cht);
constinit ElementList cht_needle_children = {&cht_cover.header, nullptr};
alignas(8) constinit NeedleElement cht_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5392, .position = classic_dials::cht_pivot, .offset = {15, 2},
               .gauge = &cht, .next = cht_needle_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = cht_scale.points,
    .nonlinearity_count = cht_scale.count,
    .callback = cht_reading,
};
constinit ElementList cht_dial_children = {&cht_needle.header, nullptr};
alignas(8) constinit StaticImageElement cht_dial = face(5376, &cht, cht_dial_children);
constinit ElementHeader* cht_root = &cht_dial.header;
constexpr MouseRect cht_mouse[] = {parent_area({}, help_id::cylinder_head_temperature), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader cht = gauge_header("cht", 40, &cht_root, cht_mouse);

namespace {
alignas(8) constinit TokenVar cht_head_temperature = {.token = token::cylinder_head_rankine};

// Degrees Rankine to Celsius.
double GAUGE_CALL cht_reading(ElementHeader*) {
    return clamp_to_dial((refreshed(cht_head_temperature) - 491.67) * 5 / 9, -30, 300);
}
}  // namespace

// tri: fuel pressure lower left, oil pressure lower right and oil temperature across the
// top, three needles of one bitmap. The fuel pressure dial reads 0 at the bottom and is
// tabled in negative values, so its reading goes out negated.
namespace {
double GAUGE_CALL tri_fuel_pressure_reading(ElementHeader*);
double GAUGE_CALL tri_oil_pressure_reading(ElementHeader*);
double GAUGE_CALL tri_oil_temperature_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable tri_fuel_pressure_scale = classic_dials::tri_fuel_pressure;
alignas(8) constexpr NonlinearityTable tri_oil_pressure_scale = classic_dials::tri_oil_pressure;
alignas(8) constexpr NonlinearityTable tri_oil_temperature_scale = classic_dials::tri_oil_temperature;

alignas(8) constinit IconElement tri_legends = legend(5664, {14, 60}, &tri);
constinit ElementList tri_oil_temperature_children = {&tri_legends.header, nullptr};
alignas(8) constinit NeedleElement tri_oil_temperature_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5648,
               .position = classic_dials::tri_oil_temperature_pivot, .offset = {0, 3},
               .gauge = &tri, .next = tri_oil_temperature_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = tri_oil_temperature_scale.points,
    .nonlinearity_count = tri_oil_temperature_scale.count,
    .callback = tri_oil_temperature_reading,
};
constinit ElementList tri_oil_pressure_children = {&tri_oil_temperature_needle.header, nullptr};
alignas(8) constinit NeedleElement tri_oil_pressure_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5648,
               .position = classic_dials::tri_oil_pressure_pivot, .offset = {7, 3},
               .gauge = &tri, .next = tri_oil_pressure_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = tri_oil_pressure_scale.points,
    .nonlinearity_count = tri_oil_pressure_scale.count,
    .callback = tri_oil_pressure_reading,
};
constinit ElementList tri_fuel_pressure_children = {&tri_oil_pressure_needle.header, nullptr};
alignas(8) constinit NeedleElement tri_fuel_pressure_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5648,
               .position = classic_dials::tri_fuel_pressure_pivot, .offset = {7, 3},
               .gauge = &tri, .next = tri_fuel_pressure_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = tri_fuel_pressure_scale.points,
    .nonlinearity_count = tri_fuel_pressure_scale.count,
    .callback = tri_fuel_pressure_reading,
};
constinit ElementList tri_dial_children = {&tri_fuel_pressure_needle.header, nullptr};
alignas(8) constinit StaticImageElement tri_dial = face(5632, &tri, tri_dial_children);
constinit ElementHeader* tri_root = &tri_dial.header;
constexpr MouseRect tri_mouse[] = {parent_area({}, help_id::engine_gauge), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader tri = gauge_header("tri", 40, &tri_root, tri_mouse);

namespace {
alignas(8) constinit TokenVar tri_fuel_pressure = {.token = token::fuel_pressure};
alignas(8) constinit TokenVar tri_oil_pressure = {.token = token::oil_pressure_psf};
alignas(8) constinit TokenVar tri_oil_temperature = {.token = token::oil_temperature_rankine};

double GAUGE_CALL tri_fuel_pressure_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(tri_fuel_pressure) * -0.00013, -0.5, 0);
}

double GAUGE_CALL tri_oil_pressure_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(tri_oil_pressure) * 0.0004788, 0, 10);
}

// Degrees Rankine to Celsius.
double GAUGE_CALL tri_oil_temperature_reading(ElementHeader*) {
    return clamp_to_dial((refreshed(tri_oil_temperature) - 491.67) * 5 / 9, 0, 150);
}
}  // namespace

// fuel: two dials of 0 to 50 litres per side. The lower dial shows the first 50 litres,
// the upper one what lies above 60. The left dials are mirrored and tabled in negative
// values, so their readings go out negated.
namespace {
double GAUGE_CALL fuel_lower_right_reading(ElementHeader*);
double GAUGE_CALL fuel_upper_right_reading(ElementHeader*);
double GAUGE_CALL fuel_lower_left_reading(ElementHeader*);
double GAUGE_CALL fuel_upper_left_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable fuel_lower_right_scale = classic_dials::fuel_lower_right;
alignas(8) constexpr NonlinearityTable fuel_upper_right_scale = classic_dials::fuel_upper_right;
alignas(8) constexpr NonlinearityTable fuel_lower_left_scale = classic_dials::fuel_lower_left;
alignas(8) constexpr NonlinearityTable fuel_upper_left_scale = classic_dials::fuel_upper_left;

alignas(8) constinit IconElement fuel_arrows = legend(6432, {33, 34}, &fuel);
constinit ElementList fuel_upper_left_children = {&fuel_arrows.header, nullptr};
alignas(8) constinit NeedleElement fuel_upper_left_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416,
               .position = classic_dials::fuel_upper_left_pivot, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_upper_left_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = fuel_upper_left_scale.points,
    .nonlinearity_count = fuel_upper_left_scale.count,
    .callback = fuel_upper_left_reading,
};
constinit ElementList fuel_lower_left_children = {&fuel_upper_left_needle.header, nullptr};
alignas(8) constinit NeedleElement fuel_lower_left_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416,
               .position = classic_dials::fuel_lower_left_pivot, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_lower_left_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = fuel_lower_left_scale.points,
    .nonlinearity_count = fuel_lower_left_scale.count,
    .callback = fuel_lower_left_reading,
};
constinit ElementList fuel_upper_right_children = {&fuel_lower_left_needle.header, nullptr};
alignas(8) constinit NeedleElement fuel_upper_right_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416,
               .position = classic_dials::fuel_upper_right_pivot, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_upper_right_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = fuel_upper_right_scale.points,
    .nonlinearity_count = fuel_upper_right_scale.count,
    .callback = fuel_upper_right_reading,
};
constinit ElementList fuel_lower_right_children = {&fuel_upper_right_needle.header, nullptr};
alignas(8) constinit NeedleElement fuel_lower_right_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416,
               .position = classic_dials::fuel_lower_right_pivot, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_lower_right_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = fuel_lower_right_scale.points,
    .nonlinearity_count = fuel_lower_right_scale.count,
    .callback = fuel_lower_right_reading,
};
constinit ElementList fuel_dial_children = {&fuel_lower_right_needle.header, nullptr};
alignas(8) constinit StaticImageElement fuel_dial = face(6400, &fuel, fuel_dial_children);
constinit ElementHeader* fuel_root = &fuel_dial.header;
constexpr MouseRect fuel_mouse[] = {parent_area({}, help_id::fuel_quantity), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader fuel = gauge_header("fuel", 40, &fuel_root, fuel_mouse);

namespace {
// US gallons per side; both dials of a side share its record.
alignas(8) constinit TokenVar fuel_right_quantity = {.token = token::right_gallons};
alignas(8) constinit TokenVar fuel_left_quantity = {.token = token::left_gallons};

double GAUGE_CALL fuel_lower_right_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(fuel_right_quantity) * 3.7854, 0, 50);
}

double GAUGE_CALL fuel_upper_right_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(fuel_right_quantity) * 3.7854 - 60, 0, 50);
}

double GAUGE_CALL fuel_lower_left_reading(ElementHeader*) {
    return -clamp_to_dial(refreshed(fuel_left_quantity) * 3.7854, 0, 50);
}

double GAUGE_CALL fuel_upper_left_reading(ElementHeader*) {
    return -clamp_to_dial(refreshed(fuel_left_quantity) * 3.7854 - 60, 0, 50);
}
}  // namespace

// mask: a blank plate over an empty panel hole.
namespace {
alignas(8) constinit StaticImageElement mask_plate = face(8192, &mask, nullptr);
constinit ElementHeader* mask_root = &mask_plate.header;
constexpr MouseRect mask_mouse[] = {parent_area(), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader mask = gauge_header("mask", 40, &mask_root, mask_mouse);

// vai: volts on the left half, amperes on the right. The ampere scale reads 60 at the top
// and 20 at the bottom, tabled from -60 to 20, so the current goes out negated.
namespace {
double GAUGE_CALL vai_current_reading(ElementHeader*);
double GAUGE_CALL vai_voltage_reading(ElementHeader*);

alignas(8) constexpr NonlinearityTable vai_current_scale = classic_dials::vai_current;
alignas(8) constexpr NonlinearityTable vai_voltage_scale = classic_dials::vai_voltage;

alignas(8) constinit IconElement vai_letters = legend(8480, {0, 0}, &vai);
constinit ElementList vai_voltage_children = {&vai_letters.header, nullptr};
alignas(8) constinit NeedleElement vai_voltage_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8464,
               .position = classic_dials::vai_voltage_pivot, .offset = {0, 3},
               .gauge = &vai, .next = vai_voltage_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = vai_voltage_scale.points,
    .nonlinearity_count = vai_voltage_scale.count,
    .callback = vai_voltage_reading,
};
constinit ElementList vai_current_children = {&vai_voltage_needle.header, nullptr};
alignas(8) constinit NeedleElement vai_current_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8464,
               .position = classic_dials::vai_current_pivot, .offset = {0, 3},
               .gauge = &vai, .next = vai_current_children, .failures = instrument_failure,
               .image_flags = image_flag::classic_needle},
    .nonlinearity = vai_current_scale.points,
    .nonlinearity_count = vai_current_scale.count,
    .callback = vai_current_reading,
};
constinit ElementList vai_dial_children = {&vai_current_needle.header, nullptr};
alignas(8) constinit StaticImageElement vai_dial = face(8448, &vai, vai_dial_children);
constinit ElementHeader* vai_root = &vai_dial.header;
constexpr MouseRect vai_mouse[] = {parent_area(), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader vai = gauge_header("vai", 40, &vai_root, vai_mouse);

namespace {
alignas(8) constinit TokenVar vai_current = {.token = token::generator_current};
alignas(8) constinit TokenVar vai_voltage = {.token = token::bus_voltage};

double GAUGE_CALL vai_current_reading(ElementHeader*) {
    return -clamp_to_dial(refreshed(vai_current), -20, 60);
}

double GAUGE_CALL vai_voltage_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(vai_voltage), 0, 40);
}
}  // namespace
