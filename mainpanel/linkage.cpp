// What the host reads first: the module's id and its gauges in the panel's order.
#include "framework/host_services.h"
#include "framework/module_linkage.h"
#include "mainpanel/gauges.h"

// Exports the module's record for the host: its id, 0x900, and fifty gauge headers in panel order,
// beside a value-initialised import table.
constinit ImportTableRecord ImportTable = {};

extern "C" {
// The order follows the panel, not the family grouping of gauges.h; extern "C" keeps the exported
// name Linkage unmangled.
MODULE_EXPORT constinit auto Linkage = make_linkage(0x900,
    &spinac_hlavni,
    &rychlomer,
    &vario,
    &spinac_landlight,
    &spinac_strobelight,
    &spinac_taxilight,
    &spinac_osvetleni,
    &spinac_menic,
    &spinac_baterie,
    &spinac_generator,
    &spinac_pitot,
    &spinac_pristroje,
    &spinac_radio,
    &spinac_starter,
    &smes,
    &plyn,
    &gmetr,
    &hodiny,
    &gyrokompas,
    &nadrze,
    &panel_spinace,
    &panel_stred,
    &kontrolka_generator,
    &rpm,
    &vyskomer,
    &teplota_hlav,
    &horizont,
    &palivomer,
    &kompas,
    &starter,
    &magneta,
    &kontrolka_minpal_l,
    &kontrolka_minpal_p,
    &smerove_vyvazeni,
    &smerove_vyvazeni_ovl,
    &vyvazeni,
    &vyvazeni_ovl,
    &klapky,
    &kontrola_pitot,
    &vrtule,
    &kompresor,
    &vetrani,
    &radio,
    &nastrik,
    &brzda,
    &pumpa,
    &exit_open,
    &zatackomer,
    &vametr,
    &odpovidac);
}

// Points into Linkage's own gauge list, so other code reads that list without naming the export.
constinit GaugeHeader* const* const module_gauges = Linkage.gauges;
