#pragma once
// The host quantities the panel reads, by token number, named for what they are in the
// cockpit (with the host's unit where it is not the dial's).
#include <cstdint>

namespace token {
// Clock.
inline constexpr std::uint32_t clock_hours = 3, clock_minutes = 4, clock_seconds = 5;
inline constexpr std::uint32_t time_of_day = 557;  // seconds since midnight

// Switches and lights: 1 on, 0 off.
inline constexpr std::uint32_t navigation_lights = 10, pitot_heat = 13, landing_light = 14;
inline constexpr std::uint32_t generator_switch = 363, battery_switch = 364, strobe_light = 368, taxi_light = 369;
inline constexpr std::uint32_t panel_lights = 619, instrument_switch = 740;

// Radio and transponder: packed decimal digits, in integer form.
inline constexpr std::uint32_t radio_frequency = 23, transponder_code = 38;

// Flight.
inline constexpr std::uint32_t indicated_airspeed = 61;  // knots
inline constexpr std::uint32_t vertical_speed = 65;      // 1/256 m/s
inline constexpr std::uint32_t ball = 69, turn_rate = 70;
inline constexpr std::uint32_t indicated_altitude = 74;  // feet, or metres in the metric system
inline constexpr std::uint32_t altimeter_setting = 75;   // millibars
inline constexpr std::uint32_t pitch = 78, bank = 80;
inline constexpr std::uint32_t magnetic_heading = 83, gyro_heading = 84, heading_index = 855;
inline constexpr std::uint32_t measurement_system = 335;  // 2.0: metric
inline constexpr std::uint32_t load_factor = 351;         // 1/625 g
inline constexpr std::uint32_t miniature_aircraft = 612;

// Engine controls and engine.
inline constexpr std::uint32_t throttle = 128, propeller = 129;
inline constexpr std::uint32_t magnetos = 132;  // integer form
inline constexpr std::uint32_t engine_speed_raw = 136, engine_speed_scaler = 154, engine_rpm = 390;
inline constexpr std::uint32_t cylinder_head_fahrenheit = 146, cylinder_head_rankine = 415;
inline constexpr std::uint32_t oil_temperature_raw = 147, oil_temperature_rankine = 416;
inline constexpr std::uint32_t oil_pressure_raw = 148, oil_pressure_psf = 418;
inline constexpr std::uint32_t manifold_pressure = 152, fuel_pressure = 425;

// Fuel.
inline constexpr std::uint32_t left_level = 291, left_capacity = 292, right_level = 297, right_capacity = 298;
inline constexpr std::uint32_t right_gallons = 303, left_gallons = 304;
inline constexpr std::uint32_t fuel_selector = 307;  // integer form

// Airframe.
inline constexpr std::uint32_t brakes = 323, flaps = 328, elevator_trim = 783, rudder_trim = 787;

// Electrics.
inline constexpr std::uint32_t load_current = 750, bus_voltage = 753, generator_current = 754;
inline constexpr std::uint32_t instrument_power = 755;  // non-zero: the instruments have power
}  // namespace token
