#pragma once
// The simulator's panel configuration (panel.cfg): the aircraft's panel windows and the
// gauges placed on each, by module and gauge name.
//
//   [Window Titles]
//   Window00=Main panel
//
//   [Window00]
//   size_mm=1600,600          the window's size in panel pixels
//   position=7                where it sits on the screen: 0 1 2 top, 3 4 5 middle, 6 7 8 bottom
//   visible=1                 shown when the aircraft loads
//   ident=MAIN_PANEL
//   file=panel.bmp            optional background bitmap, beside panel.cfg, its name in any case
//   background_color=60,60,60 the window's colour where there is no bitmap
//   gauge00=mainpanel!Rychlomer, 220, 60, 190, 190    x, y[, width[, height]]
//
// Sections and keys are matched without regard to case; other sections and keys belong
// to the simulator and are passed over. Lines starting with ';' or '//' are comments.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/bitmap.h"

namespace host {

struct PanelGauge {
    std::string module;  // "mainpanel" for mainpanel!Rychlomer
    std::string gauge;
    int x = 0;
    int y = 0;
    // The size the panel asks for; without one the gauge is drawn at its own size, and
    // with a width alone its height follows in proportion.
    std::optional<int> width;
    std::optional<int> height;
    int line = 0;  // where the entry stands, for messages
};

struct PanelWindow {
    int number = 0;  // NN of [WindowNN]
    std::string title;
    std::string file;
    int width = 0;
    int height = 0;
    int position = 0;
    bool visible = true;
    std::string ident;
    std::uint32_t background_rgb = 0x000000;  // 0xRRGGBB
    std::vector<PanelGauge> gauges;           // in the order of their numbers
    int line = 0;
};

struct PanelConfig {
    std::string path;
    std::vector<PanelWindow> windows;  // in the order of their numbers

    const PanelWindow& window(int number) const;  // HostError when absent
};

// Errors are one line, "<path>:<line>: <what is wrong>".
PanelConfig parse_panel_config(std::string_view text, const std::string& path);
PanelConfig read_panel_config(const std::string& path);

// A window's background bitmap: the file beside panel.cfg whose name is the window's
// file= in any case, as the simulator's file system matches names (the exact name first;
// two files that differ only in case are an error, since the simulator could never have
// seen both). A file that is not there, or is no bitmap the host reads, is a HostError
// "<panel.cfg>:<line of the window>: <reason>".
Bitmap read_window_background(const PanelConfig& config, const PanelWindow& window);

// Letters A to Z made small, the rest as it stands: names compared as Windows compares
// module files and panel sections, whatever the locale.
std::string ascii_lower(std::string_view text);

}  // namespace host
