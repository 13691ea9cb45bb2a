/*
 * Describes a gauge whose elements form one chain and checks the host's parsed declarations
 * against that description. check_chain_gauge looks the gauge up by name in a host::ModuleDecl and
 * checks its size and callback. It then walks the element chain, passing each element to
 * check_element, and compares the mouse areas and the closing end-of-list record. check_element
 * checks the header fields that every kind shares, then the failure list, then the fields of a
 * static image, needle or icon; any other kind fails the test.
 */
#pragma once
// A gauge whose elements form a chain, written out as its tables read, and checked
// against the records the host reads from the loaded module.
#include <doctest/doctest.h>

#include <cstdint>
#include <vector>

#include "harness.h"

namespace test {

// One point of a needle's scale; value is compared with ==, so an expected value must be written
// exactly as the module stores it.
struct ScalePoint {
    std::int32_t x, y;
    double value;
};

struct ExpectedElement {
    ElementKind kind;
    std::int32_t bitmap;
    PixelPoint position = {};
    PixelPoint offset = {};
    std::uint32_t image_flags = 0;
    std::uint32_t token = 0;
    bool has_callback = false;
    std::int32_t max_degrees_per_update = 0;  // needles
    std::vector<ScalePoint> scale = {};       // needles: point by point
    // Compared key and action in order; an empty list also demands that the header's failure
    // pointer is null, not an empty table.
    std::vector<FailureRecord> failures = {};  // up to the zero key
    std::uint32_t icon_count = 0;              // icons
    std::uint32_t switch_type = 0;             // icons
};

struct ExpectedArea {
    MouseRectKind kind;
    PixelBox box = {};
    std::int32_t cursor = cursor::none;
    std::uint32_t help_id = 0;
    std::uint32_t mouse_flags = 0;  // child areas, each with a handler
};

struct ExpectedGauge {
    const char* name;
    std::uint32_t nominal_width;
    std::vector<ExpectedElement> chain;  // root first, each element the only child of the one before
    std::vector<ExpectedArea> mouse_areas;  // without the end-of-list record
};

// Checks the shared header fields first, then the kind's own record reached through element_as;
// fields of ExpectedElement that do not belong to the kind are ignored.
inline void check_element(const host::ElementDecl& actual, const ExpectedElement& expected) {
    const ElementHeader& header = *actual.header;
    CHECK(header.kind == expected.kind);
    CHECK(header.bitmap_id == expected.bitmap);
    CHECK(header.position.x == expected.position.x);
    CHECK(header.position.y == expected.position.y);
    CHECK(header.offset.x == expected.offset.x);
    CHECK(header.offset.y == expected.offset.y);
    CHECK(header.image_flags == expected.image_flags);
    // Records that hold an f64 sit on 8 bytes.
    CHECK(reinterpret_cast<std::uintptr_t>(actual.header) % 8 == 0);

    // REQUIRE ends the check on a count mismatch, so the loop below never indexes past either
    // list.
    REQUIRE(actual.failures.size() == expected.failures.size());
    for (std::size_t i = 0; i < expected.failures.size(); ++i) {
        CHECK(actual.failures[i].key == expected.failures[i].key);
        CHECK(actual.failures[i].action == expected.failures[i].action);
    }
    if (expected.failures.empty()) CHECK(header.failures == nullptr);

    switch (expected.kind) {
    case ElementKind::static_image:
        CHECK(element_as<StaticImageElement>(actual.header).token_var.token == 0);
        break;
    case ElementKind::needle: {
        const auto& needle = element_as<NeedleElement>(actual.header);
        CHECK(needle.token_var.token == expected.token);
        CHECK((needle.callback != nullptr) == expected.has_callback);
        CHECK(needle.max_degrees_per_update == expected.max_degrees_per_update);
        // The declared count, the table pointer and the list the host read must agree: a
        // three-point scale needs count 3, a non-null table and three read entries; no scale needs
        // count 0 and a null table.
        CHECK(needle.nonlinearity_count == expected.scale.size());
        CHECK((needle.nonlinearity == nullptr) == expected.scale.empty());
        REQUIRE(actual.nonlinearity.size() == expected.scale.size());
        if (needle.nonlinearity != nullptr) CHECK(reinterpret_cast<std::uintptr_t>(needle.nonlinearity) % 8 == 0);
        for (std::size_t i = 0; i < expected.scale.size(); ++i) {
            CAPTURE(i);
            CHECK(actual.nonlinearity[i].x == expected.scale[i].x);
            CHECK(actual.nonlinearity[i].y == expected.scale[i].y);
            CHECK(actual.nonlinearity[i].value == expected.scale[i].value);
        }
        break;
    }
    case ElementKind::icon: {
        const auto& icon = element_as<IconElement>(actual.header);
        CHECK(icon.token_var.token == expected.token);
        CHECK((icon.callback != nullptr) == expected.has_callback);
        CHECK(icon.icon_count == expected.icon_count);
        CHECK(icon.switch_type == expected.switch_type);
        break;
    }
    default: FAIL("no such element in these gauges");
    }
}

// Walks the chain by index, so element i must sit at depth i and be the only child of element i-1.
inline void check_chain_gauge(const host::ModuleDecl& module, const ExpectedGauge& expected) {
    CAPTURE(expected.name);
    const host::GaugeDecl* gauge = module.find_gauge(expected.name);
    REQUIRE(gauge != nullptr);
    CHECK(gauge->name == expected.name);
    CHECK(gauge->nominal_width == expected.nominal_width);
    CHECK(gauge->nominal_height == 0);
    CHECK((gauge->callback != nullptr));

    REQUIRE(gauge->elements.size() == expected.chain.size());
    for (std::size_t i = 0; i < expected.chain.size(); ++i) {
        CAPTURE(i);
        const host::ElementDecl& element = gauge->elements[i];
        CHECK(element.depth == static_cast<int>(i));
        // For a chain of three, elements 0 and 1 must list children {1} and {2}; only the last
        // element's header must have a null next.
        if (i + 1 < expected.chain.size()) CHECK(element.children == std::vector<std::size_t>{i + 1});
        else CHECK(element.header->next == nullptr);
        check_element(element, expected.chain[i]);
    }

    REQUIRE(gauge->mouse_areas.size() == expected.mouse_areas.size());
    for (std::size_t i = 0; i < expected.mouse_areas.size(); ++i) {
        CAPTURE(i);
        const host::MouseAreaDecl& area = gauge->mouse_areas[i];
        const ExpectedArea& e = expected.mouse_areas[i];
        CHECK(area.kind == e.kind);
        CHECK(area.box.x == e.box.x);
        CHECK(area.box.y == e.box.y);
        CHECK(area.box.width == e.box.width);
        CHECK(area.box.height == e.box.height);
        CHECK(area.cursor == e.cursor);
        CHECK(area.help_id == e.help_id);
        CHECK(area.mouse_flags == e.mouse_flags);
        // Only child areas are required to carry a handler, and they must also carry event id 0.
        if (area.kind == MouseRectKind::child) {
            CHECK((area.handler != nullptr));
            CHECK(area.event_id == 0);
        }
    }
    // The end-of-list record is read as the one right after the last area's record; back() needs
    // at least one area, so expected.mouse_areas must not be empty.
    const MouseRect& end = gauge->mouse_areas.back().record[1];
    CHECK(end.kind == MouseRectKind::end_of_list);
    CHECK(end.cursor == -1);
}

}  // namespace test
