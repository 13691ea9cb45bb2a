#include "host/drawing/renderer.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "host/formats/files.h"
#include "host/formats/host_error.h"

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

}  // namespace

// Each pixel as cairo keeps it: 0xAARRGGBB, colour premultiplied by alpha, so a
// see-through pixel is all zero.
SurfaceHandle surface_of(const Bitmap& bitmap, bool black_see_through) {
    SurfaceHandle surface = new_surface(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t colour = bitmap.at(x, y);
            row[x] = black_see_through && colour == 0 ? 0 : 0xFF000000u | colour;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

std::string utf8_of_windows_text(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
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

// Where a part `size` pixels long starts along a gauge `extent` pixels long: where its
// shift puts it, unless that is wholly out of sight, when it is held at the nearer edge,
// just inside. A part is never lost off its gauge, however far its value runs.
double in_sight(double start, int size, int extent) {
    if (start + size <= 0) return 0;
    if (start >= extent) return std::max(0, extent - size);
    return start;
}

double radians(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    return std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
}

bool drawn_black_see_through(const ElementHeader* header) {
    return (header->image_flags & image_flag::black_is_transparent) != 0;
}

void paint_at(cairo_t* cr, cairo_surface_t* image, double x, double y) {
    cairo_set_source_surface(cr, image, x, y);
    cairo_paint(cr);
}

// Needles: the bitmap's pivot pixel on the gauge's pivot pixel, turned clockwise by
// the angle (y runs down, so cairo's positive turn is clockwise).
void draw_needle(cairo_t* cr, cairo_surface_t* image, const ElementHeader* header, double angle) {
    cairo_save(cr);
    cairo_translate(cr, header->position.x + 0.5, header->position.y + 0.5);
    cairo_rotate(cr, radians(angle));
    cairo_translate(cr, -(header->offset.x + 0.5), -(header->offset.y + 0.5));
    paint_at(cr, image, 0, 0);
    cairo_restore(cr);
}

// Moving images: the mask's window at the element's position; the image behind it has
// its left (top) edge on the window's at min and its right (bottom) edge on the
// window's at max. The shifts hold how far along, 0 to 1.
void draw_moving_image(cairo_t* cr, BitmapLibrary& bitmaps, const ElementHeader* header, const ElementState& state) {
    const std::int64_t mask_id = std::int64_t{header->bitmap_id} + 1;
    const Bitmap* image = bitmaps.bitmap(header->bitmap_id);
    const Bitmap* mask = bitmaps.bitmap(mask_id);
    if (image == nullptr || mask == nullptr) return;
    const double x = header->position.x + whole_pixels(state.x_shift * (mask->width - image->width));
    const double y = header->position.y + whole_pixels(state.y_shift * (mask->height - image->height));
    cairo_set_source_surface(cr, bitmaps.image(header->bitmap_id, drawn_black_see_through(header)), x, y);
    cairo_mask_surface(cr, bitmaps.window(mask_id), header->position.x, header->position.y);
}

// Sprites: the texture's middle sits on the gauge point `offset` (so the classic
// altimeter's pressure disc turns about the hands' pivot, and the horizon cards'
// horizons lie on the miniature aircraft); the texture is scaled about its middle,
// shifted along its own axes and turned about that point, and shows through the
// mask's window placed at the element's position.
// A shift holds within half the texture either way, so the texture always covers the
// point it turns about and the window never goes empty.
void draw_sprite(cairo_t* cr, BitmapLibrary& bitmaps, const ElementHeader* header, const ElementState& state) {
    const std::int64_t mask_id = std::int64_t{header->bitmap_id} + 1;
    const Bitmap* texture = bitmaps.bitmap(header->bitmap_id);
    if (texture == nullptr || bitmaps.bitmap(mask_id) == nullptr) return;
    const auto& sprite = *reinterpret_cast<const SpriteElement*>(header);
    const double x_shift = std::clamp(whole_pixels(state.x_shift), -texture->width / 2.0, texture->width / 2.0);
    const double y_shift = std::clamp(whole_pixels(state.y_shift), -texture->height / 2.0, texture->height / 2.0);

    cairo_matrix_t placement;
    cairo_matrix_init_translate(&placement, header->offset.x + 0.5, header->offset.y + 0.5);
    cairo_matrix_rotate(&placement, radians(state.angle));
    cairo_matrix_translate(&placement, x_shift, y_shift);
    cairo_matrix_scale(&placement, sprite.texture_scale_x, sprite.texture_scale_y);
    cairo_matrix_translate(&placement, -texture->width / 2.0, -texture->height / 2.0);
    // A texture scale of 0 (or no number) leaves nothing to draw.
    if (cairo_matrix_invert(&placement) != CAIRO_STATUS_SUCCESS) return;

    cairo_pattern_t* pattern =
        cairo_pattern_create_for_surface(bitmaps.image(header->bitmap_id, drawn_black_see_through(header)));
    cairo_pattern_set_matrix(pattern, &placement);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_mask_surface(cr, bitmaps.window(mask_id), header->position.x, header->position.y);
}

void set_colour(cairo_t* cr, std::uint32_t bgr) {
    cairo_set_source_rgb(cr, (bgr & 0xFF) / 255.0, (bgr >> 8 & 0xFF) / 255.0, (bgr >> 16 & 0xFF) / 255.0);
}

// The Windows text-drawing flags the text elements use.
namespace text_flag {
constexpr std::uint32_t centre = 0x1, right = 0x2, middle = 0x4, bottom = 0x8, single_line = 0x20;
}

// Text elements: the box filled with the background colour and the text in it, in a
// face as wide as it is tall to fit char_count characters, placed by the text format.
void draw_text(cairo_t* cr, const ElementHeader* header, const ElementState& state) {
    const auto& element = *reinterpret_cast<const StringElement*>(header);
    constexpr int largest_box = 4096;
    const int width = std::min(element.box_width, largest_box), height = std::min(element.box_height, largest_box);
    if (width <= 0 || height <= 0) return;
    const double x = header->position.x, y = header->position.y;

    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    set_colour(cr, element.background_colour);
    cairo_paint(cr);

    // Liberation Mono advances 0.6 of its size per character.
    const double characters = std::clamp<std::uint32_t>(element.char_count, 1, 256);
    const double size = std::min(0.85 * height, 0.9 * width / (0.6 * characters));
    cairo_set_font_face(cr, text_font());
    cairo_set_font_size(cr, size);
    const std::string text = utf8_of_windows_text(state.text);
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
    set_colour(cr, element.text_colour);
    cairo_move_to(cr, left, top + font.ascent);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void draw_element(cairo_t* cr, BitmapLibrary& bitmaps, const ElementDecl& element, const ElementState& state,
                  std::optional<PixelSize> gauge) {
    const ElementHeader* header = element.header;
    const bool see_through = drawn_black_see_through(header);
    switch (element.kind) {
    case ElementKind::static_image:
        if (cairo_surface_t* image = bitmaps.image(header->bitmap_id, see_through))
            paint_at(cr, image, header->position.x, header->position.y);
        break;
    case ElementKind::icon:
        if (cairo_surface_t* image = bitmaps.image(state.shown_bitmap, see_through))
            paint_at(cr, image, header->position.x, header->position.y);
        break;
    case ElementKind::needle:
        if (cairo_surface_t* image = bitmaps.image(header->bitmap_id, see_through))
            draw_needle(cr, image, header, state.angle);
        break;
    case ElementKind::slider:
        if (cairo_surface_t* image = bitmaps.image(header->bitmap_id, see_through)) {
            double x = header->position.x + whole_pixels(state.x_shift);
            double y = header->position.y + whole_pixels(state.y_shift);
            if (gauge) {
                x = in_sight(x, cairo_image_surface_get_width(image), gauge->width);
                y = in_sight(y, cairo_image_surface_get_height(image), gauge->height);
            }
            paint_at(cr, image, x, y);
        }
        break;
    case ElementKind::moving_image: draw_moving_image(cr, bitmaps, header, state); break;
    case ElementKind::sprite: draw_sprite(cr, bitmaps, header, state); break;
    case ElementKind::string: draw_text(cr, header, state); break;
    }
}

}  // namespace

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

std::vector<std::uint8_t> png_bytes(cairo_surface_t* surface, const std::string& what) {
    std::vector<std::uint8_t> bytes;
    const auto append = [](void* out, const unsigned char* data, unsigned int length) {
        auto& to = *static_cast<std::vector<std::uint8_t>*>(out);
        to.insert(to.end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    check(cairo_surface_write_to_png_stream(surface, append, &bytes), what + ": cannot encode the picture");
    return bytes;
}

void Picture::write_png(const std::string& path) const { write_output_file(path, png_bytes(surface_.get(), path)); }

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

cairo_surface_t* BitmapLibrary::image(std::int64_t id, bool black_see_through) {
    Entry* entry = find(id);
    if (entry == nullptr) return nullptr;
    SurfaceHandle& surface = black_see_through ? entry->black_see_through : entry->as_is;
    if (!surface) surface = surface_of(*entry->bitmap, black_see_through);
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
void draw_gauge(cairo_t* context, const Gauge& gauge, BitmapLibrary& bitmaps) {
    const auto& elements = gauge.declaration().elements;
    const std::optional<PixelSize> size = gauge_size(gauge, bitmaps);
    cairo_save(context);
    if (size) {
        cairo_rectangle(context, 0, 0, size->width, size->height);
        cairo_clip(context);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if ((elements[i].header->image_flags & image_flag::hidden) != 0) continue;
        draw_element(context, bitmaps, elements[i], gauge.element(i), size);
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
