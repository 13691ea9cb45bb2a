#include "host/formats/cockpit_state.h"

#include <sstream>

#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"

namespace host {

namespace {

std::vector<std::string> words_of(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

CockpitState parse_cockpit_state(std::string_view text, const std::string& path) {
    CockpitState state;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        try {
            const std::vector<std::string> words = words_of(line);
            if (words.empty()) continue;
            if (words[0] == "click") {
                if (words.size() != 3) throw HostError("expected click GAUGE AREA");
                state.clicks.push_back({words[1], parse_whole(words[2], 0, 0xFFFF), where});
            } else {
                if (words.size() != 2) throw HostError("expected TOKEN VALUE or click GAUGE AREA");
                state.tokens.emplace_back(parse_token(words[0]), parse_number(words[1]));
            }
        } catch (const HostError& e) {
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
