// panelhost: the substitute host. Loads gauge modules, lists what they declare, runs
// scenarios against them, and draws gauges and panels.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/formats/host_error.h"
#include "host/modules/module.h"
#include "host/modules/module_names.h"
#include "host/cli/render_command.h"
#include "host/runtime/report.h"
#include "host/scenario/scenario.h"
#include "host/cli/serve_command.h"

namespace {

using host::Option;
using host::UsageError;

// Settings for 'list', filled in by its option rows; the module directory stays out/modules unless
// --modules changes it.
struct ListSettings {
    std::string module_dir = "out/modules";
};

// The one option row of 'list': parse_options finds a word here by its exact name, and
// describe_options prints the row for --help.
const Option<ListSettings> list_options[] = {
    {"--modules", "DIR", "where MODULE.gau (natively MODULE.so) is (default out/modules)",
     [](ListSettings& s, const std::string& v) { s.module_dir = v; }},
};

void describe_list_options(std::ostream& out) { host::describe_options<ListSettings>(out, list_options); }

// Exactly one word must be left after the options: the module's name or file. module_file turns it
// into a path under the module directory, and the module is loaded against a fresh services table
// before its declarations are printed.
void list(const std::vector<std::string>& args, std::ostream& out) {
    ListSettings settings;
    const auto modules = host::parse_options<ListSettings>("list", args, list_options, settings);
    if (modules.size() != 1) throw UsageError("'list' takes one module (a name such as mainpanel, or a file)");
    host::HostServices services;
    auto module = host::Module::load(host::module_file(modules[0], settings.module_dir), services.services_table());
    host::print_declarations(*module, out);
}

// Rows for 'run': each writes into the ScenarioOptions handed to run_scenario, so an option has
// effect only through that struct.
const Option<host::ScenarioOptions> run_options[] = {
    {"--modules", "DIR", "where 'load NAME' and 'panel' find NAME.gau (natively NAME.so) (default out/modules)",
     [](host::ScenarioOptions& s, const std::string& v) { s.module_dir = v; }},
    {"--pictures", "DIR", "where 'snapshot' writes its pictures (default: none written)",
     [](host::ScenarioOptions& s, const std::string& v) { s.picture_dir = v; }},
    {"--film", "FILE.webp", "the panel's screen as a film, 3 frames a second of flight (default: none)",
     [](host::ScenarioOptions& s, const std::string& v) { s.film = v; }},
};

// The help for 'run' prints its option rows and then the scenario language its file is written in.
void describe_run_options(std::ostream& out) {
    host::describe_options<host::ScenarioOptions>(out, run_options);
    host::describe_scenario_language(out);
}

// The one word left is the scenario file; with none, or with two, the command stops before
// anything runs.
void run(const std::vector<std::string>& args, std::ostream& out) {
    host::ScenarioOptions settings;
    const auto scenarios = host::parse_options<host::ScenarioOptions>("run", args, run_options, settings);
    if (scenarios.size() != 1) throw UsageError("'run' takes one scenario file");
    host::run_scenario(scenarios[0], settings, out);
}

// One row a sub-command.
const host::SubCommand sub_commands[] = {
    {"list", "[--modules DIR] MODULE", "the module's gauges, element trees and mouse areas (numbered as 'click' counts)",
     describe_list_options, list},
    {"run", "[--modules DIR] [--pictures DIR] [--film FILE.webp] SCENARIO", "run a scenario", describe_run_options, run},
    {"render", "[OPTIONS] (--gauge MODULE!GAUGE | --sheet MODULE | --panel PANEL.cfg) OUT.png",
     "draw one gauge, every gauge of a module, or a panel, after the updates", host::describe_render_options,
     host::run_render_command},
    {"serve", "[--modules DIR] [--bind ADDR] [--port N] [--rate N] [--web DIR] [--frozen] [--flight flightgear[:PORT]] [PANEL.cfg]",
     "the panel (default panel/panel.cfg) live in a browser: the modules and the aircraft in real time",
     host::describe_serve_options, host::run_serve_command},
};

// Built from the sub_commands rows, so a new row shows up in the usage with no other change.
void usage(std::ostream& out) {
    out << "usage:\n";
    for (const host::SubCommand& command : sub_commands)
        out << "  panelhost " << command.name << " " << command.arguments << "\n      " << command.synopsis << "\n";
    out << "  panelhost COMMAND --help\n      the command's options\n";
}

// Returns the exit status: 2 when there are no words at all (the usage goes to standard error),
// and 0 for help or a finished command. Every other failure leaves by an exception, which main
// turns into a status.
int dispatch(const std::vector<std::string>& args) {
    if (args.empty()) {
        usage(std::cerr);
        return 2;
    }
    // A lone --help or -h asks for the general usage; after a command name, these words ask for
    // that command's help instead.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        usage(std::cout);
        return 0;
    }
    for (const host::SubCommand& command : sub_commands) {
        if (args[0] != command.name) continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        // A help word anywhere among the command's words wins before any option is parsed, even
        // where it would be an option's value: 'panelhost render --modules --help' prints the
        // help.
        if (std::find_if(rest.begin(), rest.end(), [](const std::string& a) { return a == "-h" || a == "--help"; }) !=
            rest.end()) {
            std::cout << "usage: panelhost " << command.name << " " << command.arguments << "\n"
                      << command.synopsis << "\n";
            command.describe_options(std::cout);
            return 0;
        }
        command.run(rest, std::cout);
        return 0;
    }
    // No row matched the first word.
    throw UsageError("unknown command '" + args[0] + "' (panelhost --help lists the commands)");
}

}  // namespace

// Usage errors exit with 2 and print their message as it is. Any other std::exception exits with
// 1, and its message goes through one_line first. UsageError is caught first, so it gets status 2
// even if it is also a std::exception.
int main(int argc, char** argv) {
    try {
        return dispatch(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const host::UsageError& e) {
        std::cerr << "panelhost: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "panelhost: " << host::one_line(e.what()) << "\n";
        return 1;
    }
}
