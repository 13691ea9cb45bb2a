#pragma once
// A panel as the host runs it: the modules its configuration names, each loaded once, and
// every gauge it places, started and updated together; which of its windows are open;
// mouse events on its gauges. Drawing it is the drawing layer's (PanelDrawing).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/panel_config.h"
#include "host/modules/module.h"
#include "host/runtime/gauge_runtime.h"
#include "host/runtime/host_services.h"
#include "host/runtime/panel_windows.h"

namespace host {

// Where modules are found: <module_dir>/<module file name>.
struct ModuleSource {
    std::string module_dir = "out/modules";
};

// A module loaded by name (or from its file) and started.
std::unique_ptr<Module> load_module_by_name(const std::string& name_or_file, const ModuleSource& source,
                                            HostServices& services);

class Panel {
public:
    // Loads each module the configuration names once (its name in any case, as Windows
    // finds files) and starts every gauge, window by window in entry order. A module that
    // is not there and a gauge the module lacks are left out with a warning, as the
    // simulator leaves them out; a module that is there but does not load, or a module
    // name that is a path, is an error naming the configuration's file and line.
    Panel(PanelConfig config, const ModuleSource& source, HostServices& services);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const PanelConfig& config() const { return config_; }
    // "<file>:<line>: ..." for each gauge left out.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Every gauge in an open window, in the order it was started; the gauges of a stopped
    // module are left as they stood.
    void update();
    // The gauges of windows opened since their last update, updated now: as in the
    // simulator, a window's gauges are updated before it is first drawn. Every drawing of
    // the panel asks for it first. True when it updated any.
    bool update_newly_opened();
    // The line of each module stopped by a fault in starting or updating its gauges, in order.
    const std::vector<std::string>& faults() const { return faults_; }
    // The first gauge placed under that name, or nullptr.
    Gauge* find(std::string_view gauge_name);
    // A placed gauge the mouse can reach; a HostError when it is not placed or its window
    // is closed.
    Gauge& reachable(std::string_view gauge_name);
    // A mouse event on a reachable gauge's child area (Gauge::click).
    std::optional<std::uint32_t> click(std::string_view gauge_name, std::size_t child_area, std::uint32_t mouse_flags,
                                       int held_repeats = 0);

    PanelWindows& windows() { return windows_; }
    const PanelWindows& windows() const { return windows_; }
    // The window of the first gauge placed under that name, or nullptr.
    const PanelWindow* window_of(std::string_view gauge_name) const;

    // Each placed gauge, windows in order, each window's in entry order.
    struct Placed {
        const PanelWindow* window;
        const PanelGauge* entry;
        Gauge gauge;
        const Module* module;
        std::uint64_t updated_at_opening = 0;  // the window's openings() at its last update
    };
    std::vector<Placed>& placed() { return placed_; }

private:
    void update(Placed& placed);
    template <typename Call>
    void run_gauge(Call&& call);

    PanelConfig config_;
    PanelWindows windows_;
    std::map<std::string, std::unique_ptr<Module>> modules_;  // by file
    std::vector<Placed> placed_;  // made whole before the first gauge starts, never moved after
    std::vector<std::string> warnings_;
    std::vector<std::string> faults_;
};

}  // namespace host
