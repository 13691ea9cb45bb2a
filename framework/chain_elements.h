#pragma once
// Elements addressed by their place in a chain: element 0 is the given one, element
// k + 1 the first child of element k.
#include "framework/description_model.h"

// Null when the element is null or the chain ends before n steps.
ElementHeader* FindChainElement(ElementHeader* element, std::uint32_t n);
void SetChainElementFlags(ElementHeader* element, std::uint32_t n, std::uint32_t bits);
void ClearChainElementFlags(ElementHeader* element, std::uint32_t n, std::uint32_t bits);
