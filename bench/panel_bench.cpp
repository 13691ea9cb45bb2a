// panel_bench: how long the host takes to draw the main panel window after an update,
// beside the time cairo takes just to paint the same gauges' background bitmaps at the
// same places and sizes; and one update cycle of every gauge of both modules without
// drawing. Prints figures; run it on the native build.
#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <map>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/formats/host_error.h"
#include "host/drawing/panel_render.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// The cockpit in cruise, so that every needle stands somewhere on its scale.
void set_cruise(host::HostServices& services) {
    const std::pair<std::uint32_t, double> tokens[] = {
        {364, 1}, {363, 1}, {740, 1}, {755, 1}, {753, 28}, {754, 22}, {154, 16384}, {136, 9375},
        {128, 12000}, {146, 356}, {147, 9362}, {148, 14000}, {291, 6000000}, {292, 20}, {297, 5000000},
        {298, 20}, {61, 97}, {65, 512}, {74, 4000}, {75, 1013}, {80, 12}, {83, 250}, {84, 250},
        {23, 0x2250}, {38, 0x7000}, {390, 2400}, {415, 816}, {304, 14}, {303, 12}};
    for (const auto& [token, value] : tokens) services.tokens.set(token, value);
}

int run(int argc, char** argv) {
    host::ModuleSource source{.module_dir = PANEL_MODULE_DIR};
    std::string panel_file = PANEL_SOURCE_DIR "/panel/panel.cfg";
    int rounds = 200;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--modules") source.module_dir = args[i + 1];
        else if (args[i] == "--panel") panel_file = args[i + 1];
        else if (args[i] == "--rounds") rounds = std::clamp(std::stoi(args[i + 1]), 1, 100000);
        else throw host::HostError("usage: panel_bench [--modules DIR] [--panel FILE] [--rounds N]");
    }

    host::HostServices services;
    host::Aircraft aircraft(services);
    set_cruise(services);
    host::Panel panel(host::read_panel_config(panel_file), source, services);
    const host::PanelWindow& window = panel.config().window(0);
    host::Picture picture(window.width, window.height);
    const host::ContextHandle cr = picture.context();

    // What cairo needs just to paint each gauge's background bitmap in the gauge's box.
    struct Background {
        cairo_surface_t* image;
        double x, y, scale_x, scale_y;
    };
    std::map<std::string, host::LoadedModule> modules;
    std::vector<Background> backgrounds;
    for (const host::PanelGauge& entry : window.gauges) {
        auto found = modules.find(entry.module);
        if (found == modules.end())
            found = modules.emplace(entry.module, host::load_module_by_name(entry.module, source, services)).first;
        const host::GaugeDecl* decl = found->second.module->declarations().find_gauge(entry.gauge);
        if (decl == nullptr || decl->elements.empty()) continue;
        const std::int32_t id = decl->elements.front().header->bitmap_id;
        const host::Bitmap* bitmap = found->second.bitmaps->bitmap(id);
        if (bitmap == nullptr) continue;
        const double width = entry.width.value_or(bitmap->width);
        const double height = entry.height.value_or(width * bitmap->height / bitmap->width);
        backgrounds.push_back({found->second.bitmaps->image(id, (decl->elements.front().header->image_flags & 1) != 0),
                               double(entry.x), double(entry.y), width / bitmap->width, height / bitmap->height});
    }

    // Drawing and painting in turns, each round after an update, so both meet the same
    // caches; the median round of each.
    std::vector<double> drawing, painting;
    for (int i = 0; i < 60; ++i) panel.update();
    for (int round = 0; round < rounds; ++round) {
        panel.update();
        const auto start = Clock::now();
        panel.draw_window(cr.get(), 0);
        const auto drawn = Clock::now();
        cairo_save(cr.get());
        cairo_set_source_rgb(cr.get(), (window.background_rgb >> 16) / 255.0, (window.background_rgb >> 8 & 0xFF) / 255.0,
                             (window.background_rgb & 0xFF) / 255.0);
        cairo_paint(cr.get());
        for (const Background& b : backgrounds) {
            cairo_save(cr.get());
            cairo_translate(cr.get(), b.x, b.y);
            cairo_scale(cr.get(), b.scale_x, b.scale_y);
            cairo_set_source_surface(cr.get(), b.image, 0, 0);
            cairo_paint(cr.get());
            cairo_restore(cr.get());
        }
        cairo_restore(cr.get());
        cairo_surface_flush(picture.surface());
        const auto painted = Clock::now();
        drawing.push_back(microseconds(start, drawn));
        painting.push_back(microseconds(drawn, painted));
    }

    // One update cycle of every gauge of both modules, freshly loaded, without drawing.
    std::vector<host::LoadedModule> both;
    std::vector<host::Gauge> gauges;
    for (const char* name : {"mainpanel", "classicgauges"}) {
        both.push_back(host::load_module_by_name(name, source, services));
        for (const host::GaugeDecl& decl : both.back().module->declarations().gauges)
            gauges.emplace_back(*both.back().module, decl, services);
    }
    for (host::Gauge& gauge : gauges) gauge.start();
    std::vector<double> cycles;
    for (int round = 0; round < rounds * 10; ++round) {
        const auto start = Clock::now();
        for (host::Gauge& gauge : gauges) gauge.update();
        cycles.push_back(microseconds(start, Clock::now()));
    }

    const double draw = median(drawing), paint = median(painting);
    std::cout << std::fixed << std::setprecision(1) << "panel_bench: " << panel_file << ", window 0 ("
              << window.width << " x " << window.height << "), " << backgrounds.size() << " of "
              << window.gauges.size() << " gauges with a background bitmap, median of " << rounds << " rounds\n"
              << "  draw the window after an update         " << std::setw(9) << draw << " us\n"
              << "  paint the same gauges' backgrounds      " << std::setw(9) << paint << " us\n"
              << "  ratio                                   " << std::setw(9) << std::setprecision(2)
              << draw / paint << "\n"
              << std::setprecision(1) << "  update cycle of both modules (" << gauges.size()
              << " gauges), no drawing " << std::setw(7) << median(cycles) << " us\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "panel_bench: " << e.what() << "\n";
        return 1;
    }
}
