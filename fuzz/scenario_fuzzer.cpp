// Any text as a scenario against the real modules: it runs or stops with one line. Its
// snapshots are drawn and written, as pictures of a run are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "host/formats/host_error.h"
#include "host/formats/text.h"
#include "host/scenario/scenario.h"

#include <unistd.h>

namespace {

// A folder of the fuzzer's own for the pictures, made once.
const std::string& picture_folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/scenario-fuzzer-pictures-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        return std::string(name);
    }();
    return folder;
}

// A script may rightly ask for days of updates ("update 4000000000", "wait 86400"), a
// long held click or many loads, which would stall the fuzzer without finding anything
// new. Scripts whose lines with update, wait or hold ask for more than this many steps
// in all, or that load more than a few modules, are passed over. Every number on such a
// line counts, so the estimate errs on the side of passing over.
constexpr double most_steps = 2000;
constexpr std::size_t most_loads = 4;

bool asks_for_too_much(std::string_view script) {
    double steps = 0;
    std::size_t loads = 0;
    for (const std::string_view text_line : host::text_lines(script)) {
        const std::string line(text_line);
        for (std::size_t at = line.find("load"); at != std::string::npos; at = line.find("load", at + 1)) ++loads;
        const bool waits = line.find("wait") != std::string::npos;
        if (!waits && line.find("update") == std::string::npos && line.find("hold") == std::string::npos) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            std::erase(word, '"');
            char* rest = nullptr;
            const double number = std::strtod(word.c_str(), &rest);
            if (rest == word.c_str() || *rest != '\0') continue;
            if (number > 0) steps += waits ? number * 18 : number;
        }
        if (!(steps <= most_steps) || loads > most_loads) return true;
    }
    return loads > most_loads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (asks_for_too_much(text)) return 0;
    std::istringstream script(text);
    std::ostringstream out;
    try {
        host::run_scenario("fuzz.scenario", script, {.module_dir = PANEL_MODULE_DIR, .picture_dir = picture_folder()},
                           out);
    } catch (const host::HostError& e) {
        if (std::string(e.what()).find('\n') != std::string::npos) std::abort();
    }
    return 0;
}
