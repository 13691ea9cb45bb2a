// Reading the dials as a pilot reads them, from pictures the host's renderer draws of the
// real modules. Each needle is set to the values its dial marks, and the reading is taken
// from the picture alone: that the value's mark is painted where the dial's table (the one
// the art is painted from) puts it, and that the needle's tip points at that mark, not
// merely at some mark. The horizon cards are read against the miniature aircraft
// and must fill their windows at every attitude; and no painted marking of a dial face
// may be hidden by the plates, windows and marks drawn over it.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "classicgauges/dial_tables.h"
#include "dial_reading.h"
#include "harness.h"
#include "host/drawing/renderer.h"
#include "mainpanel/dial_tables.h"

namespace {

using namespace dial_reading;

// What the test callbacks hand the host in place of module callbacks: one value for the
// channel being read, another for a second channel of the same element (a card's bank).
double shown_values[2] = {};
template <int channel>
double GAUGE_CALL show_value(ElementHeader*) {
    return shown_values[channel];
}

// A channel callback replaced by the test's for as long as it lives.
struct ShownValue {
    ShownValue(ElementCallback& slot, double value, int channel = 0) : slot(slot), kept(slot) {
        slot = channel == 0 ? show_value<0> : show_value<1>;
        shown_values[channel] = value;
    }
    ~ShownValue() { slot = kept; }
    ShownValue(const ShownValue&) = delete;
    ShownValue& operator=(const ShownValue&) = delete;
    ElementCallback& slot;
    ElementCallback kept;
};

// One module loaded for reading its gauges, with its bitmaps.
struct Instruments {
    explicit Instruments(const std::string& module_name) : loaded(module_name), bitmaps(*loaded.module) {}

    const host::GaugeDecl& gauge(const std::string& name) const { return loaded.module->gauge(name); }

    // The gauge after one update, drawn at its own size, with the elements whose indices
    // are in `hidden` left out (their children are still drawn).
    Drawing drawn(const host::GaugeDecl& decl, const std::set<std::size_t>& hidden) {
        std::vector<std::uint32_t> kept;
        for (const host::ElementDecl& e : decl.elements) kept.push_back(e.header->image_flags);
        for (std::size_t i : hidden) decl.elements[i].header->image_flags |= image_flag::hidden;
        host::Gauge gauge(*loaded.module, decl, loaded.services);
        gauge.update();
        const auto size = host::gauge_size(gauge, bitmaps);
        REQUIRE(size);
        host::Picture picture(size->width, size->height);
        host::draw_gauge(picture.context().get(), gauge, bitmaps);
        for (std::size_t i = 0; i < kept.size(); ++i) decl.elements[i].header->image_flags = kept[i];
        return Drawing(picture);
    }

    // The gauge with only the given elements drawn.
    Drawing drawn_alone(const host::GaugeDecl& decl, const std::set<std::size_t>& shown) {
        std::set<std::size_t> hidden;
        for (std::size_t i = 0; i < decl.elements.size(); ++i)
            if (!shown.contains(i)) hidden.insert(i);
        return drawn(decl, hidden);
    }

    test::LoadedModule loaded;
    host::BitmapLibrary bitmaps;
};

std::set<std::size_t> needles_of(const host::GaugeDecl& decl) {
    std::set<std::size_t> needles;
    for (std::size_t i = 0; i < decl.elements.size(); ++i)
        if (decl.elements[i].kind == ElementKind::needle) needles.insert(i);
    return needles;
}

// The tip is seen when, along its last pixels, the gauge shows the needle's own colour,
// or at least something the needle changed; a plate or mark drawn over it shows neither.
bool tip_seen(const Drawing& alone, const Drawing& with, const Drawing& without, double px, double py,
              const Tip& tip) {
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            const int alpha = alone.alpha(x, y);
            if (alpha == 0 || std::hypot(x + 0.5 - px, y + 0.5 - py) < tip.radius - 6) continue;
            const Rgb premultiplied = alone.colour(x, y);
            const Rgb own = {premultiplied.r * 255 / alpha, premultiplied.g * 255 / alpha,
                             premultiplied.b * 255 / alpha};
            if ((alpha >= 200 && difference(with.colour(x, y), own) <= 40) ||
                difference(with.colour(x, y), without.colour(x, y)) >= 40)
                return true;
        }
    return false;
}

