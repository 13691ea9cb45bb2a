#pragma once
// Panels as the host shows them: every gauge of a panel configuration, started and
// updated together, drawn window by window; and contact sheets of gauges.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "host/formats/panel_config.h"
#include "host/drawing/renderer.h"

namespace host {

// Where modules are found: <module_dir>/<module file name>.
struct ModuleSource {
    std::string module_dir = "out/modules";
};

// A module loaded by name, with its bitmaps.
struct LoadedModule {
    std::unique_ptr<Module> module;
    std::unique_ptr<BitmapLibrary> bitmaps;
};
LoadedModule load_module_by_name(const std::string& name, const ModuleSource& source, HostServices& services);

class Panel {
public:
    // Loads each module the configuration names once and starts every gauge, window by
    // window in entry order. A module that does not load is an error naming the
    // configuration's file and line; a gauge the module lacks is left out, as the
    // simulator leaves it out, with a warning.
    Panel(PanelConfig config, const ModuleSource& source, HostServices& services);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const PanelConfig& config() const { return config_; }
    // "<file>:<line>: ..." for each gauge left out.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Every gauge, in the order it was started.
    void update();
    // The first gauge placed under that name, or nullptr.
    Gauge* find(std::string_view gauge_name);

    Picture draw_window(int number);
    // The same on a context, with the window's top-left corner at (x, y).
    void draw_window(cairo_t* cr, int number, double x = 0, double y = 0);
    // The windows on one screen, each where its position puts it (top, middle or bottom
    // row; left, centre or right), the rows one above the other.
    // Besides the visible windows, those whose ident is among the opened ones (called up
    // by the panel's window buttons).
    Picture draw_screen(bool every_window, const std::set<std::string>& opened_idents = {});

private:
    struct Placed {
        const PanelWindow* window;
        const PanelGauge* entry;
        Gauge gauge;
        BitmapLibrary* bitmaps;
        SurfaceHandle layer;  // where the gauge is drawn at its own size before scaling
    };
    void draw_window_onto(cairo_t* cr, const PanelWindow& window, double x, double y);
    Picture new_picture(int width, int height) const;

    PanelConfig config_;
    std::map<std::string, LoadedModule> modules_;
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
