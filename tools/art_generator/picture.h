#pragma once
// From a cairo drawing to the 8-bit palettised BMP a gauge module carries.
#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/art_generator/bitmap_table.h"
#include "tools/art_generator/canvas.h"

namespace art {

using Rgb8 = std::array<std::uint8_t, 3>;

// A finished picture: every pixel either pure black (see-through) or a paint that is not.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb8> pixels;  // rows top to bottom
    const Rgb8& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Transparent pixels of the drawing become pure black; edges that are partly covered
// are laid over `matte` (the colour they will mostly be seen against) so that they
// blend in, and anything drawn darker than black paint becomes black paint.
Picture finish(cairo_surface_t* surface, Colour matte);

// Throws when the picture breaks its row's see-through rule or its pivot lies on black.
void check_look(const Picture& picture, const BitmapRow& row);

// An 8-bit palettised picture: index 0 is pure black and only pure black.
struct Palettised {
    int width = 0, height = 0;
    std::array<Rgb8, 256> palette{};
    std::vector<std::uint8_t> indices;  // rows top to bottom
};
// Median cut over the picture's colours, nearest colour for each pixel; a colour that
// is not black never maps to index 0.
Palettised palettise(const Picture& picture);

// BITMAPFILEHEADER, BITMAPINFOHEADER, 256 palette entries, rows bottom-up padded to 4 bytes.
std::vector<std::uint8_t> bmp_file(const Palettised& image);

// All pictures side by side with their ids; see-through pixels show a checker pattern.
struct SheetEntry {
    Module module;
    std::int32_t id;
    Palettised image;
};
void write_contact_sheet(const std::vector<SheetEntry>& entries, const std::string& png_path);

}  // namespace art
