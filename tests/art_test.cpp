// The gauge art as the host finds it in a loaded module: every bitmap an element draws
// is there, 8 bits per pixel at its size, see-through where the art must let the panel
// show and nowhere else, and needles turn about a pivot that lies on the needle.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "harness.h"
#include "tools/art_generator/bitmap_table.h"

namespace {

// A packed DIB as a module carries it: BITMAPINFOHEADER, palette, rows.
struct Dib {
    // The height is kept as its absolute value, and bottom_up records the sign it had in the
    // header.
    std::int32_t width = 0, height = 0;
    std::uint16_t bits = 0;
    // These are views into the bytes given to read_dib. A DIB whose bits are not 8 leaves them
    // empty.
    std::span<const std::uint8_t> palette, rows;
    // The row length in bytes is padded up to a multiple of 4.
    std::size_t stride = 0;
    bool bottom_up = true;

    // Pixel (x, y) counted from the top left.
    bool is_black(int x, int y) const {
        // A bottom-up DIB stores the last row first. With height 10, the top row y 0 is therefore
        // stored as row 9.
        const std::size_t row = bottom_up ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
        const std::uint8_t index = rows[row * stride + static_cast<std::size_t>(x)];
        const std::uint8_t* entry = palette.data() + 4 * index;
        // Each palette entry is 4 bytes; only the three colour bytes must be 0, and the fourth is
        // ignored. Black here is the colour that lets the panel show through.
        return entry[0] == 0 && entry[1] == 0 && entry[2] == 0;
    }
    // The count of black pixels over the whole image is the see-through measure used by the looks
    // and the hot-spot checks.
    std::size_t black_count() const {
        std::size_t n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += is_black(x, y);
        return n;
    }
    bool corners_black() const {
        return is_black(0, 0) && is_black(width - 1, 0) && is_black(0, height - 1) && is_black(width - 1, height - 1);
    }
};

// memcpy reads the field without an aligned access, in the host's byte order.
std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Nothing when the bytes are not an uncompressed 8-bit DIB with all its rows.
std::optional<Dib> read_dib(std::span<const std::uint8_t> bytes) {
    // A header size field of 40 marks a BITMAPINFOHEADER; anything else is rejected.
    if (bytes.size() < 40 || read32(bytes, 0) != 40) return std::nullopt;
    Dib d;
    d.width = static_cast<std::int32_t>(read32(bytes, 4));
    const auto height = static_cast<std::int32_t>(read32(bytes, 8));
    d.bits = read16(bytes, 14);
    // The planes field at offset 12 must be 1 and the compression field at 16 must be 0. A zero
    // height or a non-positive width is refused.
    if (d.width <= 0 || height == 0 || read16(bytes, 12) != 1 || read32(bytes, 16) != 0) return std::nullopt;
    d.bottom_up = height > 0;
    d.height = std::abs(height);
    // A DIB of another bit depth is still returned, with only its header fields, so that callers
    // can report its depth. Callers must not read pixels from it.
    if (d.bits != 8) return d;
    // A colours-used field of 0 means a full 256-entry palette.
    const std::uint32_t colours = read32(bytes, 32) == 0 ? 256 : read32(bytes, 32);
    if (colours > 256) return std::nullopt;
    // With this rounding, width 33 gives a stride of 36 and width 32 stays 32.
    d.stride = (static_cast<std::size_t>(d.width) + 3) & ~std::size_t{3};
    // The pixels follow the palette directly, so 256 colours put them at byte 40 + 1024 = 1064.
    const std::size_t pixels_at = 40 + 4 * std::size_t{colours};
    // The bytes must hold every row in full, or the DIB is refused.
    if (bytes.size() < pixels_at + d.stride * static_cast<std::size_t>(d.height)) return std::nullopt;
    d.palette = bytes.subspan(40, 4 * std::size_t{colours});
    d.rows = bytes.subspan(pixels_at);
    // Every index must name a palette entry.
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (d.rows[static_cast<std::size_t>(y) * d.stride + static_cast<std::size_t>(x)] >= colours) return std::nullopt;
    // After the index scan above, is_black can never read past the palette.
    return d;
}

std::optional<Dib> bitmap(const host::Module& module, std::int32_t id) {
    const auto bytes = module.bitmap_resource(static_cast<std::uint32_t>(id));
    // A missing resource gives nothing, just as malformed bytes do.
    if (!bytes) return std::nullopt;
    return read_dib(*bytes);
}

// This is a linear search of the art table by module and id, returning nullptr when no row
// matches.
const art::BitmapRow* table_row(art::Module m, std::int32_t id) {
    for (const art::BitmapRow& row : art::bitmap_table)
        if (row.module == m && row.id == id) return &row;
    return nullptr;
}

// The way a needle points: from its pivot to the needle pixel farthest from it.
double pointing_angle(const Dib& d, double pivot_x, double pivot_y) {
    // best starts at −1, so the first needle pixel is taken even when it lies on the pivot.
    double best = -1, angle = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // Black pixels are background; every other pixel counts as needle.
            if (d.is_black(x, y)) continue;
            // Pixel centres are used. Since y grows downward, a needle pointing up yields −90 and
            // one pointing down yields 90.
            const double dx = x + 0.5 - pivot_x, dy = y + 0.5 - pivot_y, r = dx * dx + dy * dy;
            if (r > best) {
                best = r;
                // atan2 gives radians, and this converts them to degrees in (−180, 180].
                angle = std::atan2(dy, dx) * 180 / 3.14159265358979323846;
            }
        }
    return angle;
}

