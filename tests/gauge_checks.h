#pragma once
// Checks of a gauge against its tables: the element chain and the mouse-area list as
// the host reads them, and the gauges' arithmetic step by step.
#include <doctest/doctest.h>

#include <vector>

#include "harness.h"

namespace test {

struct ExpectedElement {
    ElementKind kind;
    std::int32_t bitmap;
    PixelPoint position;
    PixelPoint offset;
    std::uint32_t image_flags;
    FailureRecord failure = {};  // key 0: no failure list
};

// A chain: element i + 1 is the one child of element i.
inline void check_element_chain(const host::GaugeDecl& gauge, const std::vector<ExpectedElement>& expected) {
    REQUIRE(gauge.elements.size() == expected.size());
    std::size_t i = 0;
    for (const ExpectedElement& e : expected) {
        CAPTURE(i);
        const host::ElementDecl& decl = gauge.elements[i];
        const ElementHeader& header = *decl.header;
        CHECK(decl.kind == e.kind);
        CHECK(header.kind == e.kind);
        CHECK(header.bitmap_id == e.bitmap);
        CHECK(header.position.x == e.position.x);
        CHECK(header.position.y == e.position.y);
        CHECK(header.offset.x == e.offset.x);
        CHECK(header.offset.y == e.offset.y);
        CHECK(header.image_flags == e.image_flags);
        CHECK(header.gauge == gauge.header);
        if (i + 1 < expected.size()) CHECK(decl.children == std::vector<std::size_t>{i + 1});
        else CHECK(header.next == nullptr);
        if (e.failure.key == 0) {
            CHECK(header.failures == nullptr);
        } else {
            REQUIRE(decl.failures.size() == 1);
            CHECK(decl.failures[0].key == e.failure.key);
            CHECK(decl.failures[0].action == e.failure.action);
        }
        // Records holding an f64 sit on 8 bytes.
        CHECK(reinterpret_cast<std::uintptr_t>(decl.header) % 8 == 0);
        ++i;
    }
}

// A chain of elements at the gauge origin with no offset and no failures (a needle's
// pivot is checked by its own test), written as kind, bitmap, image flags.
struct ElementRow {
    ElementKind kind;
    std::int32_t bitmap_id;
    std::uint32_t image_flags;
};

inline void check_element_chain(const host::GaugeDecl& gauge, const std::vector<ElementRow>& rows) {
    REQUIRE(gauge.elements.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CAPTURE(i);
        const ElementHeader& element = *gauge.elements[i].header;
        CHECK(element.kind == rows[i].kind);
        CHECK(element.bitmap_id == rows[i].bitmap_id);
        CHECK(element.image_flags == rows[i].image_flags);
        CHECK(element.failures == nullptr);
        if (element.kind != ElementKind::needle) {
            CHECK(element.position.x == 0);
            CHECK(element.position.y == 0);
            CHECK(element.offset.x == 0);
            CHECK(element.offset.y == 0);
        }
        if (element.kind == ElementKind::static_image)
            CHECK(element_as<StaticImageElement>(gauge.elements[i].header).token_var.token == 0);
        CHECK(reinterpret_cast<std::uintptr_t>(&element) % 8 == 0);
        if (i + 1 < rows.size()) CHECK(gauge.elements[i].children == std::vector<std::size_t>{i + 1});
        else CHECK(element.next == nullptr);
    }
}

struct ExpectedArea {
    MouseRectKind kind;
    PixelBox box = {};
    std::int32_t cursor = cursor::none;
    std::uint32_t help_id = 0;
    std::uint32_t mouse_flags = 0;
    std::uint32_t event_id = 0;  // tooltip records: the argument count
    bool handler = false;
    std::size_t tooltip_args = 0;
};

inline ExpectedArea whole_gauge_parent(std::uint32_t help_id = 0) {
    return {.kind = MouseRectKind::parent, .help_id = help_id};
}

inline ExpectedArea sending_area(PixelBox box, std::int32_t cursor, std::uint32_t flags, std::uint32_t key_event) {
    return {.kind = MouseRectKind::child, .box = box, .cursor = cursor, .mouse_flags = flags, .event_id = key_event};
}

inline ExpectedArea handler_area(PixelBox box, std::int32_t cursor, std::uint32_t flags) {
    return {.kind = MouseRectKind::child, .box = box, .cursor = cursor, .mouse_flags = flags, .handler = true};
}

inline ExpectedArea parent_end() { return {.kind = MouseRectKind::end_of_parent}; }

inline void check_mouse_areas(const host::GaugeDecl& gauge, const std::vector<ExpectedArea>& expected) {
    REQUIRE(gauge.mouse_areas.size() == expected.size());
    std::size_t i = 0;
    for (const ExpectedArea& e : expected) {
        CAPTURE(i);
        const host::MouseAreaDecl& area = gauge.mouse_areas[i];
        CHECK(area.kind == e.kind);
        CHECK(area.box.x == e.box.x);
        CHECK(area.box.y == e.box.y);
        CHECK(area.box.width == e.box.width);
        CHECK(area.box.height == e.box.height);
        CHECK(area.cursor == e.cursor);
        CHECK(area.help_id == e.help_id);
        CHECK(area.mouse_flags == e.mouse_flags);
        CHECK(area.event_id == e.event_id);
        CHECK((area.handler != nullptr) == e.handler);
        CHECK(area.tooltip_args.size() == e.tooltip_args);
        ++i;
    }
    // The list ends with a kind-0 record: cursor -1, every other word 0.
    const MouseRect& end = gauge.mouse_areas.back().record[1];
    CHECK(end.kind == MouseRectKind::end_of_list);
    CHECK(end.cursor == -1);
    CHECK(end.help_id == 0);
    CHECK(end.mouse_flags == 0);
    CHECK(end.event_id == 0);
    CHECK((end.action.handler == nullptr));
    CHECK(end.tooltip_args == nullptr);
}

// A needle's own fields: its token, its callback, its travel limit per update and its
// table point by point (none for a needle whose value is its angle).
struct ScalePoint {
    std::int32_t x, y;
    double value;
};

inline void check_needle(const host::ElementDecl& element, std::uint32_t token, std::int32_t max_degrees_per_update,
                         const std::vector<ScalePoint>& scale) {
    REQUIRE(element.kind == ElementKind::needle);
    const auto& needle = element_as<NeedleElement>(element.header);
    CHECK(needle.token_var.token == token);
    CHECK((needle.callback != nullptr));
    CHECK(needle.max_degrees_per_update == max_degrees_per_update);
    CHECK(needle.nonlinearity_count == scale.size());
    CHECK((needle.nonlinearity == nullptr) == scale.empty());
    CHECK(reinterpret_cast<std::uintptr_t>(needle.nonlinearity) % 8 == 0);
    REQUIRE(element.nonlinearity.size() == scale.size());
    for (std::size_t i = 0; i < scale.size(); ++i) {
        CAPTURE(i);
        CHECK(element.nonlinearity[i].x == scale[i].x);
        CHECK(element.nonlinearity[i].y == scale[i].y);
        CHECK(element.nonlinearity[i].value == scale[i].value);
    }
}

}  // namespace test
