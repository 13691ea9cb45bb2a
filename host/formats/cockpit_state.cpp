/*
 * Parses a cockpit state text line by line. words_of drops everything from '#' on and splits the
 * rest on whitespace. A line that starts with click becomes a StateClick, and any other non-empty
 * line becomes a StateToken; each entry keeps its FILE:LINE.
 */
#include "host/formats/cockpit_state.h"

#include <sstream>

#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/formats/text.h"

namespace host {

namespace {

std::vector<std::string> words_of(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The gauge word is split at its first '!', and both sides must be non-empty: mainpanel!gauge
// passes, while !gauge and mainpanel! fail. The area must be 0 to 0xFFFF.
StateClick click_of(const std::vector<std::string>& words, const std::string& where) {
    if (words.size() != 3) throw HostError("expected click MODULE!GAUGE AREA");
    const std::size_t bang = words[1].find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == words[1].size())
        throw HostError("a click names its gauge as MODULE!GAUGE, not " + quoted_text(words[1]));
    return {words[1].substr(0, bang), words[1].substr(bang + 1), parse_whole(words[2], 0, 0xFFFF), where};
}

}  // namespace

CockpitState parse_cockpit_state(std::string_view text, const std::string& path) {
    CockpitState state;
    int number = 0;
    for (const std::string_view line : text_lines(text)) {
        // Lines are counted from 1, including blank and comment lines, so the number matches the
        // file.
        const std::string where = path + ":" + std::to_string(++number);
        try {
            const std::vector<std::string> words = words_of(line);
            if (words.empty()) continue;
            if (words[0] == "click") {
                state.clicks.push_back(click_of(words, where));
            } else {
                if (words.size() != 2) throw HostError("expected TOKEN VALUE or click MODULE!GAUGE AREA");
                state.tokens.push_back({parse_token(words[0]), parse_number(words[1]), where});
            }
        } catch (const HostError& e) {
            // Errors from the parsers carry no position, so each one is thrown again with
            // FILE:LINE in front.
            throw HostError(where + ": " + e.what());
        }
    }
    return state;
}

CockpitState read_cockpit_state(const std::string& path) {
    // A state is a few dozen lines; a megabyte is far more than any needs.
    const std::vector<std::uint8_t> bytes = read_input_file(path, "cockpit state", 1u << 20);
    return parse_cockpit_state(std::string(bytes.begin(), bytes.end()), path);
}

}  // namespace host
