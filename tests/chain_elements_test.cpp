// Chain functions: elements addressed by their place in a chain of first children.
#include <doctest/doctest.h>

#include "framework/chain_elements.h"

namespace {

// A chain of four elements whose third also has a second child, off the chain.
struct Chain {
    ElementHeader e[5];
    ElementHeader* const list0[2] = {&e[1], nullptr};
    ElementHeader* const list1[2] = {&e[2], nullptr};
    ElementHeader* const list2[3] = {&e[3], &e[4], nullptr};
    ElementHeader* const empty[1] = {nullptr};
    Chain() {
        e[0].next = list0;
        e[1].next = list1;
        e[2].next = list2;
        e[3].next = empty;  // an empty list ends the chain like a null one
        for (std::uint32_t i = 0; i < 5; ++i) e[i].image_flags = 0x2 | (i << 8);
    }
};

}  // namespace

TEST_CASE("FindChainElement walks first children") {
    Chain chain;
    CHECK(FindChainElement(&chain.e[0], 0) == &chain.e[0]);
    CHECK(FindChainElement(&chain.e[0], 1) == &chain.e[1]);
    CHECK(FindChainElement(&chain.e[0], 3) == &chain.e[3]);
    CHECK(FindChainElement(&chain.e[0], 4) == nullptr);  // the chain ends at an empty list
    CHECK(FindChainElement(&chain.e[0], 0xFFFFFFFF) == nullptr);
    CHECK(FindChainElement(&chain.e[2], 1) == &chain.e[3]);
    CHECK(FindChainElement(&chain.e[4], 1) == nullptr);  // no list at all
    CHECK(FindChainElement(nullptr, 0) == nullptr);
    CHECK(FindChainElement(nullptr, 3) == nullptr);
}

TEST_CASE("set and clear touch only the named bits of the found element") {
    constexpr std::uint32_t hidden = image_flag::hidden;
    Chain chain;
    SetChainElementFlags(&chain.e[0], 2, hidden);
    CHECK(chain.e[2].image_flags == (0x202 | hidden));
    SetChainElementFlags(&chain.e[0], 2, hidden);  // already set: unchanged
    CHECK(chain.e[2].image_flags == (0x202 | hidden));
    ClearChainElementFlags(&chain.e[0], 2, hidden);
    CHECK(chain.e[2].image_flags == 0x202);
    ClearChainElementFlags(&chain.e[0], 2, hidden);  // already clear: unchanged
    CHECK(chain.e[2].image_flags == 0x202);

    // Past the end, or from null, nothing changes anywhere.
    SetChainElementFlags(&chain.e[0], 7, hidden);
    ClearChainElementFlags(&chain.e[0], 7, 0xFFFFFFFF);
    SetChainElementFlags(nullptr, 0, hidden);
    for (std::uint32_t i = 0; i < 5; ++i) CHECK(chain.e[i].image_flags == (0x2 | (i << 8)));
}
