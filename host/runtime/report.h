#pragma once
// Readable listings of what the host sees: a module's declarations, a gauge's state.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/runtime/gauge_runtime.h"

namespace host {

void print_declarations(const Module& module, std::ostream& out);
void print_gauge_state(const Gauge& gauge, std::ostream& out);

// What a help id the panel uses speaks of ("battery switch"), or nothing.
std::optional<std::string_view> help_name(std::uint32_t help_id);
// A help id as the host shows it: "0xAB13 (battery switch)", the number alone when this
// host knows no text for it.
std::string help_text(std::uint32_t help_id);

}  // namespace host
