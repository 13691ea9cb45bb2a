// The panel as FlightGear's cockpit: its generic protocol read whole or not at all, a real
// recorded flight replayed into the cockpit at its own timing and read off the instruments'
// tokens, a stream that stops, and the UDP link that takes this machine's datagrams only.
#include <doctest/doctest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/tokens.h"
#include "host/flight/flightgear_flight.h"
#include "host/flight/flightgear_protocol.h"
#include "host/server/cockpit.h"
#include "host/server/web_server.h"

namespace {

using nlohmann::json;

// Datagrams handed in by the test, controls lines kept.
struct FakePort : host::DatagramPort {
    std::deque<std::string> waiting;
    std::vector<std::string> sent;
    std::uint64_t foreign_count = 0;
    std::vector<std::string> receive() override {
        std::vector<std::string> all(waiting.begin(), waiting.end());
        waiting.clear();
        return all;
    }
    void send(std::string_view datagram) override { sent.emplace_back(datagram); }
    std::uint64_t foreign() const override { return foreign_count; }
};

struct RecordedLine {
    double at;         // seconds from the recording's start
    std::string line;  // as FlightGear sent it
};

// A recording: "SECONDS LINE" a line.
std::vector<RecordedLine> read_recording(const std::string& name) {
    std::ifstream in(std::string(PANEL_SOURCE_DIR) + "/tests/fixtures/flightgear/" + name);
    REQUIRE(in);
    std::vector<RecordedLine> lines;
    double at;
    std::string line;
    while (in >> at >> line) lines.push_back({at, line + "\n"});
    return lines;
}

constexpr char good_line[] =
    "80.075,2927.88,64.13,67.62,-4.737,0.259,-36.788,94.605,-0.17062,-2.514,1.044,0,1,1944.6,16.591,286.6,96.6,72.28,5.309,"
    "5.309,1\n";

// The cockpit of the shipped panel flown by FlightGear through a port the test feeds.
struct Fixture {
    std::shared_ptr<FakePort> port = std::make_shared<FakePort>();
    host::Cockpit cockpit{std::string(PANEL_SOURCE_DIR) + "/panel/panel.cfg", host::ModuleSource{PANEL_MODULE_DIR}, 18,
                          true, [port = port](const std::string&) { return std::make_unique<host::FlightGearFlight>(port); }};
    double token(std::uint32_t t) { return cockpit.services().tokens.get(t); }
    // One update cycle; its state message's "feed", when it has one.
    json cycle() {
        const auto message = cockpit.update();
        if (!message) return nullptr;
        const json state = json::parse(*message);
        return state.contains("feed") ? state["feed"] : json(nullptr);
    }
};

// What the instruments' tokens must read for a line: the host's conversions of FlightGear's units.
void check_tokens_follow(Fixture& f, const host::FlightGearLine& line, double at) {
    CAPTURE(at);
    const host::FlightTruth& t = line.truth;
    // The cockpit is metric with the altimeter at 1013 mb, a quarter millibar below FlightGear's
    // standard day: it reads 2 m low.
    REQUIRE(f.token(token::measurement_system) == 2.0);
    REQUIRE(f.token(token::altimeter_setting) == 1013);
    CHECK(f.token(token::indicated_altitude) - t.altitude == doctest::Approx(-2.1).epsilon(0.1));
    CHECK(f.token(token::engine_rpm) == doctest::Approx(t.rpm));
    CHECK(f.token(token::pitch) == doctest::Approx(-t.pitch));
    CHECK(f.token(token::bank) == doctest::Approx(t.bank));
    CHECK(f.token(token::magnetic_heading) == doctest::Approx(t.heading));
    CHECK(f.token(token::manifold_pressure) == doctest::Approx(t.manifold_pressure / 3.386389 * 1024));
    if (t.true_airspeed > 10) CHECK(f.token(token::vertical_speed) / 256 == doctest::Approx(t.vertical_speed));
    CHECK(f.token(token::indicated_airspeed) == doctest::Approx(t.indicated_airspeed / 0.514444));
}

}  // namespace

