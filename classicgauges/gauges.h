#pragma once
// The gauges of the classic module, by family.
#include "framework/description_model.h"

// Needle indicators.
extern GaugeHeader rpm, asilark, asikite, vsi, boost, cht, tri, fuel, mask, vai;

// Altimeter, attitude and heading.
extern GaugeHeader alt, att, gyro;

// Clock and radio (the clock's header is not called plain `clock`, the C library's name).
extern GaugeHeader clock_gauge, radio;
