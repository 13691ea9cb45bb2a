// A module's own fault stops that module, names it, its gauge and its callback, and the
// host goes on; a fault in the host's own code still crashes it.
#include <doctest/doctest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <atomic>

#include "host/modules/module.h"
#include "host/runtime/gauge_runtime.h"
#include "test_support/fake_module.h"
#include "test_support/pe_builder.h"
#include "tests/harness.h"

namespace {

std::string faulty_path() { return std::string(FAULTY_MODULE_DIR) + "/" + host::module_file_name("faulty"); }

// A loop is stopped after a fifth of a second here, so that the test runs quickly.
struct ShortCallLimit {
    ShortCallLimit() { host::set_module_call_limit(std::chrono::milliseconds(200)); }
    ~ShortCallLimit() { host::set_module_call_limit(host::default_module_call_limit); }
};

// Each gauge of the faulty module faults in one kind of callback, as its token asks.
struct Callback {
    const char* gauge;
    std::uint32_t token;
    const char* named;  // as the fault's line names it
    std::function<void(host::Gauge&)> call;
};

const Callback callbacks[] = {
    {"Fault_update", 60001, "gauge 'Fault_update': gauge callback (service 6): ", [](host::Gauge& g) { g.update(); }},
    {"Fault_needle", 60002, "gauge 'Fault_needle': element callback (element 0): ", [](host::Gauge& g) { g.update(); }},
    {"Fault_switch", 60003, "gauge 'Fault_switch': mouse handler (child area 0): ",
     [](host::Gauge& g) { g.click(0, test::left); }},
    {"Fault_tooltip", 60004, "gauge 'Fault_tooltip': tooltip callback (argument 1): ",
     [](host::Gauge& g) { g.tooltip_at({5, 5}); }},
};

struct Kind {
    int token_value;
    const char* described;
};

const Kind kinds[] = {
    {1, "a memory fault (SIGSEGV) at address 0x0, in its code at +0x"},
    {2, "an illegal instruction (SIGILL), in its code at +0x"},
    {3, "a division by zero (SIGFPE), in its code at +0x"},
    {4, "did not return within 200 ms of CPU time, in its code at +0x"},
    // The record it hands the lookup service is read on its behalf: its fault, not the host's.
    {5, "a memory fault (SIGSEGV) at address 0x10, in code at 0x"},
    // Its stack pointer wrecked: the fault is still caught, on a stack of the host's own.
    {6, "an illegal instruction (SIGILL), in its code at +0x"},
};

}  // namespace

TEST_CASE("a module's fault in any callback stops that module alone, with one line naming it") {
    const ShortCallLimit limit;
    for (const Callback& callback : callbacks) {
        for (const Kind& kind : kinds) {
            CAPTURE(callback.gauge);
            CAPTURE(kind.token_value);
            host::HostServices services;
            const auto faulty = host::Module::load(faulty_path(), services.services_table());
            const auto good = host::Module::load(test::module_path("mainpanel"), services.services_table());
            std::vector<host::Gauge> gauges;
            for (const host::GaugeDecl& decl : faulty->declarations().gauges) gauges.emplace_back(*faulty, decl, services);
            host::Gauge battery(*good, "Spinac_baterie", services);
            for (host::Gauge& g : gauges) g.start();
            battery.start();
            host::Gauge& faulting = gauges.at(static_cast<std::size_t>(&callback - callbacks));

            callback.call(faulting);  // behaves while its token is 0
            services.tokens.set(callback.token, kind.token_value);
            std::string line;
            try {
                callback.call(faulting);
            } catch (const host::ModuleFault& fault) {
                line = fault.what();
            }
            CHECK(line.starts_with(faulty_path() + ": " + callback.named + kind.described));
            CHECK(line.ends_with("; the module is stopped"));
            CHECK(faulty->fault() == line);

            // No further calls: every gauge of the stopped module stands still, though each
            // would fault now; the other module runs on.
            for (const Callback& other : callbacks) services.tokens.set(other.token, 2);
            for (host::Gauge& g : gauges) {
                CHECK(g.stopped());
                CHECK_NOTHROW(g.update());
                CHECK_FALSE(g.click_at({5, 5}, test::left));
                CHECK_FALSE(g.tooltip_at({5, 5}).text);
            }
            CHECK_THROWS_WITH_AS(faulty->call({.callback = "anything"}, [] {}), line.c_str(), host::ModuleFault);
            services.key_events.clear();
            CHECK(battery.click(0, test::left));
            CHECK(services.key_events.size() == 1);
            battery.update();
        }
    }
}

