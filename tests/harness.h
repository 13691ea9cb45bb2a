#pragma once
// What every test stands on: a freshly loaded module (its state as at load) with host
// services of its own, the gauges run as the host runs them, and the words the tests
// click and feed with.
#include <doctest/doctest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/runtime/gauge_runtime.h"
#include "host/modules/module.h"
#include "host/modules/module_names.h"
#include "host/runtime/panel.h"

namespace test {

inline std::string module_path(const std::string& name) {
    return std::string(PANEL_MODULE_DIR) + "/" + host::module_file_name(name);
}

inline host::ModuleSource module_source() { return {.module_dir = PANEL_MODULE_DIR}; }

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

// The mouse events the tests send.
inline constexpr std::uint32_t left = mouse_flag::left_click;
inline constexpr std::uint32_t right = mouse_flag::right_click;
inline constexpr std::uint32_t held = mouse_flag::left_click | mouse_flag::repeat;
inline constexpr std::uint32_t drag = mouse_flag::left_drag;

// Host values that are no ordinary numbers.
inline constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// A result stored as a double: the 32-bit test build otherwise keeps x87 extended
// precision in registers, while the modules compute every step in double.
inline double stored(double value) {
    volatile double result = value;
    return result;
}

// Calls the gauge callback of each named gauge with service ids of every kind: those the
// host uses, others, and the extremes. A callback with nothing to do leaves the host
// alone (the caller checks what reached it) and its gauge's image flags as they were.
inline void call_with_every_service_id(LoadedModule& loaded, std::span<const char* const> gauges) {
    for (const char* name : gauges) {
        CAPTURE(name);
        const host::GaugeDecl& gauge = loaded.module->gauge(name);
        REQUIRE((gauge.callback != nullptr));
        std::vector<std::uint32_t> flags;
        for (const host::ElementDecl& e : gauge.elements) flags.push_back(e.header->image_flags);
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 13, -1, std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()})
            gauge.callback(gauge.header, id, 0xFFFFFFFF);
        for (std::size_t i = 0; i < gauge.elements.size(); ++i) CHECK(gauge.elements[i].header->image_flags == flags[i]);
    }
}

inline void call_with_every_service_id(LoadedModule& loaded, std::initializer_list<const char*> gauges) {
    call_with_every_service_id(loaded, std::span(gauges.begin(), gauges.end()));
}

// Nothing reached the host: no key event, no token looked up, no other service called.
inline void check_host_untouched(const LoadedModule& loaded) {
    CHECK(loaded.services.key_events.empty());
    CHECK(loaded.services.token_lookups.empty());
    CHECK(loaded.services.service_calls.empty());
}

}  // namespace test
