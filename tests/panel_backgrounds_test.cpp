// The panel windows' backgrounds: the controls that are hot spots only in the modules
// (their one bitmap all black) are painted on the background under them, in both variants;
// every window's file= is found beside its panel.cfg, whatever the case of its name.
#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "host/drawing/panel_render.h"
#include "host/formats/host_error.h"
#include "test_support/drawing_fixture.h"
#include "test_support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const variants[] = {PANEL_SOURCE_DIR "/panel/panel.cfg", PANEL_SOURCE_DIR "/panel/classic/panel.cfg"};

// A gauge with no art of its own: every bitmap its elements show is all pure black.
bool invisible(const host::GaugeDecl& gauge, host::BitmapLibrary& bitmaps) {
    bool any = false;
    for (const host::ElementDecl& element : gauge.elements) {
        const host::Bitmap* bitmap = bitmaps.bitmap(element.header->bitmap_id);
        if (bitmap == nullptr) continue;
        if (std::any_of(bitmap->pixels.begin(), bitmap->pixels.end(), [](std::uint32_t p) { return p != 0; })) return false;
        any = true;
    }
    return any;
}

// The bare panel's paint: the middle value of each channel over the whole background,
// which is mostly bare panel.
std::array<int, 3> bare_paint(const host::Bitmap& background) {
    std::array<int, 3> paint{};
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<int> values;
        values.reserve(background.pixels.size());
        for (std::uint32_t p : background.pixels) values.push_back(static_cast<int>(p >> (16 - 8 * channel) & 0xFF));
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        paint[channel] = values[values.size() / 2];
    }
    return paint;
}

// Painted: a channel further from the bare paint than the panel's grain and shading go.
bool painted(std::uint32_t pixel, const std::array<int, 3>& bare) {
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(static_cast<int>(pixel >> (16 - 8 * channel) & 0xFF) - bare[channel]) > 20) return true;
    return false;
}

struct HotSpots {
    std::set<std::string> gauges;        // the gauges without art of their own
    std::vector<std::string> over_bare;  // "GAUGE area N: P % painted" where too little is
};

// Each child area of each invisible gauge, as the panel places it, over the background of
// its window: at least 60 % of its pixels must be painted.
HotSpots hot_spots(const std::string& panel_path) {
    host::HostServices services;
    host::Panel panel(host::read_panel_config(panel_path), test::module_source(), services);
    host::PanelDrawing drawing(panel);
    HotSpots found;
    for (const host::PanelDrawing::PlacedGauge& placed : drawing.placed_gauges()) {
        const host::GaugeDecl& gauge = placed.gauge->declaration();
        if (!invisible(gauge, *placed.bitmaps)) continue;
        found.gauges.insert(gauge.name);
        REQUIRE_FALSE(placed.window->file.empty());
        const host::Bitmap background = host::read_window_background(panel.config(), *placed.window);
        const std::array<int, 3> bare = bare_paint(background);
        const auto own = host::gauge_size(*placed.gauge, *placed.bitmaps);
        REQUIRE(own);
        REQUIRE(placed.size);
        const double kx = double(placed.size->width) / own->width, ky = double(placed.size->height) / own->height;
        int child = 0;
        for (const host::MouseAreaDecl& area : gauge.mouse_areas) {
            if (area.kind != MouseRectKind::child) continue;
            const int x0 = placed.entry->x + int(area.box.x * kx), y0 = placed.entry->y + int(area.box.y * ky);
            const int x1 = x0 + int(area.box.width * kx), y1 = y0 + int(area.box.height * ky);
            int all = 0, paint = 0;
            for (int y = std::max(0, y0); y < std::min(y1, background.height); ++y)
                for (int x = std::max(0, x0); x < std::min(x1, background.width); ++x, ++all)
                    paint += painted(background.at(x, y), bare);
            if (all == 0 || paint * 10 < all * 6) {
                std::ostringstream said;
                said << gauge.name << " area " << child << ": " << (all ? 100 * paint / all : 0) << " % painted";
                found.over_bare.push_back(said.str());
            }
            ++child;
        }
    }
    return found;
}

