// Reading the dials as a pilot reads them. Each needle is set to the values its dial
// marks, the gauge is drawn by the host's renderer, and the reading is taken from the
// picture alone: where the needle's tip points, and how far it is from the painted mark
// nearest to it. The horizon cards are read against the miniature aircraft, and every
// painted marking of a dial face must still show once the plates, windows and marks
// drawn over it are in place.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "host/drawing/renderer.h"

namespace {

constexpr double degrees = 180 / std::numbers::pi;

// What the test callback hands the host in place of the module's own callback.
double shown_value = 0;
double GAUGE_CALL show_value(ElementHeader*) { return shown_value; }

struct Rgb {
    int r, g, b;
};
Rgb colour(const host::Picture& picture, int x, int y) {
    const std::uint32_t p = picture.pixel(x, y);
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
}
// How white a pixel is: markings are near white, faces dark, range bands coloured.
int whiteness(const host::Picture& picture, int x, int y) {
    const Rgb c = colour(picture, x, y);
    return std::min({c.r, c.g, c.b});
}
// How much a pixel is painted as a mark: white, or the red of a limit line.
int mark_paint(const host::Picture& picture, int x, int y) {
    const Rgb c = colour(picture, x, y);
    if (c.r > 150 && c.g < 90 && c.b < 90) return c.r;
    return std::min({c.r, c.g, c.b});
}
int difference(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

double wrap180(double a) {
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    return a;
}

// One module loaded for reading its gauges, with its bitmaps.
struct Instruments {
    explicit Instruments(const std::string& module_name) : loaded(module_name), bitmaps(*loaded.module) {}

    const host::GaugeDecl& gauge(const std::string& name) const { return loaded.module->gauge(name); }

    // The gauge after one update, drawn at its own size: the elements whose indices are
    // in `hidden` left out (their children still drawn).
    host::Picture drawn(const host::GaugeDecl& decl, const std::set<std::size_t>& hidden) {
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
        return picture;
    }

    test::LoadedModule loaded;
    host::BitmapLibrary bitmaps;
};

// A channel callback replaced by the test's for as long as it lives.
struct ShownValue {
    ShownValue(ElementCallback& slot, double value) : slot(slot), kept(slot) {
        slot = show_value;
        shown_value = value;
    }
    ~ShownValue() { slot = kept; }
    ElementCallback& slot;
    ElementCallback kept;
};

std::set<std::size_t> needles_of(const host::GaugeDecl& decl) {
    std::set<std::size_t> needles;
    for (std::size_t i = 0; i < decl.elements.size(); ++i)
        if (decl.elements[i].kind == ElementKind::needle) needles.insert(i);
    return needles;
}

struct Tip {
    double bearing = 0;  // degrees clockwise from +x, on the screen
    double radius = 0;
};

// The needle is what differs between the gauge drawn with it and without it; its tip is
// the part farthest from the pivot, its bearing that of the needle's last few pixels.
std::optional<Tip> needle_tip(const host::Picture& with, const host::Picture& without, double px, double py) {
    struct Ink {
        double radius, bearing;
        int weight;
    };
    std::vector<Ink> ink;
    double farthest = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const int d = difference(colour(with, x, y), colour(without, x, y));
            if (d < 40) continue;
            const double dx = x + 0.5 - px, dy = y + 0.5 - py;
            ink.push_back({std::hypot(dx, dy), std::atan2(dy, dx) * degrees, d});
            farthest = std::max(farthest, ink.back().radius);
        }
    if (ink.empty()) return std::nullopt;
    const Ink* far = &ink.front();
    for (const Ink& i : ink)
        if (i.radius > far->radius) far = &i;
    double sum = 0, weights = 0;
    for (const Ink& i : ink) {
        if (i.radius < farthest - 5) continue;
        sum += wrap180(i.bearing - far->bearing) * i.weight;
        weights += i.weight;
    }
    return Tip{far->bearing + sum / weights, farthest};
}

// The painted mark nearest to the needle's bearing: across a ring from a little inside
// `marks_at` to just beyond it, the angles at which mark paint lies, each run of them a
// mark, its middle the paint's centroid. The offset is in degrees, clockwise positive.
std::optional<double> offset_to_nearest_mark(const host::Picture& face, double px, double py, const Tip& tip,
                                             double marks_at) {
    constexpr double step = 0.05, search = 20;
    struct Run {
        double sum = 0, weight = 0;
    };
    std::vector<Run> runs;
    bool in_run = false;
    for (double a = -search; a <= search; a += step) {
        const double bearing = (tip.bearing + a) / degrees;
        int ink = 0;
        for (double r = marks_at - 5; r <= marks_at + 1; r += 0.5) {
            const int x = static_cast<int>(std::floor(px + r * std::cos(bearing)));
            const int y = static_cast<int>(std::floor(py + r * std::sin(bearing)));
            ink = std::max(ink, mark_paint(face, x, y));
        }
        if (ink < 150) {
            in_run = false;
            continue;
        }
        if (!in_run) runs.emplace_back();
        in_run = true;
        runs.back().sum += a * ink;
        runs.back().weight += ink;
    }
    std::optional<double> nearest;
    for (const Run& run : runs) {
        const double middle = run.sum / run.weight;
        if (!nearest || std::abs(middle) < std::abs(*nearest)) nearest = middle;
    }
    if (!nearest) return std::nullopt;
    return *nearest;
}

// The needles read, and the values each is read at: for a needle with a table the
// values its dial marks, for one without the angles at which its dial has marks.
struct NeedleReading {
    const char* gauge;
    std::size_t element;
    std::vector<double> values;
    // A short hand is read by the way it points: against the marks at this radius.
    double marks_at = 0;
};

std::vector<double> every(double from, double to, double step) {
    std::vector<double> values;
    for (double v = from; v <= to + step / 1000; v += step) values.push_back(v);
    return values;
}

void read_needles(const char* module, const std::vector<NeedleReading>& readings) {
    Instruments instruments(module);
    std::map<std::string, host::Picture> faces;
    for (const NeedleReading& reading : readings) {
        const host::GaugeDecl& decl = instruments.gauge(reading.gauge);
        REQUIRE(reading.element < decl.elements.size());
        const host::ElementDecl& element = decl.elements[reading.element];
        REQUIRE(element.kind == ElementKind::needle);
        auto& needle = element_as<NeedleElement>(element.header);
        const std::set<std::size_t> needles = needles_of(decl);
        std::set<std::size_t> others = needles;
        others.erase(reading.element);
        auto face = faces.find(reading.gauge);
        if (face == faces.end()) face = faces.emplace(reading.gauge, instruments.drawn(decl, needles)).first;
        const double px = element.header->position.x + 0.5, py = element.header->position.y + 0.5;
        std::vector<double> values = reading.values;
        if (values.empty())
            for (const NonlinearityPoint& point : element.nonlinearity) values.push_back(point.value);
        for (double value : values) {
            CAPTURE(reading.gauge);
            CAPTURE(reading.element);
            CAPTURE(value);
            const ShownValue shown(needle.callback, value);
            const host::Picture with = instruments.drawn(decl, others);
            const std::optional<Tip> tip = needle_tip(with, face->second, px, py);
            REQUIRE(tip);
            const std::optional<double> offset = offset_to_nearest_mark(
                face->second, px, py, *tip, reading.marks_at > 0 ? reading.marks_at : tip->radius);
            CAPTURE(tip->bearing);
            CAPTURE(tip->radius);
            CHECK_MESSAGE(offset, "no mark at the needle's tip");
            // Within a pixel at the tip: a tip a pixel off its mark reads visibly wrong.
            if (offset) CHECK(std::abs(*offset) / degrees * tip->radius <= 1.0);
        }
    }
}

}  // namespace

