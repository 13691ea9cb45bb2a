// The cockpit state file: tokens with their values and the clicks, read with the numbers
// of every other place a user types a token's value; errors name the file and the line.
#include <doctest/doctest.h>

#include <string>

#include "harness.h"
#include "host/formats/cockpit_state.h"
#include "host/formats/host_error.h"

namespace {

using Tokens = std::vector<std::pair<std::uint32_t, double>>;

Tokens tokens_of(const host::CockpitState& state) {
    Tokens tokens;
    for (const host::StateToken& t : state.tokens) tokens.emplace_back(t.token, t.value);
    return tokens;
}

std::string error_of(const std::string& text) {
    try {
        host::parse_cockpit_state(text, "cruise.state");
    } catch (const host::HostError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST_CASE("a cockpit state holds tokens and clicks in the file's order, each with its line") {
    // The same state with each of the line ends a file may have.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        CAPTURE(end);
        const std::string text = "# a comment" + end + "364 1" + end + end + "  23\t0x2250   # the radio" + end +
                                 "787 -4" + end + "click mainpanel!Gyrokompas 2" + end + "61 97.5" + end +
                                 "click mainpanel!Spinac_hlavni 0";
        const host::CockpitState state = host::parse_cockpit_state(text, "cruise.state");
        CHECK(tokens_of(state) == Tokens{{364, 1}, {23, 0x2250}, {787, -4}, {61, 97.5}});
        REQUIRE(state.tokens.size() == 4);
        CHECK(state.tokens[1].where == "cruise.state:4");
        CHECK(state.tokens[3].where == "cruise.state:7");
        REQUIRE(state.clicks.size() == 2);
        CHECK(state.clicks[0].module == "mainpanel");
        CHECK(state.clicks[0].gauge == "Gyrokompas");
        CHECK(state.clicks[0].area == 2);
        CHECK(state.clicks[0].where == "cruise.state:6");
        CHECK(state.clicks[1].gauge == "Spinac_hlavni");
        CHECK(state.clicks[1].where == "cruise.state:8");
    }
    CHECK(host::parse_cockpit_state("", "empty.state").tokens.empty());
}

TEST_CASE("a cockpit state's errors name the line") {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"364\n", 1, "expected TOKEN VALUE or click MODULE!GAUGE AREA"},
        {"364 1\n364 1 2\n", 2, "expected TOKEN VALUE or click MODULE!GAUGE AREA"},
        {"364 1\r364 1 2\r", 2, "expected TOKEN VALUE or click MODULE!GAUGE AREA"},
        {"364=1\n", 1, "expected TOKEN VALUE or click MODULE!GAUGE AREA"},
        {"battery 1\n", 1, "'battery' is not a token"},
        {"0 1\n", 1, "'0' is not a token"},
        {"364 1,5\n", 1, "'1,5' is not a number"},
        {"# switches\nclick mainpanel!Horizont\n", 2, "expected click MODULE!GAUGE AREA"},
        {"click mainpanel!Horizont 0 1\n", 1, "expected click MODULE!GAUGE AREA"},
        {"click mainpanel!Horizont -1\n", 1, "'-1' is not a whole number"},
        {"click mainpanel!Horizont 65536\n", 1, "'65536' is not a whole number from 0 to 65535"},
        {"click Horizont 0\n", 1, "a click names its gauge as MODULE!GAUGE, not 'Horizont'"},
        {"click !Horizont 0\n", 1, "a click names its gauge as MODULE!GAUGE, not '!Horizont'"},
        {"click mainpanel! 0\n", 1, "a click names its gauge as MODULE!GAUGE, not 'mainpanel!'"},
        // A word from the file is quoted one line long, however long or strange it is.
        {"364 " + std::string(5000, '7') + "\n", 1, "'" + std::string(80, '7') + "...' is not a number"},
        {"364 1\x1b[2J\n", 1, "'1\\x1b[2J' is not a number"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const std::string message = error_of(c.text);
        CHECK(message.starts_with("cruise.state:" + std::to_string(c.line) + ": "));
        CHECK(message.find(c.message) != std::string::npos);
        CHECK(message.size() < 200);
    }
    CHECK_THROWS_WITH_AS(host::read_cockpit_state("/nonexistent/cruise.state"),
                         "/nonexistent/cruise.state: cannot open the cockpit state (No such file or directory)", host::HostError);
}

// A state's click on a gauge that is not drawn is left out, so that one state serves a
// picture of part of the cockpit; its module must still have the gauge.
TEST_CASE("the cruise state's clicks reach gauges of the main panel") {
    const host::CockpitState cruise = host::read_cockpit_state(PANEL_SOURCE_DIR "/scenarios/cruise.state");
    CHECK_FALSE(cruise.tokens.empty());
    CHECK_FALSE(cruise.clicks.empty());
    test::LoadedModule loaded("mainpanel");
    for (const host::StateClick& click : cruise.clicks) {
        CAPTURE(click.where);
        CHECK(click.module == "mainpanel");
        REQUIRE(loaded.module->declarations().find_gauge(click.gauge) != nullptr);
        CHECK(click.area < loaded.started(click.gauge).child_area_count());
    }
}
