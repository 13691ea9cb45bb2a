// panel_bench: how long the host takes to bring the cockpit's screen up to date after an
// update, against the physical limit: a memcpy of a frame of that size, timed warm, back to
// back, in the same run. The cockpit flies as `panelhost serve` flies it after Cruise (JSBSim's
// trimmed cruise, every window open); figures: its updates as they come (most change
// nothing a pilot sees), every gauge moving, nothing moving, the same at 4K width, the
// server's own work per update, PNGs and one bare update cycle of both modules. Each run's
// medians are taken, and the median of the runs printed with their spread. Figures only:
// it never fails on time.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/drawing/picture_files.h"
#include "host/formats/host_error.h"
#include "host/server/cockpit.h"
#include "host/server/web_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double time_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return microseconds(start, Clock::now());
}

// A memcpy of a frame of this size, warm: copied back to back, the median of many.
double memcpy_of_frame(int width, int height) {
    const std::size_t bytes = std::size_t(width) * height * 4;
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) {
        times.push_back(time_of([&] { std::memcpy(to.data(), from.data(), bytes); }));
        if (to[bytes / 2] != 0x5A) throw host::HostError("memcpy copied nothing");
    }
    return median(times);
}

// One run's figures, in microseconds; the ratios are to that run's memcpy.
struct Run {
    double memcpy_frame = 0, cruise = 0, cruise_mean = 0, cruise_redrawing = 0, redrawing_share = 0, moving = 0,
           still = 0, server_update = 0, memcpy_4k = 0, cruise_4k = 0, moving_4k = 0;
};

