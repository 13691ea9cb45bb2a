// The classic needle indicators: engine speed, airspeed for both airframes, vertical
// speed, boost, head temperature, the three-needle engine gauge, fuel quantity, the
// volt-ammeter and a blank cover plate. Each needle reads one host quantity through the
// gauge's own token record, converts it into the dial's unit and holds it inside the
// dial; the needle's table turns that into the angle.
//
// Every tree is written from its topmost element down to the dial face, so each list of
// children names elements already declared.
#include <iterator>

#include "classicgauges/gauges.h"
#include "classicgauges/needle_conversion.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/service_forwarders.h"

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
                       .image_flags = 0x3}};
}

// A legend or cover drawn over the needles: one image, always shown.
constexpr IconElement legend(std::int32_t bitmap, PixelPoint at, GaugeHeader* gauge) {
    return {.header = {.kind = ElementKind::icon, .bitmap_id = bitmap, .position = at, .gauge = gauge,
                       .image_flags = 0x3},
            .switch_type = 0,
            .icon_count = 1};
}

}  // namespace

// rpm: engine speed on a dial in hundreds of revolutions per minute.
namespace {
double GAUGE_CALL rpm_reading(ElementHeader*);

alignas(8) constexpr NonlinearityPoint rpm_scale[] = {
    {116, 230, 0},    {36, 198, 500},   {3, 116, 1000},   {36, 36, 1500},   {116, 3, 2000},
    {195, 36, 2500},  {228, 116, 3000}, {195, 195, 3500}, {167, 217, 3700},
};
alignas(8) constinit NeedleElement rpm_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4112, .position = {116, 116}, .offset = {48, 9},
               .gauge = &rpm, .failures = instrument_failure, .image_flags = 0x83},
    .nonlinearity = rpm_scale,
    .nonlinearity_count = std::size(rpm_scale),
    .callback = rpm_reading,
};
constinit ElementHeader* const rpm_dial_children[] = {&rpm_needle.header, nullptr};
alignas(8) constinit StaticImageElement rpm_dial = face(4096, &rpm, rpm_dial_children);
constinit ElementHeader* rpm_root = &rpm_dial.header;
constexpr MouseRect rpm_mouse[] = {parent_area({}, 0xAB58), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader rpm = gauge_header("rpm", 40, &rpm_root, rpm_mouse);

namespace {
alignas(8) constinit TokenVar rpm_engine_speed = {.token = 390};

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

alignas(8) constexpr NonlinearityPoint airspeed_scale[] = {
    {125, 234, 0},   {48, 202, 50},   {24, 168, 60},   {17, 126, 70},   {24, 84, 80},    {49, 50, 90},
    {84, 27, 100},   {125, 20, 110},  {166, 27, 120},  {201, 51, 130},  {223, 87, 140},  {231, 127, 150},
    {223, 167, 160}, {192, 210, 180}, {125, 234, 200}, {106, 186, 210}, {88, 179, 220},  {74, 164, 230},
    {64, 146, 240},  {60, 127, 250},  {64, 107, 260},  {74, 88, 270},   {86, 73, 280},   {105, 63, 290},
    {126, 60, 300},  {193, 126, 350}, {125, 234, 400},
};

alignas(8) constinit StaticImageElement asilark_arcs = face(4384, &asilark, nullptr);
constinit ElementHeader* const asilark_needle_children[] = {&asilark_arcs.header, nullptr};
alignas(8) constinit NeedleElement asilark_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4368, .position = {126, 127}, .offset = {53, 9},
               .gauge = &asilark, .next = asilark_needle_children, .failures = airspeed_failure,
               .image_flags = 0x83},
    .nonlinearity = airspeed_scale,
    .nonlinearity_count = std::size(airspeed_scale),
    .callback = asilark_reading,
};
constinit ElementHeader* const asilark_dial_children[] = {&asilark_needle.header, nullptr};
alignas(8) constinit StaticImageElement asilark_dial = face(4352, &asilark, asilark_dial_children);
constinit ElementHeader* asilark_root = &asilark_dial.header;
constexpr MouseRect asilark_mouse[] = {parent_area({}, 0xAB02), end_of_parent(), end_of_list()};

