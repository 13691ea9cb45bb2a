#pragma once
// A gauge's declarations checked against rows written as its table reads: the element
// chain (background first, each element the only child of the one before) and the
// mouse-area list.
#include <doctest/doctest.h>

#include <cstdint>
#include <vector>

#include "harness.h"

namespace test {

struct ElementRow {
    ElementKind kind;
    std::int32_t bitmap_id;
    std::uint32_t image_flags;
};

// Elements at (0, 0) with no offset and no failures, each the only child of the one before.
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
        // On 8 bytes, for the f64 its token holds.
        CHECK(reinterpret_cast<std::uintptr_t>(&element) % 8 == 0);
        if (i + 1 < rows.size()) CHECK(gauge.elements[i].children == std::vector<std::size_t>{i + 1});
        else CHECK(element.next == nullptr);
    }
}

struct AreaRow {
    MouseRectKind kind;
    PixelBox box = {};
    std::int32_t cursor = cursor::none;
    std::uint32_t help_id = 0;      // parent areas
    std::uint32_t mouse_flags = 0;  // child areas
    std::uint32_t key_event = 0;    // child areas the host answers itself; 0 for those with a handler
};

inline AreaRow whole_gauge_parent(std::uint32_t help_id = 0) { return {MouseRectKind::parent, {}, cursor::none, help_id}; }

inline AreaRow handler_area(PixelBox box, std::int32_t cursor, std::uint32_t mouse_flags) {
    return {MouseRectKind::child, box, cursor, 0, mouse_flags, 0};
}

inline AreaRow sending_area(PixelBox box, std::int32_t cursor, std::uint32_t mouse_flags, std::uint32_t key_event) {
    return {MouseRectKind::child, box, cursor, 0, mouse_flags, key_event};
}

inline AreaRow parent_end() { return {MouseRectKind::end_of_parent}; }

// The list as declared, then its end record: kind 0, cursor -1, every other word 0.
inline void check_mouse_areas(const host::GaugeDecl& gauge, const std::vector<AreaRow>& rows) {
    REQUIRE(gauge.mouse_areas.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CAPTURE(i);
        const host::MouseAreaDecl& area = gauge.mouse_areas[i];
        const AreaRow& row = rows[i];
        CHECK(area.kind == row.kind);
        CHECK(area.box.x == row.box.x);
        CHECK(area.box.y == row.box.y);
        CHECK(area.box.width == row.box.width);
        CHECK(area.box.height == row.box.height);
        CHECK(area.cursor == row.cursor);
        CHECK(area.help_id == row.help_id);
        CHECK(area.mouse_flags == row.mouse_flags);
        CHECK(area.event_id == row.key_event);
        const bool has_handler = area.record->action.handler != nullptr;
        CHECK(has_handler == (row.kind == MouseRectKind::child && row.key_event == 0));
        CHECK(area.record->tooltip_args == nullptr);
    }
    const MouseRect& end = gauge.mouse_areas.back().record[1];
    CHECK(end.kind == MouseRectKind::end_of_list);
    CHECK(end.cursor == -1);
    CHECK(end.help_id == 0);
    CHECK(end.mouse_flags == 0);
    CHECK(end.event_id == 0);
    CHECK((end.action.handler == nullptr));
    CHECK(end.tooltip_args == nullptr);
}

}  // namespace test
