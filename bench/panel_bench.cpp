// panel_bench: how long the host takes to bring the whole cockpit's picture up to date
// after an update (every window of the panel), against the physical limit: a memcpy of a
// frame of the cockpit's size and one cairo copy of such a frame. Three cases: cruise (the
// flight instruments, the engine speed and the clock moving, as in flight), every gauge
// moving, and nothing moving. Besides, one update cycle of every gauge of both modules
// without drawing. Prints medians; run it on the optimised native build.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/formats/cockpit_state.h"
#include "host/formats/host_error.h"
#include "host/drawing/panel_render.h"
#include "host/drawing/picture_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// What moves in flight from one update to the next, about its value in the cruise state:
// airspeed, climb, attitude, the engine speed and the charging current swing a little,
// altitude and heading drift.
struct Motion {
    std::uint32_t token;
    double swing;  // times -3 ... 3, round by round
    double drift;  // a round
};
constexpr Motion in_flight[] = {
    {61, 0.3, 0}, {65, 20, 0},  {74, 0, 0.5},   {78, 0.2, 0}, {80, 0.4, 0},    {83, 0, 0.05},
    {84, 0, 0.05}, {136, 15, 0}, {390, 4, 0},   {754, 0.5, 0},
};

constexpr std::uint32_t clock_seconds = 5;

// The values the motion starts from: the cruise state's.
using Cruise = std::map<std::uint32_t, double>;
Cruise cruise_values(const host::CockpitState& state, const std::string& path) {
    Cruise cruise;
    for (const auto& [token, value] : state.tokens) cruise[token] = value;
    for (const Motion& m : in_flight)
        if (!cruise.contains(m.token)) throw host::HostError(path + ": sets no token " + std::to_string(m.token));
    if (!cruise.contains(clock_seconds)) throw host::HostError(path + ": sets no token " + std::to_string(clock_seconds));
    return cruise;
}

void fly_on(host::HostServices& services, const Cruise& cruise, int round) {
    const double wobble = (round % 7) - 3;
    for (const Motion& m : in_flight) services.tokens.set(m.token, cruise.at(m.token) + m.swing * wobble + m.drift * round);
    // The clock's seconds step once a second, every 18 rounds (integer division on purpose).
    services.tokens.set(clock_seconds, std::fmod(cruise.at(clock_seconds) + round / 18, 60));
}

struct Figures {
    std::vector<double> cruise, moving, still, redrawn_cruise, redrawn_still, memcpy_frame, cairo_copy;
};

