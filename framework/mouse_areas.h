#pragma once
// Builders for a gauge's mouse-area list, so that the list reads like its table:
// parents open a region, children and tooltips belong to the innermost open one.
#include "framework/description_model.h"

// A parent area; the empty box means the whole gauge.
constexpr MouseRect parent_area(PixelBox box = {}, std::uint32_t help_id = 0) {
    return {.kind = MouseRectKind::parent, .box = box, .help_id = help_id};
}

constexpr MouseRect child_area(PixelBox box, std::int32_t cursor, std::uint32_t mouse_flags,
                               MouseHandler handler) {
    return {.kind = MouseRectKind::child, .box = box, .cursor = cursor,
            .mouse_flags = mouse_flags, .action = {.handler = handler}};
}

// A child area without a handler: the host sends the key event itself.
constexpr MouseRect child_area_sending(PixelBox box, std::int32_t cursor, std::uint32_t mouse_flags,
                                       std::uint32_t key_event) {
    return {.kind = MouseRectKind::child, .box = box, .cursor = cursor,
            .mouse_flags = mouse_flags, .event_id = key_event};
}

template <std::size_t ArgCount>
constexpr MouseRect tooltip(const char* text, const TooltipArg (&args)[ArgCount]) {
    return {.kind = MouseRectKind::tooltip, .event_id = ArgCount,
            .action = {.tooltip_text = text}, .tooltip_args = args};
}

constexpr MouseRect tooltip(const char* text) {
    return {.kind = MouseRectKind::tooltip, .action = {.tooltip_text = text}};
}

constexpr MouseRect end_of_parent() { return {.kind = MouseRectKind::end_of_parent}; }

constexpr MouseRect end_of_list() { return {.kind = MouseRectKind::end_of_list}; }