void check_row(const host::Module& module, const art::BitmapRow& row) {
    const std::string content = row.content;
    CAPTURE(row.id);
    CAPTURE(content);
    const std::optional<Dib> d = bitmap(module, row.id);
    CHECK(d);
    // The early return keeps the checks below from dereferencing an empty optional after a failed
    // CHECK.
    if (!d) return;
    CHECK(d->width == row.width);
    CHECK(d->height == row.height);
    CHECK(d->bits == 8);
    // The pixel checks need the palette and rows, which only an 8-bit DIB has.
    if (d->bits != 8) return;
    const std::size_t black = d->black_count(), all = static_cast<std::size_t>(d->width) * d->height;
    // An opaque image needs no black pixel at all. See-through images and masks need at least one.
    // A round dial needs black corners. An all-black image needs every pixel black.
    switch (row.look) {
        case art::Look::opaque: CHECK(black == 0); break;
        case art::Look::see_through: CHECK(black > 0); break;
        case art::Look::round_dial: CHECK(d->corners_black()); break;
        case art::Look::all_black: CHECK(black == all); break;
        case art::Look::mask: CHECK(black > 0); break;
    }
    // The pivot is only checked when it lies inside the image; a negative pivot skips the check.
    // The pivot pixel itself must be part of the needle.
    if (row.pivot_x >= 0 && row.pivot_x < d->width && row.pivot_y >= 0 && row.pivot_y < d->height)
        CHECK_FALSE(d->is_black(row.pivot_x, row.pivot_y));
    if (row.points != art::Points::none) {
        // Any direction other than right or up is expected at 90, that is, down. For example, a
        // tip 18 pixels straight above the pivot gives atan2(−18, 0) = −90, within the 15-degree
        // tolerance of up.
        const double expected = row.points == art::Points::right ? 0 : row.points == art::Points::up ? -90 : 90;
        CHECK(std::abs(pointing_angle(*d, row.pivot_x + 0.5, row.pivot_y + 0.5) - expected) < 15);
    }
}

