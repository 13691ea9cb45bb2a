#pragma once
// Numbers as a user types them (on the command line, in a scenario) and as the host shows
// ids back. Every parser takes the whole word or throws HostError naming the word.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// 0x102C1: key events, help ids, flags, packed decimal digits, addresses and offsets in a
// file read best in hexadecimal.
std::string hex(std::uint64_t value);

// A decimal number (nan, inf and -inf included), or 0x and hexadecimal digits.
double parse_number(std::string_view word);

// A whole number from low to high, written either way.
std::uint32_t parse_whole(std::string_view word, std::uint32_t low, std::uint32_t high);

// A whole number as files, options and addresses write it: decimal digits, '-' before a
// negative one, the whole word, within the type; nothing for any other word, for the
// caller to say what it wanted.
template <std::integral Whole>
std::optional<Whole> decimal_whole(std::string_view word) {
    Whole value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// A host token id: 0 means none, and the simulator's ids are small numbers.
constexpr std::uint32_t largest_token = 0xFFFF;
std::uint32_t parse_token(std::string_view word);

}  // namespace host
