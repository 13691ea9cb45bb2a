// The electrical switch panel: each switch's behaviour through the host contract (its
// declarations are in the module's listing).
#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "harness.h"

using namespace test;

namespace {

// The host switches: each shows a host token and asks the host to toggle it.
struct HostSwitchCase {
    // The gauge's name as the module declares it, handed to LoadedModule::started.
    const char* gauge;
    // The host token the test writes to move the lever; the gauge reads it on each update.
    std::uint32_t token;
    // The one key event a left click must send, always with parameter 0 as the checks below
    // expect.
    std::uint32_t key_event;
};

// Six host switches; the state test below loads a fresh module for each, so no token or sent event
// carries over from one switch to the next.
const HostSwitchCase host_switches[] = {
    {"Spinac_landlight", 14, 0x100D7},  {"Spinac_strobelight", 368, 0x102BF}, {"Spinac_taxilight", 369, 0x102C0},
    {"Spinac_baterie", 364, 0x102C1},   {"Spinac_generator", 363, 0x102C2},   {"Spinac_pristroje", 740, 0x102F5},
};

}  // namespace

// Both buttons share one loaded module, so key_events is cleared before each button's click to
// leave only that button's event to compare.
TEST_CASE("the panel-window buttons send their key event on a left click only") {
    test::LoadedModule loaded("mainpanel");
    struct Button {
        const char* gauge;
        std::uint32_t key_event;
    };
    for (const Button& b : {Button{"Panel_spinace", 0x10174}, Button{"Panel_stred", 0x10173}}) {
        CAPTURE(b.gauge);
        host::Gauge button = loaded.started(b.gauge);
        loaded.services.key_events.clear();
        CHECK(button.click(0, left) == 1u);
        CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{b.key_event, 0}});
        // A right click returns no value at all, unlike the 1 of a handled left click, and the
        // count staying at one shows it sent nothing.
        CHECK(button.click(0, right) == std::nullopt);
        CHECK(loaded.services.key_events.size() == 1);
    }
}

// Each update copies the host token into the lever's value; a click sends the host's toggle and
// changes nothing the module shows until the token itself changes.
TEST_CASE("host switches show the host's state and send the host's toggle") {
    struct Reading {
        double token;
        double landing_light;  // the landing light: lever up for exactly 1.0 only
        double others;         // the others pass the host's value through
    };
    // The readings probe the edges: 0.9999999 and 2.0 show that the landing light needs exactly
    // 1.0 to stand up, while the other switches copy even -1 and 2 unchanged.
    const Reading readings[] = {
        {0.0, 0, 0}, {1.0, 1, 1}, {0.5, 0, 0.5}, {0.9999999, 0, 0.9999999}, {2.0, 0, 2.0}, {-1.0, 0, -1.0},
    };
    for (const HostSwitchCase& c : host_switches) {
        CAPTURE(c.gauge);
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(c.gauge);
        // Token 14 is the landing light's, the one switch whose lever rounds its reading.
        const bool landing = c.token == 14;
        for (const Reading& r : readings) {
            CAPTURE(r.token);
            loaded.services.tokens.set(c.token, r.token);
            gauge.update();
            CHECK(gauge.element(1).value == (landing ? r.landing_light : r.others));
        }
        loaded.services.tokens.set(c.token, 1.0);
        gauge.update();
        // 4100 is the toggle bitmap with the lever pointing up.
        CHECK(gauge.element(1).shown_bitmap == 4100);  // lever up
        loaded.services.tokens.set(c.token, not_a_number);
        gauge.update();
        // NaN is not 1.0, so the landing light lever falls to 0, while every other switch passes
        // the NaN straight through.
        if (landing) CHECK(gauge.element(1).value == 0);
        else CHECK(std::isnan(gauge.element(1).value));

        // A click only asks the host; the lever follows when the host's token does.
        loaded.services.tokens.set(c.token, 0.0);
        gauge.update();
        CHECK(gauge.click(0, left) == 1u);
        CHECK(loaded.services.key_events == std::vector<host::KeyEventSent>{{c.key_event, 0}});
        gauge.update();
        // No aircraft answers here, so the token stays at 0.0 and the lever still shows 4099,
        // pointing down, after the click and an update.
        CHECK(gauge.element(1).shown_bitmap == 4099);
        CHECK(gauge.click(0, right) == std::nullopt);
        CHECK(loaded.services.key_events.size() == 1);
    }
}

// These switches hold their state inside the module: each left click flips it, and the host is
// never asked to do anything or to look up any token.
TEST_CASE("module switches keep their flag and send nothing") {
    for (const char* name : {"Spinac_hlavni", "Spinac_menic", "Spinac_radio", "Spinac_starter"}) {
        CAPTURE(name);
        test::LoadedModule loaded("mainpanel");
        host::Gauge gauge = loaded.started(name);
        // after_clicks[i] is the value expected after i left clicks: off at load, then
        // alternating.
        const std::vector<double> after_clicks = {0, 1, 0, 1};
        for (std::size_t clicks = 0; clicks < after_clicks.size(); ++clicks) {
            if (clicks > 0) CHECK(gauge.click(0, left) == 1u);
            gauge.update();
            CHECK(gauge.element(1).value == after_clicks[clicks]);
            // The shown bitmap is the element's base id plus the flag: for the master switch, 4096
            // + 1 = 4097, the lever-up plate.
            CHECK(gauge.element(1).shown_bitmap == gauge.declaration().elements[1].header->bitmap_id +
                                                      static_cast<int>(after_clicks[clicks]));
        }
        CHECK(gauge.click(0, right) == std::nullopt);
        CHECK(loaded.services.key_events.empty());
        CHECK(loaded.services.token_lookups.empty());
    }
}

