#pragma once
// The `serve` sub-command: its usage lines and how it runs.
#include <ostream>
#include <string>
#include <vector>

namespace host {

extern const char* const serve_usage;
void run_serve_command(const std::vector<std::string>& args, std::ostream& out);

}  // namespace host
