/*
 * Turns a cairo drawing into a gauge bitmap and proves it before it is written. finish flattens
 * the ARGB surface into opaque RGB pixels and keeps pure black for see-through pixels only.
 * check_look tests that picture against its row's see-through rule and pivot. palettise cuts the
 * colours down to at most 255 palette entries behind a black index 0, and bmp_file writes the
 * result as an 8-bit BMP. Each call takes the previous one's result, and write_contact_sheet lays
 * palettised pictures out on one PNG, grouped by module, so they can be looked over.
 */
#include "tools/art_generator/picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace art {

namespace {

// The colour key: pure black means see-through in every step below, and nothing else may take this
// value.
constexpr Rgb8 key{0, 0, 0};
// Covered pixels darker than 8 in every channel become this, so no drawn pixel is confused with
// the key.
constexpr Rgb8 black_paint{8, 8, 8};
// Pixels covered less than this (of 255) are left see-through.
constexpr int coverage_threshold = 96;

bool is_key(const Rgb8& c) { return c == key; }

std::string name_of(const BitmapRow& row) {
    return std::string(module_name(row.module)) + "/" + std::to_string(row.id);
}

// Little-endian, as BMP fields are: 0x1234 goes out as 0x34 then 0x12, and put32 writes its low
// half first.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One box of the median cut: a run of distinct colours with their pixel counts.
struct Box {
    std::vector<std::pair<Rgb8, std::uint32_t>> colours;
    // Picks the channel (0 red, 1 green, 2 blue) with the widest min-to-max spread; on a tie the
    // lower channel wins, since only a strictly larger range replaces it.
    int longest_channel() const {
        int best = 0, best_range = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (const auto& [c, n] : colours) {
                lo = std::min<int>(lo, c[ch]);
                hi = std::max<int>(hi, c[ch]);
            }
            if (hi - lo > best_range) {
                best_range = hi - lo;
                best = ch;
            }
        }
        return best;
    }
    // The spread of the longest channel, which serves as the split score. Two distinct colours
    // always differ somewhere, so a box of two or more colours scores above zero.
    int range() const {
        const int ch = longest_channel();
        int lo = 255, hi = 0;
        for (const auto& [c, n] : colours) {
            lo = std::min<int>(lo, c[ch]);
            hi = std::max<int>(hi, c[ch]);
        }
        return hi - lo;
    }
    double population() const {
        double total = 0;
        for (const auto& [c, n] : colours) total += n;
        return total;
    }
    // Population-weighted mean, rounded per channel. It divides by the total, which is safe
    // because splitting never leaves a box empty.
    Rgb8 mean() const {
        double sum[3] = {}, total = 0;
        for (const auto& [c, n] : colours) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += static_cast<double>(c[ch]) * n;
            total += n;
        }
        Rgb8 m;
        for (int ch = 0; ch < 3; ++ch) m[ch] = static_cast<std::uint8_t>(std::lround(sum[ch] / total));
        return m;
    }
};

// Weighted so that green differences count most, as the eye sees them.
int distance(const Rgb8& a, const Rgb8& b) {
    const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

// The surface must be ARGB32. It is flushed first so cairo's pending drawing is in the buffer
// before the raw words are read, with alpha in the top byte.
Picture finish(cairo_surface_t* surface, Colour matte) {
    cairo_surface_flush(surface);
    Picture p;
    p.width = cairo_image_surface_get_width(surface);
    p.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const double m[3] = {matte.r * 255, matte.g * 255, matte.b * 255};
    p.pixels.reserve(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        // Rows are addressed by cairo's stride, which can exceed width * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t argb = row[x];
            const int a = argb >> 24;
            // Faint coverage (alpha under 96 of 255) is dropped to the key rather than kept as a
            // dim edge.
            if (a < coverage_threshold) {
                p.pixels.push_back(key);
                continue;
            }
            // Premultiplied colour laid over the matte.
            const int premultiplied[3] = {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                                          static_cast<int>(argb & 0xFF)};
            // The channel is already scaled by alpha, so adding (255 - a) * matte / 255 lays it
            // over the matte. For a = 128, premultiplied red 64 and matte red 255, this gives 64 +
            // 127 = 191.
            Rgb8 c;
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(premultiplied[ch] + (255 - a) * m[ch] / 255.0), 0L, 255L));
            // (5, 7, 2) becomes (8, 8, 8), as does opaque drawn black, so only uncovered pixels
            // are the key.
            if (c[0] < 8 && c[1] < 8 && c[2] < 8) c = black_paint;
            p.pixels.push_back(c);
        }
    }
    return p;
}

