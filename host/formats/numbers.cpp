/*
 * Turns typed words into numbers and ids back into text. parse_whole and parse_token are built on
 * parse_number and replace its message with one that states the range wanted.
 */
#include "host/formats/numbers.h"

#include <charconv>
#include <cmath>

#include "host/formats/host_error.h"

namespace host {

std::string hex(std::uint64_t value) {
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    std::string digits(text, end);
    // to_chars writes lowercase hexadecimal digits; they are raised so that 0x102c1 shows as
    // 0x102C1.
    for (char& c : digits) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    return "0x" + digits;
}

double parse_number(std::string_view word) {
    // The lambda is declared to return double so each failing path can read return fail(); it
    // always throws.
    const auto fail = [&]() -> double { throw HostError(quoted_text(word) + " is not a number"); };
    // The hexadecimal form takes no sign and no fraction: 0x1F is 31, and 0x alone fails.
    if (word.starts_with("0x") || word.starts_with("0X")) {
        const std::string_view digits = word.substr(2);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return fail();
        return static_cast<double>(value);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Past the doubles (1e999) is as much a slip as a letter.
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return fail();
    return value;
}

std::uint32_t parse_whole(std::string_view word, std::uint32_t low, std::uint32_t high) {
    double value = 0;
    try {
        value = parse_number(word);
    } catch (const HostError&) {
        // NaN fails the range test below, so a word that is not a number gets the same message as
        // one out of range.
        value = NAN;
    }
    // Hexadecimal and exponent forms pass when the value is whole: 0x10 is 16 and 1e3 is 1000, but
    // 2.5 fails.
    if (!(value >= low && value <= high) || value != std::floor(value))
        throw HostError(quoted_text(word) + " is not a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
    return static_cast<std::uint32_t>(value);
}

std::uint32_t parse_token(std::string_view word) {
    try {
        return parse_whole(word, 1, largest_token);
    } catch (const HostError&) {
        throw HostError(quoted_text(word) + " is not a token: tokens are 1 to " + std::to_string(largest_token));
    }
}

}  // namespace host
