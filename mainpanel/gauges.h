#pragma once
// The gauges of the main panel, by family.
#include "framework/description_model.h"

// Switch panel.
extern GaugeHeader spinac_hlavni, spinac_landlight, spinac_strobelight, spinac_taxilight,
    spinac_osvetleni, spinac_menic, spinac_baterie, spinac_generator, spinac_pitot,
    spinac_pristroje, spinac_radio, spinac_starter, panel_spinace, panel_stred;

// Gyro and direction instruments.
extern GaugeHeader horizont, gyrokompas, zatackomer, kompas;

// G-meter.
extern GaugeHeader gmetr;

// Clock and chronometer.
extern GaugeHeader hodiny;

// Radio and transponder.
extern GaugeHeader radio, odpovidac;

// Engine controls.
extern GaugeHeader plyn, vrtule, smes, vetrani, kompresor, magneta, starter, nastrik, pumpa, kontrola_pitot;

// Airframe controls.
extern GaugeHeader brzda, klapky, vyvazeni, vyvazeni_ovl, smerove_vyvazeni, smerove_vyvazeni_ovl, exit_open;

// Engine and fuel instruments.
extern GaugeHeader rpm, boost, teplota_hlav, teplota_tlak, palivomer, nadrze, kontrolka_minpal_l,
    kontrolka_minpal_p, kontrolka_pitot, kontrolka_generator, vametr;

// Pressure instruments.
extern GaugeHeader rychlomer, vario, vyskomer;
