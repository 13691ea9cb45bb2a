// What the host reads first: the module's id and its gauges in the panel's order.
#include "classicgauges/gauges.h"
#include "framework/host_services.h"
#include "framework/module_linkage.h"

constinit ImportTableRecord ImportTable = {};

extern "C" {
MODULE_EXPORT constinit auto Linkage = make_linkage(0,
    &rpm,
    &asilark,
    &asikite,
    &alt,
    &vsi,
    &boost,
    &cht,
    &tri,
    &att,
    &gyro,
    &fuel,
    &mask,
    &vai,
    &clock_gauge,
    &radio);
}

constinit GaugeHeader* const* const module_gauges = Linkage.gauges;
