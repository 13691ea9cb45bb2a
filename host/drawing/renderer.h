#pragma once
// Drawing gauges as the host draws them, with cairo: the elements of a gauge's tree in
// tree order, each over the ones before it, from the module's bitmaps, as the gauge's
// last update left them.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "host/formats/bitmap.h"
#include "host/runtime/gauge_runtime.h"

namespace host {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using ContextHandle = std::unique_ptr<cairo_t, ContextRelease>;

// A picture in memory: 32-bit pixels with alpha, transparent at first. At most 16
// megapixels: a larger one is a HostError before any memory is taken.
class Picture {
public:
    Picture(int width, int height);

    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    cairo_surface_t* surface() const { return surface_.get(); }
    ContextHandle context() const;

    // One pixel as 0xAARRGGBB (colour premultiplied by alpha, as cairo keeps it).
    std::uint32_t pixel(int x, int y) const;
    // The picture as the bytes of a PNG file, quickly compressed (for the live cockpit).
    std::string png() const;

private:
    SurfaceHandle surface_;
};

// Light on the panel. The modules only declare image flags; this host gives two of them
// a meaning for lighting: 0x4 is self-lit (text windows, warning lamps), never dimmed;
// 0x4000 is lit by the panel lights (dial faces, needles, the window buttons). Everything
// else takes the ambient light of the time of day, with a little spill from the panel
// lights. In full day nothing changes: the lighting step is left out altogether.
enum class Daylight { day, dusk, night };

struct Lighting {
    Daylight daylight = Daylight::day;
    bool panel_lights = false;  // the lights switch has turned them on and the bus is live
    int dimmer = 256;           // how bright the panel lights burn, in 256ths
    bool operator==(const Lighting&) const = default;
};

// How much of a colour is seen, per channel, in 256ths (256: all of it).
struct Light {
    int red = 256, green = 256, blue = 256;
    bool full() const { return red == 256 && green == 256 && blue == 256; }
    bool operator==(const Light&) const = default;
};

// The light on an element with these image flags, which depends on these flags alone.
inline constexpr std::uint32_t lighting_image_flags = image_flag::self_lit | image_flag::panel_lit;
Light element_light(std::uint32_t image_flags, Lighting lighting);
// The light on the panel itself (window backgrounds), lit like an element without flags.
Light panel_light(Lighting lighting);
// The view outside: daylight only.
Light outside_light(Lighting lighting);
// "day", "dusk" or "night"; nothing for any other word.
std::optional<Daylight> daylight_named(std::string_view name);
const char* daylight_name(Daylight daylight);
// The daylight at a time of day in seconds after midnight: night before 05:00 and from
// 21:00, dusk the hour and a half before and after it, day between.
Daylight daylight_at(double seconds_of_day);

// The bitmaps of one module, decoded once, as cairo surfaces.
class BitmapLibrary {
public:
    explicit BitmapLibrary(const Module& module);

    // nullptr when the module lacks the bitmap. Ids are wide
    // enough for an element's id + 1 (its mask) and an icon's id + value.
    const Bitmap* bitmap(std::int64_t id);
    // The bitmap drawn as it is, or with its pure black pixels left out (image flag 0x1),
    // in the light given.
    cairo_surface_t* image(std::int64_t id, bool black_see_through, Light light = {});
    // A mask as a window: opaque where the mask is pure black, clear elsewhere.
    cairo_surface_t* window(std::int64_t id);

private:
    struct Entry {
        std::optional<Bitmap> bitmap;
        SurfaceHandle as_is, black_see_through, window;
        std::map<std::uint64_t, SurfaceHandle> lit;  // by see-through and light
    };
    Entry* find(std::int64_t id);

