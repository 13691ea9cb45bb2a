#pragma once
#include <stdexcept>
#include <string>

namespace host {

// Every failure the host reports to its user: a bad module, panel file, scenario or
// option. The message is one line that names the file, gauge or line at fault.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace host
