#pragma once
// A gauge made in test memory for drawing tests: one gauge whose element tree a test
// wires from the records below, with bitmaps the test builds as packed DIBs.
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/runtime/gauge_runtime.h"
#include "test_support/fake_module.h"
#include "host/modules/module.h"
#include "host/drawing/renderer.h"

namespace test {

// A packed DIB, bottom row first, each row padded to 4 bytes, whose pixel (x, y) is
// palette entry index(x, y).
inline Bytes make_dib(int width, int height, const std::vector<std::uint32_t>& palette_rgb,
                      const std::function<std::uint8_t(int x, int y)>& index) {
    Bytes dib;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) dib.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        dib.push_back(static_cast<std::uint8_t>(v));
        dib.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const int stride = (width + 3) & ~3;
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(8);
    put32(0);
    put32(static_cast<std::uint32_t>(stride * height));
    put32(2835);
    put32(2835);
    put32(static_cast<std::uint32_t>(palette_rgb.size()));
    put32(0);
    for (std::uint32_t rgb : palette_rgb) {
        dib.push_back(static_cast<std::uint8_t>(rgb));
        dib.push_back(static_cast<std::uint8_t>(rgb >> 8));
        dib.push_back(static_cast<std::uint8_t>(rgb >> 16));
        dib.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < stride; ++x) dib.push_back(x < width ? index(x, y) : 0);
    return dib;
}

// A drawn pixel's colour, without its alpha.
inline std::uint32_t rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }

// A bitmap of one colour.
inline Bytes plain_dib(int width, int height, std::uint32_t rgb) {
    return make_dib(width, height, {rgb}, [](int, int) { return std::uint8_t{0}; });
}

// The module's memory: every record a drawing test needs, in one block.
struct TestImage {
    ModuleLinkage<1> linkage;
    ImportTableRecord import_table;
    GaugeHeader header;
    char name[8] = "Pokus";
    ElementHeader* root = nullptr;
    StaticImageElement background, overlay, cover;
    NeedleElement needle;
    IconElement icon;
    SliderElement slider;
    MovingImageElement moving;
    SpriteElement sprite;
    StringElement text;
    NonlinearityPoint table[12];
    MouseRect mouse[3];
    ElementHeader* lists[8][2] = {};

    TestImage() {
        linkage.gauges[0] = &header;
        header.name = name;
        header.root_element_slot = &root;
        header.mouse_rects = mouse;
        mouse[0].kind = MouseRectKind::parent;
        mouse[1].kind = MouseRectKind::end_of_parent;
        mouse[2].kind = MouseRectKind::end_of_list;
    }

    // Sets an element's header fields; the element belongs to the test gauge.
    ElementHeader& element(ElementHeader& h, ElementKind kind, std::int32_t bitmap_id, PixelPoint position,
                           std::uint32_t image_flags) {
        h.kind = kind;
        h.bitmap_id = bitmap_id;
        h.position = position;
        h.gauge = &header;
        h.image_flags = image_flags;
        return h;
    }

    // The gauge's tree: the first element is the root, each further one the child of the
    // one before.
    void chain(std::initializer_list<ElementHeader*> elements) {
        std::size_t i = 0;
        for (ElementHeader* e : elements) {
            if (i == 0) root = e;
            else lists[i - 1][0] = e;
            ++i;
        }
        i = 0;
        for (ElementHeader* e : elements) {
            e->next = i + 1 < elements.size() ? lists[i] : nullptr;
            ++i;
        }
    }
};

// The wired test gauge, loaded and started as the host does, drawn on demand.
struct DrawnGauge {
    DrawnGauge(TestImage& image, std::map<std::uint32_t, Bytes> bitmaps)
        : module(&image, sizeof image, reinterpret_cast<LinkageHead*>(&image.linkage), &image.import_table, services,
                 std::move(bitmaps)),
          gauge(module, "Pokus", services),
          library(module) {
        gauge.start();
    }

    // One update, then the gauge drawn on a transparent picture of the given size.
    host::Picture updated_picture(int width, int height) {
        gauge.update();
        host::Picture picture(width, height);
        host::draw_gauge(picture.context().get(), gauge, library);
        return picture;
    }

    host::HostServices services;
    FakeModule module;
    host::Gauge gauge;
    host::BitmapLibrary library;
};

}  // namespace test