int run(int argc, char** argv) {
    host::ModuleSource source{.module_dir = PANEL_MODULE_DIR};
    std::string panel_file = PANEL_SOURCE_DIR "/panel/panel.cfg";
    std::string state_file = PANEL_SOURCE_DIR "/scenarios/cruise.state";
    int rounds = 200;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--modules") source.module_dir = args[i + 1];
        else if (args[i] == "--panel") panel_file = args[i + 1];
        else if (args[i] == "--state") state_file = args[i + 1];
        else if (args[i] == "--rounds") rounds = std::clamp(std::stoi(args[i + 1]), 1, 100000);
        else throw host::HostError("usage: panel_bench [--modules DIR] [--panel FILE] [--state FILE] [--rounds N]");
    }

    // The cockpit in cruise, as `./run demo` draws it, so that every needle stands somewhere
    // on its scale; the clicks on gauges the panel does not show are left out.
    const host::CockpitState state = host::read_cockpit_state(state_file);
    const Cruise cruise = cruise_values(state, state_file);
    host::HostServices services;
    host::Aircraft aircraft(services);
    for (const auto& [token, value] : state.tokens) {
        services.tokens.set(token, value);
        aircraft.hold(token);
    }
    host::Panel panel(host::read_panel_config(panel_file), source, services);
    // The whole cockpit: every window open, so that every gauge updates.
    for (const host::PanelWindow& window : panel.config().windows) panel.windows().open(window);
    for (const host::StateClick& click : state.clicks)
        if (host::Gauge* gauge = panel.find(click.gauge)) gauge->click(click.area, mouse_flag::left_click);
    for (int i = 0; i < 60; ++i) panel.update();
    host::PanelDrawing drawing(panel);

    const host::PixelSize screen = drawing.screen_size(true);
    std::vector<int> windows;
    for (const host::PanelWindow& window : panel.config().windows) windows.push_back(window.number);
    const auto refresh_cockpit = [&] {
        std::size_t redrawn = 0;
        for (const int number : windows) {
            drawing.frame(number);
            redrawn += drawing.gauges_redrawn();
        }
        return redrawn;
    };
    const auto first = Clock::now();
    refresh_cockpit();
    const double first_frame = microseconds(first, Clock::now());

    // The physical limit: the same number of bytes copied by memcpy, and by cairo.
    const std::size_t frame_bytes = std::size_t(screen.width) * screen.height * 4;
    std::vector<unsigned char> from(frame_bytes, 0x5A), to(frame_bytes);
    host::Picture copy_from(screen.width, screen.height), copy_to(screen.width, screen.height);
    {
        // A frame with something in it: cairo skips copying a picture it knows is empty.
        const host::ContextHandle fill = copy_from.context();
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, screen.width, screen.height);
        cairo_pattern_add_color_stop_rgba(gradient, 0, 0.2, 0.3, 0.4, 1);
        cairo_pattern_add_color_stop_rgba(gradient, 1, 0.9, 0.8, 0.7, 0.5);
        cairo_set_source(fill.get(), gradient);
        cairo_paint(fill.get());
        cairo_pattern_destroy(gradient);
        cairo_surface_flush(copy_from.surface());
    }
    const host::ContextHandle copy_context = copy_to.context();
    cairo_set_operator(copy_context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy_context.get(), copy_from.surface(), 0, 0);

    // Cruise: each round, what moves in flight moves, the panel updates and is drawn.
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        fly_on(services, cruise, round);
        panel.update();
        const auto start = Clock::now();
        f.redrawn_cruise.push_back(double(refresh_cockpit()));
        f.cruise.push_back(microseconds(start, Clock::now()));
    }
    // Then the needles that turn at a limited rate settle, and each round has the other
    // cases once, each after its update, so that all meet the same caches.
    for (int i = 0; i < 200; ++i) panel.update();
    refresh_cockpit();
    for (int round = 0; round < rounds; ++round) {
        panel.update();
        drawing.redraw_every_gauge();
        auto start = Clock::now();
        refresh_cockpit();
        f.moving.push_back(microseconds(start, Clock::now()));

        panel.update();
        start = Clock::now();
        f.redrawn_still.push_back(double(refresh_cockpit()));
        f.still.push_back(microseconds(start, Clock::now()));

        start = Clock::now();
        std::memcpy(to.data(), from.data(), frame_bytes);
        f.memcpy_frame.push_back(microseconds(start, Clock::now()));
        if (to[frame_bytes / 2] != 0x5A) throw host::HostError("memcpy copied nothing");

        start = Clock::now();
        cairo_paint(copy_context.get());
        cairo_surface_flush(copy_to.surface());
        f.cairo_copy.push_back(microseconds(start, Clock::now()));
    }

    // The cockpit written as PNG at the shipped and the quick compression: time and bytes.
    const host::Picture cockpit = drawing.draw_screen(true);
    const std::string png_file = (std::filesystem::temp_directory_path() / "panel_bench.png").string();
    const auto write_png = [&](host::PngCompression compression) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            host::write_png(cockpit, png_file, compression);
            times.push_back(microseconds(start, Clock::now()));
        }
        return std::pair{median(times), std::filesystem::file_size(png_file)};
    };
    const auto [shipped_png, shipped_bytes] = write_png(host::PngCompression::shipped);
    const auto [quick_png, quick_bytes] = write_png(host::PngCompression::quick);
    std::filesystem::remove(png_file);

    // A 4K-wide cockpit: its unchanging pictures drawn once, then frames in cruise.
    const double four_k = 3840.0 / screen.width;
    drawing.set_drawing({.scale = four_k});
    const auto big_start = Clock::now();
    refresh_cockpit();
    const double big_first = microseconds(big_start, Clock::now());
    std::vector<double> big_cruise;
    for (int round = 0; round < std::max(1, rounds / 4); ++round) {
        fly_on(services, cruise, round);
        panel.update();
        const auto start = Clock::now();
        refresh_cockpit();
        big_cruise.push_back(microseconds(start, Clock::now()));
    }

    // One update cycle of every gauge of both modules, freshly loaded, without drawing.
    std::vector<std::unique_ptr<host::Module>> both;
    std::vector<host::Gauge> gauges;
    for (const char* name : {"mainpanel", "classicgauges"}) {
        both.push_back(host::load_module_by_name(name, source, services));
        for (const host::GaugeDecl& decl : both.back()->declarations().gauges)
            gauges.emplace_back(*both.back(), decl, services);
    }
    for (host::Gauge& gauge : gauges) gauge.start();
    std::vector<double> cycles;
    for (int round = 0; round < rounds * 10; ++round) {
        const auto start = Clock::now();
        for (host::Gauge& gauge : gauges) gauge.update();
        cycles.push_back(microseconds(start, Clock::now()));
    }

    const double copy = median(f.memcpy_frame), cairo_copy = median(f.cairo_copy);
    const auto line = [&](const char* what, double us) {
        std::cout << "  " << std::left << std::setw(42) << what << std::right << std::setw(9) << std::setprecision(1)
                  << us << " us  " << std::setw(7) << std::setprecision(3) << us / copy << " x memcpy  " << std::setw(7)
                  << us / cairo_copy << " x cairo copy\n";
    };
    std::cout << std::fixed << "panel_bench: " << panel_file << ", the whole cockpit (" << windows.size()
              << " windows, " << screen.width << " x " << screen.height << "), median of " << rounds << " rounds\n";
    std::cout << std::setprecision(1) << "  memcpy of a frame (" << frame_bytes / 1024 << " KiB)    " << std::setw(9)
              << copy << " us\n"
              << "  cairo copy of a frame                     " << std::setw(9) << cairo_copy << " us\n";
    line("cruise frame", median(f.cruise));
    std::cout << "    (" << std::setprecision(0) << median(f.redrawn_cruise) << " gauges redrawn a frame)\n";
    line("every gauge moving", median(f.moving));
    line("nothing moving", median(f.still));
    std::cout << "    (" << std::setprecision(0) << median(f.redrawn_still) << " gauges redrawn a frame)\n";
    line("first frame (unchanging pictures drawn)", first_frame);
    std::cout << std::setprecision(2) << "  at 4K width (scale " << four_k << "):\n";
    line("  first frame (unchanging pictures drawn)", big_first);
    line("  cruise frame", median(big_cruise));
    std::cout << std::setprecision(1) << "  PNG of the cockpit, zlib level 6 (shipped) " << std::setw(9) << shipped_png / 1000
              << " ms  " << shipped_bytes / 1024 << " KiB\n"
              << "  PNG of the cockpit, zlib level 1 (quick)   " << std::setw(9) << quick_png / 1000 << " ms  "
              << quick_bytes / 1024 << " KiB  (" << std::setprecision(2) << shipped_png / quick_png << " x faster, "
              << std::setprecision(0) << 100.0 * (double(quick_bytes) / double(shipped_bytes) - 1) << " % more bytes)\n";
    std::cout << std::setprecision(1) << "  update cycle of both modules (" << gauges.size() << " gauges), no drawing "
              << std::setw(7) << median(cycles) << " us\n";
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
