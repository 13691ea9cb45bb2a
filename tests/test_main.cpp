// doctest's header is already in, through doctest_strings.h ahead of every test source, so
// its implementation is asked for by name as well.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
