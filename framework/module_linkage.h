#pragma once
// What every module shares around its Linkage record.
#include "framework/description_model.h"

// The module's gauge list (its Linkage's), defined beside the Linkage record.
extern GaugeHeader* const* const module_gauges;

// The start and stop routines the Linkage names: there is nothing to start or stop.
void GAUGE_CALL module_init();
void GAUGE_CALL module_deinit();

// A module's Linkage: its gauges in the panel's order, then the null word.
template <typename... Gauges>
constexpr ModuleLinkage<sizeof...(Gauges)> make_linkage(std::uint32_t link_version, Gauges*... gauges) {
    return {.module_init = module_init,
            .module_deinit = module_deinit,
            .link_version = link_version,
            .gauges = {gauges..., nullptr}};
}

// The gauge callback of every gauge that has no work to do at start or update.
void GAUGE_CALL ignore_gauge_service(GaugeHeader* gauge, std::int32_t service_id, std::uint32_t extra);

// A gauge header: its name, nominal width in millimetres, root element slot and mouse
// areas; a gauge callback only where the gauge has work at start or update.
constexpr GaugeHeader gauge_header(const char* name, std::uint32_t nominal_width, ElementHeader** root,
                                   const MouseRect* mouse, GaugeCallback callback = ignore_gauge_service) {
    return {.name = name,
            .root_element_slot = root,
            .nominal_width = nominal_width,
            .mouse_rects = mouse,
            .callback = callback};
}
