// The instructor's station on the live cockpit, without the network: who may instruct, what
// its messages do and refuse, that only it hears of the failures, and the lesson it saves,
// which tests/scenarios/lesson.scenario replays.
#include <doctest/doctest.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/tokens.h"
#include "host/scenario/scenario.h"
#include "host/server/cockpit.h"
#include "host/server/web_server.h"

namespace {

using nlohmann::json;

// Client ids. Only station is allowed to instruct, by Station's constructor.
constexpr host::ClientId student = 1, station = 2;

struct Station {
    // Builds a cockpit on the checked-in panel.cfg. A FlightMaker can be passed to choose the
    // flight, as the JSBSim test does.
    explicit Station(host::FlightMaker flight = {})
        : cockpit(std::string(PANEL_SOURCE_DIR) + "/panel/panel.cfg", host::ModuleSource{PANEL_MODULE_DIR}, 18, true,
                  std::move(flight)) {
        // Being allowed is not enough: the station must still send an "instructor" message before
        // its commands are accepted.
        cockpit.allow_instructor(station);
    }
    host::Cockpit cockpit;
    // Advanced by 100 ms before each message, so every handled message carries a later time than
    // the one before it.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

    json send(host::ClientId from, const json& message) {
        now += std::chrono::milliseconds(100);
        // An accepted command gets no reply, which send turns into a null json. Refusals come back
        // as objects of type "error".
        const auto reply = cockpit.handle(from, message.dump(), now);
        return reply ? json::parse(*reply) : json();
    }
    std::string state(const std::string& name) {
        // An instructor message appears only when something changed since the last one. So the
        // last one read is kept in last and searched again.
        const auto told = cockpit.instructor_message(station);
        if (told) last = json::parse(*told);
        for (const json& f : last["failures"])
            if (f["name"] == name) return f["state"];
        // A failure missing from the listing fails the test here.
        FAIL("no failure " << name << " listed");
        return {};
    }
    json last;
};

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, so the
// REQUIRE on its marker fails.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_CASE("only a socket the server allowed, once it says so, instructs; only it hears of the failures") {
    Station s;
    // Before its "instructor" message, even the allowed station gets an error for each command.
    for (const char* type : {"fail", "arm", "repair", "lesson"})
        CHECK(s.send(station, {{"type", type}, {"name", "vacuum"}, {"after", 1}})["type"] == "error");
    // The student cannot claim the role, and its commands stay refused after the station holds it.
    CHECK(s.send(student, {{"type", "instructor"}})["type"] == "error");
    CHECK(s.send(station, {{"type", "instructor"}}).is_null());
    CHECK(s.send(student, {{"type", "fail"}, {"name", "vacuum"}})["type"] == "error");
    CHECK(s.state("vacuum") == "none");
    CHECK_FALSE(s.cockpit.instructor_message(student));
    CHECK_FALSE(s.cockpit.instructor_message(station));  // told once, until something changes

    // A failure given a span with over reads "failing" at once, not "active".
    CHECK(s.send(station, {{"type", "fail"}, {"name", "vacuum"}, {"over", 30}}).is_null());
    CHECK(s.state("vacuum") == "failing");
    CHECK(s.send(station, {{"type", "arm"}, {"name", "static"}, {"after", 2}}).is_null());
    CHECK(s.send(station, {{"type", "arm"}, {"name", "instrument Radio"}, {"when", "airspeed"}, {"below", 10}}).is_null());
    CHECK(s.state("static") == "armed");
    CHECK(s.state("instrument Radio") == "armed");  // cold and dark: 0 km/h, set off at the next update
    // 2 × 18 + 1 updates take the static failure from armed to active.
    for (int i = 0; i < 2 * 18 + 1; ++i) s.cockpit.update();
    CHECK(s.state("static") == "active");
    CHECK(s.state("instrument Radio") == "active");
    // The student never receives instructor messages.
    CHECK_FALSE(s.cockpit.instructor_message(student));

    SUBCASE("what is not understood is refused and changes nothing") {
        const json refused[] = {
            {{"type", "fail"}},
            {{"type", "fail"}, {"name", "wings"}},
            {{"type", "fail"}, {"name", "pitot"}, {"over", 10}},
            {{"type", "fail"}, {"name", "instrument Nowhere"}},
            {{"type", "fail"}, {"name", "vacuum"}, {"over", "soon"}},
            {{"type", "arm"}, {"name", "pitot"}},
            {{"type", "arm"}, {"name", "pitot"}, {"after", -1}},
            {{"type", "arm"}, {"name", "pitot"}, {"when", "altitude"}},
            {{"type", "arm"}, {"name", "pitot"}, {"when", "altitude"}, {"above", 1}, {"below", 2}},
            {{"type", "arm"}, {"name", "pitot"}, {"when", "fuel"}, {"above", 1}},
            {{"type", "repair"}, {"name", "pitot"}},
            {{"type", "repair"}},
        };
        for (const json& message : refused) {
            CAPTURE(message.dump());
            // Each malformed, unknown or unmatched command is answered with an error.
            CHECK(s.send(station, message)["type"] == "error");
        }
        CHECK(s.state("pitot") == "none");
    }
    SUBCASE("repair mends one, or all") {
        CHECK(s.send(station, {{"type", "repair"}, {"name", "static"}}).is_null());
        CHECK(s.state("static") == "none");
        CHECK(s.state("vacuum") == "failing");
        // "all" repairs every failure, leaving the listing empty.
        CHECK(s.send(station, {{"type", "repair"}, {"name", "all"}}).is_null());
        CHECK(s.state("vacuum") == "none");
        CHECK(s.last["listing"].empty());
    }
}

