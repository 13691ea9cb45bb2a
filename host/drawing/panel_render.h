#pragma once
// Panels as the host shows them: every gauge of a panel configuration, started and
// updated together, drawn window by window; and contact sheets of gauges.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/formats/panel_config.h"
#include "host/drawing/renderer.h"
#include "host/runtime/panel_windows.h"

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

// How a panel is drawn: at what scale of its panel pixels, and in what light.
struct DrawSettings {
    double scale = 1;
    Lighting lighting;
    bool operator==(const DrawSettings&) const = default;
};

// The largest picture this host draws: 8192 pixels a side and 16 megapixels (64 MiB),
// room for a cockpit 4K and more wide. And the smallest scale, below which a gauge is
// less than a pixel.
inline constexpr int largest_picture_side = 8192;
inline constexpr double largest_picture_pixels = 16 << 20;
inline constexpr double smallest_scale = 0.01;

// Which windows take room on a screen: those shown, or every one the panel has (so that a
// window called up later does not change the screen's size).
enum class ScreenLayout { shown_windows, every_window };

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
    // Every gauge in an open window, in the order it was started; the gauges of a stopped
    // module are left as they stood.
    void update();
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

    // Each placed gauge as the live cockpit sees it, windows in order: where it is placed,
    // the size the panel draws it at, and its bitmaps.
    struct PlacedGauge {
        const PanelWindow* window;
        const PanelGauge* entry;
        Gauge* gauge;
        BitmapLibrary* bitmaps;
        std::optional<PixelSize> size;
    };
    std::vector<PlacedGauge> placed_gauges();
    // The window of the first gauge placed under that name, or nullptr.
    const PanelWindow* window_of(std::string_view gauge_name) const;

    // Scale and light of the pictures from now on. A scale that is no positive number, or
    // that makes a picture larger than the largest, is an error naming the size.
    void set_drawing(const DrawSettings& settings);
    const DrawSettings& drawing() const { return drawing_; }
    // Told which window and gauge is drawn as a window's unchanging picture is drawn (slow at
    // large scales).
    void on_progress(std::function<void(const std::string&)> report) { progress_ = std::move(report); }

    // The window as the gauges' last update left it. Each window keeps its unchanging
    // picture (its background and every gauge's leading static images, scaled once with
    // the best filter) and its last frame; a frame redraws only the gauges whose drawn
    // state changed since, their moving parts resampled once, at their size on the panel.
    const Picture& frame(int number);
    Picture draw_window(int number);
    // The same on a context, with the window's top-left corner at (x, y).
    void draw_window(cairo_t* cr, int number, double x = 0, double y = 0);
    // The open windows (or every window) on one screen, each where its position puts it
    // (top, middle or bottom row; left, centre or right), the rows one above the other.
    Picture draw_screen(bool every_window, ScreenLayout layout = ScreenLayout::shown_windows);
    PixelSize screen_size(bool every_window, ScreenLayout layout = ScreenLayout::shown_windows) const;

    // The next frame of each window redraws every gauge, as though all had moved.
    void redraw_every_gauge();
    // Gauges the last frame redrew.
    std::size_t gauges_redrawn() const { return gauges_redrawn_; }

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool overlaps(const Box& other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
    };
    // What an element looked like when it was last drawn.
    struct DrawnElement {
        std::uint32_t hidden = 0;
        std::int32_t shown_bitmap = 0;
        double angle = 0, x_shift = 0, y_shift = 0;
        std::string text;
        bool operator==(const DrawnElement&) const;
    };
    struct Placed {
        const PanelWindow* window;
        const PanelGauge* entry;
        Gauge gauge;
        BitmapLibrary* bitmaps;
        std::size_t first_moving = 0;        // elements before it are static images, in the window's still
        std::vector<bool> still_hidden;       // their hidden flags when the still was drawn
        std::optional<std::vector<DrawnElement>> drawn;  // the moving elements as last drawn
        Box box;                              // where it is drawn on its window, whole pixels
        cairo_matrix_t placement;             // gauge pixels to window pixels
    };
    struct WindowPictures {
        std::optional<DrawSettings> drawn_with;
        std::optional<Picture> still, frame;
    };
    template <typename Call>
    void run_gauge(Call&& call);
    PixelSize window_size(const PanelWindow& window) const;
    void place(Placed& placed);
    void draw_still(const PanelWindow& window, WindowPictures& pictures);
    void draw_moving(cairo_t* cr, Placed& placed);

    PanelConfig config_;
    PanelWindows windows_;
    std::map<std::string, LoadedModule> modules_;  // by file
    std::vector<Placed> placed_;  // every window's gauges, windows in order
    std::vector<std::string> warnings_;
    std::vector<std::string> faults_;
    DrawSettings drawing_;
    std::map<int, WindowPictures> pictures_;  // by window number
    std::function<void(const std::string&)> progress_;
    std::size_t gauges_redrawn_ = 0;
};

// Gauges side by side in rows, each at its own size with its name beneath; a gauge
// without its background bitmap is an empty frame.
struct SheetEntry {
    const Gauge* gauge;
    BitmapLibrary* bitmaps;
};
Picture draw_contact_sheet(const std::vector<SheetEntry>& entries, int row_width = 1600);

}  // namespace host
