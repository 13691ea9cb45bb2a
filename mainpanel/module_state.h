#pragma once
// The state that gauges of the main panel share. Everything else belongs to one gauge.
#include <cstdint>

#include "framework/description_model.h"

// Switch panel flags: 0 at load, only ever 0 or 1, each written by its own switch.
extern std::int32_t master_switch_on;
extern std::int32_t lights_switch_on;
extern std::int32_t converter_switch_on;
extern std::int32_t pitot_switch_on;
extern std::int32_t radio_switch_on;
extern std::int32_t starter_switch_on;

// Engine controls, read by the engine instruments.
extern std::int32_t compressor_on;         // Kompresor knob: 1 with the compressor engaged, else 0
extern std::int32_t pitot_test_countdown;  // updates the pitot test button stays pressed, 0 to 12
extern double pump_pressure_boost;         // 1.0 per hand pump stroke; the fuel-pressure needle caps and bleeds it

// Token 755, electrical power (non-zero: present). Refreshed right before each read.
extern TokenVar electrical_power_var;
