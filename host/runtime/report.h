#pragma once
// Readable listings of what the host sees: a module's declarations, a gauge's state.
#include <iosfwd>

#include "host/runtime/gauge_runtime.h"

namespace host {

void print_declarations(const Module& module, std::ostream& out);
void print_gauge_state(const Gauge& gauge, std::ostream& out);

}  // namespace host
