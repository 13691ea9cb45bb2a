// panelhost: the substitute host. Loads gauge modules, lists what they declare, runs
// scenarios against them, and draws gauges and panels.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/formats/host_error.h"
#include "host/modules/module.h"
#include "host/cli/render_command.h"
#include "host/runtime/report.h"
#include "host/scenario/scenario.h"

namespace {

std::string usage() {
    return std::string("usage: panelhost list MODULE           the module's gauges, element trees and mouse areas\n"
                       "       panelhost run [--modules DIR] [--pictures DIR] [--film FILE.webp] SCENARIO\n"
                       "                                       run a scenario; modules load from DIR (default out/modules),\n"
                       "                                       snapshots are written to the pictures DIR, and the panel's\n"
                       "                                       screen to the film (3 frames a second of flight)\n") +
           host::render_usage;
}

int run(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "list") {
        if (args.size() != 2) throw host::HostError("'list' takes one module file");
        host::HostServices services;
        auto module = host::Module::load(args[1], services.services_table());
        host::print_declarations(*module, std::cout);
        return 0;
    }
    if (!args.empty() && args[0] == "run") {
        host::ScenarioOptions options;
        std::size_t i = 1;
        while (i < args.size() && (args[i] == "--modules" || args[i] == "--pictures" || args[i] == "--film")) {
            if (i + 1 >= args.size()) throw host::HostError(args[i] + " needs a " + (args[i] == "--film" ? "file" : "directory"));
            (args[i] == "--modules" ? options.module_dir : args[i] == "--film" ? options.film : options.picture_dir) = args[i + 1];
            i += 2;
        }
        if (i + 1 != args.size()) throw host::HostError("'run' takes one scenario file");
        host::run_scenario(args[i], options, std::cout);
        return 0;
    }
    if (!args.empty() && args[0] == "render") {
        host::run_render_command(std::vector<std::string>(args.begin() + 1, args.end()), std::cout);
        return 0;
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << usage();
        return 0;
    }
    if (args.empty()) {
        std::cerr << usage();
        return 2;
    }
    throw host::HostError("unknown command '" + args[0] + "' (panelhost --help lists the commands)");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const host::HostError& e) {
        std::cerr << "panelhost: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "panelhost: " << host::one_line(e.what()) << "\n";
        return 1;
    }
}
