#pragma once
// Which windows of a panel are open, as the simulator keeps it: those marked visible when
// the aircraft loads, and whichever the host's window keys have opened or closed since.
// A gauge in a closed window is neither updated nor clickable; the modules rely on it (a
// switch's flag keeps its last value while its gauge is not updated).
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/formats/panel_config.h"
#include "host/runtime/host_services.h"

namespace host {

// The key events with which the panel's buttons call up a window, and the window's ident.
struct WindowKey {
    std::uint32_t key_event;
    std::string_view ident;
};
inline constexpr WindowKey window_keys[] = {{0x10174, "SWITCH_PANEL"}, {0x10173, "CENTRE_PANEL"}};

class PanelWindows {
public:
    // Answers the window keys sent through these host services from now on.
    PanelWindows(const PanelConfig& config, HostServices& services);
    ~PanelWindows();
    PanelWindows(const PanelWindows&) = delete;
    PanelWindows& operator=(const PanelWindows&) = delete;

    bool is_open(const PanelWindow& window) const;
    // How many times the window has opened (1 for one visible from the start): a gauge
    // updated at an earlier opening has not been updated since the window opened again.
    std::uint64_t openings(const PanelWindow& window) const;
    void open(const PanelWindow& window);
    // Opens a closed window with this ident, closes an open one.
    void toggle(std::string_view ident);

private:
    std::size_t index_of(const PanelWindow& window) const;

    const PanelConfig& config_;
    HostServices& services_;
    void set_open(std::size_t index, bool open);

    std::vector<bool> open_;  // by position in the configuration
    std::vector<std::uint64_t> openings_;
};

}  // namespace host
