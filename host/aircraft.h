#pragma once
// The aircraft behind the panel: gives the key events the panel sends their natural
// effect on the host's tokens.
#include "host/simulation.h"

namespace host {

// Sets the tokens of an aircraft standing cold and dark, and answers its key events.
void install_aircraft(Simulation& simulation);

}  // namespace host
