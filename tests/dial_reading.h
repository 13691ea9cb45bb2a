#pragma once
// Reading gauges from the pictures the host's renderer draws of them: the pixels of a drawn
// gauge, where a needle's tip points, where the miniature aircraft's wings lie.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "framework/nonlinearity_table.h"
#include "host/drawing/renderer.h"

namespace dial_reading {

inline constexpr double degrees = 180 / std::numbers::pi;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
inline int difference(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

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

inline double wrap180(double a) {
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    return a;
}

struct Tip {
    double bearing = 0;  // degrees clockwise from +x on the screen
    double radius = 0;
};

// The needle alone: the gauge drawn with nothing but it, less what its gauge callback
// shows by itself (a caging flag), which `bare` holds.
inline Drawing needle_alone(Drawing with, const Drawing& bare) {
    for (std::size_t i = 0; i < with.pixels.size(); ++i)
        if (with.pixels[i] == bare.pixels[i]) with.pixels[i] = 0;
    return with;
}

// The needle's tip is the part farthest from the pivot, its bearing that of the
// needle's last few pixels.
inline std::optional<Tip> needle_tip(const Drawing& alone, double px, double py) {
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

// The row on which the miniature aircraft's wings lie: the centroid of the rows its
// drawing fills most widely.
inline double wings_row(const Drawing& aircraft) {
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

// Where a dial marks its values, as the art generator paints them: the screen bearing
// (degrees clockwise from +x) of each value about the needle's pivot, and what the
// needle's callback returns to show that value.
struct Scale {
    std::function<double(double)> bearing;
    std::function<double(double)> shown;
    std::vector<double> table_values;  // a table's values: those read when a reading lists none
    std::optional<PixelPoint> pivot;   // a table's pivot, about which its needle must turn
};

// A needle through its dial's table: between neighbouring points the bearing runs
// linearly with the value along the shorter arc; the callback returns the value itself.
// Off the table a value has no mark: NaN.
inline Scale table_scale(PixelPoint pivot, std::span<const NonlinearityPoint> table) {
    std::vector<double> values, bearings;
    for (const NonlinearityPoint& p : table) {
        const double b = std::atan2(double(p.y) - pivot.y, double(p.x) - pivot.x) * degrees;
        bearings.push_back(bearings.empty() ? b : bearings.back() + wrap180(b - bearings.back()));
        values.push_back(p.value);
    }
    auto bearing = [values, bearings](double v) {
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            const double a = values[i], b = values[i + 1];
            if (v < std::min(a, b) || v > std::max(a, b)) continue;
            const double t = a == b ? 0 : (v - a) / (b - a);
            return bearings[i] + t * (bearings[i + 1] - bearings[i]);
        }
        return std::numeric_limits<double>::quiet_NaN();
    };
    return {bearing, [](double v) { return v; }, values, pivot};
}

// A needle without a table, which the host turns by its callback's value in degrees from
// the way its bitmap is drawn (-90 up, 0 right, 90 down): the dial shows a value at
// value x degrees_per_unit + offset.
inline Scale turned_scale(double drawn, double degrees_per_unit, double offset = 0) {
    auto shown = [=](double v) { return v * degrees_per_unit + offset; };
    return {[=](double v) { return drawn + shown(v); }, shown, {}, std::nullopt};
}

}  // namespace dial_reading