void write(const test::ScratchFolder& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder.path / name, std::ios::binary) << bytes;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_CASE("every hot spot without art of its own lies over its control painted on the background") {
    for (const char* variant : variants) {
        CAPTURE(std::string(variant));
        const HotSpots found = hot_spots(variant);
        CHECK(found.gauges == std::set<std::string>{"ExitOpen", "Nastrik", "Smerove_vyvazeni_ovl", "Vyvazeni_ovl"});
        std::string faults;
        for (const std::string& fault : found.over_bare) faults += fault + "; ";
        CAPTURE(faults);
        CHECK(found.over_bare.empty());
    }

    // The primer moved to bare panel at the lower right is seen over nothing.
    const test::ScratchFolder folder("panel-backgrounds");
    std::string text = read_text(variants[0]);
    const std::string primer = "mainpanel!Nastrik, 385, 545";
    REQUIRE(text.find(primer) != std::string::npos);
    text.replace(text.find(primer), primer.size(), "mainpanel!Nastrik, 1500, 560");
    write(folder, "panel.cfg", text);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(variants[0]).parent_path()))
        if (e.path().extension() == ".bmp") fs::copy_file(e.path(), folder.path / e.path().filename());
    const HotSpots moved = hot_spots((folder.path / "panel.cfg").string());
    REQUIRE(moved.over_bare.size() == 1);
    CHECK(moved.over_bare.front().starts_with("Nastrik area 0: "));
}

TEST_CASE("every window of both variants names a background beside its panel.cfg, of the window's size") {
    for (const char* variant : variants) {
        CAPTURE(std::string(variant));
        const host::PanelConfig config = host::read_panel_config(variant);
        for (const host::PanelWindow& window : config.windows) {
            CAPTURE(window.number);
            REQUIRE_FALSE(window.file.empty());
            const host::Bitmap background = host::read_window_background(config, window);
            CHECK(background.width == window.width);
            CHECK(background.height == window.height);
        }
    }
}

TEST_CASE("file= finds its bitmap in any case, as the simulator's file system does; a missing or doubtful one is an error") {
    // A .bmp file: the file header, then a DIB of one colour whose rows follow its palette.
    const test::Bytes dib = test::plain_dib(4, 3, 0x336699);
    std::string bmp = "BM";
    for (std::uint32_t word : {std::uint32_t(14 + dib.size()), 0u, std::uint32_t(14 + 40 + 4)})
        for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(word >> (8 * i)));
    bmp.append(dib.begin(), dib.end());

    struct Case {
        const char* file;                  // the value of file=
        std::vector<const char*> present;  // the files beside panel.cfg
        const char* error;                 // what is said after "panel.cfg:N: ", or nothing
    };
    const Case cases[] = {
        {"panel.bmp", {"panel.bmp"}, nullptr},
        {"Panel.BMP", {"panel.bmp"}, nullptr},
        {"panel.bmp", {"PANEL.bmp"}, nullptr},
        {"panel.bmp", {"panel.bmp", "Panel.bmp"}, nullptr},  // the exact name first
        {"PANEL.BMP", {"panel.bmp", "Panel.bmp"}, "the background 'PANEL.BMP' matches both 'Panel.bmp' and 'panel.bmp'"},
        {"panel.bmp", {"other.bmp"}, "the background 'panel.bmp' is not beside the panel configuration"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.file);
        const test::ScratchFolder folder("panel-backgrounds");
        for (const char* name : c.present) write(folder, name, bmp);
        write(folder, "panel.cfg", std::string("[Window00]\nsize_mm=4,3\nfile=") + c.file + "\n");
        const std::string cfg = (folder.path / "panel.cfg").string();
        const host::PanelConfig config = host::read_panel_config(cfg);
        if (c.error == nullptr) {
            const host::Bitmap background = host::read_window_background(config, config.windows.front());
            CHECK(background.width == 4);
            CHECK(background.at(3, 2) == 0x336699u);
        } else {
            CHECK_THROWS_WITH_AS(host::read_window_background(config, config.windows.front()),
                                 (cfg + ":1: " + c.error).c_str(), host::HostError);
        }
    }
}
