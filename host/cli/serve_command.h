#pragma once
// The `serve` sub-command: its usage lines and how it runs.
#include <ostream>
#include <string>
#include <vector>

namespace host {

void describe_serve_options(std::ostream& out);
void run_serve_command(const std::vector<std::string>& args, std::ostream& out);

}  // namespace host