// The size is checked first, because the corner and pivot reads below use the row's size to index
// the pixels without bounds checks.
void check_look(const Picture& picture, const BitmapRow& row) {
    if (picture.width != row.width || picture.height != row.height)
        throw std::runtime_error(name_of(row) + ": drawn at the wrong size");
    std::size_t black = 0;
    for (const Rgb8& c : picture.pixels) black += is_key(c);
    const std::size_t all = picture.pixels.size();
    const bool corners_black = is_key(picture.at(0, 0)) && is_key(picture.at(row.width - 1, 0)) &&
                               is_key(picture.at(0, row.height - 1)) &&
                               is_key(picture.at(row.width - 1, row.height - 1));
    const char* fault = nullptr;
    // see_through and mask make the same test (at least one key pixel) and differ only in the
    // message. round_dial looks at the four corners alone, and all_black needs every pixel to be
    // the key.
    switch (row.look) {
        case Look::opaque: fault = black == 0 ? nullptr : "has see-through pixels"; break;
        case Look::see_through: fault = black > 0 ? nullptr : "has nothing see-through"; break;
        case Look::round_dial: fault = corners_black ? nullptr : "has a corner that is not see-through"; break;
        case Look::all_black: fault = black == all ? nullptr : "is not all black"; break;
        case Look::mask: fault = black > 0 ? nullptr : "has no window"; break;
    }
    if (fault) throw std::runtime_error(name_of(row) + " " + fault);
    // A pivot outside the picture, for example a negative one, is not checked at all.
    if (row.pivot_x >= 0 && row.pivot_x < row.width && row.pivot_y >= 0 && row.pivot_y < row.height &&
        is_key(picture.at(row.pivot_x, row.pivot_y)))
        throw std::runtime_error(name_of(row) + ": the pivot pixel is see-through");
}

