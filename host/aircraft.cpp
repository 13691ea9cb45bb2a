/*
 * Gives the panel's key events their effect on the host's tokens. A table of events flips switch
 * and light tokens, two more events set pitot heat on or off, and after each event the electrical
 * power token is recomputed from the battery switch. install_aircraft settles that token once,
 * then routes the simulation's key events to answer.
 */
#include "host/aircraft.h"

#include <map>

namespace host {

namespace {

namespace token {
constexpr std::uint32_t light_10 = 10;
constexpr std::uint32_t pitot_heat = 13;
constexpr std::uint32_t landing_light = 14;
constexpr std::uint32_t generator_switch = 363;
constexpr std::uint32_t battery_switch = 364;
constexpr std::uint32_t strobe_light = 368;
constexpr std::uint32_t taxi_light = 369;
constexpr std::uint32_t light_619 = 619;
constexpr std::uint32_t instrument_power_switch = 740;
constexpr std::uint32_t electrical_power = 755;
}  // namespace token

// Key events that flip a switch or light token between 0 and 1.
const std::map<std::uint32_t, std::uint32_t> toggles = {
    {0x100D7, token::landing_light}, {0x102BF, token::strobe_light},
    {0x102C0, token::taxi_light},    {0x102C1, token::battery_switch},
    {0x102C2, token::generator_switch}, {0x102F5, token::instrument_power_switch},
    {0x100D6, token::light_10},      {0x1034B, token::light_619},
};

// Only an exact 1.0 becomes 0; any other value, such as 0.5 or NaN, becomes 1.
void flip(TokenStore& tokens, std::uint32_t token) { tokens.set(token, tokens.get(token) == 1.0 ? 0.0 : 1.0); }

// The bus has power while the battery is on.
void settle_electrics(TokenStore& tokens) {
    tokens.set(token::electrical_power, tokens.get(token::battery_switch) != 0 ? 1.0 : 0.0);
}

void answer(Simulation& simulation, std::uint32_t key_event) {
    TokenStore& tokens = simulation.tokens;
    if (auto found = toggles.find(key_event); found != toggles.end()) flip(tokens, found->second);
    else if (key_event == 0x10218) tokens.set(token::pitot_heat, 1.0);
    else if (key_event == 0x10219) tokens.set(token::pitot_heat, 0.0);
    // Runs after every event, unknown ones included, so electrical power follows the battery
    // switch.
    settle_electrics(tokens);
}

}  // namespace

void install_aircraft(Simulation& simulation) {
    // Settles before any event arrives, so a battery switch already on gives power from the start.
    settle_electrics(simulation.tokens);
    simulation.on_key_event = answer;
}

}  // namespace host
