#pragma once
// The host's built-in help texts that the gauges' parent mouse areas show, named by the
// control or instrument they describe; the texts themselves are the host's.
#include <cstdint>

namespace help_id {
// Switches.
inline constexpr std::uint32_t master_switch = 0xAB4A;
inline constexpr std::uint32_t landing_light_switch = 0xAB3E;
inline constexpr std::uint32_t strobe_light_switch = 0xAB3D;
inline constexpr std::uint32_t taxi_light_switch = 0xAB43;
inline constexpr std::uint32_t battery_switch = 0xAB13;
inline constexpr std::uint32_t generator_switch = 0xAB04;
inline constexpr std::uint32_t instrument_switch = 0xAB0F;
inline constexpr std::uint32_t pitot_heat_switch = 0xAB57;

// Engine and airframe controls.
inline constexpr std::uint32_t throttle = 0xAB6C;
inline constexpr std::uint32_t propeller = 0xAB6A;
inline constexpr std::uint32_t primer = 0xA03D;
inline constexpr std::uint32_t fuel_selector = 0xAB2D;
inline constexpr std::uint32_t brakes = 0xAB51;
inline constexpr std::uint32_t flaps = 0xAB7D;
inline constexpr std::uint32_t elevator_trim_indicator = 0xAB54;
inline constexpr std::uint32_t elevator_trim = 0xAB55;
inline constexpr std::uint32_t rudder_trim_indicator = 0xAB79;
inline constexpr std::uint32_t rudder_trim = 0xAB7A;

// Engine and fuel instruments.
inline constexpr std::uint32_t engine_rpm = 0xAB58;
inline constexpr std::uint32_t manifold_pressure = 0xAB46;
inline constexpr std::uint32_t cylinder_head_temperature = 0xAB15;
inline constexpr std::uint32_t engine_gauge = 0xAB4F;  // oil and fuel pressure, oil temperature
inline constexpr std::uint32_t fuel_quantity = 0xAB26;
inline constexpr std::uint32_t left_fuel_quantity = 0xAB29;
inline constexpr std::uint32_t right_fuel_quantity = 0xAB2A;

// Flight instruments.
inline constexpr std::uint32_t airspeed = 0xAB02;
inline constexpr std::uint32_t vertical_speed = 0xAB76;
inline constexpr std::uint32_t altimeter = 0xAB07;
inline constexpr std::uint32_t attitude = 0xAB0D;
inline constexpr std::uint32_t heading_indicator = 0xAB34;
inline constexpr std::uint32_t turn_indicator = 0xAB71;
inline constexpr std::uint32_t magnetic_compass = 0xAB77;
inline constexpr std::uint32_t g_meter = 0xA51C;
inline constexpr std::uint32_t clock = 0xAB16;

// Radio and transponder.
inline constexpr std::uint32_t radio = 0xA701;
inline constexpr std::uint32_t classic_radio = 0xA70E;
inline constexpr std::uint32_t transponder = 0xA70A;
}  // namespace help_id