// The painted mark nearest to a bearing: across a ring from a little inside `marks_at` to
// just beyond it, the angles at which mark paint lies, each run of them a mark whose
// middle is the paint's centroid. The offset is in degrees, clockwise.
std::optional<double> offset_to_nearest_mark(const Drawing& face, double px, double py, double bearing,
                                             double marks_at) {
    constexpr double step = 0.05, search = 20;
    struct Run {
        double sum = 0, weight = 0;
    };
    std::vector<Run> runs;
    bool in_run = false;
    for (double a = -search; a <= search; a += step) {
        const double along = (bearing + a) / degrees;
        int paint = 0;
        for (double r = marks_at - 5; r <= marks_at + 1; r += 0.5)
            paint = std::max(paint, face.mark_paint(static_cast<int>(std::floor(px + r * std::cos(along))),
                                                    static_cast<int>(std::floor(py + r * std::sin(along)))));
        if (paint < 150) {
            in_run = false;
            continue;
        }
        if (!in_run) runs.emplace_back();
        in_run = true;
        runs.back().sum += a * paint;
        runs.back().weight += paint;
    }
    std::optional<double> nearest;
    for (const Run& run : runs) {
        const double middle = run.sum / run.weight;
        if (!nearest || std::abs(middle) < std::abs(*nearest)) nearest = middle;
    }
    return nearest;
}

// A needle's reading of one value against its dial: whether its tip is seen, how far from
// where the dial puts the value its mark is painted (pixels along the marks, none when no
// paint is near), and how far from that mark the tip points (pixels at the tip).
struct ValueReading {
    Tip tip;
    bool tip_seen = false;
    std::optional<double> mark_off;
    double tip_off = 0;
    // Within a pixel: a tip a pixel beside its mark reads visibly wrong.
    bool reads_true() const { return tip_seen && mark_off && std::abs(*mark_off) <= 1 && std::abs(tip_off) <= 1; }
};

// One needle of a gauge, set to values and read against the gauge's face.
struct NeedleOnDial {
    NeedleOnDial(Instruments& instruments, const host::GaugeDecl& decl, std::size_t element, const Drawing& face)
        : instruments(instruments), decl(decl), element(element), face(face),
          bare(instruments.drawn_alone(decl, {})), others(needles_of(decl)),
          px(decl.elements[element].header->position.x + 0.5), py(decl.elements[element].header->position.y + 0.5) {
        others.erase(element);
    }

    // The needle's callback returning `shown`, read against the mark at `bearing`; a short
    // hand by the way it points at the marks at `marks_at`, another at its tip (0).
    std::optional<ValueReading> read(double shown, double bearing, double marks_at) {
        const ShownValue shown_value(element_as<NeedleElement>(decl.elements[element].header).callback, shown);
        const Drawing alone = needle_alone(instruments.drawn_alone(decl, {element}), bare);
        const std::optional<Tip> tip = needle_tip(alone, px, py);
        if (!tip) return std::nullopt;
        ValueReading reading{.tip = *tip, .tip_seen = tip_seen(alone, instruments.drawn(decl, others), face, px, py, *tip)};
        const double ring = marks_at > 0 ? marks_at : tip->radius;
        if (const std::optional<double> mark = offset_to_nearest_mark(face, px, py, bearing, ring)) {
            reading.mark_off = *mark / degrees * ring;
            reading.tip_off = wrap180(tip->bearing - (bearing + *mark)) / degrees * tip->radius;
        }
        return reading;
    }

    Instruments& instruments;
    const host::GaugeDecl& decl;
    std::size_t element;
    const Drawing& face;
    Drawing bare;  // what the gauge callback shows by itself
    std::set<std::size_t> others;
    double px, py;
};

// A dial's mark painted over in the face's dark: every pixel within 4 pixels of the ray
// at `bearing`, from `from` to `to` pixels out from the pivot.
void paint_over_mark(Drawing& face, double px, double py, double bearing, double from, double to) {
    const double along_x = std::cos(bearing / degrees), along_y = std::sin(bearing / degrees);
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) {
            const double dx = x + 0.5 - px, dy = y + 0.5 - py;
            const double along = dx * along_x + dy * along_y, across = std::abs(dy * along_x - dx * along_y);
            if (along >= from && along <= to && across <= 4)
                face.pixels[static_cast<std::size_t>(y) * face.width + x] = 0xFF141415;
        }
}

