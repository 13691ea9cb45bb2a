// Reading the dials as a pilot reads them, from pictures the host's renderer draws of the
// real modules. Each needle is set to the values its dial marks, and the reading is taken
// from the picture alone: where the needle's tip points, and how far that is from the
// painted mark nearest to it. The horizon cards are read against the miniature aircraft
// and must fill their windows at every attitude; and no painted marking of a dial face
// may be hidden by the plates, windows and marks drawn over it.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "host/drawing/renderer.h"

namespace {

constexpr double degrees = 180 / std::numbers::pi;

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

struct Rgb {
    int r = 0, g = 0, b = 0;
};
int difference(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// A drawn gauge's pixels, copied once out of the picture; outside it all is clear.
struct Drawing {
    explicit Drawing(const host::Picture& picture) : width(picture.width()), height(picture.height()) {
        cairo_surface_flush(picture.surface());
        const unsigned char* data = cairo_image_surface_get_data(picture.surface());
        const int stride = cairo_image_surface_get_stride(picture.surface());
        pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * width], data + static_cast<std::ptrdiff_t>(y) * stride,
                        4 * static_cast<std::size_t>(width));
    }
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
    Rgb colour(int x, int y) const {
        const std::uint32_t p = at(x, y);
        return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
    }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
    // Markings are near white on dark faces; range bands are coloured.
    int whiteness(int x, int y) const {
        const Rgb c = colour(x, y);
        return std::min({c.r, c.g, c.b});
    }
    // How strongly a pixel is painted as a mark: white, or the red of a limit line.
    int mark_paint(int x, int y) const {
        const Rgb c = colour(x, y);
        if (c.r > 150 && c.g < 90 && c.b < 90) return c.r;
        return std::min({c.r, c.g, c.b});
    }

    int width, height;
    std::vector<std::uint32_t> pixels;
};

double wrap180(double a) {
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    return a;
}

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

struct Tip {
    double bearing = 0;  // degrees clockwise from +x on the screen
    double radius = 0;
};

// The needle alone: the gauge drawn with nothing but it, less what its gauge callback
// shows by itself (a caging flag), which `bare` holds.
Drawing needle_alone(Drawing with, const Drawing& bare) {
    for (std::size_t i = 0; i < with.pixels.size(); ++i)
        if (with.pixels[i] == bare.pixels[i]) with.pixels[i] = 0;
    return with;
}

// The needle's tip is the part farthest from the pivot, its bearing that of the
// needle's last few pixels.
std::optional<Tip> needle_tip(const Drawing& alone, double px, double py) {
    struct Ink {
        double radius, bearing;
        int weight;
    };
    std::vector<Ink> ink;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            if (alone.alpha(x, y) < 128) continue;
            const double dx = x + 0.5 - px, dy = y + 0.5 - py;
            ink.push_back({std::hypot(dx, dy), std::atan2(dy, dx) * degrees, alone.alpha(x, y)});
        }
    if (ink.empty()) return std::nullopt;
    const Ink& far = *std::ranges::max_element(ink, {}, &Ink::radius);
    double sum = 0, weights = 0;
    for (const Ink& i : ink) {
        if (i.radius < far.radius - 5) continue;
        sum += wrap180(i.bearing - far.bearing) * i.weight;
        weights += i.weight;
    }
    return Tip{far.bearing + sum / weights, far.radius};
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

// The painted mark nearest to the needle's bearing: across a ring from a little inside
// `marks_at` to just beyond it, the angles at which mark paint lies, each run of them a
// mark whose middle is the paint's centroid. The offset is in degrees, clockwise.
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

// A needle and the values it is read at: for a needle with a table the values its dial
// marks (all of the table's when none are given), for one without a table the angles
// at which its dial has marks.
struct NeedleReading {
    const char* gauge;
    std::size_t element;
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
        const std::set<std::size_t> needles = needles_of(decl);
        std::set<std::size_t> others = needles;
        others.erase(reading.element);
        auto face = faces.find(gauge_name);
        if (face == faces.end()) face = faces.emplace(gauge_name, instruments.drawn(decl, needles)).first;