TEST_CASE("the protocol file and the host's tables name the same fields, in the same order") {
    std::ifstream in(std::string(PANEL_SOURCE_DIR) + "/flightgear/Protocol/panelhost.xml");
    REQUIRE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto between = [](const std::string& s, const std::string& open, std::size_t from, std::size_t to) {
        const std::size_t start = s.find("<" + open + ">", from);
        if (start == std::string::npos || start > to) return std::string();
        const std::size_t end = s.find("</" + open + ">", start);
        return s.substr(start + open.size() + 2, end - start - open.size() - 2);
    };
    struct Block {
        const char* name;
        std::span<const host::ProtocolField> fields;
    };
    for (const Block block : {Block{"output", host::flightgear_output_fields()}, Block{"input", host::flightgear_input_fields()}}) {
        CAPTURE(block.name);
        const std::string body = between(text, block.name, 0, text.size());
        REQUIRE(!body.empty());
        CHECK(between(body, "line_separator", 0, body.size()) == "newline");
        CHECK(between(body, "var_separator", 0, body.size()) == ",");
        std::size_t at = 0, count = 0;
        while ((at = body.find("<chunk>", at)) != std::string::npos) {
            const std::size_t end = body.find("</chunk>", at);
            REQUIRE(count < block.fields.size());
            const host::ProtocolField& field = block.fields[count++];
            CAPTURE(field.name);
            CHECK(between(body, "name", at, end) == field.name);
            CHECK(between(body, "node", at, end) == field.property);
            CHECK(between(body, "type", at, end) == field.type);
            if (std::string_view(block.name) == "output" && field.type != "float")
                CHECK(between(body, "format", at, end) == "%d");
            at = end;
        }
        CHECK(count == block.fields.size());
    }
}

TEST_CASE("a line is read whole, in the systems' units, or refused whole") {
    const auto line = host::parse_flightgear_line(good_line);
    REQUIRE(line);
    CHECK(line->time == 80.075);
    CHECK(line->truth.altitude == doctest::Approx(2927.88 * 0.3048));
    CHECK(line->truth.indicated_airspeed == doctest::Approx(64.13 * 0.514444));
    CHECK(line->truth.true_airspeed == doctest::Approx(67.62 * 0.514444));
    CHECK(line->truth.vertical_speed == doctest::Approx(-4.737 * 0.3048));
    CHECK(line->truth.heading == doctest::Approx(94.605));
    CHECK(line->truth.turn_rate == doctest::Approx(-0.17062 * 180 / 3.14159265358979));
    CHECK(line->truth.manifold_pressure == doctest::Approx(16.591 * 3.386389));
    CHECK(line->truth.cylinder_head == doctest::Approx((286.6 - 32) * 5 / 9));
    CHECK(line->truth.rpm == 1944.6);
    CHECK(line->truth.left_fuel == 5.309);
    CHECK(!line->truth.on_ground);
    CHECK(line->truth.engine_running);
    CHECK(line->battery_switch);
    CHECK(host::parse_flightgear_line(std::string(good_line, sizeof good_line - 2)));  // without its newline

    const std::string good = good_line;
    auto with = [&](std::string_view from, std::string_view to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string line;
    };
    const Case refused[] = {
        {"empty", ""},
        {"a field short", good.substr(0, good.rfind(',')) + "\n"},
        {"a field over", good.substr(0, good.size() - 1) + ",1\n"},
        {"an empty field", with(",64.13,", ",,")},
        {"not a number", with("1944.6", "nan")},
        {"infinite", with("1944.6", "inf")},
        {"text", with("1944.6", "fast")},
        {"a number with a tail", with("1944.6", "1944.6x")},
        {"a space", with("1944.6", " 1944.6")},
        {"a flag of 2", with(",0,1,", ",2,1,")},
        {"a flag of 0.5", with(",0,1,", ",0.5,1,")},
        {"two lines in one", good + good},
        {"carriage return", with("\n", "\r\n")},
        {"overlong", std::string(host::longest_flightgear_line + 1, '1')},
    };
    for (const Case& c : refused) {
        CAPTURE(c.what);
        CHECK(!host::parse_flightgear_line(c.line));
    }
}

