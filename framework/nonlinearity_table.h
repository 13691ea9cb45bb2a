#pragma once
// A needle's nonlinearity table as one value. Each dial's table is written once, in its
// module's dial_tables.h: the module copies it into the record its needle points to, and
// the art generator draws the dial's marks from it, so a needle points at its numbers.
#include <cstddef>
#include <cstdint>

#include "framework/description_model.h"

template <std::size_t PointCount>
struct NonlinearityTable {
    NonlinearityPoint points[PointCount];
    static constexpr std::uint32_t count = PointCount;
};

// A table from its points, counted by the compiler.
template <std::size_t PointCount>
constexpr NonlinearityTable<PointCount> nonlinearity_table(const NonlinearityPoint (&points)[PointCount]) {
    NonlinearityTable<PointCount> table = {};
    for (std::size_t i = 0; i < PointCount; ++i) table.points[i] = points[i];
    return table;
}
