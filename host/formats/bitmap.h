#pragma once
// Gauge art as the modules carry it: 8-bit palettised device-independent bitmaps, as
// RT_BITMAP resources (a packed DIB) or as .bmp files (a file header, then the DIB).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// A decoded bitmap, top row first, each pixel 0x00RRGGBB.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A packed DIB: BITMAPINFOHEADER (or a longer header of the same start), a palette of
// up to 256 colours, and rows of one palette index per pixel, each row padded to 4
// bytes, bottom row first (top row first when the height is negative). The rows follow
// the palette unless `rows_at` says where they start. Any other format, and data that
// ends early or uses a colour beyond the palette, is a HostError "<what>: <reason>".
Bitmap decode_dib(std::span<const std::uint8_t> dib, const std::string& what,
                  std::optional<std::size_t> rows_at = std::nullopt);

// A .bmp file holding such a DIB.
Bitmap read_bmp_file(const std::string& path);

}  // namespace host