// A needle, its dial's scale, and the values it is read at: those its dial marks (all of
// a table's when none are given).
struct NeedleReading {
    const char* gauge;
    std::size_t element;
    Scale scale;
    std::vector<double> values;
    // A short hand is read by the way it points, against the marks at this radius; 0
    // reads at the tip.
    double marks_at = 0;
};

std::vector<double> every(double from, double to, double step) {
    std::vector<double> values;
    for (double v = from; v <= to + step / 1000; v += step) values.push_back(v);
    return values;
}

// Reads every listed needle at each of its values, and checks that the list leaves out
// no needle of the module but the knobs (turned like needles, with nothing to read).
void read_needles(const char* module, const std::vector<NeedleReading>& readings,
                  const std::set<std::pair<std::string, std::size_t>>& knobs) {
    Instruments instruments(module);
    std::map<std::string, Drawing> faces;  // each gauge without its needles
    std::set<std::pair<std::string, std::size_t>> read;
    for (const NeedleReading& reading : readings) {
        const std::string gauge_name = reading.gauge;
        CAPTURE(gauge_name);
        CAPTURE(reading.element);
        const host::GaugeDecl& decl = instruments.gauge(reading.gauge);
        REQUIRE(reading.element < decl.elements.size());
        const host::ElementDecl& element = decl.elements[reading.element];
        REQUIRE(element.kind == ElementKind::needle);
        read.emplace(gauge_name, reading.element);
        if (reading.scale.pivot) {
            CHECK(element.header->position.x == reading.scale.pivot->x);
            CHECK(element.header->position.y == reading.scale.pivot->y);
        }
        auto face = faces.find(gauge_name);
        if (face == faces.end()) face = faces.emplace(gauge_name, instruments.drawn(decl, needles_of(decl))).first;
        NeedleOnDial needle(instruments, decl, reading.element, face->second);
        const std::vector<double>& values = reading.values.empty() ? reading.scale.table_values : reading.values;
        REQUIRE(!values.empty());
        for (double value : values) {
            CAPTURE(value);
            const double mark_bearing = reading.scale.bearing(value);
            REQUIRE_MESSAGE(std::isfinite(mark_bearing), "the value is off its dial's scale");
            const double mark_bearing_on_screen = wrap180(mark_bearing);
            CAPTURE(mark_bearing_on_screen);
            const std::optional<ValueReading> seen = needle.read(reading.scale.shown(value), mark_bearing, reading.marks_at);
            REQUIRE(seen);
            CAPTURE(seen->tip.bearing);
            CAPTURE(seen->tip.radius);
            CHECK_MESSAGE(seen->tip_seen, "the tip is hidden");
            CHECK_MESSAGE(seen->mark_off, "no mark painted where the dial puts the value");
            if (!seen->mark_off) continue;
            CHECK_MESSAGE(std::abs(*seen->mark_off) <= 1.0, "the value's mark is missing: the nearest is this far off");
            if (std::abs(*seen->mark_off) <= 1.0)
                CHECK_MESSAGE(std::abs(seen->tip_off) <= 1.0, "the tip is off the value's mark");
        }
    }
    for (const host::GaugeDecl& decl : instruments.loaded.module->declarations().gauges)
        for (std::size_t i : needles_of(decl)) {
            CAPTURE(decl.name);
            CAPTURE(i);
            CHECK((read.contains({decl.name, i}) || knobs.contains({decl.name, i})));
        }
}

// The card's line nearest to a row, along one column: a line is a thin band whose colour
// differs from the card 3 pixels above and below it. The offset is in pixels, down.
std::optional<double> offset_to_nearest_line(const Drawing& card, int x, double row) {
    std::optional<double> nearest;
    double sum = 0, weight = 0;
    for (int y = static_cast<int>(row) - 8; y <= static_cast<int>(row) + 9; ++y) {
        const Rgb c = card.colour(x, y);
        const int contrast = std::min(difference(c, card.colour(x, y - 3)), difference(c, card.colour(x, y + 3)));
        if (contrast >= 60) {
            sum += (y + 0.5) * contrast;
            weight += contrast;
            continue;
        }
        if (weight > 0 && (!nearest || std::abs(sum / weight - row) < std::abs(*nearest)))
            nearest = sum / weight - row;
        sum = weight = 0;
    }
    return nearest;
}

