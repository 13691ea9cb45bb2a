#pragma once
// What every test stands on: a freshly loaded module (its state as at load) in a
// simulation of its own, with the gauges run as the host runs them.
#include <memory>
#include <string>

#include "host/aircraft.h"
#include "host/gauge_runtime.h"
#include "host/module.h"
#include "host/scenario.h"

namespace test {

inline std::string module_path(const std::string& name) {
    return std::string(PANEL_MODULE_DIR) + "/" + host::module_file_name(name);
}

struct LoadedModule {
    explicit LoadedModule(const std::string& name) : module(host::Module::load(module_path(name), simulation)) {}

    // A gauge of the module, started as the host starts it.
    host::Gauge started(std::string_view name) {
        host::Gauge gauge(*module, name, simulation);
        gauge.start();
        return gauge;
    }

    std::vector<std::uint32_t> key_events() const {
        std::vector<std::uint32_t> events;
        for (const host::KeyEventSent& e : simulation.key_events) events.push_back(e.key_event);
        return events;
    }

    host::Simulation simulation;
    std::unique_ptr<host::Module> module;
};

}  // namespace test
