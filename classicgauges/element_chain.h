#pragma once
// Every gauge of this module is a chain: each element has at most one child, and the
// gauge callbacks find elements by their place in it.
#include "framework/description_model.h"

// The `next` list of an element whose one child is Child: the child, then the null word.
// Elsewhere child lists are named `ElementList`s; the chains written with this template
// keep it, since the compiler lays its instances out apart from named lists and the
// shipped module's bytes must not move.
template <auto& Child>
constinit ElementList child_list = {&Child.header, nullptr};
