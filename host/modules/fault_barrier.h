#pragma once
// The fault barrier around module code. A module's code runs in this process, so a wild
// pointer, an illegal instruction, a division by zero or a loop that never ends in one of
// its callbacks would take the host down with it. Each call into a module runs behind the
// barrier: a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE) raised while module code runs,
// or a call that has used more than its CPU time, unwinds back to the call and is
// reported as what stopped it. A fault anywhere else (the host's own code, a host service
// a module called) is no module's: it crashes the host exactly as it would without the
// barrier.
//
// Each thread has a barrier of its own: modules may run on several threads at once (the
// live cockpit flies its next panel on one thread while its update thread runs the
// current one), each call timed on its own thread's CPU clock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// What ended a module call early.
struct ModuleCallFault {
    int signal = 0;             // SIGSEGV, SIGBUS, SIGILL, SIGFPE; 0 when the call ran too long
    int code = 0;               // the signal's si_code
    std::uintptr_t address = 0;  // the memory address at fault (SIGSEGV, SIGBUS)
    std::uintptr_t instruction = 0;  // where the faulting code was
};

// Runs call(context) as module code. Nothing when it returned, else what stopped it. Calls
// may nest (a module calls a host service that calls a module).
std::optional<ModuleCallFault> run_module_code(void (*call)(void*), void* context);

// Held while host code runs on behalf of a module (a host service): a fault in it is the
// host's, and the time bound does not interrupt it.
class HostCodeScope {
public:
    HostCodeScope();
    ~HostCodeScope();
    HostCodeScope(const HostCodeScope&) = delete;
    HostCodeScope& operator=(const HostCodeScope&) = delete;

private:
    bool was_module_code_;
};

// The CPU time one module call may use before it is stopped: far beyond any callback's
// work (microseconds), even emulated, yet short enough that a module caught in a loop
// stops a live cockpit only briefly. Tests shorten it.
inline constexpr std::chrono::milliseconds default_module_call_limit{2000};
void set_module_call_limit(std::chrono::milliseconds limit);
std::chrono::milliseconds module_call_limit();

// "a memory fault (SIGSEGV) at address 0x00000000", "an illegal instruction (SIGILL)",
// "ran for more than 2 s of CPU time"; the instruction's place is left to the caller.
std::string describe(const ModuleCallFault& fault);

}  // namespace host
