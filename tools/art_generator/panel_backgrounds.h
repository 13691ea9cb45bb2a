#pragma once
// The panel windows' backgrounds: the painted panel around the gauges, with the controls
// that are hot spots only in the modules (primer, exit handle, trim wheels) painted under
// them, a Czech label under each switch and control, and the placards.
//
// Written as the simulator of the 2002/2004 generation reads a panel background: an
// uncompressed 8-bit palettised BMP beside panel.cfg, named by the window's file=. Both
// generations read that format, and the host reads it with the same decoder as the gauge
// art (8-bit only); 24 bits would add colours a painted panel does not need. The
// backgrounds hold no pure black: in the simulator a background's pure black is see-through.
#include <filesystem>

namespace art {

// Reads <root>/panel/panel.cfg and <root>/panel/classic/panel.cfg (where each gauge sits)
// and writes every window's background beside its panel.cfg under the window's file= name.
// Returns how many it wrote.
int write_panel_backgrounds(const std::filesystem::path& root);

}  // namespace art
