#include "host/modules/fault_barrier.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <memory>
#include <mutex>
#include <thread>

#include "host/formats/numbers.h"

namespace host {

namespace {

// One guarded call: where a fault unwinds to, and what the call interrupted.
struct Frame {
    sigjmp_buf jump;
    ModuleCallFault fault;
    Frame* outer;
    bool outer_module_code;
};

// The module thread's innermost guarded call, and whether module code (rather than a host
// service it called) runs now. Read by the signal handler on that thread and by the
// watchdog; written only by the module thread.
std::atomic<Frame*> current{nullptr};
std::atomic<bool> module_code{false};
// Counts guarded calls, so that the watchdog tells one long call from many short ones.
std::atomic<std::uint64_t> call_serial{0};
// The call the watchdog found over its time, when it interrupts it.
std::atomic<std::uint64_t> overrun_serial{0};
std::atomic<pthread_t> module_thread{};
std::atomic<clockid_t> module_clock{};
std::atomic<std::int64_t> limit_ms{default_module_call_limit.count()};

// A call over its time is interrupted with SIGXCPU, the signal that means "CPU time limit
// exceeded" and that nothing else in this host uses.
constexpr int overrun_signal = SIGXCPU;
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
struct sigaction previous[NSIG];

std::uintptr_t instruction_of(void* context) {
    const auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(registers[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(registers[REG_EIP]);
#else
    return 0;
#endif
}

void on_signal(int signal, siginfo_t* info, void* context) {
    Frame* frame = current.load();
    const bool in_module = frame != nullptr && module_code.load() && pthread_equal(pthread_self(), module_thread.load());
    if (signal == overrun_signal && info->si_code == SI_TKILL && info->si_pid == getpid()) {
        // The watchdog's: it lands on module code of the call it timed, or is stale (the
        // call returned, or is in a host service; the watchdog sends it again).
        if (in_module && call_serial.load() == overrun_serial.load()) {
            frame->fault = {.instruction = instruction_of(context)};
            siglongjmp(frame->jump, 1);
        }
        return;
    }
    // Raised by an instruction of module code (a positive code), not sent by anyone.
    if (signal != overrun_signal && in_module && info->si_code > 0) {
        frame->fault = {signal, info->si_code, reinterpret_cast<std::uintptr_t>(info->si_addr), instruction_of(context)};
        siglongjmp(frame->jump, 1);
    }
    // Not a module's fault: as though the barrier were not there. The faulting instruction
    // runs again and meets the handler that was there before (or the default: a crash); a
    // signal that was sent is sent again.
    sigaction(signal, &previous[signal], nullptr);
    if (info->si_code <= 0) raise(signal);
}

// Every few tenths of a second, the CPU time of the call the module thread is in (its
// serial unchanged since the watchdog first saw it); a call over the limit is interrupted.
// CPU time rather than the wall clock, so a busy machine, a debugger or a stopped process
// never makes a callback look slow.
[[noreturn]] void watch_calls() {
    std::uint64_t watched = 0;
    timespec first_seen{};
    for (;;) {
        const std::chrono::milliseconds limit{limit_ms.load()};
        std::this_thread::sleep_for(std::clamp(limit / 8, std::chrono::milliseconds(5), std::chrono::milliseconds(100)));
        if (current.load() == nullptr) {
            watched = 0;
            continue;
        }
        const std::uint64_t serial = call_serial.load();
        timespec now{};
        if (clock_gettime(module_clock.load(), &now) != 0) continue;
        if (serial != watched) {
            watched = serial;
            first_seen = now;
            continue;
        }
        const auto used = std::chrono::seconds(now.tv_sec - first_seen.tv_sec) +
                          std::chrono::nanoseconds(now.tv_nsec - first_seen.tv_nsec);
        if (used >= limit) {
            overrun_serial.store(serial);
            pthread_kill(module_thread.load(), overrun_signal);
        }
    }
}

void install_handlers() {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    sigemptyset(&action.sa_mask);
    // On the alternate stack, since module code may have wrecked its own; not blocked
    // while handled, since the handler leaves by a jump that restores no signal mask.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int signal : fault_signals) sigaction(signal, &action, &previous[signal]);
    sigaction(overrun_signal, &action, &previous[overrun_signal]);
    std::thread(watch_calls).detach();
}

// The thread's alternate signal stack: its own if it has one (the sanitizers give each
// thread one), else one made here.
void ensure_signal_stack() {
    thread_local std::unique_ptr<char[]> made;
    stack_t present{};
    if (made || (sigaltstack(nullptr, &present) == 0 && !(present.ss_flags & SS_DISABLE))) return;
    constexpr std::size_t size = 256 << 10;
    made = std::make_unique<char[]>(size);
    stack_t stack{};
    stack.ss_sp = made.get();
    stack.ss_size = size;
    sigaltstack(&stack, nullptr);
}

// Once for the process, and again whenever another thread takes over the modules.
void prepare(pthread_t self) {
    static std::once_flag installed;
    std::call_once(installed, install_handlers);
    ensure_signal_stack();
    clockid_t clock{};
    if (pthread_getcpuclockid(self, &clock) == 0) module_clock.store(clock);
    module_thread.store(self);
}

}  // namespace

std::optional<ModuleCallFault> run_module_code(void (*call)(void*), void* context) {
    const pthread_t self = pthread_self();
    if (current.load(std::memory_order_relaxed) == nullptr && !pthread_equal(self, module_thread.load()))
        prepare(self);
    Frame frame;
    frame.outer = current.load(std::memory_order_relaxed);
    frame.outer_module_code = module_code.load(std::memory_order_relaxed);
    if (sigsetjmp(frame.jump, 0) == 0) {
        call_serial.store(call_serial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        current.store(&frame, std::memory_order_release);
        module_code.store(true, std::memory_order_release);
        call(context);
        module_code.store(frame.outer_module_code, std::memory_order_release);
        current.store(frame.outer, std::memory_order_release);
        return std::nullopt;
    }
    module_code.store(frame.outer_module_code);
    current.store(frame.outer);
    // The module may have left the floating-point unit in any state: masks, rounding,
    // values on the x87 stack.
    std::fesetenv(FE_DFL_ENV);
    return frame.fault;
}

HostCodeScope::HostCodeScope() : was_module_code_(module_code.load(std::memory_order_relaxed)) {
    module_code.store(false, std::memory_order_release);
}

HostCodeScope::~HostCodeScope() { module_code.store(was_module_code_, std::memory_order_release); }

void set_module_call_limit(std::chrono::milliseconds limit) { limit_ms.store(limit.count()); }

std::chrono::milliseconds module_call_limit() { return std::chrono::milliseconds(limit_ms.load()); }

std::string describe(const ModuleCallFault& fault) {
    const std::string address = hex(fault.address);
    switch (fault.signal) {
    case 0: {
        const auto limit = module_call_limit();
        return "did not return within " +
               (limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                           : std::to_string(limit.count()) + " ms") +
               " of CPU time";
    }
    case SIGSEGV: return "a memory fault (SIGSEGV) at address " + address;
    case SIGBUS: return "a bus error (SIGBUS) at address " + address;
    case SIGILL: return "an illegal instruction (SIGILL)";
    case SIGFPE:
        return fault.code == FPE_INTDIV ? "a division by zero (SIGFPE)"
               : fault.code == FPE_INTOVF ? "an integer overflow (SIGFPE)"
                                          : "an arithmetic fault (SIGFPE)";
    default: return "signal " + std::to_string(fault.signal);
    }
}

}  // namespace host
