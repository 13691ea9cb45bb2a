#include "framework/module_linkage.h"

#include "framework/service_forwarders.h"

void GAUGE_CALL module_init() {}
void GAUGE_CALL module_deinit() {}

void GAUGE_CALL ignore_gauge_service(GaugeHeader*, std::int32_t, std::uint32_t) {}

// Whichever gauge's header routine the host calls, the service receives the root
// element of the module's first gauge.
namespace {
ElementHeader* first_gauge_root() { return *module_gauges[0]->root_element_slot; }
}  // namespace

std::uint32_t GAUGE_CALL header_routine_60() { return forward_service_60(first_gauge_root()); }
std::uint32_t GAUGE_CALL header_routine_64(std::uint32_t a) { return forward_service_64(first_gauge_root(), a); }
std::uint32_t GAUGE_CALL header_routine_68() { return forward_service_68(first_gauge_root()); }
std::uint32_t GAUGE_CALL header_routine_6c() { return forward_service_6c(first_gauge_root()); }
std::uint32_t GAUGE_CALL header_routine_70(std::uint32_t a) { return forward_service_70(first_gauge_root(), a); }
std::uint32_t GAUGE_CALL header_routine_74() { return forward_service_74(first_gauge_root()); }
// Slot 0x78 has no header routine.
std::uint32_t GAUGE_CALL header_routine_7c() { return forward_service_7c(first_gauge_root()); }

