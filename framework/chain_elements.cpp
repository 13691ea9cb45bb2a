/*
 * Walks n steps down an element chain through each first child, then sets or clears image flag
 * bits on the element reached; the flag change is skipped if the chain ends early.
 */
#include "framework/chain_elements.h"

ElementHeader* FindChainElement(ElementHeader* element, std::uint32_t n) {
    // With n = 0 the given element comes back unchanged. A null next list and a null first entry
    // both end the walk.
    for (std::uint32_t step = 0; element != nullptr && step < n; ++step)
        element = element->next != nullptr ? element->next[0] : nullptr;
    return element;
}

void SetChainElementFlags(ElementHeader* element, std::uint32_t n, std::uint32_t bits) {
    if (ElementHeader* found = FindChainElement(element, n)) found->image_flags |= bits;
}

void ClearChainElementFlags(ElementHeader* element, std::uint32_t n, std::uint32_t bits) {
    if (ElementHeader* found = FindChainElement(element, n)) found->image_flags &= ~bits;
}
