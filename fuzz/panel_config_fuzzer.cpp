// Any text as a panel configuration: it is read or refused with one line naming the file
// and line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/formats/host_error.h"
#include "host/formats/panel_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        host::parse_panel_config(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.cfg");
    } catch (const host::HostError& e) {
        const std::string message = e.what();
        if (message.find('\n') != std::string::npos || !message.starts_with("fuzz.cfg")) std::abort();
    }
    return 0;
}