TEST_CASE("the master switch starts off whatever the host's battery says") {
    test::LoadedModule loaded("mainpanel");
    // The battery token is set before either gauge starts, so the master switch cannot be taking
    // its start state from it.
    loaded.services.tokens.set(364, 1.0);
    host::Gauge battery = loaded.started("Spinac_baterie");
    host::Gauge master = loaded.started("Spinac_hlavni");
    battery.update();
    master.update();
    CHECK(battery.element(1).shown_bitmap == 4100);
    CHECK(master.element(1).shown_bitmap == 4096);
}

// The pitot switch keeps its own copy of token 13, refreshed only on update, and a left click
// sends the event that asks for the opposite of that copy.
TEST_CASE("the pitot switch follows the host on update and asks for the opposite") {
    test::LoadedModule loaded("mainpanel");
    host::Gauge pitot = loaded.started("Spinac_pitot");

    // Before any update the module's copy is off, whatever the host has.
    loaded.services.tokens.set(13, 1.0);
    // Token 13 reads 1, yet the click sends 0x10218, the event the steps below send whenever the
    // copy reads 0.
    pitot.click(0, left);
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x10218});

    struct Step {
        double token;
        double shown;
        std::uint32_t click_sends;
    };
    // A copy of 1 shows 1 and sends 0x10219; any other token, 0.5 included, shows 0 and sends
    // 0x10218.
    const Step steps[] = {{1.0, 1, 0x10219}, {0.0, 0, 0x10218}, {0.5, 0, 0x10218}, {1.0, 1, 0x10219}};
    for (const Step& s : steps) {
        CAPTURE(s.token);
        loaded.services.key_events.clear();
        loaded.services.tokens.set(13, s.token);
        pitot.update();
        CHECK(pitot.element(1).value == s.shown);
        CHECK(pitot.click(0, left) == 1u);
        CHECK(loaded.key_events() == std::vector<std::uint32_t>{s.click_sends});
    }
}

// Clicks only flip the module's flag; each update then compares tokens 10 and 619 with the flag
// and sends a light's toggle where the two disagree.
TEST_CASE("the lights switch keeps two host lights in step with its flag") {
    struct Case {
        const char* what;
        int clicks;  // before the update
        double light_10, light_619;
        std::vector<std::uint32_t> sent;
    };
    // Each light is judged alone: with the flag on, a light reading exactly 0 gets its event, with
    // it off one reading exactly 1 does, and 0.5 never does. 0x100D6 goes with token 10 and
    // 0x1034B with token 619.
    const Case cases[] = {
        {"off at load turns lit lights off", 0, 1.0, 1.0, {0x100D6, 0x1034B}},
        {"off leaves dark lights alone", 0, 0.0, 0.0, {}},
        {"off turns off only the lit one", 0, 0.0, 1.0, {0x1034B}},
        {"on turns dark lights on", 1, 0.0, 0.0, {0x100D6, 0x1034B}},
        {"on leaves lit lights alone", 1, 1.0, 1.0, {}},
        {"a light neither 0 nor 1 is left alone", 1, 0.5, 0.0, {0x1034B}},
        {"a light neither 0 nor 1 is left alone, off", 0, 1.0, 0.5, {0x100D6}},
        {"two clicks before an update send nothing", 2, 0.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        test::LoadedModule loaded("mainpanel");
        host::Gauge lights = loaded.started("Spinac_osvetleni");
        loaded.services.tokens.set(10, c.light_10);
        loaded.services.tokens.set(619, c.light_619);
        for (int i = 0; i < c.clicks; ++i) {
            CHECK(lights.click(0, left) == 1u);
            CHECK(loaded.services.key_events.empty());  // the click only flips the flag
        }
        lights.update();
        CHECK(loaded.key_events() == c.sent);
        // The flag is the click count's parity: two clicks leave it off, so dark lights need
        // nothing and no event is sent.
        CHECK(lights.element(1).value == c.clicks % 2);
        // Token 10 is fetched before token 619, on every update.
        CHECK(loaded.services.token_lookups == std::vector<std::uint32_t>{10, 619});
    }
}

TEST_CASE("with an aircraft answering, the lights settle after one update") {
    test::LoadedModule loaded("mainpanel");
    // The aircraft answers the key events by setting the light tokens, so the second update finds
    // both lights matching the flag.
    host::Aircraft aircraft(loaded.services);
    host::Gauge lights = loaded.started("Spinac_osvetleni");
    lights.click(0, left);
    lights.update();
    CHECK(loaded.key_events() == std::vector<std::uint32_t>{0x100D6, 0x1034B});
    CHECK(loaded.services.tokens.get(10) == 1.0);
    CHECK(loaded.services.tokens.get(619) == 1.0);
    lights.update();
    // Still two events: the settled lights ask for nothing more.
    CHECK(loaded.services.key_events.size() == 2);
}

TEST_CASE("switch panel gauge callbacks do nothing for any service id") {
    test::LoadedModule loaded("mainpanel");
    // Every listed gauge is called with each service id, and check_host_untouched then confirms
    // that none of those calls reached the host.
    call_with_every_service_id(loaded, {"Spinac_hlavni", "Spinac_landlight", "Spinac_strobelight", "Spinac_taxilight",
                                        "Spinac_osvetleni", "Spinac_menic", "Spinac_baterie", "Spinac_generator",
                                        "Spinac_pitot", "Spinac_pristroje", "Spinac_radio", "Spinac_starter",
                                        "Panel_spinace", "Panel_stred"});
    check_host_untouched(loaded);
}
