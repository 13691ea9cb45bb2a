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
#include <vector>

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

// Each thread that runs module code has its own barrier: its innermost guarded call, and
// whether module code (rather than a host service it called) runs now. Read by the signal
// handler on that thread and by the watchdog; written only by the thread itself. Trivially
// destructible, so that a signal handler may read it at any moment of the thread's life.
struct ModuleThread {
    std::atomic<Frame*> current{nullptr};
    std::atomic<bool> module_code{false};
    // Counts guarded calls, so that the watchdog tells one long call from many short ones.
    std::atomic<std::uint64_t> call_serial{0};
    // The call the watchdog found over its time, when it interrupts it.
    std::atomic<std::uint64_t> overrun_serial{0};
    pthread_t thread{};
    clockid_t clock{};
    bool registered = false;
    // The watchdog's own: the call it last saw and the thread's CPU time then.
    std::uint64_t watched = 0;
    timespec first_seen{};
};
constinit thread_local ModuleThread this_thread;

// The threads the watchdog watches. A thread leaves the list as it ends, under the lock
// the watchdog holds while it signals one, so no signal goes to a thread that is gone.
std::mutex watched_threads_lock;
std::vector<ModuleThread*> watched_threads;

struct Registration {
    ~Registration() {
        const std::lock_guard lock(watched_threads_lock);
        std::erase(watched_threads, &this_thread);
    }
};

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
    ModuleThread& self = this_thread;
    Frame* frame = self.current.load();
    const bool in_module = frame != nullptr && self.module_code.load();
    if (signal == overrun_signal && info->si_code == SI_TKILL && info->si_pid == getpid()) {
        // The watchdog's: it lands on module code of the call it timed, or is stale (the
        // call returned, or is in a host service; the watchdog sends it again).
        if (in_module && self.call_serial.load() == self.overrun_serial.load()) {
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

// Every few tenths of a second, the CPU time of the call each module thread is in (its
// serial unchanged since the watchdog first saw it); a call over the limit is interrupted.
// CPU time rather than the wall clock, so a busy machine, a debugger or a stopped process
// never makes a callback look slow.
[[noreturn]] void watch_calls() {
    for (;;) {
        const std::chrono::milliseconds limit{limit_ms.load()};
        std::this_thread::sleep_for(std::clamp(limit / 8, std::chrono::milliseconds(5), std::chrono::milliseconds(100)));
        const std::lock_guard lock(watched_threads_lock);
        for (ModuleThread* thread : watched_threads) {
            if (thread->current.load() == nullptr) {
                thread->watched = 0;
                continue;
            }
            const std::uint64_t serial = thread->call_serial.load();
            timespec now{};
            if (clock_gettime(thread->clock, &now) != 0) continue;
            if (serial != thread->watched) {
                thread->watched = serial;
                thread->first_seen = now;
                continue;
            }
            const auto used = std::chrono::seconds(now.tv_sec - thread->first_seen.tv_sec) +
                              std::chrono::nanoseconds(now.tv_nsec - thread->first_seen.tv_nsec);
            if (used >= limit) {
                thread->overrun_serial.store(serial);
                pthread_kill(thread->thread, overrun_signal);
            }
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

// Once for the process, and once for each thread as it first runs module code.
void prepare(ModuleThread& self) {
    static std::once_flag installed;
    std::call_once(installed, install_handlers);
    ensure_signal_stack();
    self.thread = pthread_self();
    if (pthread_getcpuclockid(self.thread, &self.clock) != 0) self.clock = CLOCK_THREAD_CPUTIME_ID;
    thread_local Registration registration;
    const std::lock_guard lock(watched_threads_lock);
    watched_threads.push_back(&self);
    self.registered = true;
}

}  // namespace

std::optional<ModuleCallFault> run_module_code(void (*call)(void*), void* context) {
    ModuleThread& self = this_thread;
    if (!self.registered) prepare(self);
    Frame frame;
    frame.outer = self.current.load(std::memory_order_relaxed);
    frame.outer_module_code = self.module_code.load(std::memory_order_relaxed);
    if (sigsetjmp(frame.jump, 0) == 0) {
        self.call_serial.store(self.call_serial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        self.current.store(&frame, std::memory_order_release);
        self.module_code.store(true, std::memory_order_release);
        call(context);
        self.module_code.store(frame.outer_module_code, std::memory_order_release);
        self.current.store(frame.outer, std::memory_order_release);
        return std::nullopt;
    }
    self.module_code.store(frame.outer_module_code);
    self.current.store(frame.outer);
    // The module may have left the floating-point unit in any state: masks, rounding,
    // values on the x87 stack.
    std::fesetenv(FE_DFL_ENV);
    return frame.fault;
}

HostCodeScope::HostCodeScope() : was_module_code_(this_thread.module_code.load(std::memory_order_relaxed)) {
    this_thread.module_code.store(false, std::memory_order_release);
}

HostCodeScope::~HostCodeScope() { this_thread.module_code.store(was_module_code_, std::memory_order_release); }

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
