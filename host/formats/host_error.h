#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// Text from files and modules as it may stand in a one-line message: control characters
// (a newline, a NUL, escape sequences, DEL) and bytes that are not UTF-8 shown as \n,
// \t, \r or \xNN. With a limit, at most that many characters (an escape counting as
// one) are shown, and "..." stands for the rest.
inline std::string one_line(std::string_view text, std::size_t most_characters = std::string_view::npos) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The length of the well-formed UTF-8 sequence at i, or 0.
    const auto utf8_length = [&](std::size_t i) -> std::size_t {
        const unsigned char lead = byte_at(i);
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4                            ? 4 : 0;
        if (length == 0 || text.size() - i < length) return 0;
        for (std::size_t k = 1; k < length; ++k)
            if ((byte_at(i + k) & 0xC0) != 0x80) return 0;
        return length;
    };
    std::string out;
    out.reserve(std::min(text.size(), most_characters));
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++shown) {
        if (shown == most_characters) return out + "...";
        const unsigned char byte = byte_at(i);
        if (byte >= 0x80) {
            if (const std::size_t length = utf8_length(i)) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        if (byte >= 0x20 && byte < 0x7f) out += text[i];
        else if (byte == '\n') out += "\\n";
        else if (byte == '\t') out += "\\t";
        else if (byte == '\r') out += "\\r";
        else out += {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
        ++i;
    }
    return out;
}

// A file's words or lines as a message quotes them: in quotes, one line, cut after 80
// characters, so that a megabyte line makes a message of one screen line.
inline std::string quoted_text(std::string_view text) { return "'" + one_line(text, 80) + "'"; }

// Every failure the host reports to its user: a bad module, panel file, scenario or
// option. The message is one line that names the file, gauge or line at fault; whatever
// a file or module put in it is escaped, so it stays one line and ends where it should.
struct HostError : std::runtime_error {
    explicit HostError(std::string_view message) : std::runtime_error(one_line(message)) {}
};

// A command line that asks for something impossible, contradictory or unknown: panelhost
// says so with exit status 2, as for any misuse, rather than 1 for a failure.
struct UsageError : HostError {
    using HostError::HostError;
};

}  // namespace host
