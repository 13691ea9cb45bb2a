#pragma once
// The drawing of each bitmap, by module and id.
#include <cairo.h>

#include <cstdint>
#include <span>

#include "tools/art_generator/canvas.h"

namespace art {

struct Artwork {
    std::int32_t id;
    void (*draw)(cairo_t* cr);
    // What the edges of the see-through parts are mostly seen against.
    Colour matte = paint::face;
};

std::span<const Artwork> mainpanel_artworks();
std::span<const Artwork> classicgauges_artworks();

}  // namespace art
