/*
 * All these wrappers share one template, forward. It fetches the host entry at the given slot
 * offset and calls it with exactly the arguments it was given, so each wrapper's parameter list
 * fixes the signature the host entry is called with.
 */
#include "framework/service_forwarders.h"

namespace {
template <typename... Args>
std::uint32_t forward(std::uint32_t slot, Args... args) {
    // The pointer type is built from Args, as deduced from the arguments actually passed, so
    // retyping a wrapper's parameter (for example ServiceWord to std::uint32_t) changes the
    // calling signature used for that slot.
    return host_service<std::uint32_t(GAUGE_CALL*)(Args...)>(slot)(args...);
}
}  // namespace

std::uint32_t forward_service_60(ElementHeader* root) { return forward(0x60, root); }
std::uint32_t forward_service_64(ElementHeader* root, std::uint32_t a) { return forward(0x64, root, a); }
std::uint32_t forward_service_68(ElementHeader* root) { return forward(0x68, root); }
std::uint32_t forward_service_6c(ElementHeader* root) { return forward(0x6C, root); }
std::uint32_t forward_service_70(ElementHeader* root, std::uint32_t a) { return forward(0x70, root, a); }
std::uint32_t forward_service_74(ElementHeader* root) { return forward(0x74, root); }
std::uint32_t forward_service_78(ElementHeader* root) { return forward(0x78, root); }
std::uint32_t forward_service_7c(ElementHeader* root) { return forward(0x7C, root); }
std::uint32_t forward_service_8c(ServiceWord a) { return forward(0x8C, a); }
std::uint32_t forward_service_90(std::uint32_t key_event, std::uint32_t argument) {
    return forward(0x90, key_event, argument);
}
std::uint32_t forward_service_94(ServiceWord a, ServiceWord b, ServiceWord c) { return forward(0x94, a, b, c); }
std::uint32_t forward_service_98(ServiceWord a) { return forward(0x98, a); }
std::uint32_t forward_service_9c(ServiceWord a, ServiceWord b) { return forward(0x9C, a, b); }
std::uint32_t forward_service_a0(TokenVar* var) { return forward(0xA0, var); }
std::uint32_t forward_service_a4(ServiceWord a) { return forward(0xA4, a); }
// With no arguments, Args is empty and the slot is called as std::uint32_t(GAUGE_CALL*)().
std::uint32_t forward_service_a8() { return forward(0xA8); }
std::uint32_t forward_service_b4(ServiceWord a) { return forward(0xB4, a); }
std::uint32_t forward_service_b8(ServiceWord a) { return forward(0xB8, a); }
std::uint32_t forward_service_ec(ServiceWord a, ServiceWord b) { return forward(0xEC, a, b); }
