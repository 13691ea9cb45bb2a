#pragma once
// panelhost render: one gauge, a contact sheet of a module, or a panel, drawn after a
// number of updates with given token values and clicks, to a PNG file.
#include <iosfwd>
#include <string>
#include <vector>

namespace host {

void describe_render_options(std::ostream& out);

// The words after "render"; a bad option is a UsageError, a bad module or panel a HostError.
void run_render_command(const std::vector<std::string>& args, std::ostream& out);

}  // namespace host
