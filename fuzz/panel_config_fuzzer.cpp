// Any text as a panel configuration, the whole way: it is read or refused with one line
// naming the file and line; what is read is loaded (the real modules, by the names it
// gives), updated and drawn, window by window and as a screen, or refused the same way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/drawing/panel_render.h"
#include "host/formats/host_error.h"
#include "host/formats/panel_config.h"
#include "host/runtime/host_services.h"

namespace {

// Drawing a screen of the largest windows takes a good part of a second and finds
// nothing a small one does not; such panels are read and loaded but not drawn.
constexpr long long most_pixels_drawn = 1 << 20;

void check_one_line(const host::HostError& e) {
    const std::string message = e.what();
    if (message.find('\n') != std::string::npos || !message.starts_with("fuzz.cfg")) {
        std::fprintf(stderr, "not one line naming the panel file: %s\n", message.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::PanelConfig config;
    try {
        config = host::parse_panel_config(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.cfg");
    } catch (const host::HostError& e) {
        check_one_line(e);
        return 0;
    }
    long long pixels = 0;
    for (const host::PanelWindow& window : config.windows) pixels += 1LL * window.width * window.height;
    host::HostServices services;
    try {
        host::Panel panel(std::move(config), host::ModuleSource{PANEL_MODULE_DIR}, services);
        panel.update();
        if (pixels > most_pixels_drawn) return 0;
        host::PanelDrawing drawing(panel);
        for (const host::PanelWindow& window : panel.config().windows) drawing.draw_window(window.number);
        drawing.draw_screen(true);
    } catch (const host::HostError& e) {
        check_one_line(e);
    }
    return 0;
}
