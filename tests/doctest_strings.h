#pragma once
// Included ahead of every test source (tests/CMakeLists.txt): a captured or compared C
// string prints as its text, not as its address, so a failing row of a table names itself.
// Only the printing changes; comparisons of char pointers still compare the pointers.
#include <doctest/doctest.h>

namespace doctest {

template <>
struct StringMaker<const char*> {
    static String convert(const char* text) { return text ? String("\"") + text + "\"" : String("nullptr"); }
};

template <>
struct StringMaker<char*> {
    static String convert(const char* text) { return StringMaker<const char*>::convert(text); }
};

}  // namespace doctest
