#pragma once
// What every test stands on: a freshly loaded module (its state as at load) in a
// host services of its own, with the gauges run as the host runs them.
#include <memory>
#include <string>

#include "host/aircraft/aircraft.h"
#include "host/runtime/gauge_runtime.h"
#include "host/modules/module.h"

namespace test {

inline std::string module_path(const std::string& name) {
    return std::string(PANEL_MODULE_DIR) + "/" + host::module_file_name(name);
}

struct LoadedModule {
    explicit LoadedModule(const std::string& name) : module(host::Module::load(module_path(name), services.services_table())) {}

    // A gauge of the module, started as the host starts it.
    host::Gauge started(std::string_view name) {
        host::Gauge gauge(*module, name, services);
        gauge.start();
        return gauge;
    }

    std::vector<std::uint32_t> key_events() const {
        std::vector<std::uint32_t> events;
        for (const host::KeyEventSent& e : services.key_events) events.push_back(e.key_event);
        return events;
    }

    host::HostServices services;
    std::unique_ptr<host::Module> module;
};

}  // namespace test
