#pragma once
// The dials of the main panel as numbers that both the gauges and the art generator's scales
// read: each needle's pivot on the gauge and its nonlinearity table (a pixel on the gauge the
// needle points at, and the value it shows there), and the attitude card's pitch scale.
#include "framework/nonlinearity_table.h"

namespace mainpanel_dials {

inline constexpr PixelPoint boost_pivot = {90, 90};
inline constexpr auto boost = nonlinearity_table({
    {90, 180, 0}, {7, 72, 60}, {90, 0, 90}, {177, 72, 120}, {90, 180, 160},
});

inline constexpr PixelPoint teplota_hlav_pivot = {90, 132};
inline constexpr auto teplota_hlav = nonlinearity_table({
    {8, 77, -30}, {18, 56, 0}, {70, 30, 100}, {135, 40, 200}, {170, 70, 300},
});

inline constexpr PixelPoint teplota_tlak_oil_pressure_pivot = {155, 142};
inline constexpr auto teplota_tlak_oil_pressure = nonlinearity_table({
    {128, 185, 0}, {108, 139, 5}, {132, 93, 10},
});

inline constexpr PixelPoint teplota_tlak_fuel_pressure_pivot = {45, 142};
inline constexpr auto teplota_tlak_fuel_pressure = nonlinearity_table({
    {72, 93, 50}, {97, 138, 25}, {69, 185, 0},
});

inline constexpr PixelPoint teplota_tlak_oil_temperature_pivot = {100, 90};
inline constexpr auto teplota_tlak_oil_temperature = nonlinearity_table({
    {34, 53, 0}, {69, 24, 50}, {130, 22, 100}, {165, 50, 150},
});

inline constexpr PixelPoint palivomer_right_lower_pivot = {150, 150};
inline constexpr auto palivomer_right_lower = nonlinearity_table({
    {121, 189, 0}, {103, 167, 10}, {103, 138, 30}, {122, 113, 50},
});

inline constexpr PixelPoint palivomer_left_lower_pivot = {52, 151};
inline constexpr auto palivomer_left_lower = nonlinearity_table({
    {71, 112, 50}, {91, 138, 30}, {89, 166, 10}, {71, 188, 0},
});

inline constexpr PixelPoint palivomer_right_upper_pivot = {150, 55};
inline constexpr auto palivomer_right_upper = nonlinearity_table({
    {124, 90, 0}, {110, 76, 10}, {102, 49, 30}, {117, 18, 50}, {125, 13, 60},
});

inline constexpr PixelPoint palivomer_left_upper_pivot = {52, 56};
inline constexpr auto palivomer_left_upper = nonlinearity_table({
    {72, 13, 60}, {78, 17, 50}, {94, 49, 30}, {86, 77, 10}, {72, 90, 0},
});

inline constexpr PixelPoint vametr_ammeter_pivot = {86, 75};
inline constexpr auto vametr_ammeter = nonlinearity_table({
    {86, 18, -60}, {108, 22, -50}, {127, 35, -40}, {139, 53, -30}, {141, 75, -20},
    {140, 96, -10}, {127, 115, 0}, {108, 126, 10}, {86, 132, 20},
});

inline constexpr PixelPoint vametr_voltmeter_pivot = {62, 75};
inline constexpr auto vametr_voltmeter = nonlinearity_table({
    {62, 132, 0}, {22, 115, 10}, {3, 75, 20}, {22, 33, 30}, {62, 17, 40},
});

inline constexpr PixelPoint rychlomer_pivot = {150, 150};
inline constexpr auto rychlomer = nonlinearity_table({
    {151, 287, 0},   {50, 250, 50},   {19, 204, 60},   {8, 150, 70},    {21, 96, 80},   {97, 20, 100},
    {207, 90, 120},  {284, 96, 140},  {282, 205, 160}, {240, 260, 180}, {150, 290, 200}, {60, 150, 250},
    {150, 60, 300},  {240, 150, 350}, {150, 240, 400}, {124, 240, 450},
});

inline constexpr PixelPoint vario_pivot = {127, 127};
inline constexpr auto vario = nonlinearity_table({
    {250, 127, -30}, {233, 188, -10}, {116, 249, -5}, {3, 127, 0}, {119, 7, 5}, {232, 66, 10}, {250, 127, 30},
});

inline constexpr PixelPoint gmetr_pivot = {46, 45};
inline constexpr auto gmetr = nonlinearity_table({
    {.x = 7, .y = 58, .value = -5},
    {.x = 6, .y = 38, .value = -4},
    {.x = 18, .y = 14, .value = -2},
    {.x = 46, .y = 3, .value = 0},
    {.x = 71, .y = 14, .value = 2},
    {.x = 85, .y = 40, .value = 4},
    {.x = 75, .y = 71, .value = 6},
    {.x = 49, .y = 85, .value = 8},
    {.x = 20, .y = 76, .value = 10},
});

// Needles without a table, turned by a formula in their callbacks.
// Rpm: 0.09 degrees per rev/min.
inline constexpr PixelPoint rpm_pivot = {150, 150};
inline constexpr double rpm_degrees_per_rpm = 0.09;
// Vyskomer: the long hand turns half a turn per 500 m, the short one per 5000 m.
inline constexpr PixelPoint vyskomer_pivot = {171, 153};
inline constexpr double vyskomer_long_hand_metres_per_half_turn = 500;
inline constexpr double vyskomer_short_hand_metres_per_half_turn = 5000;

// Horizont's card: its pitch lines lie this many pixels apart per degree, and the card moves
// up by as many for each degree the nose is down.
inline constexpr double horizont_card_pixels_per_degree = 1.8666666;

}  // namespace mainpanel_dials
