#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
// The host's fault barrier owns the fault signals; doctest would put its own crash handler
// in their place around each test case. A crash still ends the program with the signal
// (natively, with the sanitizers' report).
#define DOCTEST_CONFIG_NO_POSIX_SIGNALS
#include <doctest/doctest.h>
