/*
 * Defines the state shared across the main-panel gauges: six switch flags, three engine-control
 * values, all zero at load, and the electrical-power token variable.
 */
#include "framework/tokens.h"
#include "mainpanel/module_state.h"

constinit std::int32_t master_switch_on = 0;
constinit std::int32_t lights_switch_on = 0;
constinit std::int32_t converter_switch_on = 0;
constinit std::int32_t pitot_switch_on = 0;
constinit std::int32_t radio_switch_on = 0;
constinit std::int32_t starter_switch_on = 0;

constinit std::int32_t compressor_on = 0;
constinit std::int32_t pitot_test_countdown = 0;
constinit double pump_pressure_boost = 0;

alignas(8) constinit TokenVar electrical_power_var = {.token = token::instrument_power};