alignas(8) constinit StaticImageElement asikite_arcs = face(4400, &asikite, nullptr);
constinit ElementHeader* const asikite_needle_children[] = {&asikite_arcs.header, nullptr};
alignas(8) constinit NeedleElement asikite_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4368, .position = {126, 127}, .offset = {53, 9},
               .gauge = &asikite, .next = asikite_needle_children, .failures = airspeed_failure,
               .image_flags = 0x83},
    .nonlinearity = airspeed_scale,
    .nonlinearity_count = std::size(airspeed_scale),
    .callback = asikite_reading,
};
constinit ElementHeader* const asikite_dial_children[] = {&asikite_needle.header, nullptr};
alignas(8) constinit StaticImageElement asikite_dial = face(4352, &asikite, asikite_dial_children);
constinit ElementHeader* asikite_root = &asikite_dial.header;
constexpr MouseRect asikite_mouse[] = {parent_area({}, 0xAB02), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader asilark = gauge_header("asilark", 40, &asilark_root, asilark_mouse);
constinit GaugeHeader asikite = gauge_header("asikite", 40, &asikite_root, asikite_mouse);

namespace {
// Knots to km/h; each airframe's gauge keeps its own record of the airspeed.
alignas(8) constinit TokenVar asilark_airspeed = {.token = 61};
alignas(8) constinit TokenVar asikite_airspeed = {.token = 61};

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

alignas(8) constexpr NonlinearityPoint vsi_scale[] = {
    {245, 125, -30}, {235, 155, -20}, {225, 182, -10}, {114, 244, -5}, {5, 126, 0},
    {117, 5, 5},     {211, 43, 10},   {239, 93, 20},   {245, 125, 30},
};
alignas(8) constinit NeedleElement vsi_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4880, .position = {116, 125}, .offset = {52, 10},
               .gauge = &vsi, .failures = vertical_speed_failure, .image_flags = 0x83},
    .nonlinearity = vsi_scale,
    .nonlinearity_count = std::size(vsi_scale),
    .callback = vsi_reading,
};
constinit ElementHeader* const vsi_dial_children[] = {&vsi_needle.header, nullptr};
alignas(8) constinit StaticImageElement vsi_dial = face(4864, &vsi, vsi_dial_children);
constinit ElementHeader* vsi_root = &vsi_dial.header;
constexpr MouseRect vsi_mouse[] = {parent_area({}, 0xAB76), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader vsi = gauge_header("vsi", 40, &vsi_root, vsi_mouse);

namespace {
// Feet per minute to metres per second.
alignas(8) constinit TokenVar vsi_vertical_speed = {.token = 65};

double GAUGE_CALL vsi_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(vsi_vertical_speed) * 0.00508, -30, 30);
}
}  // namespace

// boost: manifold pressure in units of 100 kPa; the needle turns at most 6 degrees an
// update.
namespace {
double GAUGE_CALL boost_reading(ElementHeader*);

alignas(8) constexpr NonlinearityPoint boost_scale[] = {
    {52, 169, 0.3}, {24, 142, 0.4}, {8, 108, 0.5},   {7, 72, 0.6},    {24, 39, 0.7},   {52, 17, 0.8},  {88, 6, 0.9},
    {125, 17, 1},   {155, 39, 1.1}, {174, 73, 1.2},  {174, 109, 1.3}, {158, 144, 1.4}, {129, 168, 1.5},
};
alignas(8) constinit NeedleElement boost_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5136, .position = {89, 89}, .offset = {28, 7},
               .gauge = &boost, .failures = instrument_failure, .image_flags = 0x83},
    .nonlinearity = boost_scale,
    .nonlinearity_count = std::size(boost_scale),
    .max_degrees_per_update = 6,
    .callback = boost_reading,
};
constinit ElementHeader* const boost_dial_children[] = {&boost_needle.header, nullptr};
alignas(8) constinit StaticImageElement boost_dial = face(5120, &boost, boost_dial_children);
constinit ElementHeader* boost_root = &boost_dial.header;
constexpr MouseRect boost_mouse[] = {parent_area({}, 0xAB46), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader boost = gauge_header("boost", 40, &boost_root, boost_mouse);

namespace {
alignas(8) constinit TokenVar boost_manifold_pressure = {.token = 152};

double GAUGE_CALL boost_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(boost_manifold_pressure) * 0.0000328, 0.3, 1.5);
}
}  // namespace

