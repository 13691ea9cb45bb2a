#pragma once
// The host's services as a module calls them: function addresses in the table whose
// address the host writes into ImportTable, at byte offsets of 4-byte slots.
#include "framework/description_model.h"

using ServiceAddress = void (*)();

struct HostPanelServices {
    ServiceAddress slots[0xF0 / 4];
};

extern "C" {
extern MODULE_EXPORT ImportTableRecord ImportTable;
}

namespace service_slot {
inline constexpr std::uint32_t trigger_key_event = 0x90;
inline constexpr std::uint32_t lookup_token_var = 0xA0;
}  // namespace service_slot

// The module never tests the table for null: the host fills it before any other call.
template <typename Function>
Function host_service(std::uint32_t slot) {
    return reinterpret_cast<Function>(ImportTable.services->slots[slot / 4]);
}

using LookupTokenVarService = std::uint32_t(GAUGE_CALL*)(TokenVar*);
using TriggerKeyEventService = std::uint32_t(GAUGE_CALL*)(std::uint32_t event, std::uint32_t argument);

inline void lookup_token_var(TokenVar& var) {
    host_service<LookupTokenVarService>(service_slot::lookup_token_var)(&var);
}

// Every key event of both modules goes out with argument 0.
inline void trigger_key_event(std::uint32_t key_event) {
    host_service<TriggerKeyEventService>(service_slot::trigger_key_event)(key_event, 0);
}
