#pragma once
// One small function per host service slot, passing its arguments through unchanged and
// returning the service's result. The older module reaches every service this way.
#include "framework/host_services.h"

using ServiceWord = std::uintptr_t;

std::uint32_t forward_service_60(ElementHeader* root);
std::uint32_t forward_service_64(ElementHeader* root, std::uint32_t a);
std::uint32_t forward_service_68(ElementHeader* root);
std::uint32_t forward_service_6c(ElementHeader* root);
std::uint32_t forward_service_70(ElementHeader* root, std::uint32_t a);
std::uint32_t forward_service_74(ElementHeader* root);
std::uint32_t forward_service_78(ElementHeader* root);
std::uint32_t forward_service_7c(ElementHeader* root);
std::uint32_t forward_service_8c(ServiceWord a);
std::uint32_t forward_service_90(std::uint32_t key_event, std::uint32_t argument);
std::uint32_t forward_service_94(ServiceWord a, ServiceWord b, ServiceWord c);
std::uint32_t forward_service_98(ServiceWord a);
std::uint32_t forward_service_9c(ServiceWord a, ServiceWord b);
std::uint32_t forward_service_a0(TokenVar* var);
std::uint32_t forward_service_a4(ServiceWord a);
std::uint32_t forward_service_a8();
std::uint32_t forward_service_b4(ServiceWord a);
std::uint32_t forward_service_b8(ServiceWord a);
std::uint32_t forward_service_ec(ServiceWord a, ServiceWord b);
