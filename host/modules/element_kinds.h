#pragma once
// The element kinds as the host knows them, one row each: the name the listings use, how
// much of the record the host reads and where it may lie, and the element's channels. The declaration reader
// checks every channel's callback, the runtime refreshes every channel's token, and the
// listing prints them, all from this one table.
#include <array>
#include <cstddef>

#include "framework/description_model.h"

namespace host {

// One input of an element: a token the host refreshes before the update, and the
// callback, if any, whose result stands in for the token's value.
struct Channel {
    const char* name;  // "value", "x", "y", "rotation"
    TokenVar* token_var;
    ElementCallback callback;
};

// An element has at most three channels; a fixed array keeps the update free of
// allocation.
struct Channels {
    std::array<Channel, 3> items{};
    std::size_t count = 0;

    const Channel* begin() const { return items.data(); }
    const Channel* end() const { return items.data() + count; }
    const Channel& operator[](std::size_t i) const { return items[i]; }
};

struct ElementKindRow {
    ElementKind kind;
    const char* name;
    std::size_t record_size;
    std::size_t record_alignment;
    Channels (*channels)(ElementHeader* element);
};

// Whether the kind number is one the host knows.
bool is_element_kind(std::uint32_t number);

// The row of a kind; HostError for a kind the host does not know.
const ElementKindRow& element_kind(ElementKind kind);

}  // namespace host
