#pragma once
// A main panel click handler that only sends its key event; like every handler of this
// module it reports the click handled.
#include "framework/host_services.h"

template <std::uint32_t KeyEvent>
std::uint32_t GAUGE_CALL send_on_click(const void*, std::uint32_t) {
    trigger_key_event(KeyEvent);
    return 1;
}