TEST_CASE("the controls go back as one line of the input block's fields") {
    host::FlightControls controls;
    controls.throttle = 0.75;
    controls.magnetos = 3;
    controls.starter = true;
    controls.flaps = 1.0 / 3;
    controls.pitch_trim = -0.125;
    controls.left_tank = true;
    controls.right_tank = false;
    controls.battery = true;
    controls.navigation_lights = true;
    CHECK(host::flightgear_controls_line(controls) ==
          "0.7500,1.0000,3,1,0.3333,-0.1250,0.0000,1,0,1,0,0,0,0,0,1,0\n");
    controls.throttle = std::nan("");
    controls.magnetos = 7;
    CHECK(host::flightgear_controls_line(controls).starts_with("0.0000,1.0000,3,"));
}

TEST_CASE("a recorded FlightGear flight replayed at its own timing: the instruments' tokens follow each line") {
    const std::vector<RecordedLine> recording = read_recording("c172p-in-air.txt");
    REQUIRE(recording.size() > 2000);
    Fixture f;
    std::size_t next = 0;
    std::optional<host::FlightGearLine> last;
    std::uint64_t cycle = 0;
    bool seen_live = false;
    // The host's time is the updates' count: each takes the lines recorded up to its time.
    while (next < recording.size()) {
        ++cycle;
        const double now = cycle / 18.0;
        for (; next < recording.size() && recording[next].at <= now; ++next) {
            f.port->waiting.push_back(recording[next].line);
            last = host::parse_flightgear_line(recording[next].line);
            REQUIRE(last);
        }
        const json feed = f.cycle();
        if (!feed.is_null()) seen_live = seen_live || feed["live"] == true;
        if (last) check_tokens_follow(f, *last, now);
        // A gap of a second in the recording would say so; this one has none.
        if (last) REQUIRE(f.cockpit.aircraft().flight_source()->feed()->live);
    }
    CHECK(seen_live);
    const host::FlightFeed feed = *f.cockpit.aircraft().flight_source()->feed();
    CHECK(feed.lines == recording.size());
    CHECK(feed.refused == 0);
    // A controls line went back each update, the cockpit cold and dark: battery, magnetos and fuel off.
    CHECK(f.port->sent.size() >= cycle);
    CHECK(f.port->sent.back() == "0.0000,1.0000,0,0,0.0000,0.0000,0.0000,0,0,0,0,0,0,0,0,0,0\n");
}

TEST_CASE("a stream that stops: the instruments hold, and after a second the page is told; bad lines change nothing") {
    const std::vector<RecordedLine> recording = read_recording("c172p-in-air.txt");
    Fixture f;
    for (int i = 0; i < 400; ++i) f.port->waiting.push_back(recording[i].line);
    json feed = f.cycle();
    REQUIRE(feed["live"] == true);
    CHECK(feed["lines"] == 400);
    const std::vector<std::uint32_t> watched = {token::indicated_altitude, token::engine_rpm, token::pitch, token::bank,
                                                token::magnetic_heading, token::indicated_airspeed};
    std::vector<double> held;
    for (const std::uint32_t t : watched) held.push_back(f.token(t));

    // Lines that do not parse: counted, refused, the truth as it was.
    f.port->waiting = {"garbage\n", std::string(recording[500].line).replace(0, 1, "x"), ""};
    feed = f.cycle();
    CHECK(feed["refused"] == 3);
    CHECK(feed["live"] == true);
    for (std::size_t i = 0; i < watched.size(); ++i) CHECK(f.token(watched[i]) == held[i]);

    // Silence: live for a second of updates, then not; the tokens stand as they were all along.
    int cycles_until_stale = 0;
    for (int i = 0; i < 60; ++i) {
        feed = f.cycle();
        if (!feed.is_null() && feed["live"] == false && cycles_until_stale == 0) cycles_until_stale = i + 2;
        for (std::size_t t = 0; t < watched.size(); ++t) CHECK(f.token(watched[t]) == held[t]);
    }
    CHECK(cycles_until_stale == 19);  // the 19th update after the last line is more than a second later
    CHECK(!f.cockpit.aircraft().flight_source()->feed()->live);
    // A page connecting now is told at once.
    CHECK(json::parse(f.cockpit.full_state_message())["feed"]["live"] == false);

    // The stream comes back: live again, and the tokens follow the new line.
    f.port->waiting.push_back(recording[401].line);
    feed = f.cycle();
    CHECK(feed["live"] == true);
    check_tokens_follow(f, *host::parse_flightgear_line(recording[401].line), 0);
}

