/*
 * Decodes 8-bit palettised bitmaps into rows of 0x00RRGGBB pixels, top row first. decode_dib reads
 * the little-endian header fields and refuses any size or format it does not handle before it
 * touches pixel data. It then builds the palette and maps each stored row, flipping bottom-up
 * images. read_bmp_file checks the two-byte signature, reads the file under a size limit, and
 * passes decode_dib the DIB that follows the 14-byte file header together with where the pixel
 * rows start.
 */
#include "host/formats/bitmap.h"


#include "host/formats/files.h"
#include "host/formats/host_error.h"

namespace host {

namespace {

// Larger than any gauge art, small enough that rows × stride stays far from overflow.
constexpr std::int64_t max_side = 16384;
// 64 MiB decoded: far beyond any gauge art or panel background.
constexpr std::int64_t max_pixels = 16 << 20;

// The value is little-endian: bytes 01 02 03 04 give 0x04030201. Each caller has already checked
// that at+3 lies inside the data.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

Bitmap decode_dib(std::span<const std::uint8_t> dib, const std::string& what, std::optional<std::size_t> rows_at) {
    auto fail = [&](const std::string& reason) -> HostError { return HostError(what + ": " + reason); };
    constexpr std::size_t info_header_size = 40;
    if (dib.size() < info_header_size) throw fail("too short for a bitmap header");
    const std::uint32_t header_size = read_u32(dib, 0);
    if (header_size < info_header_size || header_size > dib.size())
        throw fail("bitmap header size " + std::to_string(header_size) + " does not fit");
    const auto width = static_cast<std::int32_t>(read_u32(dib, 4));
    const auto height_field = static_cast<std::int32_t>(read_u32(dib, 8));
    const std::uint16_t planes = read_u16(dib, 12);
    const std::uint16_t bits = read_u16(dib, 14);
    const std::uint32_t compression = read_u32(dib, 16);
    const std::uint32_t colours_used = read_u32(dib, 32);

    // The height is widened before it is negated, so a field of INT32_MIN cannot overflow; such a
    // height is then refused by the size check.
    const std::int64_t height = height_field < 0 ? -std::int64_t(height_field) : height_field;
    if (width <= 0 || width > max_side || height == 0 || height > max_side)
        throw fail("size " + std::to_string(width) + " x " + std::to_string(height_field) + " is not a bitmap size");
    if (width * height > max_pixels)
        throw fail("size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is more than the limit of 16 megapixels");
    if (planes != 1 || bits != 8 || compression != 0)
        throw fail("not an uncompressed 8-bit bitmap (" + std::to_string(bits) + " bits, compression " +
                   std::to_string(compression) + ")");
    if (colours_used > 256) throw fail("palette of " + std::to_string(colours_used) + " colours");
    // A colour count of 0 means a full palette of 256 entries.
    const std::size_t colours = colours_used == 0 ? 256 : colours_used;
    const std::size_t palette_at = header_size;
    // This cannot wrap, because header_size was checked not to exceed the data size.
    if (dib.size() - palette_at < colours * 4) throw fail("palette runs past the end of the data");

    // Each row is padded to a multiple of 4 bytes, so a width of 10 gives a stride of 12.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t(3);
    const std::size_t first_row = rows_at.value_or(palette_at + colours * 4);
    // first_row is checked against the size first, so the subtraction cannot wrap. Dividing
    // instead of multiplying height by stride keeps the check from overflowing. A rows_at past the
    // end of the data fails here.
    if (first_row > dib.size() || (dib.size() - first_row) / stride < static_cast<std::size_t>(height))
        throw fail("pixel rows run past the end of the data");

    std::vector<std::uint32_t> palette(colours);
    for (std::size_t i = 0; i < colours; ++i) {
        const std::uint8_t* quad = &dib[palette_at + 4 * i];  // blue, green, red, reserved
        // The palette stores blue, green and red in that order. Rebuilt as 0x00RRGGBB, the quad 10
        // 20 30 00 becomes 0x302010.
        palette[i] = std::uint32_t(quad[2]) << 16 | std::uint32_t(quad[1]) << 8 | quad[0];
    }

    Bitmap bitmap{.width = width, .height = static_cast<int>(height), .pixels = {}};
    bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A positive height means rows are stored bottom first, so output row 0 comes from stored row
    // height-1.
    const bool bottom_up = height_field > 0;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::size_t stored_row = bottom_up ? static_cast<std::size_t>(height) - 1 - y : y;
        const std::uint8_t* row = &dib[first_row + stored_row * stride];
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            // An index is one byte, so only a palette of fewer than 256 colours can be exceeded.
            if (row[x] >= colours)
                throw fail("pixel " + std::to_string(x) + ", " + std::to_string(y) + " uses colour " +
                           std::to_string(row[x]) + " of a palette of " + std::to_string(colours));
            bitmap.pixels[y * static_cast<std::size_t>(width) + x] = palette[row[x]];
        }
    }
    return bitmap;
}

Bitmap read_bmp_file(const std::string& path) {
    constexpr std::size_t file_header_size = 14;
    // The signature first: what is not a .bmp file is not read further.
    const std::vector<std::uint8_t> start = read_file_start(path, "bitmap", 2);
    if (start.size() < 2 || start[0] != 'B' || start[1] != 'M') throw HostError(path + ": not a .bmp file");
    // Rows of the largest bitmap, a palette and headers.
    constexpr std::size_t largest_file = max_pixels + 4 * max_side + 2048;
    const std::vector<std::uint8_t> file = read_input_file(path, "bitmap", largest_file);
    if (file.size() < file_header_size) throw HostError(path + ": not a .bmp file");
    const std::span<const std::uint8_t> dib = std::span(file).subspan(file_header_size);
    // Byte 10 of the file header holds the rows' offset from the start of the file. decode_dib
    // counts from the start of the DIB, so the 14 header bytes are subtracted.
    const std::uint32_t rows_offset = read_u32(file, 10);
    if (rows_offset < file_header_size) throw HostError(path + ": pixel data offset " + std::to_string(rows_offset) +
                                                        " lies inside the file header");
    return decode_dib(dib, path, rows_offset - file_header_size);
}

}  // namespace host
