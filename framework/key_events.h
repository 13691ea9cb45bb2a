#pragma once
// The host commands the panel sends, by what they do in the cockpit. The modules send
// them and the substitute host's aircraft answers them; every one goes out with argument 0.
#include <cstdint>

namespace key_event {
// Switches and lights, each a toggle of the host's state.
inline constexpr std::uint32_t toggle_landing_light = 0x100D7;
inline constexpr std::uint32_t toggle_strobe_light = 0x102BF;
inline constexpr std::uint32_t toggle_taxi_light = 0x102C0;
inline constexpr std::uint32_t toggle_battery = 0x102C1;
inline constexpr std::uint32_t toggle_generator = 0x102C2;
inline constexpr std::uint32_t toggle_instrument_power = 0x102F5;
inline constexpr std::uint32_t toggle_navigation_lights = 0x100D6;
inline constexpr std::uint32_t toggle_panel_lights = 0x1034B;
inline constexpr std::uint32_t pitot_heat_on = 0x10218;
inline constexpr std::uint32_t pitot_heat_off = 0x10219;

// Engine.
inline constexpr std::uint32_t throttle_open = 0x1003E;
inline constexpr std::uint32_t throttle_close = 0x10042;
inline constexpr std::uint32_t propeller_up = 0x100E9;
inline constexpr std::uint32_t propeller_down = 0x100EB;
inline constexpr std::uint32_t magnetos_up = 0x10063;
inline constexpr std::uint32_t magnetos_down = 0x10062;
inline constexpr std::uint32_t starter = 0x101EB;
inline constexpr std::uint32_t primer = 0x10328;
inline constexpr std::uint32_t fuel_off = 0x101A3;
inline constexpr std::uint32_t fuel_both = 0x101A4;
inline constexpr std::uint32_t fuel_left = 0x101A5;
inline constexpr std::uint32_t fuel_right = 0x101A6;

// Airframe.
inline constexpr std::uint32_t brakes = 0x100D8;
inline constexpr std::uint32_t flaps_down = 0x100DF;
inline constexpr std::uint32_t flaps_up = 0x100DE;
inline constexpr std::uint32_t elevator_trim_tail_heavy = 0x10047;  // the trim bar moves toward NA OCAS
inline constexpr std::uint32_t elevator_trim_nose_heavy = 0x1004F;  // toward NA HLAVU
inline constexpr std::uint32_t rudder_trim_right = 0x102E7;
inline constexpr std::uint32_t rudder_trim_left = 0x102E6;
inline constexpr std::uint32_t toggle_exit = 0x10355;

// Panel windows.
inline constexpr std::uint32_t toggle_switch_panel_window = 0x10174;
inline constexpr std::uint32_t toggle_centre_panel_window = 0x10173;

// Instrument knobs.
inline constexpr std::uint32_t altimeter_setting_up = 0x1015B;
inline constexpr std::uint32_t altimeter_setting_down = 0x1015C;
inline constexpr std::uint32_t gyro_heading_right = 0x10155;
inline constexpr std::uint32_t gyro_heading_left = 0x10156;
inline constexpr std::uint32_t heading_index_right = 0x10157;
inline constexpr std::uint32_t heading_index_left = 0x10158;
inline constexpr std::uint32_t miniature_aircraft_up = 0x1030E;
inline constexpr std::uint32_t miniature_aircraft_down = 0x1030F;
inline constexpr std::uint32_t clock_minute_on = 0x1007C;
inline constexpr std::uint32_t clock_minute_back = 0x1007B;

// Radio and transponder.
inline constexpr std::uint32_t radio_megahertz_up = 0x10065;
inline constexpr std::uint32_t radio_megahertz_down = 0x10064;
inline constexpr std::uint32_t radio_kilohertz_up = 0x10067;
inline constexpr std::uint32_t radio_kilohertz_down = 0x10066;
inline constexpr std::uint32_t radio_swap = 0x10344;  // active and standby frequency
inline constexpr std::uint32_t toggle_radio = 0x100AB;  // the volume knob's click
// Transponder digits 1 to 4, counted from the left.
inline constexpr std::uint32_t transponder_digit_up[4] = {0x10073, 0x10074, 0x10075, 0x10076};
inline constexpr std::uint32_t transponder_digit_down[4] = {0x10397, 0x10398, 0x10399, 0x1039A};
}  // namespace key_event
