#pragma once
// Panels as the host shows them: a running panel's windows drawn, each gauge from its
// module's bitmaps; and contact sheets of gauges.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/panel_config.h"
#include "host/drawing/renderer.h"
#include "host/runtime/panel.h"

namespace host {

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

class PanelDrawing {
public:
    // Draws the panel's gauges from their modules' bitmaps. The panel outlives the drawing.
    explicit PanelDrawing(Panel& panel);
    PanelDrawing(const PanelDrawing&) = delete;
    PanelDrawing& operator=(const PanelDrawing&) = delete;

    Panel& panel() { return *panel_; }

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
    // The screen is kept, like each window's frame: the boxes its windows' frames redrew are
    // copied onto it, and it is composed anew only when its windows or their places change.
    const Picture& screen_frame(bool every_window, ScreenLayout layout = ScreenLayout::shown_windows);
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
    struct Placed {
        Panel::Placed* placed;
        BitmapLibrary* bitmaps;
        std::size_t first_moving = 0;        // elements before it are static images, in the window's still
        std::vector<bool> still_hidden;       // their hidden flags when the still was drawn
        std::optional<std::vector<DrawnElement>> drawn;  // the moving elements as last drawn
        Box box;                              // where it is drawn on its window, whole pixels
        cairo_matrix_t placement;             // gauge pixels to window pixels
        ResampledParts resampled;             // its parts that never turn, at the placement
    };
    struct WindowPictures {
        std::optional<DrawSettings> drawn_with;
        std::optional<Picture> still, frame;
        std::vector<Box> changed;  // boxes of the frame redrawn since the screen last took them
        bool all_changed = true;   // or the whole frame
    };
    struct ScreenPicture {
        std::optional<Picture> picture;
        std::vector<std::pair<int, std::array<int, 2>>> windows;  // window numbers and places laid out
        DrawSettings drawn_with;
    };
    PixelSize window_size(const PanelWindow& window) const;
    void place(Placed& placed);
    void draw_still(const PanelWindow& window, WindowPictures& pictures);
    void draw_moving(cairo_t* cr, Placed& placed);

    Panel* panel_;
    std::map<const Module*, std::unique_ptr<BitmapLibrary>> bitmaps_;  // by module
    std::vector<Placed> placed_;  // every window's gauges, windows in order
    DrawSettings drawing_;
    std::map<int, WindowPictures> pictures_;  // by window number
    ScreenPicture screen_;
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
