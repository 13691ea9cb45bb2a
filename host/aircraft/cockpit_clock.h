#pragma once
// The time of day set as the cockpit's controls set it: the aircraft's clock, and the
// panel clock with it. The served cockpit and a replayed session set it the same way.
#include "host/aircraft/aircraft.h"
#include "host/runtime/panel.h"

namespace host {

// HOURS after midnight, 0 to 24.
void set_cockpit_time(Aircraft& aircraft, Panel& panel, double hours);

}  // namespace host