// The bitmaps an element draws: its own, every image of an icon, a mask after a moving
// image or a sprite.
std::vector<std::int32_t> drawn_ids(const host::ElementDecl& e) {
    // The header's bitmap id is the first image the element draws.
    const std::int32_t id = e.header->bitmap_id;
    switch (e.kind) {
        case ElementKind::string: return {};
        case ElementKind::icon: {
            std::vector<std::int32_t> ids;
            const std::uint32_t count = element_as<IconElement>(e.header).icon_count;
            for (std::uint32_t i = 0; i < count; ++i) {
                // Icon images occupy consecutive ids. An icon at 100 with count 3 draws 100, 101
                // and 102, less any id in the absent list.
                const std::int32_t image = id + static_cast<std::int32_t>(i);
                if (std::ranges::find(art::absent_mainpanel_ids, image) == std::end(art::absent_mainpanel_ids))
                    ids.push_back(image);
            }
            return ids;
        }
        case ElementKind::moving_image:
        // A moving image or sprite also draws the bitmap at the next id, its mask.
        case ElementKind::sprite: return {id, id + 1};
        default: return {id};
    }
}

}  // namespace

TEST_CASE("every bitmap of the art table is in its module, 8-bit, at its size and see-through as drawn") {
    // Both modules are checked, and only the table rows belonging to the loaded module are used.
    for (art::Module m : {art::Module::mainpanel, art::Module::classicgauges}) {
        const std::string module = art::module_name(m);
        CAPTURE(module);
        test::LoadedModule loaded(module);
        for (const art::BitmapRow& row : art::bitmap_table)
            if (row.module == m) check_row(*loaded.module, row);
    }
}

TEST_CASE("the ids that released buttons and a freed caging flag select stay absent") {
    test::LoadedModule loaded("mainpanel");
    for (std::int32_t id : art::absent_mainpanel_ids) {
        CAPTURE(id);
        CHECK_FALSE(loaded.module->bitmap_resource(static_cast<std::uint32_t>(id)));
        CHECK(table_row(art::Module::mainpanel, id) == nullptr);
    }
}

TEST_CASE("every bitmap an element of a gauge draws is there, at the size of its art") {
    for (art::Module m : {art::Module::mainpanel, art::Module::classicgauges}) {
        test::LoadedModule loaded(art::module_name(m));
        for (const host::GaugeDecl& gauge : loaded.module->declarations().gauges) {
            CAPTURE(gauge.name);
            for (const host::ElementDecl& e : gauge.elements) {
                for (std::int32_t id : drawn_ids(e)) {
                    CAPTURE(id);
                    const art::BitmapRow* row = table_row(m, id);
                    // REQUIRE ends the case at the first drawn id with no table row or no bitmap.
                    REQUIRE(row != nullptr);
                    const std::optional<Dib> d = bitmap(*loaded.module, id);
                    REQUIRE(d);
                    CHECK(d->bits == 8);
                    CHECK(d->width == row->width);
                    CHECK(d->height == row->height);
                }
            }
        }
    }
}

TEST_CASE("dial faces, hot spots and unlit lamps are see-through where the panel shows") {
    test::LoadedModule loaded("mainpanel");
    for (const host::GaugeDecl& gauge : loaded.module->declarations().gauges) {
        CAPTURE(gauge.name);
        // A gauge drawn by one colour-keyed image alone is an invisible hot spot.
        if (gauge.elements.size() == 1 && gauge.elements[0].header->image_flags == 0x1) {
            const std::optional<Dib> d = bitmap(*loaded.module, gauge.elements[0].header->bitmap_id);
            REQUIRE(d);
            // Every pixel must be black, so nothing of the hot spot is drawn.
            CHECK(d->black_count() == static_cast<std::size_t>(d->width) * d->height);
        }
        for (const host::ElementDecl& e : gauge.elements) {
            CAPTURE(e.header->bitmap_id);
            // Round dial faces: the corners show the panel.
            if (e.kind == ElementKind::static_image && e.header->image_flags == 0x4001) {
                const std::optional<Dib> d = bitmap(*loaded.module, e.header->bitmap_id);
                REQUIRE(d);
                CHECK(d->corners_black());
            }
            // A warning lamp's unlit image lets the lens beneath show.
            if (e.kind == ElementKind::icon && e.header->image_flags == 0x7) {
                const std::optional<Dib> d = bitmap(*loaded.module, e.header->bitmap_id);
                REQUIRE(d);
                CHECK(d->black_count() == static_cast<std::size_t>(d->width) * d->height);
            }
        }
    }
}
