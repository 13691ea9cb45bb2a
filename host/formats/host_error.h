#pragma once
#include <stdexcept>
#include <string>

namespace host {

// Every failure the host reports to its user: a bad module, panel file, scenario or
// option. The message is one line that names the file, gauge or line at fault.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command line that asks for something impossible, contradictory or unknown: panelhost
// says so with exit status 2, as for any misuse, rather than 1 for a failure.
struct UsageError : HostError {
    using HostError::HostError;
};

}  // namespace host
