#include "host/aircraft/cockpit_clock.h"

#include <cmath>

#include "host/formats/host_error.h"

namespace host {

namespace {

// The panel clock takes the host's time only as it starts, so its own setting knob turns
// it to the new time, minute by minute the shorter way round, as a pilot sets it (the knob
// moves the 12-hour timer's reading with it, as it always does).
void set_panel_clock(Panel& panel, int minutes_of_day) {
    constexpr std::size_t hour_hand = 6, minute_back = 0, minute_forward = 1;
    const Gauge* clock = panel.find("Hodiny");
    if (clock == nullptr || clock->stopped() || clock->element_count() <= hour_hand) return;
    // The hour hand turns 30 degrees an hour from -90 at midnight, through the whole day.
    const auto shown = static_cast<int>(std::lround((clock->element(hour_hand).value + 90) * 2));
    const int day = 24 * 60;
    const int ahead = ((minutes_of_day - shown) % day + day) % day;
    if (ahead == 0) return;
    const bool forward = ahead <= day / 2;
    const int clicks = forward ? ahead : day - ahead;
    try {
        panel.click("Hodiny", forward ? minute_forward : minute_back, mouse_flag::right_click, clicks - 1);
    } catch (const HostError&) {
        // A panel whose clock is out of reach keeps the clock it has.
    }
}

}  // namespace

void set_cockpit_time(Aircraft& aircraft, Panel& panel, double hours) {
    aircraft.set_time_of_day(hours * 3600);
    set_panel_clock(panel, static_cast<int>(std::floor(hours * 60)));
}

}  // namespace host
