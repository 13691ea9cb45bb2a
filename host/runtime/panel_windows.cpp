/*
 * Keeps one open flag and one opening count for each configured window, both indexed by the
 * window's position in the configuration. The constructor installs a key-event callback on the
 * host services that toggles windows by ident. The destructor clears that callback, so the
 * services never call into a destroyed object.
 */
#include "host/runtime/panel_windows.h"

namespace host {

PanelWindows::PanelWindows(const PanelConfig& config, HostServices& services)
    : config_(config), services_(services) {
    for (const PanelWindow& window : config_.windows) {
        open_.push_back(window.visible);
        openings_.push_back(window.visible ? 1 : 0);
    }
    services_.on_panel_key_event = [this](std::uint32_t key_event) {
        for (const WindowKey& key : window_keys)
            if (key.key_event == key_event) toggle(key.ident);
    };
}

PanelWindows::~PanelWindows() { services_.on_panel_key_event = nullptr; }

std::size_t PanelWindows::index_of(const PanelWindow& window) const {
    // Pointer arithmetic: the window must be an element of config_.windows itself, not a copy, for
    // the index to mean anything.
    return static_cast<std::size_t>(&window - config_.windows.data());
}

bool PanelWindows::is_open(const PanelWindow& window) const { return open_.at(index_of(window)); }

std::uint64_t PanelWindows::openings(const PanelWindow& window) const { return openings_.at(index_of(window)); }

void PanelWindows::set_open(std::size_t index, bool open) {
    // Only a change from closed to open counts as an opening, so opening an open window twice adds
    // nothing.
    if (open && !open_.at(index)) ++openings_[index];
    open_[index] = open;
}

void PanelWindows::open(const PanelWindow& window) { set_open(index_of(window), true); }

void PanelWindows::toggle(std::string_view ident) {
    for (std::size_t i = 0; i < config_.windows.size(); ++i)
        if (config_.windows[i].ident == ident) set_open(i, !open_[i]);
}

}  // namespace host
