#pragma once
// The dials of the classic module as numbers that both the gauges and the art generator's
// scales read: each needle's pivot on the gauge and its nonlinearity table (a pixel on the
// gauge the needle points at, and the value it shows there), and the attitude card's pitch
// scale.
#include "framework/nonlinearity_table.h"

namespace classic_dials {

inline constexpr PixelPoint rpm_pivot = {116, 116};
inline constexpr auto rpm = nonlinearity_table({
    {116, 230, 0},    {36, 198, 500},   {3, 116, 1000},   {36, 36, 1500},   {116, 3, 2000},
    {195, 36, 2500},  {228, 116, 3000}, {195, 195, 3500}, {167, 217, 3700},
});

inline constexpr PixelPoint airspeed_pivot = {126, 127};
inline constexpr auto airspeed = nonlinearity_table({
    {125, 234, 0},   {48, 202, 50},   {24, 168, 60},   {17, 126, 70},   {24, 84, 80},    {49, 50, 90},
    {84, 27, 100},   {125, 20, 110},  {166, 27, 120},  {201, 51, 130},  {223, 87, 140},  {231, 127, 150},
    {223, 167, 160}, {192, 210, 180}, {125, 234, 200}, {106, 186, 210}, {88, 179, 220},  {74, 164, 230},
    {64, 146, 240},  {60, 127, 250},  {64, 107, 260},  {74, 88, 270},   {86, 73, 280},   {105, 63, 290},
    {126, 60, 300},  {193, 126, 350}, {125, 234, 400},
});

inline constexpr PixelPoint vsi_pivot = {116, 125};
inline constexpr auto vsi = nonlinearity_table({
    {245, 125, -30}, {235, 155, -20}, {225, 182, -10}, {114, 244, -5}, {5, 126, 0},
    {117, 5, 5},     {211, 43, 10},   {239, 93, 20},   {245, 125, 30},
});

inline constexpr PixelPoint boost_pivot = {89, 89};
inline constexpr auto boost = nonlinearity_table({
    {52, 169, 0.3}, {24, 142, 0.4}, {8, 108, 0.5},   {7, 72, 0.6},    {24, 39, 0.7},   {52, 17, 0.8},  {88, 6, 0.9},
    {125, 17, 1},   {155, 39, 1.1}, {174, 73, 1.2},  {174, 109, 1.3}, {158, 144, 1.4}, {129, 168, 1.5},
});

inline constexpr PixelPoint cht_pivot = {89, 145};
inline constexpr auto cht = nonlinearity_table({
    {7, 77, -30}, {19, 57, 0}, {70, 29, 100}, {135, 39, 200}, {169, 70, 300},
});

inline constexpr PixelPoint tri_fuel_pressure_pivot = {34, 137};
inline constexpr auto tri_fuel_pressure = nonlinearity_table({
    {71, 85, -0.5}, {87, 103, -0.4}, {95, 125, -0.3}, {96, 148, -0.2}, {87, 170, -0.1}, {72, 187, 0},
});

inline constexpr PixelPoint tri_oil_pressure_pivot = {165, 137};
inline constexpr auto tri_oil_pressure = nonlinearity_table({
    {127, 187, 0}, {102, 137, 5}, {127, 86, 10},
});

inline constexpr PixelPoint tri_oil_temperature_pivot = {100, 79};
inline constexpr auto tri_oil_temperature = nonlinearity_table({
    {39, 38, 0}, {76, 11, 50}, {122, 11, 100}, {160, 37, 150},
});

inline constexpr PixelPoint fuel_lower_right_pivot = {148, 148};
inline constexpr auto fuel_lower_right = nonlinearity_table({
    {137, 185, 0}, {115, 168, 10}, {109, 148, 20}, {113, 132, 30}, {122, 119, 40}, {137, 111, 50},
});

inline constexpr PixelPoint fuel_upper_right_pivot = {148, 49};
inline constexpr auto fuel_upper_right = nonlinearity_table({
    {136, 86, 0}, {114, 69, 10}, {109, 49, 20}, {112, 32, 30}, {122, 20, 40}, {131, 13, 50},
});

inline constexpr PixelPoint fuel_lower_left_pivot = {50, 148};
inline constexpr auto fuel_lower_left = nonlinearity_table({
    {62, 111, -50}, {76, 120, -40}, {85, 132, -30}, {89, 148, -20}, {84, 168, -10}, {62, 185, 0},
});

inline constexpr PixelPoint fuel_upper_left_pivot = {50, 49};
inline constexpr auto fuel_upper_left = nonlinearity_table({
    {66, 14, -50}, {76, 20, -40}, {86, 33, -30}, {89, 49, -20}, {84, 68, -10}, {62, 86, 0},
});

inline constexpr PixelPoint vai_current_pivot = {86, 75};
inline constexpr auto vai_current = nonlinearity_table({
    {86, 18, -60},  {108, 22, -50}, {127, 35, -40},  {139, 53, -30}, {141, 75, -20},
    {140, 96, -10}, {127, 115, 0},  {108, 126, 10},  {86, 132, 20},
});

inline constexpr PixelPoint vai_voltage_pivot = {62, 75};
inline constexpr auto vai_voltage = nonlinearity_table({
    {62, 132, 0}, {22, 115, 10}, {3, 75, 20}, {22, 33, 30}, {62, 17, 40},
});

// alt: needles without a table, turned by a formula in their callbacks: the long hand once
// per 1000 m, the short one once per 10 000 m.
inline constexpr PixelPoint alt_pivot = {128, 123};
inline constexpr double alt_long_hand_metres_per_turn = 1000;
inline constexpr double alt_short_hand_metres_per_turn = 10000;

// att's card: its pitch lines lie this many pixels apart per degree on the gauge, and the card
// moves up by as many for each degree the nose is down.
inline constexpr double att_card_pixels_per_degree = 1.7;

}  // namespace classic_dials