        const Drawing bare = instruments.drawn_alone(decl, {});
        const double px = element.header->position.x + 0.5, py = element.header->position.y + 0.5;
        std::vector<double> values = reading.values;
        if (values.empty())
            for (const NonlinearityPoint& point : element.nonlinearity) values.push_back(point.value);
        for (double value : values) {
            CAPTURE(value);
            const ShownValue shown(element_as<NeedleElement>(element.header).callback, value);
            const Drawing alone = needle_alone(instruments.drawn_alone(decl, {reading.element}), bare);
            const std::optional<Tip> tip = needle_tip(alone, px, py);
            REQUIRE(tip);
            CAPTURE(tip->bearing);
            CAPTURE(tip->radius);
            CHECK_MESSAGE(tip_seen(alone, instruments.drawn(decl, others), face->second, px, py, *tip),
                          "the tip is hidden");
            const double marks_at = reading.marks_at > 0 ? reading.marks_at : tip->radius;
            const std::optional<double> offset = offset_to_nearest_mark(face->second, px, py, tip->bearing, marks_at);
            CHECK_MESSAGE(offset, "no mark where the needle points");
            // Within a pixel at the tip: a tip a pixel beside its mark reads visibly wrong.
            if (offset) CHECK(std::abs(*offset) / degrees * tip->radius <= 1.0);
        }
    }
    for (const host::GaugeDecl& decl : instruments.loaded.module->declarations().gauges)
        for (std::size_t i : needles_of(decl)) {
            CAPTURE(decl.name);
            CAPTURE(i);
            CHECK((read.contains({decl.name, i}) || knobs.contains({decl.name, i})));
        }
}

// The row on which the miniature aircraft's wings lie: the centroid of the rows its
// drawing fills most widely.
double wings_row(const Drawing& aircraft) {
    std::vector<int> filled(static_cast<std::size_t>(aircraft.height));
    for (int y = 0; y < aircraft.height; ++y)
        for (int x = 0; x < aircraft.width; ++x) filled[static_cast<std::size_t>(y)] += aircraft.alpha(x, y) > 128;
    const int widest = *std::ranges::max_element(filled);
    double sum = 0, weight = 0;
    for (int y = 0; y < aircraft.height; ++y)
        if (filled[static_cast<std::size_t>(y)] >= widest * 0.6) {
            sum += (y + 0.5) * filled[static_cast<std::size_t>(y)];
            weight += filled[static_cast<std::size_t>(y)];
        }
    return sum / weight;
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
    // Clock hands are stored pointing right: -90 is twelve o'clock.
    const std::vector<double> hours = every(-90, 240, 30), from_top = every(0, 330, 30);
    read_needles("mainpanel",
                 {
                     {"Rychlomer", 1, every(50, 80, 10)},
                     {"Rychlomer", 1, every(100, 200, 20)},
                     {"Rychlomer", 1, every(250, 400, 50), 86},  // the second turn, on the inner ring
                     {"Vario", 1, {}},
                     {"Gmetr", 2, {}},
                     {"Gmetr", 3, {}},
                     {"Gmetr", 4, {}},
                     {"Hodiny", 3, every(-90, 258, 12)},  // the chronometer's minutes
                     {"Hodiny", 4, hours, 39},
                     {"Hodiny", 5, hours},
                     {"Hodiny", 6, hours, 116},
                     {"Hodiny", 7, hours},
                     {"Hodiny", 8, hours},
                     {"Gyrokompas", 2, from_top},
                     {"Gyrokompas", 3, from_top, 130},  // it reaches across the rose's marks
                     {"Rpm", 1, every(-180, 135, 45)},  // 0 at the bottom, 500 rev/min to 45 degrees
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
                     {"Zatackomer", 2, {-20, 0, 20}},
                     {"VAmetr", 1, {}},
                     {"VAmetr", 2, {}},
                 },
                 {{"Smes", 1}, {"Nadrze", 1}, {"Radio", 1}, {"Radio", 2}});
}

TEST_CASE("every needle of the classic gauges points at the mark of the value it shows") {
    const std::vector<double> from_top = every(0, 330, 30);
    read_needles("classicgauges",
                 {
                     {"rpm", 1, {}},
                     {"asilark", 1, every(50, 200, 10)},
                     {"asilark", 1, every(210, 400, 10), 63},  // the second turn, on the inner ring
                     {"asikite", 1, every(50, 200, 10)},
                     {"asikite", 1, every(210, 400, 10), 63},
                     {"alt", 2, every(0, 324, 36), 116},  // hands stored pointing down, at 0
                     {"alt", 3, every(0, 324, 36)},
                     {"vsi", 1, {}},
                     {"boost", 1, {}},
                     {"cht", 1, {}},
                     {"tri", 1, {}},
                     {"tri", 2, {}},
                     {"tri", 3, {}},
                     {"att", 2, {-45, 0, 45}, 72},  // above the ball's tube, as pale as the marks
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
                     {"clock", 5, every(0, 348, 12), 30},  // stopwatch seconds, 30 to a turn
                     {"clock", 6, from_top, 92},
                     {"clock", 7, from_top},
                     {"clock", 8, from_top},
                 },
                 {{"att", 8}, {"radio", 1}, {"radio", 2}});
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
