// Any text as a scenario against the real modules: it runs or stops with one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "host/host_error.h"
#include "host/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    try {
        host::run_scenario("fuzz.scenario", script, {.module_dir = PANEL_MODULE_DIR}, out);
    } catch (const host::HostError& e) {
        if (std::string(e.what()).find('\n') != std::string::npos) std::abort();
    }
    return 0;
}