struct HorizonCard {
    const char* module;
    const char* gauge;
    std::size_t card, aircraft;  // element indices
    double pitch_limit;          // what the pitch callback returns at most
};
const HorizonCard horizon_cards[] = {{"mainpanel", "Horizont", 1, 4, 60}, {"classicgauges", "att", 1, 4, 45}};

}  // namespace

TEST_CASE("every needle of the main panel points at the mark of the value it shows") {
    namespace dials = mainpanel_dials;
    const Scale airspeed = table_scale(dials::rychlomer_pivot, dials::rychlomer.points);
    const Scale g = table_scale(dials::gmetr_pivot, dials::gmetr.points);
    // Clock hands are drawn pointing right; twelve is up. The chronometer turns in 30 minutes.
    const Scale hours = turned_scale(0, 30, -90), minutes = turned_scale(0, 6, -90),
                chrono_minutes = turned_scale(0, 12, -90);
    const Scale heading = turned_scale(-90, 1);  // drawn up
    // The altimeter's hands are drawn up and stand at 180 degrees at 0 m.
    const Scale kilometres = turned_scale(-90, 180 / dials::vyskomer_short_hand_metres_per_half_turn, 180),
                hundreds = turned_scale(-90, 180 / dials::vyskomer_long_hand_metres_per_half_turn, 180);
    const Scale fuel[] = {table_scale(dials::palivomer_right_lower_pivot, dials::palivomer_right_lower.points),
                          table_scale(dials::palivomer_left_lower_pivot, dials::palivomer_left_lower.points),
                          table_scale(dials::palivomer_right_upper_pivot, dials::palivomer_right_upper.points),
                          table_scale(dials::palivomer_left_upper_pivot, dials::palivomer_left_upper.points)};
    read_needles(
        "mainpanel",
        {
            {"Rychlomer", 1, airspeed, every(50, 80, 10)},
            {"Rychlomer", 1, airspeed, every(100, 200, 20)},
            {"Rychlomer", 1, airspeed, every(250, 400, 50), 86},  // the second turn, on the inner ring
            {"Vario", 1, table_scale(dials::vario_pivot, dials::vario.points), {}},
            {"Gmetr", 2, g, {}},
            {"Gmetr", 3, g, {}},
            {"Gmetr", 4, g, {}},
            {"Hodiny", 3, chrono_minutes, every(0, 29, 1)},
            {"Hodiny", 4, hours, every(0, 11, 1), 39},  // the timer's
            {"Hodiny", 5, minutes, every(0, 55, 5)},
            {"Hodiny", 6, hours, every(0, 11, 1), 116},
            {"Hodiny", 7, minutes, every(0, 55, 5)},
            {"Hodiny", 8, minutes, every(0, 55, 5)},  // the sweep seconds
            {"Gyrokompas", 2, heading, every(0, 330, 30)},
            {"Gyrokompas", 3, heading, every(0, 330, 30), 130},  // it reaches across the rose's marks
            {"Rpm", 1, turned_scale(-90, dials::rpm_degrees_per_rpm, -180), every(0, 3500, 500)},  // drawn up
            {"Vyskomer", 2, kilometres, every(0, 9000, 1000), 134},
            {"Vyskomer", 3, hundreds, every(0, 900, 100)},
            {"Boost", 1, table_scale(dials::boost_pivot, dials::boost.points), every(40, 140, 20)},
            {"Teplota_hlav", 1, table_scale(dials::teplota_hlav_pivot, dials::teplota_hlav.points), {}},
            {"Teplota_Tlak", 1,
             table_scale(dials::teplota_tlak_oil_pressure_pivot, dials::teplota_tlak_oil_pressure.points), {}},
            {"Teplota_Tlak", 2,
             table_scale(dials::teplota_tlak_fuel_pressure_pivot, dials::teplota_tlak_fuel_pressure.points), {}},
            {"Teplota_Tlak", 3,
             table_scale(dials::teplota_tlak_oil_temperature_pivot, dials::teplota_tlak_oil_temperature.points), {}},
            {"Palivomer", 1, fuel[0], {0, 10, 30, 50}},
            {"Palivomer", 2, fuel[1], {0, 10, 30, 50}},
            {"Palivomer", 3, fuel[2], {0, 10, 30, 50}},
            {"Palivomer", 4, fuel[3], {0, 10, 30, 50}},
            {"Zatackomer", 2, turned_scale(-90, 1), {-20, 0, 20}},  // drawn up; the rate marks
            {"VAmetr", 1, table_scale(dials::vametr_ammeter_pivot, dials::vametr_ammeter.points), {}},
            {"VAmetr", 2, table_scale(dials::vametr_voltmeter_pivot, dials::vametr_voltmeter.points), {}},
        },
        {{"Smes", 1}, {"Nadrze", 1}, {"Radio", 1}, {"Radio", 2}});
}

