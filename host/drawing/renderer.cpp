#include "host/drawing/renderer.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "host/formats/host_error.h"
#include "host/formats/text.h"

namespace host {

namespace {

void check(cairo_status_t status, const std::string& what) {
    if (status != CAIRO_STATUS_SUCCESS) throw HostError(what + ": " + cairo_status_to_string(status));
}

SurfaceHandle new_surface(cairo_format_t format, int width, int height) {
    SurfaceHandle surface(cairo_image_surface_create(format, width, height));
    check(cairo_surface_status(surface.get()), "cannot make a " + std::to_string(width) + " x " +
                                                   std::to_string(height) + " picture");
    return surface;
}

// A bitmap as a cairo surface, each pixel 0xAARRGGBB from its colour by `pixel_of`.
template <class PixelOf>
SurfaceHandle surface_of_pixels(const Bitmap& bitmap, PixelOf pixel_of) {
    SurfaceHandle surface = new_surface(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < bitmap.width; ++x) row[x] = pixel_of(bitmap.at(x, y));
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace

// Each pixel as cairo keeps it: 0xAARRGGBB, colour premultiplied by alpha, so a
// see-through pixel is all zero.
SurfaceHandle surface_of(const Bitmap& bitmap, bool black_see_through, Light light) {
    return surface_of_pixels(bitmap, [&](std::uint32_t colour) {
        return black_see_through && colour == 0 ? 0 : 0xFF000000u | (light.full() ? colour : lit(colour, light));
    });
}

std::uint32_t lit(std::uint32_t rgb, Light light) {
    const auto channel = [](std::uint32_t value, int share) {
        return static_cast<std::uint32_t>((value * static_cast<std::uint32_t>(share) + 128) >> 8);
    };
    return channel(rgb >> 16 & 0xFF, light.red) << 16 | channel(rgb >> 8 & 0xFF, light.green) << 8 |
           channel(rgb & 0xFF, light.blue);
}

namespace {

// Shares of each channel, in 256ths: the daylight (bluish at dusk and at night) and the
// panel lights (warm), of which a quarter spills onto what they are not aimed at.
constexpr Light daylight_of(Daylight daylight) {
    switch (daylight) {
    case Daylight::day: return {};
    case Daylight::dusk: return {150, 150, 172};
    case Daylight::night: return {28, 30, 44};
    }
    return {};
}
constexpr Light panel_lamps{220, 180, 130};
constexpr int spill_quarters = 1;

Light plus(Light a, Light b) {
    return {std::min(256, a.red + b.red), std::min(256, a.green + b.green), std::min(256, a.blue + b.blue)};
}

// The lamps as the dimmer lets them burn.
Light lamps(Lighting lighting) {
    const int share = std::clamp(lighting.dimmer, 0, 256);
    return {panel_lamps.red * share / 256, panel_lamps.green * share / 256, panel_lamps.blue * share / 256};
}

Light spill(Lighting lighting) {
    if (!lighting.panel_lights) return {0, 0, 0};
    const Light full = lamps(lighting);
    return {full.red * spill_quarters / 4, full.green * spill_quarters / 4, full.blue * spill_quarters / 4};
}

}  // namespace

Light element_light(std::uint32_t image_flags, Lighting lighting) {
    if (lighting.daylight == Daylight::day || (image_flags & image_flag::self_lit) != 0) return {};
    if ((image_flags & image_flag::panel_lit) != 0)
        return lighting.panel_lights ? plus(daylight_of(lighting.daylight), lamps(lighting)) : daylight_of(lighting.daylight);
    return panel_light(lighting);
}

Light panel_light(Lighting lighting) {
    if (lighting.daylight == Daylight::day) return {};
    return plus(daylight_of(lighting.daylight), spill(lighting));
}

Light outside_light(Lighting lighting) { return daylight_of(lighting.daylight); }

std::optional<Daylight> daylight_named(std::string_view name) {
    for (const Daylight d : {Daylight::day, Daylight::dusk, Daylight::night})
        if (name == daylight_name(d)) return d;
    return std::nullopt;
}

const char* daylight_name(Daylight daylight) {
    switch (daylight) {
    case Daylight::day: return "day";
    case Daylight::dusk: return "dusk";
    case Daylight::night: return "night";
    }
    return "day";
}

Daylight daylight_at(double seconds_of_day) {
    if (!std::isfinite(seconds_of_day)) return Daylight::day;
    const double hours = std::fmod(std::fmod(seconds_of_day, 86400.0) + 86400.0, 86400.0) / 3600;
    if (hours < 5 || hours >= 21) return Daylight::night;
    if (hours < 6.5 || hours >= 19.5) return Daylight::dusk;
    return Daylight::day;
}

namespace {

SurfaceHandle window_of(const Bitmap& mask) {
    SurfaceHandle surface = new_surface(CAIRO_FORMAT_A8, mask.width, mask.height);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            data[static_cast<std::ptrdiff_t>(y) * stride + x] = mask.at(x, y) == 0 ? 0xFF : 0;
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Parts move in whole pixels; a value that is no number leaves the part where it stands.
double whole_pixels(double shift) {
    if (std::isnan(shift)) return 0;
    return std::round(shift);
}

// How far a moving image is moved: the share of its travel, in whole pixels; a share that
// is no number leaves it at min.
double travelled(double share, int travel) {
    if (!std::isfinite(share)) return 0;
    return whole_pixels(share * travel);
}

// Where a part `size` pixels long starts along a gauge `extent` pixels long: where its
// shift puts it, unless that is wholly out of sight, when it is held at the nearer edge,
// just inside. A part is never lost off its gauge, however far its value runs.
double in_sight(double start, int size, int extent) {
    if (start + size <= 0) return 0;
    if (start >= extent) return std::max(0, extent - size);
    return start;
}

double radians(double degrees_within_a_turn) { return degrees_within_a_turn * std::numbers::pi / 180.0; }

bool drawn_black_see_through(const ElementHeader* header) {
    return (header->image_flags & image_flag::black_is_transparent) != 0;
}

void paint_at(cairo_t* cr, cairo_surface_t* image, double x, double y, cairo_filter_t filter) {
    cairo_set_source_surface(cr, image, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_paint(cr);
}

// A part that never turns: from the keeper, resampled once, where there is one.
void paint_part_at(cairo_t* cr, cairo_surface_t* image, double x, double y, cairo_filter_t filter,
                   ResampledParts* resampled) {
    if (resampled == nullptr) return paint_at(cr, image, x, y, filter);
    int corner[2];
    cairo_surface_t* part = resampled->part(cr, image, x, y, filter, corner);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, part, corner[0], corner[1]);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Needles: the bitmap's pivot pixel on the gauge's pivot pixel, turned clockwise by
// the angle (y runs down, so cairo's positive turn is clockwise).
void draw_needle(cairo_t* cr, cairo_surface_t* image, const ElementHeader* header, double angle, cairo_filter_t filter) {
    cairo_save(cr);
    cairo_translate(cr, header->position.x + 0.5, header->position.y + 0.5);
    cairo_rotate(cr, radians(angle));
    cairo_translate(cr, -(header->offset.x + 0.5), -(header->offset.y + 0.5));
    paint_at(cr, image, 0, 0, filter);
    cairo_restore(cr);
}

// Paints the source through a mask's window placed at (x, y) on the gauge.
void mask_with(cairo_t* cr, cairo_surface_t* window, double x, double y, cairo_filter_t filter,
               ResampledParts* resampled) {
    if (resampled != nullptr) {
        // The source keeps the transform it was set under.
        int corner[2];
        cairo_surface_t* part = resampled->part(cr, window, x, y, filter, corner);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, part, corner[0], corner[1]);
        cairo_restore(cr);
        return;
    }
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(window);
    cairo_matrix_t at;
    cairo_matrix_init_translate(&at, -x, -y);
    cairo_pattern_set_matrix(mask, &at);
    cairo_pattern_set_filter(mask, filter);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
}

// Moving images: the mask's window at the element's position; the image behind it has
// its left (top) edge on the window's at min and its right (bottom) edge on the
// window's at max. The shifts hold how far it has moved, in whole pixels.
void draw_moving_image(cairo_t* cr, BitmapLibrary& bitmaps, const ElementHeader* header, const DrawnElement& drawn,
                       Light light, cairo_filter_t filter, ResampledParts* resampled) {
    const std::int64_t mask_id = std::int64_t{header->bitmap_id} + 1;
    const Bitmap* image = bitmaps.bitmap(header->bitmap_id);
    const Bitmap* mask = bitmaps.bitmap(mask_id);
    if (image == nullptr || mask == nullptr) return;
    const double x = header->position.x + drawn.x;
    const double y = header->position.y + drawn.y;
    cairo_set_source_surface(cr, bitmaps.image(header->bitmap_id, drawn_black_see_through(header), light), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    mask_with(cr, bitmaps.window(mask_id), header->position.x, header->position.y, filter, resampled);
}

// Sprites: the texture's middle sits on the gauge point `offset` (so the classic
// altimeter's pressure disc turns about the hands' pivot, and the horizon cards'
// horizons lie on the miniature aircraft); the texture is scaled about its middle,
// shifted along its own axes and turned about that point, and shows through the
// mask's window placed at the element's position. Beyond its edges the texture's edge
// colours go on, as a real card never shows its edge: the classic attitude card,
// squeezed to 0.7 of its height, is shorter than its travel behind the window.
void draw_sprite(cairo_t* cr, BitmapLibrary& bitmaps, const ElementHeader* header, const DrawnElement& drawn, Light light,
                 cairo_filter_t filter, ResampledParts* resampled) {
    const std::int64_t mask_id = std::int64_t{header->bitmap_id} + 1;
    const Bitmap* texture = bitmaps.bitmap(header->bitmap_id);
    if (texture == nullptr || bitmaps.bitmap(mask_id) == nullptr) return;
    const auto& sprite = *reinterpret_cast<const SpriteElement*>(header);

    cairo_matrix_t placement;
    cairo_matrix_init_translate(&placement, header->offset.x + 0.5, header->offset.y + 0.5);
    cairo_matrix_rotate(&placement, radians(drawn.angle));
    // A card shifted 8192 pixels shows nothing but its edge colour in any window, and
    // cairo's fixed-point sampling would overflow not far beyond; so the shift stops there.
    constexpr double farthest = 8192;
    cairo_matrix_translate(&placement, std::clamp(drawn.x, -farthest, farthest), std::clamp(drawn.y, -farthest, farthest));
    cairo_matrix_scale(&placement, sprite.texture_scale_x, sprite.texture_scale_y);
    cairo_matrix_translate(&placement, -texture->width / 2.0, -texture->height / 2.0);
    // A texture scale of 0 (or no number) leaves nothing to draw.
    if (cairo_matrix_invert(&placement) != CAIRO_STATUS_SUCCESS) return;

    cairo_pattern_t* pattern =
        cairo_pattern_create_for_surface(bitmaps.image(header->bitmap_id, drawn_black_see_through(header), light));
    cairo_pattern_set_matrix(pattern, &placement);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, filter);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    mask_with(cr, bitmaps.window(mask_id), header->position.x, header->position.y, filter, resampled);
}

void set_colour(cairo_t* cr, std::uint32_t bgr, Light light) {
    std::uint32_t rgb = rgb_of_bgr(bgr);
    if (!light.full()) rgb = lit(rgb, light);
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The Windows text-drawing flags the text elements use.
namespace text_flag {
constexpr std::uint32_t centre = 0x1, right = 0x2, middle = 0x4, bottom = 0x8, single_line = 0x20;
}

// Text elements: the box filled with the background colour and the text in it, in a
// face as wide as it is tall to fit char_count characters, placed by the text format.
void draw_text(cairo_t* cr, const ElementHeader* header, const DrawnElement& drawn, Light light) {
    const auto& element = *reinterpret_cast<const StringElement*>(header);
    constexpr int largest_box = 4096;
    const int width = std::min(element.box_width, largest_box), height = std::min(element.box_height, largest_box);
    if (width <= 0 || height <= 0) return;
    const double x = header->position.x, y = header->position.y;

    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    set_colour(cr, element.background_colour, light);
    cairo_paint(cr);

    // Liberation Mono advances 0.6 of its size per character.
    const double characters = std::clamp<std::uint32_t>(element.char_count, 1, 256);
    const double size = std::min(0.85 * height, 0.9 * width / (0.6 * characters));
    cairo_set_font_face(cr, text_font());
    cairo_set_font_size(cr, size);
    const std::string& text = drawn.text;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);

    const std::uint32_t format = element.text_format;
    double left = x;
    if ((format & text_flag::centre) != 0) left = x + (width - extents.x_advance) / 2;
    else if ((format & text_flag::right) != 0) left = x + width - extents.x_advance;
    double top = y;
    if ((format & text_flag::single_line) != 0) {
        if ((format & text_flag::middle) != 0) top = y + (height - (font.ascent + font.descent)) / 2;
        else if ((format & text_flag::bottom) != 0) top = y + height - (font.ascent + font.descent);
    }
    set_colour(cr, element.text_colour, light);
    cairo_move_to(cr, left, top + font.ascent);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void draw_element(cairo_t* cr, BitmapLibrary& bitmaps, const ElementDecl& element, const DrawnElement& drawn,
                  const ElementDrawing& how, std::optional<PixelSize> gauge) {
    const ElementHeader* header = element.header;
    const bool see_through = drawn_black_see_through(header);
    const Light light = element_light(header->image_flags, how.lighting);
    const cairo_filter_t filter = how.filter;
    switch (element.kind) {
    case ElementKind::static_image:
        if (cairo_surface_t* image = bitmaps.image(header->bitmap_id, see_through, light))
            paint_part_at(cr, image, header->position.x, header->position.y, filter, how.resampled);
        break;
    case ElementKind::icon:
        if (cairo_surface_t* image = bitmaps.image(drawn.bitmap, see_through, light))
            paint_part_at(cr, image, header->position.x, header->position.y, filter, how.resampled);
        break;
    case ElementKind::needle:
        if (cairo_surface_t* image = bitmaps.image(header->bitmap_id, see_through, light))
            draw_needle(cr, image, header, drawn.angle, filter);
        break;
    case ElementKind::slider:
        if (cairo_surface_t* image = bitmaps.image(header->bitmap_id, see_through, light)) {
            double x = header->position.x + drawn.x;
            double y = header->position.y + drawn.y;
            if (gauge) {
                x = in_sight(x, cairo_image_surface_get_width(image), gauge->width);
                y = in_sight(y, cairo_image_surface_get_height(image), gauge->height);
            }
            paint_at(cr, image, x, y, filter);
        }
        break;
    case ElementKind::moving_image: draw_moving_image(cr, bitmaps, header, drawn, light, filter, how.resampled); break;
    case ElementKind::sprite: draw_sprite(cr, bitmaps, header, drawn, light, filter, how.resampled); break;
    case ElementKind::string: draw_text(cr, header, drawn, light); break;
    }
}

}  // namespace

double drawn_angle(double degrees) {
    // An angle that is no number turns nothing, and whole turns are dropped.
    if (!std::isfinite(degrees)) return 0;
    const double stepped = std::round(std::fmod(degrees, 360.0) * angle_steps_per_degree) / angle_steps_per_degree;
    // A full turn is none; and + 0.0 makes -0 plain 0.
    return std::fabs(stepped) == 360 ? 0 : stepped + 0.0;
}

DrawnElement drawn_element(const ElementDecl& element, const ElementState& state, BitmapLibrary& bitmaps) {
    DrawnElement drawn{.flags = element.header->image_flags};
    switch (element.kind) {
    case ElementKind::static_image: break;
    case ElementKind::needle: drawn.angle = drawn_angle(state.angle); break;
    case ElementKind::icon: drawn.bitmap = state.shown_bitmap; break;
    case ElementKind::slider:
        drawn.x = whole_pixels(state.x_shift);
        drawn.y = whole_pixels(state.y_shift);
        break;
    case ElementKind::moving_image: {
        const Bitmap* image = bitmaps.bitmap(element.header->bitmap_id);
        const Bitmap* mask = bitmaps.bitmap(std::int64_t{element.header->bitmap_id} + 1);
        if (image == nullptr || mask == nullptr) break;
        drawn.x = travelled(state.x_shift, mask->width - image->width);
        drawn.y = travelled(state.y_shift, mask->height - image->height);
        break;
    }
    case ElementKind::sprite:
        drawn.x = whole_pixels(state.x_shift);
        drawn.y = whole_pixels(state.y_shift);
        drawn.angle = drawn_angle(state.angle);
        break;
    case ElementKind::string: drawn.text = utf8_of_windows_text(state.text); break;
    }
    return drawn;
}

cairo_surface_t* ResampledParts::part(cairo_t* cr, cairo_surface_t* bitmap, double x, double y, cairo_filter_t filter,
                                      int (&corner)[2]) {
    Part& kept = parts_[{bitmap, x, y}];
    if (!kept.surface) {
        // The device pixels the part may touch: its box through the transform, and a pixel
        // more each side, where the filter reaches.
        const double width = cairo_image_surface_get_width(bitmap), height = cairo_image_surface_get_height(bitmap);
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const auto& [cx, cy] : {std::pair{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}}) {
            double dx = cx, dy = cy;
            cairo_user_to_device(cr, &dx, &dy);
            left = std::min(left, dx), top = std::min(top, dy), right = std::max(right, dx), bottom = std::max(bottom, dy);
        }
        // Within the clip (the gauge's box on its window): a part is never larger than that.
        double clip_left, clip_top, clip_right, clip_bottom;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &clip_left, &clip_top, &clip_right, &clip_bottom);
        cairo_restore(cr);
        kept.corner[0] = static_cast<int>(std::floor(std::max(left - 1, clip_left)));
        kept.corner[1] = static_cast<int>(std::floor(std::max(top - 1, clip_top)));
        const int w = static_cast<int>(std::ceil(std::min(right + 1, clip_right))) - kept.corner[0];
        const int h = static_cast<int>(std::ceil(std::min(bottom + 1, clip_bottom))) - kept.corner[1];
        const cairo_format_t format = cairo_image_surface_get_format(bitmap) == CAIRO_FORMAT_A8 ? CAIRO_FORMAT_A8
                                                                                                 : CAIRO_FORMAT_ARGB32;
        kept.surface = new_surface(format, std::max(1, w), std::max(1, h));
        const ContextHandle on_part(cairo_create(kept.surface.get()));
        cairo_matrix_t transform;
        cairo_get_matrix(cr, &transform);
        cairo_translate(on_part.get(), -kept.corner[0], -kept.corner[1]);
        cairo_transform(on_part.get(), &transform);
        paint_at(on_part.get(), bitmap, x, y, filter);
        check(cairo_status(on_part.get()), "resampling a part of a gauge");
    }
    corner[0] = kept.corner[0];
    corner[1] = kept.corner[1];
    return kept.surface.get();
}

std::uint32_t rgb_of_bgr(std::uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF); }

namespace {
// 64 MiB of pixels: a screen of panels many times the shipped one, drawn in a second.
constexpr std::int64_t largest_picture = 16 << 20;

int checked_width(int width, int height) {
    if (width < 1 || height < 1 || std::int64_t{width} * height > largest_picture)
        throw HostError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is beyond the limit of 16 megapixels");
    return width;
}
}  // namespace

Picture::Picture(int width, int height)
    : surface_(new_surface(CAIRO_FORMAT_ARGB32, checked_width(width, height), height)) {}

ContextHandle Picture::context() const {
    ContextHandle context(cairo_create(surface_.get()));
    check(cairo_status(context.get()), "cannot draw on a picture");
    return context;
}

std::uint32_t Picture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    cairo_surface_flush(surface_.get());
    const unsigned char* row =
        cairo_image_surface_get_data(surface_.get()) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

namespace {
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string png_of_surface(cairo_surface_t* surface, const std::string& what) {
    std::string bytes;
    check(cairo_surface_write_to_png_stream(surface, append_to_string, &bytes), what + ": cannot encode as PNG");
    return bytes;
}
}  // namespace

std::string Picture::png() const { return png_of_surface(surface_.get(), "a picture"); }

std::string png_of_bitmap(const Bitmap& bitmap, BitmapLook look, Light light) {
    if (look != BitmapLook::window)
        return png_of_surface(surface_of(bitmap, look == BitmapLook::black_see_through, light).get(), "a bitmap");
    // A mask shows the picture where it is pure black: opaque there, see-through elsewhere.
    const SurfaceHandle surface =
        surface_of_pixels(bitmap, [](std::uint32_t colour) { return colour == 0 ? 0xFF000000u : 0u; });
    return png_of_surface(surface.get(), "a mask");
}

BitmapLibrary::BitmapLibrary(const Module& module) : module_(&module) {}

BitmapLibrary::Entry* BitmapLibrary::find(std::int64_t id) {
    if (id < 0 || id > 0xFFFFFFFF) return nullptr;
    auto [at, added] = entries_.try_emplace(id);
    Entry& entry = at->second;
    if (added) {
        if (auto resource = module_->bitmap_resource(static_cast<std::uint32_t>(id)))
            entry.bitmap = decode_dib(*resource, module_->path() + ": bitmap " + std::to_string(id));
    }
    return entry.bitmap ? &entry : nullptr;
}

const Bitmap* BitmapLibrary::bitmap(std::int64_t id) {
    Entry* entry = find(id);
    return entry == nullptr ? nullptr : &*entry->bitmap;
}

cairo_surface_t* BitmapLibrary::image(std::int64_t id, bool black_see_through, Light light) {
    Entry* entry = find(id);
    if (entry == nullptr) return nullptr;
    const auto key = [&] {
        return std::uint64_t{black_see_through} << 60 | std::uint64_t(light.red & 0xFFFF) << 32 |
               std::uint64_t(light.green & 0xFFFF) << 16 | std::uint64_t(light.blue & 0xFFFF);
    };
    SurfaceHandle& surface = !light.full() ? entry->lit[key()] : black_see_through ? entry->black_see_through : entry->as_is;
    if (!surface) surface = surface_of(*entry->bitmap, black_see_through, light);
    return surface.get();
}

cairo_surface_t* BitmapLibrary::window(std::int64_t id) {
    Entry* entry = find(id);
    if (entry == nullptr) return nullptr;
    if (!entry->window) entry->window = window_of(*entry->bitmap);
    return entry->window.get();
}

std::optional<PixelSize> gauge_size(const Gauge& gauge, BitmapLibrary& bitmaps) {
    const auto& elements = gauge.declaration().elements;
    if (elements.empty()) return std::nullopt;
    const Bitmap* background = bitmaps.bitmap(elements.front().header->bitmap_id);
    if (background == nullptr) return std::nullopt;
    return PixelSize{background->width, background->height};
}

// Each gauge paints only its own rectangle, whatever its elements ask for.
void draw_gauge(cairo_t* context, const Gauge& gauge, BitmapLibrary& bitmaps, const ElementDrawing& how) {
    const auto& elements = gauge.declaration().elements;
    const std::optional<PixelSize> size = gauge_size(gauge, bitmaps);
    cairo_save(context);
    if (size) {
        cairo_rectangle(context, 0, 0, size->width, size->height);
        cairo_clip(context);
    }
    for (std::size_t i = how.first; i < std::min(how.end, elements.size()); ++i) {
        if ((elements[i].header->image_flags & image_flag::hidden) != 0) continue;
        draw_element(context, bitmaps, elements[i], drawn_element(elements[i], gauge.element(i), bitmaps), how, size);
    }
    cairo_restore(context);
    check(cairo_status(context), "drawing gauge '" + gauge.declaration().name + "'");
}

void draw_gauge_at(cairo_t* context, const Gauge& gauge, BitmapLibrary& bitmaps, double x, double y,
                   std::optional<PixelSize> size, SurfaceHandle* layer) {
    const std::optional<PixelSize> own = gauge_size(gauge, bitmaps);
    cairo_save(context);
    cairo_translate(context, x, y);
    if (!size || !own || (size->width == own->width && size->height == own->height)) {
        draw_gauge(context, gauge, bitmaps);
        cairo_restore(context);
        return;
    }
    SurfaceHandle scratch;
    SurfaceHandle& surface = layer != nullptr ? *layer : scratch;
    if (!surface || cairo_image_surface_get_width(surface.get()) != own->width ||
        cairo_image_surface_get_height(surface.get()) != own->height)
        surface = new_surface(CAIRO_FORMAT_ARGB32, own->width, own->height);
    {
        const ContextHandle on_layer(cairo_create(surface.get()));
        cairo_set_operator(on_layer.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(on_layer.get());
        cairo_set_operator(on_layer.get(), CAIRO_OPERATOR_OVER);
        draw_gauge(on_layer.get(), gauge, bitmaps);
    }
    cairo_scale(context, double(size->width) / own->width, double(size->height) / own->height);
    cairo_set_source_surface(context, surface.get(), 0, 0);
    cairo_paint(context);
    cairo_restore(context);
}

cairo_font_face_t* text_font() {
    // Loaded once and kept for the life of the process.
    static cairo_font_face_t* const face = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) throw HostError("cannot start FreeType to draw text");
        FT_Face font = nullptr;
        if (FT_New_Face(library, text_font_file, 0, &font) != 0)
            throw HostError(std::string(text_font_file) + ": cannot load the text face (Debian fonts-liberation)");
        return cairo_ft_font_face_create_for_ft_face(font, 0);
    }();
    return face;
}

}  // namespace host