Palettised palettise(const Picture& picture) {
    Palettised out;
    out.width = picture.width;
    out.height = picture.height;

    std::map<Rgb8, std::uint32_t> histogram;
    // The key is left out of the histogram, so black never takes a palette slot.
    for (const Rgb8& c : picture.pixels)
        if (!is_key(c)) ++histogram[c];

    std::vector<Rgb8> entries;
    // With 255 or fewer distinct colours, each keeps its exact value, in the map's lexicographic
    // RGB order.
    if (histogram.size() <= 255) {
        for (const auto& [c, n] : histogram) entries.push_back(c);
    } else {
        std::vector<Box> boxes(1);
        for (const auto& entry : histogram) boxes[0].colours.push_back(entry);
        // The first splits follow the crowded colours (smooth faces), the later ones
        // any wide box left (small marks in a colour of their own).
        for (int split = 0; boxes.size() < 255; ++split) {
            // The first 160 splits score range times pixel count, and later ones score range
            // alone. The loop stops at 255 boxes, or when no box has two colours left (chosen
            // stays boxes.size()).
            const bool by_population = split < 160;
            std::size_t chosen = boxes.size();
            double best = 0;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].colours.size() < 2) continue;
                const double score = boxes[i].range() * (by_population ? boxes[i].population() : 1.0);
                // The first box that can be split is always taken, so a split happens whenever one
                // is possible.
                if (chosen == boxes.size() || score > best) {
                    chosen = i;
                    best = score;
                }
            }
            if (chosen == boxes.size()) break;
            Box& box = boxes[chosen];
            const int ch = box.longest_channel();
            // Ties on the split channel are ordered by the whole colour, so the same picture
            // always gives the same palette.
            std::sort(box.colours.begin(), box.colours.end(), [ch](const auto& a, const auto& b) {
                return a.first[ch] != b.first[ch] ? a.first[ch] < b.first[ch] : a.first < b.first;
            });
            // Cuts where the lower part first holds at least half the pixels. Counts 10, 1, 1 give
            // half 6; after the first colour the running total is 10, so cut = 1, giving {10} and
            // {1, 1}.
            const double half = box.population() / 2;
            double running = 0;
            std::size_t cut = 1;
            for (; cut < box.colours.size(); ++cut) {
                running += box.colours[cut - 1].second;
                if (running >= half) break;
            }
            // If the loop runs off the end, the clamp still leaves at least one colour on each
            // side.
            cut = std::clamp<std::size_t>(cut, 1, box.colours.size() - 1);
            Box upper;
            upper.colours.assign(box.colours.begin() + static_cast<std::ptrdiff_t>(cut), box.colours.end());
            box.colours.resize(cut);
            boxes.push_back(std::move(upper));
        }
        // Two box means can round to the same colour, so duplicates are removed; this leaves at
        // most 255 entries.
        for (const Box& b : boxes) entries.push_back(b.mean());
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    }
    // No entry is pure black: every colour counted has a channel of 8 or more, and so
    // has every mean of them.
    out.palette.fill(key);
    for (std::size_t i = 0; i < entries.size(); ++i) out.palette[i + 1] = entries[i];

    // The nearest entry is found once per distinct colour, not per pixel. The search starts at
    // index 1, so no counted colour maps to 0, and on equal distances the lower index wins.
    std::map<Rgb8, std::uint8_t> nearest;
    for (const auto& [c, n] : histogram) {
        std::size_t best = 1;
        for (std::size_t i = 2; i <= entries.size(); ++i)
            if (distance(c, out.palette[i]) < distance(c, out.palette[best])) best = i;
        nearest[c] = static_cast<std::uint8_t>(best);
    }
    out.indices.reserve(picture.pixels.size());
    // Every non-key pixel's colour is in the histogram, so the lookup always finds a computed
    // index.
    for (const Rgb8& c : picture.pixels) out.indices.push_back(is_key(c) ? 0 : nearest[c]);
    return out;
}

std::vector<std::uint8_t> bmp_file(const Palettised& image) {
    // Rows are padded to a multiple of 4 bytes: a width of 10 becomes a stride of 12.
    const std::uint32_t stride = (static_cast<std::uint32_t>(image.width) + 3) & ~3u;
    const std::uint32_t pixel_bytes = stride * static_cast<std::uint32_t>(image.height);
    // A 14-byte file header, a 40-byte info header and 256 four-byte palette entries.
    const std::uint32_t header_bytes = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(header_bytes + pixel_bytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, header_bytes + pixel_bytes);
    // Reserved fields, then the offset from the file's start to the pixel rows.
    put32(out, 0);
    put32(out, header_bytes);
    // BITMAPINFOHEADER
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(image.width));
    put32(out, static_cast<std::uint32_t>(image.height));  // positive: rows bottom-up
    // One plane, 8 bits per pixel.
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);  // BI_RGB
    put32(out, pixel_bytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    // All 256 colours are used, and 0 marks every colour as important.
    put32(out, 256);
    put32(out, 0);
    // Palette entries are stored blue, green, red, then a zero byte.
    for (const Rgb8& c : image.palette) {
        out.push_back(c[2]);
        out.push_back(c[1]);
        out.push_back(c[0]);
        out.push_back(0);
    }
    // The last picture row is written first, to match the positive height.
    for (int y = image.height - 1; y >= 0; --y) {
        const auto row = image.indices.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        out.insert(out.end(), row, row + image.width);
        out.insert(out.end(), stride - static_cast<std::uint32_t>(image.width), 0);
    }
    return out;
}

