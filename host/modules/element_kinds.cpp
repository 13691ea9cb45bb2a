/*
 * Keeps one row per element kind, at the index equal to its kind number, giving the listing name,
 * how many bytes of the record the host reads and where it may lie, and a function that lists the
 * element's channels. Each channel function views the header as its kind's record through
 * element_as and returns pointers to that record's token variables alongside its callbacks. A
 * compile-time check holds the rows in kind order, which lets element_kind index the table
 * directly and reject anything past its end with a HostError.
 */
#include "host/modules/element_kinds.h"

#include <iterator>
#include <string>

#include "host/formats/host_error.h"

namespace host {

namespace {

Channels static_image_channels(ElementHeader* h) {
    // A static image has a token but no callback, so the host refreshes the token and nothing
    // stands in for its value.
    return {{{{"value", &element_as<StaticImageElement>(h).token_var, nullptr}}}, 1};
}

Channels needle_channels(ElementHeader* h) {
    auto& needle = element_as<NeedleElement>(h);
    return {{{{"value", &needle.token_var, needle.callback}}}, 1};
}

// Only the first token of a text element has a callback; the host refreshes all three.
Channels text_channels(ElementHeader* h) {
    auto& text = element_as<StringElement>(h);
    return {{{{"value", &text.token_vars[0], text.callback},
              {"second", &text.token_vars[1], nullptr},
              {"third", &text.token_vars[2], nullptr}}},
            3};
}

Channels slider_channels(ElementHeader* h) {
    auto& slider = element_as<SliderElement>(h);
    // The count must match the entries given; slots past it stay value-initialized and begin/end
    // never reach them.
    return {{{{"x", &slider.x_token_var, slider.x_callback}, {"y", &slider.y_token_var, slider.y_callback}}}, 2};
}

Channels icon_channels(ElementHeader* h) {
    auto& icon = element_as<IconElement>(h);
    return {{{{"value", &icon.token_var, icon.callback}}}, 1};
}

Channels moving_image_channels(ElementHeader* h) {
    auto& image = element_as<MovingImageElement>(h);
    return {{{{"x", &image.x_token_var, image.x_callback}, {"y", &image.y_token_var, image.y_callback}}}, 2};
}

Channels sprite_channels(ElementHeader* h) {
    auto& sprite = element_as<SpriteElement>(h);
    return {{{{"x", &sprite.x_token_var, sprite.x_callback},
              {"y", &sprite.y_token_var, sprite.y_callback},
              {"rotation", &sprite.rotation_token_var, sprite.rotation_callback}}},
            3};
}

// In kind-number order. The icon record of the older header version ends at its
// callback, so the host reads no further.
constexpr ElementKindRow element_kinds[] = {
    {ElementKind::static_image, "static image", sizeof(StaticImageElement), alignof(StaticImageElement), static_image_channels},
    {ElementKind::needle, "needle", sizeof(NeedleElement), alignof(NeedleElement), needle_channels},
    {ElementKind::string, "text", sizeof(StringElement), alignof(StringElement), text_channels},
    {ElementKind::slider, "slider", sizeof(SliderElement), alignof(SliderElement), slider_channels},
    {ElementKind::icon, "icon", offsetof(IconElement, callback) + sizeof(ElementCallback), alignof(IconElement), icon_channels},
    {ElementKind::moving_image, "moving image", sizeof(MovingImageElement), alignof(MovingImageElement), moving_image_channels},
    {ElementKind::sprite, "sprite", sizeof(SpriteElement), alignof(SpriteElement), sprite_channels},
};

// Fails if any row sits at an index other than its kind number; swapping the first two rows would
// put kind 1 at index 0 and stop the build.
constexpr bool rows_in_kind_order() {
    for (std::size_t i = 0; i < std::size(element_kinds); ++i)
        if (static_cast<std::size_t>(element_kinds[i].kind) != i) return false;
    return true;
}
static_assert(rows_in_kind_order());

}  // namespace

// With rows numbered from zero without gaps, a number is known exactly when it is below the row
// count, so 7 is unknown with seven rows.
bool is_element_kind(std::uint32_t number) { return number < std::size(element_kinds); }

const ElementKindRow& element_kind(ElementKind kind) {
    const auto number = static_cast<std::uint32_t>(kind);
    if (!is_element_kind(number)) throw HostError("unknown element kind " + std::to_string(number));
    return element_kinds[number];
}

}  // namespace host
