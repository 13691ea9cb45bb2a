#pragma once
// Scenarios: small line-based scripts that load modules, set tokens, click gauges, run
// updates, check what the panel shows and sends, and print what the host sees.
#include <iosfwd>
#include <istream>
#include <string>

namespace host {

struct ScenarioOptions {
    std::string module_dir = "out/modules";  // where "load NAME" finds NAME.gau (or NAME.so natively)
    std::string picture_dir;                 // where "snapshot" writes its pictures; empty: none
    std::string film;                        // the panel's screen as an animated WebP; empty: none
};

// The commands and the kinds of expectation, one line each, for --help.
void describe_scenario_language(std::ostream& out);

// Runs the script and ends with a line saying how many expectations held; a bad line or an
// unmet expectation throws HostError "file:line: ...".
void run_scenario(const std::string& path, const ScenarioOptions& options, std::ostream& out);
// The same for a script already read; `name` stands for its file in errors.
void run_scenario(const std::string& name, std::istream& script, const ScenarioOptions& options, std::ostream& out);

}  // namespace host
