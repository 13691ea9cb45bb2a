// What the host reads first: the module's id and its gauges in the panel's order.
#include "framework/host_services.h"
#include "framework/module_linkage.h"

constinit ImportTableRecord ImportTable = {};

extern "C" {
MODULE_EXPORT constinit ModuleLinkage<0> Linkage = {
    .module_init = module_init,
    .module_deinit = module_deinit,
    .link_version = 0,
    .gauges = {nullptr},
};
}

constinit GaugeHeader* const* const module_gauges = Linkage.gauges;