TEST_CASE("flying from FlightGear, the pilot there holds the aircraft: a reset to cruise is refused, to cold and dark done") {
    Fixture f;
    json reply = json::parse(*f.cockpit.handle(1, R"({"type":"reset","to":"cruise"})"));
    CHECK(reply["message"].get<std::string>().find("FlightGear") != std::string::npos);
    CHECK(!f.cockpit.handle(1, R"({"type":"reset","to":"cold"})"));
    // The new cockpit flies from FlightGear again.
    f.port->waiting.push_back(good_line);
    f.cycle();
    CHECK(f.token(token::engine_rpm) == 1944.6);
}

TEST_CASE("--flight takes jsbsim, small, flightgear or flightgear:PORT") {
    using Flight = host::ServeOptions::Flight;
    const struct {
        const char* said;
        Flight flight;
        std::uint16_t port;
    } good[] = {{"jsbsim", Flight::jsbsim, 5500},
                {"small", Flight::small_model, 5500},
                {"flightgear", Flight::flightgear, 5500},
                {"flightgear:6000", Flight::flightgear, 6000}};
    for (const auto& c : good) {
        CAPTURE(c.said);
        host::ServeOptions options;
        host::take_flight_option(c.said, options);
        CHECK(options.flight == c.flight);
        CHECK(options.flightgear_port == c.port);
    }
    for (const char* bad : {"JSBSim", "flightgear:", "flightgear:80", "flightgear:65535", "flightgear:6000x", "FlightGear"}) {
        CAPTURE(bad);
        host::ServeOptions options;
        CHECK_THROWS_WITH(host::take_flight_option(bad, options), doctest::Contains("--flight takes jsbsim"));
        CHECK(options.flight == Flight::jsbsim);
    }
}

namespace {

int udp_socket(in_addr_t address) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    REQUIRE(s >= 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    REQUIRE(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0);
    return s;
}

std::uint16_t port_of(int s) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

void send_to(int s, std::uint16_t port, std::string_view text) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    REQUIRE(sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(text.size()));
}

// This machine's first IPv4 address off the loopback, if it has one.
std::optional<in_addr_t> outside_address() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return std::nullopt;
    std::optional<in_addr_t> found;
    for (ifaddrs* a = all; a && !found; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            const in_addr_t address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            if ((ntohl(address) >> 24) != 127) found = address;
        }
    freeifaddrs(all);
    return found;
}

}  // namespace

TEST_CASE("the UDP link: lines from this machine's loopback taken, others dropped, the controls sent back") {
    const int flightgear = udp_socket(htonl(INADDR_LOOPBACK));
    auto port = std::make_shared<host::UdpPort>(0, port_of(flightgear));
    host::FlightGearFlight flight(port);

    // A sender on another address of this machine reaches 127.0.0.1 too; its lines are not taken.
    const std::optional<in_addr_t> outside = outside_address();
    if (outside) {
        const int stranger = udp_socket(*outside);
        send_to(stranger, port->port(), good_line);
        close(stranger);
    } else {
        MESSAGE("this machine has no address off the loopback: a foreign sender is not tried");
    }
    send_to(flightgear, port->port(), good_line);
    // Loopback datagrams are queued as they are sent; wait for the condition, not a time.
    host::FlightControls controls;
    controls.battery = true;
    for (int tries = 0; tries < 1000 && !(flight.feed()->lines == 1 && flight.feed()->foreign == (outside ? 1u : 0u)); ++tries) {
        flight.advance(controls, 1.0 / 18);
        pollfd none{};
        poll(&none, 0, 1);
    }
    CHECK(flight.feed()->lines == 1);
    CHECK(flight.feed()->foreign == (outside ? 1u : 0u));
    CHECK(flight.truth().rpm == 1944.6);

    // FlightGear's side gets the controls, one line a datagram.
    char buffer[512];
    pollfd ready{flightgear, POLLIN, 0};
    REQUIRE(poll(&ready, 1, 10000) == 1);
    const ssize_t size = recv(flightgear, buffer, sizeof buffer, 0);
    REQUIRE(size > 0);
    CHECK(std::string(buffer, size) == host::flightgear_controls_line(controls));
    close(flightgear);

    // A port another program holds is said in one line.
    CHECK_THROWS_WITH(host::UdpPort(port->port(), 1), doctest::Contains("cannot listen on 127.0.0.1:"));
}
