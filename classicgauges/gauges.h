#pragma once
// The gauges of the classic module, by family.
#include "framework/description_model.h"

// Needle indicators.
extern GaugeHeader rpm, asilark, asikite, vsi, boost, cht, tri, fuel, mask, vai;
