/*
 * Builds a panel from its config and runs its gauges. For each window's gauge entries, it resolves
 * the module file and loads each file once. It then finds the gauge's declaration and places a
 * Gauge. Only after all entries are placed is each gauge started. Missing modules and gauges
 * become warnings and are left out. A HostError is rethrown with the config path and line in
 * front. Start and update run through run_gauge, which turns a ModuleFault into an entry in
 * faults_ so the other gauges go on. Updates touch only gauges whose window is open.
 */
#include "host/runtime/panel.h"

#include <set>

#include "host/formats/host_error.h"
#include "host/formats/text.h"
#include "host/modules/module_names.h"

namespace host {

std::unique_ptr<Module> load_module_by_name(const std::string& name_or_file, const ModuleSource& source,
                                            HostServices& services) {
    return Module::load(module_file(name_or_file, source.module_dir), services.services_table());
}

Panel::Panel(PanelConfig config, const ModuleSource& source, HostServices& services)
    : config_(std::move(config)), windows_(config_, services) {
    // Once a module name has been warned about, later entries naming it are skipped without
    // another warning.
    std::set<std::string> missing;  // module names as written, each warned about once
    for (const PanelWindow& window : config_.windows) {
        for (const PanelGauge& entry : window.gauges) {
            const std::string where = config_.path + ":" + std::to_string(entry.line) + ": ";
            if (missing.contains(entry.module)) continue;
            try {
                // As in the simulator, a panel names a module by its file name in the modules folder.
                const auto file = find_named_module(entry.module, source.module_dir);
                if (!file) {
                    warnings_.push_back(where + "there is no module " + one_line(module_file_name(entry.module), 80) +
                                        " in " + source.module_dir + "; its gauges are left out");
                    missing.insert(entry.module);
                    continue;
                }
                // Keyed by the resolved file, so two names that lead to the same file share one
                // loaded module.
                auto found = modules_.find(*file);
                if (found == modules_.end())
                    found = modules_.emplace(*file, Module::load(*file, services.services_table())).first;
                const Module& module = *found->second;
                const GaugeDecl* decl = module.declarations().find_gauge(entry.gauge);
                if (decl == nullptr) {
                    warnings_.push_back(where + module.path() + " has no gauge " + quoted_text(entry.gauge) + "; left out");
                    continue;
                }
                // Holds pointers into config_, which the panel itself owns.
                placed_.push_back({&window, &entry, Gauge(*found->second, *decl, services), &module});
            } catch (const HostError& e) {
                throw HostError(where + e.what());
            }
        }
    }
    // Starting after every gauge is placed means a fault in one start is recorded while the
    // remaining gauges still start.
    for (Placed& placed : placed_) run_gauge([&] { placed.gauge.start(); });
}

void Panel::update(Placed& placed) {
    run_gauge([&] { placed.gauge.update(); });
    // Records the window's opening count at this update, which update_newly_opened compares
    // against later.
    placed.updated_at_opening = windows_.openings(*placed.window);
}

void Panel::update() {
    for (Placed& placed : placed_)
        if (windows_.is_open(*placed.window)) update(placed);
}

bool Panel::update_newly_opened() {
    bool updated = false;
    for (Placed& placed : placed_)
        if (windows_.is_open(*placed.window) && placed.updated_at_opening != windows_.openings(*placed.window)) {
            update(placed);
            updated = true;
        }
    return updated;
}

// A module that faults is stopped and its line kept; the panel goes on without it.
template <typename Call>
void Panel::run_gauge(Call&& call) {
    try {
        call();
    } catch (const ModuleFault& fault) {
        faults_.push_back(fault.what());
    }
}

Gauge* Panel::find(std::string_view gauge_name) {
    for (Placed& placed : placed_)
        if (placed.entry->gauge == gauge_name) return &placed.gauge;
    return nullptr;
}

const PanelWindow* Panel::window_of(std::string_view gauge_name) const {
    for (const Placed& placed : placed_)
        if (placed.entry->gauge == gauge_name) return placed.window;
    return nullptr;
}

Gauge& Panel::reachable(std::string_view gauge_name) {
    Gauge* gauge = find(gauge_name);
    if (gauge == nullptr) throw HostError("the panel has no gauge '" + std::string(gauge_name) + "'");
    // It searches the same list as find, so it is non-null once find has succeeded.
    const PanelWindow& window = *window_of(gauge_name);
    if (!windows_.is_open(window))
        throw HostError("'" + std::string(gauge_name) + "' is in the closed window " +
                        (window.ident.empty() ? "[Window" + std::string(window.number < 10 ? "0" : "") + std::to_string(window.number) + "]"
                                             : window.ident) +
                        "; open it first");
    return *gauge;
}

std::optional<std::uint32_t> Panel::click(std::string_view gauge_name, std::size_t child_area, std::uint32_t mouse_flags,
                                          int held_repeats) {
    // This call does not pass through run_gauge, so a ModuleFault from the click reaches the
    // caller.
    return reachable(gauge_name).click(child_area, mouse_flags, held_repeats);
}

}  // namespace host
