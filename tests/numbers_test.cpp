// Numbers as users type them, one parser for the command line and scenarios alike.
#include <doctest/doctest.h>

#include <cmath>
#include <optional>
#include <string>

#include "host/formats/host_error.h"
#include "host/formats/numbers.h"

// Each word in the table is passed to all three parsers; an empty column means that parser must
// throw HostError, with the exact message checked for parse_number and parse_whole and only the
// error type checked for parse_token.
TEST_CASE("numbers, whole numbers and tokens are read whole or refused") {
    struct Case {
        const char* word;
        std::optional<double> number;         // parse_number, nothing for an error
        std::optional<std::uint32_t> whole;   // parse_whole(word, 0, 100)
        std::optional<std::uint32_t> token;   // parse_token
    };
    // Worked rows: "0x2250" is a number and a token but not a whole number, being above 100; "1e2"
    // is whole because it comes to exactly 100; "0" is whole but not a token; tokens stop at
    // 65535.
    const Case cases[] = {
        {"42", 42, 42, 42},
        {"0x2250", 0x2250, std::nullopt, 0x2250},  // packed decimal digits
        {"0X1f", 31, 31, 31},
        {"1e2", 100, 100, 100},
        {"-1", -1, std::nullopt, std::nullopt},
        {"2.5", 2.5, std::nullopt, std::nullopt},
        {"0", 0, 0, std::nullopt},                  // token 0 means none
        {"65535", 65535, std::nullopt, 65535},
        {"65536", 65536, std::nullopt, std::nullopt},
        {"4000000000", 4e9, std::nullopt, std::nullopt},
        {"-inf", -INFINITY, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt, std::nullopt},
        {"0x1g", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        CAPTURE(c.word);
        // Exact equality is enough here, because every expected value, -INFINITY included, is one
        // the parser produces exactly.
        if (c.number) CHECK(host::parse_number(c.word) == *c.number);
        else CHECK_THROWS_WITH_AS(host::parse_number(c.word), ("'" + std::string(c.word) + "' is not a number").c_str(),
                                  host::HostError);
        if (c.whole) CHECK(host::parse_whole(c.word, 0, 100) == *c.whole);
        else CHECK_THROWS_WITH_AS(host::parse_whole(c.word, 0, 100),
                                  ("'" + std::string(c.word) + "' is not a whole number from 0 to 100").c_str(),
                                  host::HostError);
        if (c.token) CHECK(host::parse_token(c.word) == *c.token);
        else CHECK_THROWS_AS(host::parse_token(c.word), host::HostError);
    }
    // NaN is checked on its own, since it compares unequal even to itself and could not be a table
    // row.
    CHECK(std::isnan(host::parse_number("nan")));
    // hex writes upper-case digits after "0x" with no leading zeros, so 0 becomes "0x0".
    CHECK(host::hex(0x102C1) == "0x102C1");
    CHECK(host::hex(0) == "0x0");
    CHECK(host::hex(0xFFFFFFFF) == "0xFFFFFFFF");
}

TEST_CASE("whole numbers as files and options write them: decimal digits, the whole word, within the type") {
    struct Case {
        const char* word;
        std::optional<long long> as_int, as_unsigned;
    };
    // decimal_whole is stricter than parse_whole: only plain decimal digits with an optional minus
    // sign, and the range comes from the target type, so 2147483648 fits std::uint32_t but not
    // int, and -16384 fits only int.
    const Case cases[] = {
        {"0", 0, 0},
        {"8018", 8018, 8018},
        {"-16384", -16384, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648},
        {"4294967295", std::nullopt, 4294967295},
        {"4294967296", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"5x", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1e2", std::nullopt, std::nullopt},
        {"2.0", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.word));
        const auto as_int = host::decimal_whole<int>(c.word);
        const auto as_unsigned = host::decimal_whole<std::uint32_t>(c.word);
        // Presence is checked first, and the value is only compared when both optionals hold one,
        // so an empty result is never dereferenced.
        CHECK(as_int.has_value() == c.as_int.has_value());
        if (as_int && c.as_int) CHECK(*as_int == *c.as_int);
        CHECK(as_unsigned.has_value() == c.as_unsigned.has_value());
        if (as_unsigned && c.as_unsigned) CHECK(*as_unsigned == *c.as_unsigned);
    }
}