TEST_CASE("every needle of the main panel points at the mark of the value it shows") {
    const std::vector<double> hours = every(-90, 240, 30), from_top = every(0, 330, 30);
    read_needles("mainpanel", {
                                  {"Rychlomer", 1, every(50, 80, 10)},
                                  {"Rychlomer", 1, every(100, 200, 20)},
                                  {"Rychlomer", 1, every(250, 400, 50), 86},
                                  {"Vario", 1, {}},
                                  {"Gmetr", 2, {}},
                                  {"Gmetr", 3, {}},
                                  {"Gmetr", 4, {}},
                                  {"Hodiny", 3, every(-90, 258, 12)},
                                  {"Hodiny", 4, hours, 39},
                                  {"Hodiny", 5, hours},
                                  {"Hodiny", 6, hours, 116},
                                  {"Hodiny", 7, hours},
                                  {"Hodiny", 8, hours},
                                  {"Gyrokompas", 2, from_top},
                                  {"Gyrokompas", 3, from_top, 130},
                                  {"Rpm", 1, every(-180, 135, 45)},
                                  {"Vyskomer", 2, every(0, 324, 36), 134},
                                  {"Vyskomer", 3, every(0, 324, 36)},
                                  {"Boost", 1, every(40, 140, 20)},
                                  {"Teplota_hlav", 1, {}},
                                  {"Teplota_Tlak", 1, {}},
                                  {"Teplota_Tlak", 2, {}},
                                  {"Teplota_Tlak", 3, {}},
                                  {"Palivomer", 1, {0, 10, 30, 50}},
                                  {"Palivomer", 2, {0, 10, 30, 50}},
                                  {"Palivomer", 3, {0, 10, 30, 50}},
                                  {"Palivomer", 4, {0, 10, 30, 50}},
                                  {"Zatackomer", 2, {0}},
                                  {"VAmetr", 1, {}},
                                  {"VAmetr", 2, {}},
                              });
}

TEST_CASE("every needle of the classic gauges points at the mark of the value it shows") {
    const std::vector<double> from_top = every(0, 330, 30);
    read_needles("classicgauges", {
                                      {"rpm", 1, {}},
                                      {"asilark", 1, every(50, 200, 10)},
                                      {"asilark", 1, every(210, 400, 10), 63},
                                      {"asikite", 1, every(50, 200, 10)},
                                      {"asikite", 1, every(210, 400, 10), 63},
                                      {"alt", 2, every(0, 324, 36), 116},
                                      {"alt", 3, every(0, 324, 36)},
                                      {"vsi", 1, {}},
                                      {"boost", 1, {}},
                                      {"cht", 1, {}},
                                      {"tri", 1, {}},
                                      {"tri", 2, {}},
                                      {"tri", 3, {}},
                                      {"att", 2, {-45, 0, 45}, 80},
                                      {"gyro", 1, from_top},
                                      {"gyro", 2, from_top},
                                      {"fuel", 1, {}},
                                      {"fuel", 2, {}},
                                      {"fuel", 3, {}},
                                      {"fuel", 4, {}},
                                      {"vai", 1, {}},
                                      {"vai", 2, {}},
                                      {"clock", 3, from_top, 30},
                                      {"clock", 4, from_top, 30},
                                      {"clock", 5, every(0, 348, 12), 30},
                                      {"clock", 6, from_top, 92},
                                      {"clock", 7, from_top},
                                      {"clock", 8, from_top},
                                  });
}