TEST_CASE("every needle of the classic gauges points at the mark of the value it shows") {
    namespace dials = classic_dials;
    const Scale airspeed = table_scale(dials::airspeed_pivot, dials::airspeed.points);
    // The clock's hands are drawn up; the stopwatch's seconds turn in 30.
    const Scale hours = turned_scale(-90, 30), minutes = turned_scale(-90, 6), stopwatch_seconds = turned_scale(-90, 12);
    const Scale heading = turned_scale(-90, 1);
    // The altimeter's hands are drawn down, where both stand at 0 m.
    const Scale kilometres = turned_scale(90, 360 / dials::alt_short_hand_metres_per_turn),
                hundreds = turned_scale(90, 360 / dials::alt_long_hand_metres_per_turn);
    read_needles(
        "classicgauges",
        {
            {"rpm", 1, table_scale(dials::rpm_pivot, dials::rpm.points), {}},
            {"asilark", 1, airspeed, every(50, 200, 10)},
            {"asilark", 1, airspeed, every(210, 400, 10), 63},  // the second turn, on the inner ring
            {"asikite", 1, airspeed, every(50, 200, 10)},
            {"asikite", 1, airspeed, every(210, 400, 10), 63},
            {"alt", 2, kilometres, every(0, 9000, 1000), 116},
            {"alt", 3, hundreds, every(0, 900, 100)},
            {"vsi", 1, table_scale(dials::vsi_pivot, dials::vsi.points), {}},
            {"boost", 1, table_scale(dials::boost_pivot, dials::boost.points), {}},
            {"cht", 1, table_scale(dials::cht_pivot, dials::cht.points), {}},
            {"tri", 1, table_scale(dials::tri_fuel_pressure_pivot, dials::tri_fuel_pressure.points), {}},
            {"tri", 2, table_scale(dials::tri_oil_pressure_pivot, dials::tri_oil_pressure.points), {}},
            {"tri", 3, table_scale(dials::tri_oil_temperature_pivot, dials::tri_oil_temperature.points), {}},
            // Drawn up, above the ball's tube, which is as pale as the marks; the rate marks.
            {"att", 2, turned_scale(-90, 1), {-45, 0, 45}, 72},
            {"gyro", 1, heading, every(0, 330, 30)},
            {"gyro", 2, heading, every(0, 330, 30)},
            {"fuel", 1, table_scale(dials::fuel_lower_right_pivot, dials::fuel_lower_right.points), {}},
            {"fuel", 2, table_scale(dials::fuel_upper_right_pivot, dials::fuel_upper_right.points), {}},
            {"fuel", 3, table_scale(dials::fuel_lower_left_pivot, dials::fuel_lower_left.points), {}},
            {"fuel", 4, table_scale(dials::fuel_upper_left_pivot, dials::fuel_upper_left.points), {}},
            {"vai", 1, table_scale(dials::vai_current_pivot, dials::vai_current.points), {}},
            {"vai", 2, table_scale(dials::vai_voltage_pivot, dials::vai_voltage.points), {}},
            {"clock", 3, hours, every(0, 11, 1), 30},  // the stopwatch's hours
            {"clock", 4, minutes, every(0, 55, 5), 30},
            {"clock", 5, stopwatch_seconds, every(0, 29, 1), 30},
            {"clock", 6, hours, every(0, 11, 1), 92},
            {"clock", 7, minutes, every(0, 55, 5)},
            {"clock", 8, minutes, every(0, 55, 5)},  // the seconds
        },
        {{"att", 8}, {"radio", 1}, {"radio", 2}});
}