// cht: cylinder head temperature in hundreds of degrees Celsius, under a cover carrying
// the legend.
namespace {
double GAUGE_CALL cht_reading(ElementHeader*);

alignas(8) constexpr NonlinearityPoint cht_scale[] = {
    {7, 77, -30}, {19, 57, 0}, {70, 29, 100}, {135, 39, 200}, {169, 70, 300},
};
alignas(8) constinit IconElement cht_cover = legend(5408, {0, 0}, &cht);
constinit ElementHeader* const cht_needle_children[] = {&cht_cover.header, nullptr};
alignas(8) constinit NeedleElement cht_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5392, .position = {89, 145}, .offset = {15, 2},
               .gauge = &cht, .next = cht_needle_children, .failures = instrument_failure, .image_flags = 0x83},
    .nonlinearity = cht_scale,
    .nonlinearity_count = std::size(cht_scale),
    .callback = cht_reading,
};
constinit ElementHeader* const cht_dial_children[] = {&cht_needle.header, nullptr};
alignas(8) constinit StaticImageElement cht_dial = face(5376, &cht, cht_dial_children);
constinit ElementHeader* cht_root = &cht_dial.header;
constexpr MouseRect cht_mouse[] = {parent_area({}, 0xAB15), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader cht = gauge_header("cht", 40, &cht_root, cht_mouse);

namespace {
alignas(8) constinit TokenVar cht_head_temperature = {.token = 415};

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

alignas(8) constexpr NonlinearityPoint tri_fuel_pressure_scale[] = {
    {71, 85, -0.5}, {87, 103, -0.4}, {95, 125, -0.3}, {96, 148, -0.2}, {87, 170, -0.1}, {72, 187, 0},
};
alignas(8) constexpr NonlinearityPoint tri_oil_pressure_scale[] = {
    {127, 187, 0}, {102, 137, 5}, {127, 86, 10},
};
alignas(8) constexpr NonlinearityPoint tri_oil_temperature_scale[] = {
    {39, 38, 0}, {76, 11, 50}, {122, 11, 100}, {160, 37, 150},
};

alignas(8) constinit IconElement tri_legends = legend(5664, {14, 60}, &tri);
constinit ElementHeader* const tri_oil_temperature_children[] = {&tri_legends.header, nullptr};
alignas(8) constinit NeedleElement tri_oil_temperature_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5648, .position = {100, 79}, .offset = {0, 3},
               .gauge = &tri, .next = tri_oil_temperature_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = tri_oil_temperature_scale,
    .nonlinearity_count = std::size(tri_oil_temperature_scale),
    .callback = tri_oil_temperature_reading,
};
constinit ElementHeader* const tri_oil_pressure_children[] = {&tri_oil_temperature_needle.header, nullptr};
alignas(8) constinit NeedleElement tri_oil_pressure_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5648, .position = {165, 137}, .offset = {7, 3},
               .gauge = &tri, .next = tri_oil_pressure_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = tri_oil_pressure_scale,
    .nonlinearity_count = std::size(tri_oil_pressure_scale),
    .callback = tri_oil_pressure_reading,
};
constinit ElementHeader* const tri_fuel_pressure_children[] = {&tri_oil_pressure_needle.header, nullptr};
alignas(8) constinit NeedleElement tri_fuel_pressure_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5648, .position = {34, 137}, .offset = {7, 3},
               .gauge = &tri, .next = tri_fuel_pressure_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = tri_fuel_pressure_scale,
    .nonlinearity_count = std::size(tri_fuel_pressure_scale),
    .callback = tri_fuel_pressure_reading,
};
constinit ElementHeader* const tri_dial_children[] = {&tri_fuel_pressure_needle.header, nullptr};
alignas(8) constinit StaticImageElement tri_dial = face(5632, &tri, tri_dial_children);
constinit ElementHeader* tri_root = &tri_dial.header;
constexpr MouseRect tri_mouse[] = {parent_area({}, 0xAB4F), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader tri = gauge_header("tri", 40, &tri_root, tri_mouse);

namespace {
alignas(8) constinit TokenVar tri_fuel_pressure = {.token = 425};
alignas(8) constinit TokenVar tri_oil_pressure = {.token = 418};
alignas(8) constinit TokenVar tri_oil_temperature = {.token = 416};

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

alignas(8) constexpr NonlinearityPoint fuel_lower_right_scale[] = {
    {137, 185, 0}, {115, 168, 10}, {109, 148, 20}, {113, 132, 30}, {122, 119, 40}, {137, 111, 50},
};
alignas(8) constexpr NonlinearityPoint fuel_upper_right_scale[] = {
    {136, 86, 0}, {114, 69, 10}, {109, 49, 20}, {112, 32, 30}, {122, 20, 40}, {131, 13, 50},
};
alignas(8) constexpr NonlinearityPoint fuel_lower_left_scale[] = {
    {62, 111, -50}, {76, 120, -40}, {85, 132, -30}, {89, 148, -20}, {84, 168, -10}, {62, 185, 0},
};
alignas(8) constexpr NonlinearityPoint fuel_upper_left_scale[] = {
    {66, 14, -50}, {76, 20, -40}, {86, 33, -30}, {89, 49, -20}, {84, 68, -10}, {62, 86, 0},
};

alignas(8) constinit IconElement fuel_arrows = legend(6432, {33, 34}, &fuel);
constinit ElementHeader* const fuel_upper_left_children[] = {&fuel_arrows.header, nullptr};
alignas(8) constinit NeedleElement fuel_upper_left_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416, .position = {50, 49}, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_upper_left_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = fuel_upper_left_scale,
    .nonlinearity_count = std::size(fuel_upper_left_scale),
    .callback = fuel_upper_left_reading,
};
constinit ElementHeader* const fuel_lower_left_children[] = {&fuel_upper_left_needle.header, nullptr};
alignas(8) constinit NeedleElement fuel_lower_left_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416, .position = {50, 148}, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_lower_left_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = fuel_lower_left_scale,
    .nonlinearity_count = std::size(fuel_lower_left_scale),
    .callback = fuel_lower_left_reading,
};
constinit ElementHeader* const fuel_upper_right_children[] = {&fuel_lower_left_needle.header, nullptr};
alignas(8) constinit NeedleElement fuel_upper_right_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416, .position = {148, 49}, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_upper_right_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = fuel_upper_right_scale,
    .nonlinearity_count = std::size(fuel_upper_right_scale),
    .callback = fuel_upper_right_reading,
};
constinit ElementHeader* const fuel_lower_right_children[] = {&fuel_upper_right_needle.header, nullptr};
alignas(8) constinit NeedleElement fuel_lower_right_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6416, .position = {148, 148}, .offset = {0, 3},
               .gauge = &fuel, .next = fuel_lower_right_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = fuel_lower_right_scale,
    .nonlinearity_count = std::size(fuel_lower_right_scale),
    .callback = fuel_lower_right_reading,
};
constinit ElementHeader* const fuel_dial_children[] = {&fuel_lower_right_needle.header, nullptr};
alignas(8) constinit StaticImageElement fuel_dial = face(6400, &fuel, fuel_dial_children);
constinit ElementHeader* fuel_root = &fuel_dial.header;
constexpr MouseRect fuel_mouse[] = {parent_area({}, 0xAB26), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader fuel = gauge_header("fuel", 40, &fuel_root, fuel_mouse);

namespace {
// US gallons per side; both dials of a side share its record.
alignas(8) constinit TokenVar fuel_right_quantity = {.token = 303};
alignas(8) constinit TokenVar fuel_left_quantity = {.token = 304};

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

alignas(8) constexpr NonlinearityPoint vai_current_scale[] = {
    {86, 18, -60},  {108, 22, -50}, {127, 35, -40},  {139, 53, -30}, {141, 75, -20},
    {140, 96, -10}, {127, 115, 0},  {108, 126, 10},  {86, 132, 20},
};
alignas(8) constexpr NonlinearityPoint vai_voltage_scale[] = {
    {62, 132, 0}, {22, 115, 10}, {3, 75, 20}, {22, 33, 30}, {62, 17, 40},
};

alignas(8) constinit IconElement vai_letters = legend(8480, {0, 0}, &vai);
constinit ElementHeader* const vai_voltage_children[] = {&vai_letters.header, nullptr};
alignas(8) constinit NeedleElement vai_voltage_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8464, .position = {62, 75}, .offset = {0, 3},
               .gauge = &vai, .next = vai_voltage_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = vai_voltage_scale,
    .nonlinearity_count = std::size(vai_voltage_scale),
    .callback = vai_voltage_reading,
};
constinit ElementHeader* const vai_current_children[] = {&vai_voltage_needle.header, nullptr};
alignas(8) constinit NeedleElement vai_current_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 8464, .position = {86, 75}, .offset = {0, 3},
               .gauge = &vai, .next = vai_current_children, .failures = instrument_failure,
               .image_flags = 0x83},
    .nonlinearity = vai_current_scale,
    .nonlinearity_count = std::size(vai_current_scale),
    .callback = vai_current_reading,
};
constinit ElementHeader* const vai_dial_children[] = {&vai_current_needle.header, nullptr};
alignas(8) constinit StaticImageElement vai_dial = face(8448, &vai, vai_dial_children);
constinit ElementHeader* vai_root = &vai_dial.header;
constexpr MouseRect vai_mouse[] = {parent_area(), end_of_parent(), end_of_list()};
}  // namespace

constinit GaugeHeader vai = gauge_header("vai", 40, &vai_root, vai_mouse);

namespace {
alignas(8) constinit TokenVar vai_current = {.token = 754};
alignas(8) constinit TokenVar vai_voltage = {.token = 753};

double GAUGE_CALL vai_current_reading(ElementHeader*) {
    return -clamp_to_dial(refreshed(vai_current), -20, 60);
}

double GAUGE_CALL vai_voltage_reading(ElementHeader*) {
    return clamp_to_dial(refreshed(vai_voltage), 0, 40);
}
}  // namespace
