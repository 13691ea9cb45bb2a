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
#include <vector>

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
    // Written whole or not at all; an old file of that name stays until the new one is complete.
    void write_png(const std::string& path) const;

private:
    SurfaceHandle surface_;
};

// The surface as a PNG file's bytes.
std::vector<std::uint8_t> png_bytes(cairo_surface_t* surface, const std::string& what);

// The bitmaps of one module, decoded once, as cairo surfaces.
class BitmapLibrary {
public:
    explicit BitmapLibrary(const Module& module);

    // nullptr when the module lacks the bitmap. Ids are wide
    // enough for an element's id + 1 (its mask) and an icon's id + value.
    const Bitmap* bitmap(std::int64_t id);
    // The bitmap drawn as it is, or with its pure black pixels left out (image flag 0x1).
    cairo_surface_t* image(std::int64_t id, bool black_see_through);
    // A mask as a window: opaque where the mask is pure black, clear elsewhere.
    cairo_surface_t* window(std::int64_t id);

private:
    struct Entry {
        std::optional<Bitmap> bitmap;
        SurfaceHandle as_is, black_see_through, window;
    };
    Entry* find(std::int64_t id);

    const Module* module_;
    std::map<std::int64_t, Entry> entries_;
};

// A bitmap as a cairo surface, drawn as it is or with its pure black pixels left out.
SurfaceHandle surface_of(const Bitmap& bitmap, bool black_see_through);

// Text as modules write it (the Windows default character set, near enough Latin-1) in
// the UTF-8 that cairo draws.
std::string utf8_of_windows_text(const std::string& text);

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The size a gauge is drawn at by itself: its background (root) bitmap's; nothing when
// the module lacks that bitmap.
std::optional<PixelSize> gauge_size(const Gauge& gauge, BitmapLibrary& bitmaps);

// Draws the gauge with its pixel (0, 0) at the context's origin, under the context's
// transform. Elements whose bitmap is missing are left out; hidden elements (image flag
// 0x40000000) are not drawn, their children are.
void draw_gauge(cairo_t* context, const Gauge& gauge, BitmapLibrary& bitmaps);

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