TEST_CASE("the dial reading rejects a needle one mark off and a dial whose mark of the value is missing") {
    // Each needle is set one mark past its value: its tip lies on a painted mark, the
    // neighbour's, and must still be read as off. Then the value's mark is painted over,
    // and there must be no mark where the dial puts the value.
    struct Case {
        const char* gauge;
        std::size_t element;
        Scale scale;
        double value, one_mark_on;
        double marks_at = 0;
    };
    const Case cases[] = {
        {"Boost", 1, table_scale(mainpanel_dials::boost_pivot, mainpanel_dials::boost.points), 60, 65},
        {"Rpm", 1, turned_scale(-90, mainpanel_dials::rpm_degrees_per_rpm, -180), 1000, 1100},
        {"Hodiny", 3, turned_scale(0, 12, -90), 7, 8},  // the closest marks: the chronometer's minutes
        {"Vyskomer", 2, turned_scale(-90, 180 / mainpanel_dials::vyskomer_short_hand_metres_per_half_turn, 180),
         3000, 3200, 134},
    };
    Instruments instruments("mainpanel");
    for (const Case& c : cases) {
        const std::string gauge_name = c.gauge;
        CAPTURE(gauge_name);
        CAPTURE(c.value);
        const host::GaugeDecl& decl = instruments.gauge(c.gauge);
        const Drawing face = instruments.drawn(decl, needles_of(decl));
        NeedleOnDial needle(instruments, decl, c.element, face);
        const double mark_bearing = c.scale.bearing(c.value);

        const std::optional<ValueReading> set_true = needle.read(c.scale.shown(c.value), mark_bearing, c.marks_at);
        REQUIRE(set_true);
        CHECK(set_true->reads_true());

        const std::optional<ValueReading> one_off = needle.read(c.scale.shown(c.one_mark_on), mark_bearing, c.marks_at);
        REQUIRE(one_off);
        CHECK(one_off->tip_seen);
        const double ring = c.marks_at > 0 ? c.marks_at : one_off->tip.radius;
        const std::optional<double> nearest =
            offset_to_nearest_mark(face, needle.px, needle.py, one_off->tip.bearing, ring);
        REQUIRE(nearest);
        CHECK(std::abs(*nearest) / degrees * ring <= 1.0);  // on a painted mark
        REQUIRE(one_off->mark_off);
        CHECK(std::abs(*one_off->mark_off) <= 1.0);  // the value's mark is found...
        CHECK(std::abs(one_off->tip_off) > 2.0);     // ...and the tip is well off it
        CHECK_FALSE(one_off->reads_true());

        Drawing without_mark = face;
        const double reach = c.marks_at > 0 ? c.marks_at : set_true->tip.radius;
        paint_over_mark(without_mark, needle.px, needle.py, mark_bearing, reach - 12, reach + 6);
        NeedleOnDial on_bare_dial(instruments, decl, c.element, without_mark);
        const std::optional<ValueReading> unmarked =
            on_bare_dial.read(c.scale.shown(c.value), mark_bearing, c.marks_at);
        REQUIRE(unmarked);
        if (unmarked->mark_off) CHECK(std::abs(*unmarked->mark_off) > 2.0);
        CHECK_FALSE(unmarked->reads_true());
    }
}