// The lesson is checked in as tests/scenarios/lesson.scenario, with the replay's checks
// after it: CTest replays it with `panelhost run` in both builds.
TEST_CASE("the lesson: the start the last reset made, then the failures active and armed, in the scenario language") {
    Station s;
    REQUIRE(s.send(station, {{"type", "instructor"}}).is_null());
    REQUIRE(s.send(station, {{"type", "reset"}, {"to", "cruise"}}).is_null());
    // The reset is completed here before any failure is set, so the lesson starts from the cruise
    // state.
    REQUIRE(s.cockpit.finish_reset(true));
    // Where the reset left the aircraft, as the replay's checks find it there too.
    CHECK(s.cockpit.services().tokens.get(74) == doctest::Approx(1143.5).epsilon(0.001));
    REQUIRE(s.send(station, {{"type", "fail"}, {"name", "vacuum"}, {"over", 30}}).is_null());
    REQUIRE(s.send(station, {{"type", "arm"}, {"name", "static"}, {"after", 20}}).is_null());
    REQUIRE(s.send(station, {{"type", "arm"}, {"name", "pitot"}, {"when", "altitude"}, {"above", 1500}}).is_null());
    const json reply = s.send(station, {{"type", "lesson"}});
    REQUIRE(reply["type"] == "lesson");
    const std::string lesson = reply["scenario"];
    // The saved lesson names the server's own panel by an absolute path. lesson_scenario is given
    // a relative path below, so its text can equal the checked-in file.
    CHECK(lesson.find("\npanel /") != std::string::npos);  // the server's own panel, wherever the file goes

    const std::string replayed = file_text(std::string(PANEL_SOURCE_DIR) + "/tests/scenarios/lesson.scenario");
    const std::string checks = "# The replay's checks";
    REQUIRE(replayed.find(checks) != std::string::npos);
    // The checked-in file is compared only up to the marker that starts its checks.
    CHECK(s.cockpit.lesson_scenario("../../panel/panel.cfg") == replayed.substr(0, replayed.find(checks)));
}

// Served with JSBSim (serve's default), the lesson starts JSBSim where the served cockpit
// started it, set as the reset set it: replayed, it flies the very same flight, the panel's
// readings equal to the last bit after the same cycles.
TEST_CASE("a lesson saved while JSBSim flies replays the served flight exactly, from the runway or from cruise") {
    // The readings are compared after the served flight, each appended to the lesson as an expect
    // line.
    const std::uint32_t readings[] = {
        token::time_of_day,   token::indicated_airspeed, token::vertical_speed, token::ball,
        token::turn_rate,     token::indicated_altitude, token::pitch,          token::bank,
        token::magnetic_heading, token::gyro_heading,    token::load_factor,    token::engine_rpm,
        token::manifold_pressure, token::oil_pressure_raw, token::left_gallons, token::right_gallons,
        token::bus_voltage,   token::load_current,       token::magnetos,       token::elevator_trim,
    };
    for (const char* start : {"cold", "cruise"}) {
        CAPTURE(start);
        Station s(host::jsbsim_flight_maker());
        REQUIRE(s.send(station, {{"type", "instructor"}}).is_null());
        REQUIRE(s.send(station, {{"type", "reset"}, {"to", start}}).is_null());
        REQUIRE(s.cockpit.finish_reset(true));
        REQUIRE(s.send(station, {{"type", "fail"}, {"name", "vacuum"}, {"over", 30}}).is_null());
        const json reply = s.send(station, {{"type", "lesson"}});
        REQUIRE(reply["type"] == "lesson");
        std::string replay = reply["scenario"];
        // A cold start is saved as the JSBSim runway start, and cruise as cruise.
        CHECK(replay.find(std::string("\nflight jsbsim ") + (start == std::string("cold") ? "runway" : "cruise") + "\n") !=
              std::string::npos);
        CHECK(replay.find("\nfly altitude") == std::string::npos);  // not the host's own model's way up

        // The same number of updates is appended to the replay, so both runs reach the same cycle.
        constexpr int cycles = 18 * 20;
        for (int i = 0; i < cycles; ++i) s.cockpit.update();
        replay += "update " + std::to_string(cycles) + "\n";
        for (const std::uint32_t t : readings) {
            char value[32];
            // std::to_chars without a format writes the shortest text that reads back to the same
            // double, so each expect line demands exact equality.
            const auto end = std::to_chars(value, value + sizeof value, s.cockpit.services().tokens.get(t));
            replay += "expect token " + std::to_string(t) + " " + std::string(value, end.ptr) + "\n";
        }
        // Only the cruise start has the engine running.
        CHECK(s.cockpit.aircraft().flight_source()->truth().engine_running == (start == std::string("cruise")));
        std::istringstream script(replay);
        std::ostringstream said;
        CAPTURE(replay);
        // The appended expectations make the replay throw if any reading differs after the same
        // number of updates.
        CHECK_NOTHROW(host::run_scenario("lesson", script, host::ScenarioOptions{.module_dir = PANEL_MODULE_DIR}, said));
    }
}