// Works in two passes: first every cell and heading is placed, which fixes the sheet's height,
// then everything is drawn.
void write_contact_sheet(const std::vector<SheetEntry>& entries, const std::string& png_path) {
    constexpr int margin = 12, label_height = 16, heading_height = 34, sheet_width = 1900;
    constexpr double largest = 260;
    struct Placed {
        const SheetEntry* entry;
        double scale;
        int x, y, w, h;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, int>> headings;
    int x = margin, y = margin, row_height = 0;
    const SheetEntry* previous = nullptr;
    for (const SheetEntry& e : entries) {
        // A module change opens a heading and a fresh row; a module that comes back after another
        // gets a heading of its own again.
        if (!previous || previous->module != e.module) {
            if (previous) y += row_height + margin;
            headings.emplace_back(module_name(e.module), y);
            y += heading_height;
            x = margin;
            row_height = 0;
        }
        previous = &e;
        const double w = e.image.width, h = e.image.height;
        // Fits the longest side to 260 without enlarging; a picture over 600 wide is fitted to 640
        // wide instead. Small pictures are then doubled until their longest side reaches 48, so
        // 20x10 goes from scale 1 to 2 to 4.
        double scale = std::min(1.0, largest / std::max(w, h));
        if (w > 600) scale = std::min(1.0, 640 / w);
        while (std::max(w, h) * scale < 48) scale *= 2;
        // Cells are at least 70 wide so the label fits.
        const int cw = std::max(static_cast<int>(w * scale), 70), ch = static_cast<int>(h * scale) + label_height;
        // A cell that would pass the right margin starts a new row.
        if (x + cw > sheet_width - margin) {
            x = margin;
            y += row_height + margin;
            row_height = 0;
        }
        placed.push_back({&e, scale, x, y, cw, ch});
        x += cw + margin;
        row_height = std::max(row_height, ch);
    }
    const int sheet_height = y + row_height + margin;

    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheet_width, sheet_height);
    cairo_t* cr = cairo_create(sheet);
    set_colour(cr, rgb(96, 100, 104));
    cairo_paint(cr);
    for (const auto& [title, top] : headings)
        text(cr, Font::sans_bold, 20, {sheet_width / 2.0, top + 14.0}, title, rgb(255, 255, 255));
    for (const Placed& p : placed) {
        const Palettised& image = p.entry->image;
        // The picture as the host would draw it under the colour key: see-through pixels
        // show a checker pattern.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
        // Flushed before the raw data is written and marked dirty after, as cairo needs around
        // direct writes.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int py = 0; py < image.height; ++py)
            for (int px = 0; px < image.width; ++px) {
                const std::uint8_t index = image.indices[static_cast<std::size_t>(py) * image.width + px];
                const Rgb8& c = image.palette[index];
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride)[px] =
                    index == 0 ? 0u : (0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]);
            }
        cairo_surface_mark_dirty(s);
        const int iw = static_cast<int>(image.width * p.scale), ih = static_cast<int>(image.height * p.scale);
        // A checker of 8-pixel squares over the scaled size, alternating two magentas by (cx + cy)
        // / 8.
        for (int cy = 0; cy < ih; cy += 8)
            for (int cx = 0; cx < iw; cx += 8) {
                cairo_rectangle(cr, p.x + cx, p.y + cy, std::min(8, iw - cx), std::min(8, ih - cy));
                set_colour(cr, ((cx + cy) / 8) % 2 ? rgb(200, 60, 200) : rgb(150, 40, 150));
                cairo_fill(cr);
            }
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_scale(cr, p.scale, p.scale);
        cairo_set_source_surface(cr, s, 0, 0);
        // At 2x or more, nearest filtering keeps each pixel a sharp square.
        cairo_pattern_set_filter(cairo_get_source(cr), p.scale >= 2 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
        const std::string label = std::to_string(p.entry->id) + "  " + std::to_string(image.width) + "x" +
                                  std::to_string(image.height);
        text(cr, Font::condensed, 11, {p.x + p.w / 2.0, p.y + ih + 8.0}, label, rgb(255, 255, 255));
    }
    cairo_destroy(cr);
    // The sheet is freed before the status is checked, so a failed write still releases it before
    // the throw.
    const cairo_status_t status = cairo_surface_write_to_png(sheet, png_path.c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + png_path);
}

}  // namespace art
