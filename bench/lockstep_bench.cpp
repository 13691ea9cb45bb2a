// lockstep_bench: what one lock-step update of the flown cockpit costs, against the host's
// budget of 1/18 s: JSBSim moved on by the update's 7 frames (the controls sent, its truth
// read back) and the panel's update of every gauge in every window. The cockpit flies
// JSBSim's cruise, switched on, every window open. Figures only: it never fails on time.
#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/tokens.h"
#include "host/aircraft/aircraft.h"
#include "host/flight/jsbsim_flight.h"
#include "host/formats/host_error.h"
#include "host/runtime/panel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the work once and returns its elapsed time in microseconds on the steady clock, so changes
// to the wall clock cannot skew a figure.
double microseconds_of(const auto& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The value below which this share of the figures lies.
double percentile(std::vector<double> values, double share) {
    // Takes the element at index share × (n − 1), truncated: with 1080 figures and share 0.95,
    // 1024.05 becomes index 1024. nth_element only partly orders the copy taken by value. run
    // always passes at least 18 figures.
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

constexpr const char* usage = "usage: lockstep_bench [--modules DIR] [--panel FILE] [--updates N]";

int run(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    host::ModuleSource source{PANEL_MODULE_DIR};
    std::string panel_file = PANEL_SOURCE_DIR "/panel/panel.cfg";
    int updates = 18 * 60;
    // Options come in flag-and-value pairs, so an odd count means a flag without its value. It is
    // rejected before the loop, so args[i + 1] always exists inside it.
    if (args.size() % 2 != 0) throw host::HostError(usage);
    // --updates is held between 18 and 64800, one second to one hour at 18 updates a second.
    // std::stoi throws on a non-number, and main reports that.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i] == "--modules") source.module_dir = args[i + 1];
        else if (args[i] == "--panel") panel_file = args[i + 1];
        else if (args[i] == "--updates") updates = std::clamp(std::stoi(args[i + 1]), 18, 18 * 3600);
        else throw host::HostError(usage);
    }

    host::HostServices services;
    host::Panel panel(host::read_panel_config(panel_file), source, services);
    // Every window in the configuration is opened, so every placed gauge takes part in
    // panel.update().
    for (const host::PanelWindow& window : panel.config().windows) panel.windows().open(window);
    host::Aircraft aircraft(services);
    // The battery, generator and instrument switches are set on.
    for (const std::uint32_t on : {token::battery_switch, token::generator_switch, token::instrument_switch})
        services.tokens.set(on, 1);
    services.tokens.set(token::magnetos, 3);
    services.tokens.set(token::fuel_selector, 1);
    services.tokens.set(token::elevator_trim, 0.031);
    aircraft.move_throttle(0.536);
    aircraft.fly_with(std::make_unique<host::JsbsimFlight>(host::jsbsim_start("cruise")));
    aircraft.hold_bank(15);  // a gentle turn: every flight instrument moves

    constexpr double update_seconds = 1.0 / 18;
    // Eighteen untimed updates, one simulated second, keep first-call costs out of the figures.
    for (int i = 0; i < 18; ++i) {  // a second to warm up
        aircraft.advance(update_seconds);
        panel.update();
    }
    std::vector<double> flight, gauges, total;
    for (int i = 0; i < updates; ++i) {
        // Flight and gauges are timed apart, and total is their sum. It leaves out the time spent
        // between the two timed calls and on push_back.
        const double f = microseconds_of([&] { aircraft.advance(update_seconds); });
        const double g = microseconds_of([&] { panel.update(); });
        flight.push_back(f);
        gauges.push_back(g);
        total.push_back(f + g);
    }

    // 1e6 / 18 is about 55556 us, the time allowed for one update.
    constexpr double budget = 1e6 / 18;
    // Prints the median, 95th percentile and maximum. The median is also shown as a share of the
    // budget, so a 5556 us median reads 10.0 %.
    const auto figure = [&](const char* what, const std::vector<double>& times) {
        std::cout << "  " << std::left << std::setw(44) << what << std::right << std::fixed << std::setprecision(0)
                  << std::setw(7) << percentile(times, 0.5) << " us median, " << std::setw(6) << percentile(times, 0.95)
                  << " at the 95th percentile, " << std::setw(6) << *std::max_element(times.begin(), times.end())
                  << " at most  (" << std::setprecision(1) << 100 * percentile(times, 0.5) / budget
                  << " % of the budget)\n";
    };
    // sizeof(void*) * 8 reports whether the build is 64-bit or 32-bit.
    std::cout << "lockstep_bench (" << sizeof(void*) * 8 << "-bit, modules from " << source.module_dir << "): "
              << updates << " lock-step updates of JSBSim's cruise in a turn, " << panel.placed().size()
              << " gauges in every window, against the budget of 1/18 s (" << std::setprecision(0) << std::fixed
              << budget << " us)\n";
    figure("JSBSim: 7 frames, controls set, truth read", flight);
    figure("panel: every gauge updated", gauges);
    figure("one lock-step update, both", total);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "lockstep_bench: " << e.what() << "\n";
        return 1;
    }
}