TEST_CASE("the horizon cards read their pitch against the miniature aircraft") {
    for (const HorizonCard& c : horizon_cards) {
        const std::string gauge_name = c.gauge;
        CAPTURE(gauge_name);
        Instruments instruments(c.module);
        const host::GaugeDecl& decl = instruments.gauge(c.gauge);
        auto& card = element_as<SpriteElement>(decl.elements[c.card].header);
        const double wings = wings_row(instruments.drawn_alone(decl, {c.aircraft}));
        // Beside the card's centre line, inside its shortest pitch lines.
        const int column = decl.elements[c.card].header->offset.x + 8;
        const ShownValue level(card.rotation_callback, 0, 1);
        // The card has a line every 5 degrees; level, the line on the wings is the horizon,
        // with sky above it and ground below.
        for (double pitch = -c.pitch_limit; pitch <= c.pitch_limit; pitch += 5) {
            CAPTURE(pitch);
            const ShownValue pitched(card.y_callback, pitch);
            const Drawing drawn = instruments.drawn_alone(decl, {c.card});
            const std::optional<double> offset = offset_to_nearest_line(drawn, column, wings);
            REQUIRE(offset);
            // The host moves cards in whole pixels, so a line may stand half a pixel from
            // where its pitch puts it, and a thin line is found to half a pixel.
            CHECK(std::abs(*offset) <= 1.5);
            if (pitch == 0) {
                const int row = static_cast<int>(wings);
                CHECK(difference(drawn.colour(column, row - 6), drawn.colour(column, row + 6)) > 60);
            }
        }
    }
}

TEST_CASE("the horizon cards fill their windows at every attitude") {
    for (const HorizonCard& c : horizon_cards) {
        const std::string gauge_name = c.gauge;
        CAPTURE(gauge_name);
        Instruments instruments(c.module);
        const host::GaugeDecl& decl = instruments.gauge(c.gauge);
        const ElementHeader* header = decl.elements[c.card].header;
        auto& card = element_as<SpriteElement>(decl.elements[c.card].header);
        const host::Bitmap* mask = instruments.bitmaps.bitmap(std::int64_t{header->bitmap_id} + 1);
        REQUIRE(mask);
        for (double pitch : {-c.pitch_limit, -c.pitch_limit / 2, 0.0, c.pitch_limit})
            for (double bank : {0.0, 30.0, 60.0, 90.0, 135.0, 180.0}) {
                CAPTURE(pitch);
                CAPTURE(bank);
                const ShownValue pitched(card.y_callback, pitch);
                const ShownValue banked(card.rotation_callback, bank, 1);
                const Drawing drawn = instruments.drawn_alone(decl, {c.card});
                int bare = 0;
                for (int y = 0; y < mask->height; ++y)
                    for (int x = 0; x < mask->width; ++x)
                        if (mask->at(x, y) == 0)
                            bare += drawn.alpha(header->position.x + x, header->position.y + y) < 255;
                CHECK(bare == 0);
            }
    }
}

TEST_CASE("no painted marking of a dial is hidden under the plates, windows and marks drawn over it") {
    // A dial's face is the static pictures under everything else; what the pilot sees is
    // the gauge without its needles, which pass over the markings and move on.
    const std::pair<const char*, std::vector<const char*>> dials[] = {
        {"mainpanel",
         {"Rychlomer", "Vario", "Gmetr", "Hodiny", "Gyrokompas", "Rpm", "Vyskomer", "Boost", "Teplota_hlav",
          "Teplota_Tlak", "Palivomer", "Zatackomer", "VAmetr"}},
        {"classicgauges",
         {"rpm", "asilark", "asikite", "alt", "vsi", "boost", "cht", "tri", "att", "gyro", "fuel", "vai", "clock"}},
    };
    for (const auto& [module, gauges] : dials) {
        Instruments instruments(module);
        for (const char* name : gauges) {
            const std::string gauge_name = name;
            CAPTURE(gauge_name);
            const host::GaugeDecl& decl = instruments.gauge(name);
            std::set<std::size_t> face;
            for (std::size_t i = 0; i < decl.elements.size() && decl.elements[i].kind == ElementKind::static_image; ++i)
                face.insert(i);
            const Drawing markings = instruments.drawn_alone(decl, face);
            const Drawing seen = instruments.drawn(decl, needles_of(decl));
            // Markings are solid white paint (the inclinometer tubes are paler); one is
            // hidden where something else is seen in its place.
            int hidden = 0;
            for (int y = 0; y < markings.height; ++y)
                for (int x = 0; x < markings.width; ++x)
                    hidden += markings.whiteness(x, y) >= 215 &&
                              difference(markings.colour(x, y), seen.colour(x, y)) > 60;
            CHECK(hidden == 0);
        }
    }
}