    const Module* module_;
    std::map<std::int64_t, Entry> entries_;
};

// A bitmap as a cairo surface, drawn as it is or with its pure black pixels left out,
// in the light given. The colour key is decided on the bitmap's own colours, so a pixel
// that the light darkens to black stays where it is.
SurfaceHandle surface_of(const Bitmap& bitmap, bool black_see_through, Light light = {});
// A 0xRRGGBB colour in the light given.
std::uint32_t lit(std::uint32_t rgb, Light light);

// How a bitmap is served to a page that draws by these rules: as it is, with its pure
// black pixels left out (image flag 0x1), or as a mask's window (opaque black where the
// mask is pure black, clear elsewhere).
enum class BitmapLook { as_is, black_see_through, window };
// The bitmap so, as PNG bytes, in the light given (a mask's window takes none).
std::string png_of_bitmap(const Bitmap& bitmap, BitmapLook look, Light light = {});

// What is drawn of an element after its gauge's last update, by the rules the renderer
// draws by: elements whose drawn states are equal look the same, and the renderer draws
// an element from its drawn state alone. Panels redraw a gauge when one of its elements'
// drawn state changed, and the live cockpit sends a page the drawn states that changed,
// for the page to draw by the same rules. So a change too small to see (a needle that
// settles by a thousandth of a degree) redraws and sends nothing, while a slow drift shows
// as soon as it reaches the next step, since each update is compared with what was drawn.
//   every element: its image flags (hidden, black see-through, lighting)
//   needles: the angle in degrees within a turn (whole turns dropped; 0 for no number),
//       in steps of 1/angle_steps_per_degree
//   sliders: the shifts in whole pixels (a value that is no number leaves the part at 0)
//   moving images: the image's shift in whole pixels, the share of its travel its value
//       gives, 0 at min to 1 at max (0 for no number, and when a bitmap is missing)
//   sprites: the shifts in whole pixels and the angle within a turn, as above
//   icons: the bitmap shown; text elements: the text, in UTF-8
struct DrawnElement {
    std::uint32_t flags = 0;
    double angle = 0;
    double x = 0, y = 0;
    std::int32_t bitmap = 0;
    std::string text;
    bool operator==(const DrawnElement&) const = default;
};
DrawnElement drawn_element(const ElementDecl& element, const ElementState& state, BitmapLibrary& bitmaps);

// Angles are drawn in twentieths of a degree, one resolution for every needle and card,
// so that the live cockpit's pages and every scale share one drawn state. A step moves
// a tip 114 pixels from its pivot a tenth of a pixel; the longest hand on the shipped
// panels (the turn coordinator's) reaches 97 pixels at the panel's size, whose tip a
// step moves 0.085 pixels (0.2 in a 4K-wide cockpit). The steps are k / 20, which
// travel as short decimals.
inline constexpr double angle_steps_per_degree = 20;
// An angle in degrees as drawn: within a turn (0 for no number), in those steps.
double drawn_angle(double degrees);

// A text element's colours are 0x00BBGGRR: the same as 0xRRGGBB.
std::uint32_t rgb_of_bgr(std::uint32_t bgr);

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The size a gauge is drawn at by itself: its background (root) bitmap's; nothing when
// the module lacks that bitmap.
std::optional<PixelSize> gauge_size(const Gauge& gauge, BitmapLibrary& bitmaps);

// The parts of a gauge that never turn (static images and icons drawn over the moving
// parts, such as glass, and the windows of masks), each resampled once at the transform
// it is drawn under and from then on painted pixel for pixel: resampling them through a
// scale on every frame costs more than the rest of the frame. Each part comes out as it
// would drawn straight through the transform (the same samples at the same pixels), so
// only the time changes. One keeper per transform: its owner clears it when that changes.
class ResampledParts {
public:
    // The part (a bitmap's surface at (x, y) in user space) under the context's transform,
    // with the filter, as a picture in device pixels whose top-left corner is `corner`.
    cairo_surface_t* part(cairo_t* cr, cairo_surface_t* bitmap, double x, double y, cairo_filter_t filter,
                          int (&corner)[2]);
    void clear() { parts_.clear(); }

private:
    struct Part {
        SurfaceHandle surface;
        int corner[2];
    };
    std::map<std::tuple<cairo_surface_t*, double, double>, Part> parts_;
};

// How a gauge's elements are drawn: which of them, in what light, and with what filter
// their bitmaps are resampled when the context's transform moves them off whole pixels;
// and where the parts that never turn are kept resampled, if anywhere.
struct ElementDrawing {
    std::size_t first = 0;                     // elements from this one in tree order
    std::size_t end = SIZE_MAX;                // up to this one
    Lighting lighting;
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    ResampledParts* resampled = nullptr;
};

// Draws the gauge with its pixel (0, 0) at the context's origin, under the context's
// transform. Elements whose bitmap is missing are left out; hidden elements (image flag
// 0x40000000) are not drawn, their children are.
void draw_gauge(cairo_t* context, const Gauge& gauge, BitmapLibrary& bitmaps, const ElementDrawing& how = {});

// Draws the gauge at (x, y), scaled to the size asked for where it differs from the
// gauge's own. A scaled gauge is drawn at its own size on a layer first and then scaled
// in one paint: faster than scaling each part, and without seams between the parts.
// The caller may keep the layer for the next time.
void draw_gauge_at(cairo_t* context, const Gauge& gauge, BitmapLibrary& bitmaps, double x, double y,
                   std::optional<PixelSize> size = std::nullopt, SurfaceHandle* layer = nullptr);

// Where the face of the text elements' "Courier New" comes from: a metric-compatible
// face from Debian's fonts-liberation.
inline constexpr const char* text_font_file = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
// The same face for labels the host writes itself (contact sheets).
cairo_font_face_t* text_font();

}  // namespace host
