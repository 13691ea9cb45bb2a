#pragma once
// Panels as the host shows them: every gauge of a panel configuration, started and
// updated together, drawn window by window; and contact sheets of gauges.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "host/formats/panel_config.h"
#include "host/runtime/panel_windows.h"
#include "host/drawing/renderer.h"

namespace host {

// Where modules are found: <module_dir>/<module file name>.
struct ModuleSource {
    std::string module_dir = "out/modules";
};

// A module loaded by name (or from its file), with its bitmaps.
struct LoadedModule {
    std::unique_ptr<Module> module;
    std::unique_ptr<BitmapLibrary> bitmaps;
};
LoadedModule load_module_by_name(const std::string& name_or_file, const ModuleSource& source, HostServices& services);

class Panel {
public:
    // Loads each module the configuration names once (its name in any case, as Windows
    // finds files) and starts every gauge, window by window in entry order. A module that
    // is not there and a gauge the module lacks are left out with a warning, as the
    // simulator leaves them out; a module that is there but does not load is an error
    // naming the configuration's file and line.
    Panel(PanelConfig config, const ModuleSource& source, HostServices& services);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const PanelConfig& config() const { return config_; }
    // "<file>:<line>: ..." for each gauge left out.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Every gauge in an open window, in the order it was started.
    void update();
    // The first gauge placed under that name, or nullptr.
    Gauge* find(std::string_view gauge_name);
    // A placed gauge the mouse can reach; a HostError when it is not placed or its window
    // is closed.
    Gauge& reachable(std::string_view gauge_name);
    // A mouse event on a reachable gauge's child area (Gauge::click).
    std::optional<std::uint32_t> click(std::string_view gauge_name, std::size_t child_area, std::uint32_t mouse_flags,
                                       int held_repeats = 0);

    PanelWindows& windows() { return windows_; }
    // The window of the first gauge placed under that name, or nullptr.
    const PanelWindow* window_of(std::string_view gauge_name) const;

    Picture draw_window(int number);
    // The same on a context, with the window's top-left corner at (x, y).
    void draw_window(cairo_t* cr, int number, double x = 0, double y = 0);
    // The open windows (or every window) on one screen, each where its position puts it
    // (top, middle or bottom row; left, centre or right), the rows one above the other.
    Picture draw_screen(bool every_window);

private:
    struct Placed {
        const PanelWindow* window;
        const PanelGauge* entry;
        Gauge gauge;
        BitmapLibrary* bitmaps;
        SurfaceHandle layer;  // where the gauge is drawn at its own size before scaling
    };
    void draw_window_onto(cairo_t* cr, const PanelWindow& window, double x, double y);

    PanelConfig config_;
    PanelWindows windows_;
    std::map<std::string, LoadedModule> modules_;  // by file
    std::vector<Placed> placed_;  // every window's gauges, windows in order
    std::vector<std::string> warnings_;
};

// Gauges side by side in rows, each at its own size with its name beneath; a gauge
// without its background bitmap is an empty frame.
struct SheetEntry {
    const Gauge* gauge;
    BitmapLibrary* bitmaps;
};
Picture draw_contact_sheet(const std::vector<SheetEntry>& entries, int row_width = 1600);

}  // namespace host