int run(int argc, char** argv) {
    host::ModuleSource source{.module_dir = PANEL_MODULE_DIR};
    std::string panel_file = PANEL_SOURCE_DIR "/panel/panel.cfg";
    int rounds = 200, runs = 5;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--modules") source.module_dir = args[i + 1];
        else if (args[i] == "--panel") panel_file = args[i + 1];
        else if (args[i] == "--rounds") rounds = std::clamp(std::stoi(args[i + 1]), 1, 100000);
        else if (args[i] == "--runs") runs = std::clamp(std::stoi(args[i + 1]), 1, 100);
        else throw host::HostError("usage: panel_bench [--modules DIR] [--panel FILE] [--rounds N] [--runs N]");
    }
    if (args.size() % 2 != 0) throw host::HostError("usage: panel_bench [--modules DIR] [--panel FILE] [--rounds N] [--runs N]");

    // The cockpit as `panelhost serve` has it after Cruise, JSBSim flying it, frozen so that
    // only this program runs its cycles; then every window open, so that every gauge updates.
    host::Cockpit cockpit(panel_file, source, 18, true, host::jsbsim_flight_maker());
    if (const auto error = cockpit.handle(1, R"({"type":"reset","to":"cruise"})")) throw host::HostError(*error);
    if (const auto done = cockpit.finish_reset(true); !done || done->error) throw host::HostError("no reset to Cruise");
    host::Panel& panel = cockpit.panel();
    for (const host::PanelWindow& window : panel.config().windows) panel.windows().open(window);
    for (int i = 0; i < 60 * 18; ++i) (void)cockpit.update();  // a minute on, the opened windows settled
    host::PanelDrawing drawing(panel);

    std::size_t redrawn = 0;
    const auto refresh_screen = [&] {
        redrawn = 0;
        for (const host::PanelWindow& window : panel.config().windows) {
            drawing.frame(window.number);
            redrawn += drawing.gauges_redrawn();
        }
        (void)drawing.screen_frame(true);
    };
    const double first_frame = time_of(refresh_screen);
    const host::PixelSize screen = drawing.screen_size(true);
    const double four_k = 3840.0 / screen.width;
    double first_frame_4k = 0;
    std::vector<double> redrawn_a_frame;

    std::vector<Run> results;
    for (int r = 0; r < runs; ++r) {
        Run run;
        drawing.set_drawing({});
        refresh_screen();
        run.memcpy_frame = memcpy_of_frame(screen.width, screen.height);
        std::vector<double> cruise, redrawing, moving, still, server;
        for (int round = 0; round < rounds; ++round) {
            server.push_back(time_of([&] { (void)cockpit.update(); }));
            cruise.push_back(time_of(refresh_screen));
            redrawn_a_frame.push_back(double(redrawn));
            if (redrawn > 0) redrawing.push_back(cruise.back());
            still.push_back(time_of(refresh_screen));
            drawing.redraw_every_gauge();
            moving.push_back(time_of(refresh_screen));
        }
        run.cruise = median(cruise);
        for (const double t : cruise) run.cruise_mean += t / double(cruise.size());
        run.cruise_redrawing = median(redrawing);
        run.redrawing_share = double(redrawing.size()) / double(cruise.size());
        run.moving = median(moving);
        run.still = median(still);
        run.server_update = median(server);

        drawing.set_drawing({.scale = four_k});
        const double first = time_of(refresh_screen);
        if (r == 0) first_frame_4k = first;
        const host::PixelSize big = drawing.screen_size(true);
        run.memcpy_4k = memcpy_of_frame(big.width, big.height);
        std::vector<double> cruise_4k, moving_4k;
        for (int round = 0; round < std::max(1, rounds / 4); ++round) {
            (void)cockpit.update();
            cruise_4k.push_back(time_of(refresh_screen));
            drawing.redraw_every_gauge();
            moving_4k.push_back(time_of(refresh_screen));
        }
        run.cruise_4k = median(cruise_4k);
        run.moving_4k = median(moving_4k);
        results.push_back(run);
    }
    drawing.set_drawing({});

    // The cockpit written as PNG at the shipped and the quick compression: time and bytes.
    const host::Picture cockpit_picture = drawing.draw_screen(true);
    // In a folder of its own: two benchmarks may run at once.
    std::string scratch = (std::filesystem::temp_directory_path() / "panel-bench-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) throw std::runtime_error("cannot make a folder " + scratch);
    const std::string png_file = scratch + "/cockpit.png";
    const auto write_png = [&](host::PngCompression compression) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) times.push_back(time_of([&] { host::write_png(cockpit_picture, png_file, compression); }));
        return std::pair{median(times), std::filesystem::file_size(png_file)};
    };
    const auto [shipped_png, shipped_bytes] = write_png(host::PngCompression::shipped);
    const auto [quick_png, quick_bytes] = write_png(host::PngCompression::quick);
    std::filesystem::remove_all(scratch);

    // One update cycle of every gauge of both modules, freshly loaded, without drawing.
    host::HostServices services;
    std::vector<std::unique_ptr<host::Module>> both;
    std::vector<host::Gauge> gauges;
    for (const char* name : {"mainpanel", "classicgauges"}) {
        both.push_back(host::load_module_by_name(name, source, services));
        for (const host::GaugeDecl& decl : both.back()->declarations().gauges)
            gauges.emplace_back(*both.back(), decl, services);
    }
    for (host::Gauge& gauge : gauges) gauge.start();
    std::vector<double> cycles;
    for (int round = 0; round < rounds * 10; ++round)
        cycles.push_back(time_of([&] {
            for (host::Gauge& gauge : gauges) gauge.update();
        }));

    // A figure: the median of the runs, and their spread.
    const auto figure = [&](const char* what, double Run::*time, double Run::*memcpy_time) {
        std::vector<double> times, ratios;
        for (const Run& run : results) {
            times.push_back(run.*time);
            if (memcpy_time != nullptr) ratios.push_back(run.*time / (run.*memcpy_time));
        }
        std::cout << "  " << std::left << std::setw(46) << what << std::right << std::setprecision(1) << std::setw(8)
                  << median(times) << " us  (" << *std::min_element(times.begin(), times.end()) << " to "
                  << *std::max_element(times.begin(), times.end()) << ")";
        if (!ratios.empty())
            std::cout << std::setprecision(3) << "  " << std::setw(6) << median(ratios) << " x memcpy  ("
                      << *std::min_element(ratios.begin(), ratios.end()) << " to "
                      << *std::max_element(ratios.begin(), ratios.end()) << ")";
        std::cout << "\n";
    };
    const host::PixelSize big = {static_cast<int>(std::lround(screen.width * four_k)), 0};
    std::cout << std::fixed << "panel_bench: " << panel_file << ", the aircraft's cruise as served, every window open, "
              << screen.width << " x " << screen.height << " screen; medians of " << rounds << " rounds, the median of "
              << runs << " runs (their spread in brackets)\n";
    figure("memcpy of a frame, warm, back to back", &Run::memcpy_frame, nullptr);
    figure("cruise update, screen frame", &Run::cruise, &Run::memcpy_frame);
    figure("  its mean", &Run::cruise_mean, &Run::memcpy_frame);
    figure("  its frames that redraw a gauge", &Run::cruise_redrawing, &Run::memcpy_frame);
    std::vector<double> shares;
    for (const Run& run : results) shares.push_back(100 * run.redrawing_share);
    std::cout << std::setprecision(0) << "    (" << median(shares) << " % of cruise updates redraw a gauge; "
              << std::setprecision(2) << [&] {
                     double sum = 0;
                     for (const double n : redrawn_a_frame) sum += n;
                     return sum / double(redrawn_a_frame.size());
                 }() << " gauges redrawn an update on average)\n";
    figure("every gauge moving", &Run::moving, &Run::memcpy_frame);
    figure("nothing moving", &Run::still, &Run::memcpy_frame);
    figure("server: update, JSBSim stepped, state message", &Run::server_update, nullptr);
    std::cout << std::setprecision(2) << "  at 4K width (scale " << four_k << ", " << big.width << " wide):\n";
    figure("  memcpy of a 4K frame, warm", &Run::memcpy_4k, nullptr);
    figure("  cruise update", &Run::cruise_4k, &Run::memcpy_4k);
    figure("  every gauge moving", &Run::moving_4k, &Run::memcpy_4k);
    std::cout << std::setprecision(1) << "  first frame (unchanging pictures drawn)       " << std::setw(8) << first_frame / 1000
              << " ms, at 4K width " << first_frame_4k / 1000 << " ms\n";
    std::cout << "  PNG of the cockpit, zlib level 6 (shipped)    " << std::setw(8) << shipped_png / 1000 << " ms  "
              << shipped_bytes / 1024 << " KiB\n"
              << "  PNG of the cockpit, zlib level 1 (quick)      " << std::setw(8) << quick_png / 1000 << " ms  "
              << quick_bytes / 1024 << " KiB  (" << std::setprecision(2) << shipped_png / quick_png << " x faster, "
              << std::setprecision(0) << 100.0 * (double(quick_bytes) / double(shipped_bytes) - 1) << " % more bytes)\n";
    std::cout << std::setprecision(1) << "  update cycle of both modules (" << gauges.size() << " gauges), no drawing "
              << std::setw(6) << median(cycles) << " us\n";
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