namespace {

[[noreturn]] void GAUGE_CALL start_routine_that_faults() { asm volatile("ud2"); __builtin_unreachable(); }

// Runs `what` in a child process and says how the child ended.
int child_status(const std::function<void()>& what) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};  // the crash is expected: no core file
        setrlimit(RLIMIT_CORE, &no_core);
        what();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST_CASE("a module whose start routine faults is refused at load with its line") {
    struct Records {
        ModuleLinkage<1> linkage{.module_init = start_routine_that_faults};
        ImportTableRecord imports{};
    } records;
    host::HostServices services;
    CHECK_THROWS_WITH_AS(test::FakeModule(&records, sizeof records, reinterpret_cast<LinkageHead*>(&records.linkage),
                                          &records.imports, services),
                         doctest::Contains("fake.gau: start routine: an illegal instruction (SIGILL), in its code at +0x"),
                         host::ModuleFault);
}

TEST_CASE("a module whose entry point faults is refused at load with its line") {
    if (sizeof(void*) != 4) {
        MESSAGE("a PE module's code runs only in the 32-bit build; skipped");
        return;
    }
    pe_test::DllBuilder dll;
    dll.image_base = 0x10000000;
    const std::uint32_t text = dll.add_section(".text", pe_test::kCodeSection, {0x31, 0xc9, 0xf7, 0xf1});  // div ecx (0)
    dll.set_entry_point(text);
    const auto folder = std::filesystem::temp_directory_path() / ("faulting-entry-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "entry.gau").string();
    {
        const std::vector<std::uint8_t> bytes = dll.build().serialise();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    host::HostServices services;
    CHECK_THROWS_WITH_AS(host::Module::load(path, services.services_table()),
                         (path + ": entry point: a division by zero (SIGFPE), in its code at +0x1002; the module is stopped").c_str(),
                         host::ModuleFault);
    std::filesystem::remove_all(folder);
}

TEST_CASE("a fault in the host's own code is no module's: the host still crashes") {
    const auto crashed = [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGILL; };
    SUBCASE("outside any module call, once the barrier stands") {
        const int status = child_status([] {
            test::LoadedModule loaded("mainpanel");
            loaded.started("Spinac_baterie").update();
            asm volatile("ud2");
        });
        CHECK(crashed(status));
    }
    SUBCASE("in a host service a module called") {
        const int status = child_status([] {
            test::LoadedModule loaded("mainpanel");
            loaded.services.on_key_event = [](host::HostServices&, std::uint32_t) {
                asm volatile("ud2");
            };
            try {
                loaded.started("Spinac_baterie").click(0, test::left);
            } catch (const host::ModuleFault&) {
                _exit(0);  // taken for the module's: wrong
            }
        });
        CHECK(crashed(status));
    }
}

// The live cockpit flies its next panel on a thread of its own while its update thread runs
// the current one: each thread's module calls reach its own services, and each thread's
// barrier catches and times its own calls alone.
TEST_CASE("modules on two threads at once: each reaches its own services, each fault its own thread's") {
    const ShortCallLimit limit;
    host::HostServices here;
    const auto module_here = host::Module::load(test::module_path("mainpanel"), here.services_table());
    host::Gauge battery_here(*module_here, "Spinac_baterie", here);
    battery_here.start();

    std::string faulty_line;
    std::size_t clicks_there = 0;
    std::atomic<bool> done{false};
    std::thread there([&] {
        host::HostServices services;  // active on this thread only
        const auto faulty = host::Module::load(faulty_path(), services.services_table());
        const auto good = host::Module::load(test::module_path("mainpanel"), services.services_table());
        host::Gauge looping(*faulty, "Fault_update", services);
        host::Gauge battery(*good, "Spinac_baterie", services);
        looping.start();
        battery.start();
        services.tokens.set(60001, 4);  // a loop that never returns
        try {
            looping.update();
        } catch (const host::ModuleFault& fault) {
            faulty_line = fault.what();
        }
        battery.click(0, test::left);
        clicks_there = services.key_events.size();
        done = true;
    });
    // Meanwhile this thread's module runs on, its calls within their time, its key events here.
    int clicks_here = 0;
    for (; !done && clicks_here < 200000; ++clicks_here) {
        if (!battery_here.click(0, test::left)) break;
        battery_here.update();
        if (clicks_here % 64 == 0) std::this_thread::yield();
    }
    there.join();
    CHECK(faulty_line.find("gauge 'Fault_update': gauge callback (service 6): did not return within 200 ms") !=
          std::string::npos);
    CHECK(clicks_there == 1);
    CHECK_FALSE(battery_here.stopped());
    CHECK(here.key_events.size() == static_cast<std::size_t>(clicks_here));
}
