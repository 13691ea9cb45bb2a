// The live cockpit behind `panelhost serve`, without the network: the shipped panel's
// modules and the aircraft, driven by the messages a page sends.
#include <doctest/doctest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <limits>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

#include "host/formats/host_error.h"
#include "host/modules/module_names.h"
#include "host/server/cockpit.h"
#include "host/server/web_server.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Fixture {
    explicit Fixture(bool frozen = false, const std::string& panel_path = panel(),
                     const std::string& modules = PANEL_MODULE_DIR, host::FlightMaker flight = {})
        : cockpit(panel_path, host::ModuleSource{modules}, 18, frozen, std::move(flight)) {}
    static std::string panel() { return std::string(PANEL_SOURCE_DIR) + "/panel/panel.cfg"; }
    host::Cockpit cockpit;
    json layout = json::parse(cockpit.layout_message());
    Clock::time_point now = Clock::now();

    int gauge(std::string_view name) const {
        for (const json& g : layout["gauges"])
            if (g["name"] == name) return g["id"];
        FAIL("no gauge " << name);
        return -1;
    }
    // A message from page 1, spaced out in time so the rate limit stays out of the way.
    json send(const json& message) { return send_text(message.dump()); }
    json send_text(const std::string& text) {
        now += std::chrono::milliseconds(100);
        const auto reply = cockpit.handle(1, text, now);
        return reply ? json::parse(*reply) : json();
    }
    // The centre of a child area, in the gauge's own pixels; pressed (held by `pointer`, if
    // given) or, as "click", answered once.
    json press_at(std::string_view name, int child, const char* button = "left", std::optional<int> pointer = {},
                  const char* type = "press") {
        const int g = gauge(name);
        int n = 0;
        for (const json& area : layout["gauges"][g]["areas"]) {
            if (area["kind"] != "child" || n++ != child) continue;
            const json& box = area["box"];
            json message = {{"type", type}, {"g", g}, {"x", box[0].get<int>() + box[2].get<int>() / 2},
                            {"y", box[1].get<int>() + box[3].get<int>() / 2}, {"button", button}};
            if (pointer) message["pointer"] = *pointer;
            return send(message);
        }
        FAIL(name << " has no child area " << child);
        return {};
    }
    // Update cycles; the key events they report, by name.
    std::vector<std::string> run(int cycles) {
        std::vector<std::string> events;
        for (int i = 0; i < cycles; ++i)
            if (const auto message = cockpit.update()) {
                const json parsed = json::parse(*message);
                for (const json& e : parsed["events"]) events.push_back(e["name"]);
            }
        return events;
    }
    // A reset to cold or cruise, waited for; the layout taken anew when it brings one.
    host::Cockpit::ResetDone reset(const char* to) {
        const json reply = send({{"type", "reset"}, {"to", to}});
        if (!reply.is_null()) return {1, reply.dump(), {}};
        auto done = cockpit.finish_reset(true);
        REQUIRE(done.has_value());
        for (const std::string& message : done->to_every_page)
            if (json::parse(message)["type"] == "layout") layout = json::parse(message);
        return *done;
    }
    json element_state(std::string_view name, int element) {
        const json state = json::parse(cockpit.full_state_message());
        for (const json& change : state["changes"])
            if (change["g"] == gauge(name) && change["e"] == element) return change;
        return {};
    }
};

int count(const std::vector<std::string>& events, std::string_view name) {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
}

std::vector<std::string> types(const std::vector<std::string>& messages) {
    std::vector<std::string> found;
    for (const std::string& m : messages) found.push_back(json::parse(m)["type"]);
    return found;
}

// A folder of its own with the shipped panel and copies of its modules, to damage.
struct PanelFolder {
    PanelFolder() {
        REQUIRE(mkdtemp(root.data()) != nullptr);
        panel = root + "/panel.cfg";
        modules = root + "/modules";
        std::filesystem::create_directory(modules);
        // The panel and its background bitmaps.
        for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(Fixture::panel()).parent_path()))
            if (file.is_regular_file()) std::filesystem::copy_file(file.path(), root + "/" + file.path().filename().string());
        for (const char* name : {"mainpanel", "classicgauges"})
            std::filesystem::copy_file(std::string(PANEL_MODULE_DIR) + "/" + host::module_file_name(name), module(name));
    }
    ~PanelFolder() { std::filesystem::remove_all(root); }
    std::string module(const char* name) const { return modules + "/" + host::module_file_name(name); }
    std::string text() const {
        std::ifstream in(panel, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const std::string& text) const { std::ofstream(panel, std::ios::binary) << text; }

    std::string root = (std::filesystem::temp_directory_path() / "panel-reset-XXXXXX").string();
    std::string panel, modules;
};

}  // namespace

TEST_CASE("a page's message that is not understood gets an error and changes nothing") {
    Fixture f;
    f.run(2);
    const double battery = f.cockpit.services().tokens.get(364);
    const double throttle = f.cockpit.aircraft().throttle();
    const std::string big(host::largest_client_message + 1, ' ');
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    const char* const messages[] = {
        "", "not json", "[1,2]", "{}", "{\"type\":5}", "{\"type\":\"fly\"}", "\xff\xfe{\"type\":\"pause\"}",
        "{\"type\":\"press\"}", "{\"type\":\"press\",\"g\":-1,\"x\":1,\"y\":1}",
        "{\"type\":\"press\",\"g\":99999,\"x\":1,\"y\":1}", "{\"type\":\"press\",\"g\":1.5,\"x\":1,\"y\":1}",
        "{\"type\":\"press\",\"g\":0,\"x\":1e300,\"y\":0}", "{\"type\":\"press\",\"g\":0,\"x\":\"1\",\"y\":0}",
        "{\"type\":\"press\",\"g\":0,\"x\":1,\"y\":1,\"button\":\"middle\"}",
        "{\"type\":\"press\",\"g\":0,\"x\":1,\"y\":1,\"pointer\":-1}", "{\"type\":\"press\",\"g\":0,\"x\":1,\"y\":1,\"pointer\":\"a\"}",
        "{\"type\":\"release\",\"pointer\":2147483648}", "{\"type\":\"click\",\"g\":0}",
        "{\"type\":\"tooltip\",\"g\":18446744073709551616,\"x\":1,\"y\":1}", "{\"type\":\"reset\",\"to\":\"moon\"}",
        "{\"type\":\"time\",\"hours\":24}", "{\"type\":\"time\",\"hours\":-0.5}", "{\"type\":\"time\"}",
        "{\"type\":\"watch\",\"tokens\":\"364\"}", "{\"type\":\"watch\",\"tokens\":[-1]}",
        "{\"type\":\"watch\",\"tokens\":[4294967296]}",
        "{\"type\":\"watch\",\"tokens\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]}",
        "{\"type\":\"fly\",\"throttle\":1.01}", "{\"type\":\"fly\",\"elevator\":\"0.5\"}",
        "{\"type\":\"fly\",\"throttle\":1,\"rudder\":-2}", "{\"type\":\"fly\",\"throttle_by\":1e300}",
        "{\"type\":\"fly\",\"aileron\":null}",
        big.c_str(), deep.c_str(),
    };
    for (const char* message : messages) {
        CAPTURE(std::string(message).substr(0, 60));
        const json reply = f.send_text(message);
        CHECK(reply["type"] == "error");
        CHECK(!reply["message"].get<std::string>().empty());
    }
    // The switch panel's battery switch pressed with its window shut: refused too.
    CHECK(f.press_at("Spinac_baterie", 0)["type"] == "error");
    CHECK(f.run(3).empty());
    CHECK(f.cockpit.services().tokens.get(364) == battery);
    CHECK(f.cockpit.aircraft().throttle() == throttle);
    CHECK_FALSE(f.cockpit.paused());
}

TEST_CASE("the window button opens the switch panel, and the battery switch moves its lever") {
    Fixture f;
    f.run(2);
    CHECK(json::parse(f.cockpit.full_state_message())["open"] == json{0});
    CHECK(f.press_at("Panel_spinace", 0).is_null());
    f.send({{"type", "release"}});
    auto events = f.run(2);
    CHECK(count(events, "switch panel window") == 1);
    CHECK(json::parse(f.cockpit.full_state_message())["open"] == json{0, 1});

    const std::int64_t lever_down = f.element_state("Spinac_baterie", 1)["b"];
    CHECK(f.press_at("Spinac_baterie", 0).is_null());
    f.send({{"type", "release"}});
    events = f.run(2);
    CHECK(count(events, "battery") == 1);
    CHECK(f.cockpit.services().tokens.get(364) == 1);
    CHECK(f.element_state("Spinac_baterie", 1)["b"] == lever_down + 1);
}

TEST_CASE("a held repeating area repeats until let go; a single-click area does not") {
    Fixture f;
    f.run(1);
    // The radio's kHz knob, up: left click and repeat while held.
    f.press_at("Radio", 2);
    const auto held = f.run(36);  // two seconds
    CHECK(count(held, "radio kHz up") >= 6);
    f.send({{"type", "release"}});
    CHECK(count(f.run(36), "radio kHz up") == 0);

    f.press_at("Magneta", 0);  // the magneto key: one position a click, however long it is held
    CHECK(count(f.run(36), "magnetos up") == 1);
    f.send({{"type", "release"}});

    // Right click where an area answers it (the heading indicator's knob), and where none does.
    f.press_at("Gyrokompas", 2, "right");
    f.send({{"type", "release"}});
    f.press_at("Radio", 2, "right");
    f.send({{"type", "release"}});
    CHECK(count(f.run(3), "radio kHz up") == 0);
}

TEST_CASE("each pointer of a page holds its own area; a click answers once and holds nothing") {
    Fixture f;
    f.run(1);
    // Two fingers on the radio's two knobs (kHz up, MHz up).
    f.press_at("Radio", 2, "left", 1);
    f.press_at("Radio", 0, "left", 2);
    auto held = f.run(36);
    CHECK(count(held, "radio kHz up") >= 6);
    CHECK(count(held, "radio MHz up") >= 6);
    f.send({{"type", "release"}, {"pointer", 1}});
    held = f.run(36);
    CHECK(count(held, "radio kHz up") == 0);
    CHECK(count(held, "radio MHz up") >= 6);
    // Pressed again by the same pointer, the hold moves; a release without a pointer lets go of all.
    f.press_at("Radio", 2, "left", 2);
    held = f.run(36);
    CHECK(count(held, "radio kHz up") >= 6);
    CHECK(count(held, "radio MHz up") == 0);
    f.press_at("Radio", 0, "left", 3);
    f.send({{"type", "release"}});
    CHECK(count(f.run(1), "radio MHz up") == 1);  // the press itself
    CHECK(f.run(36).empty());

    // A click: once, however long after.
    f.press_at("Radio", 2, "left", {}, "click");
    CHECK(count(f.run(36), "radio kHz up") == 1);

    // So many fingers and no more; a pointer already holding may move.
    for (int pointer = 0; pointer < static_cast<int>(host::most_holds_a_page); ++pointer)
        CHECK(f.press_at("Radio", 2, "left", pointer).is_null());
    CHECK(f.press_at("Radio", 2, "left", 99)["type"] == "error");
    CHECK(f.press_at("Radio", 0, "left", 0).is_null());
    f.send({{"type", "release"}});
    f.run(1);
    CHECK(f.run(36).empty());
}

TEST_CASE("the addresses a page can open: the one bound, or every address of the machine for all of them") {
    CHECK(host::page_addresses("127.0.0.1", 8018) == std::vector<std::string>{"http://127.0.0.1:8018/"});
    CHECK(host::page_addresses("::1", 80) == std::vector<std::string>{"http://[::1]:80/"});
    CHECK(host::page_addresses("192.0.2.7", 1) == std::vector<std::string>{"http://192.0.2.7:1/"});
    // Bound to all: the loopback is among them, and no address is the unspecified one.
    const auto all = host::page_addresses("0.0.0.0", 8018);
    CHECK(std::find(all.begin(), all.end(), "http://127.0.0.1:8018/") != all.end());
    CHECK(std::find(all.begin(), all.end(), "http://0.0.0.0:8018/") == all.end());
    for (const std::string& url : all) CHECK(url.find('[') == std::string::npos);
    CHECK_THROWS_WITH_AS(host::page_addresses("my-host", 8018), "--bind my-host: not an IP address", host::HostError);
}

TEST_CASE("state messages: everything for a new page, then only what changed") {
    Fixture f;
    const json full = json::parse(f.cockpit.full_state_message());
    std::size_t elements = 0;
    for (const json& g : f.layout["gauges"]) elements += g["elements"].size();
    CHECK(full["changes"].size() == elements);
    CHECK(full["full"] == true);

    // Paused, the needles settle and then nothing changes: no messages at all.
    f.send({{"type", "pause"}});
    f.run(400);
    CHECK_FALSE(f.cockpit.update().has_value());
    // A new page's full state leaves the others' diffs alone.
    (void)f.cockpit.full_state_message();
    CHECK_FALSE(f.cockpit.update().has_value());

    // Paused, the aircraft's time stands; resumed, it runs; set, it jumps.
    const double paused_at = f.cockpit.services().tokens.get(557);
    f.run(18);
    CHECK(f.cockpit.services().tokens.get(557) == paused_at);
    f.send({{"type", "resume"}});
    f.run(18);
    CHECK(f.cockpit.services().tokens.get(557) == doctest::Approx(paused_at + 1).epsilon(1e-6));
    f.send({{"type", "time"}, {"hours", 13.25}});
    CHECK(f.cockpit.services().tokens.get(557) == 13.25 * 3600);
    CHECK(f.cockpit.services().tokens.get(3) == 13);  // the clock's hours
}

TEST_CASE("only a frozen cockpit takes steps; each step asks for its cycles, within bounds") {
    Fixture live;
    live.run(2);
    const double time_of_day = live.cockpit.services().tokens.get(557);
    const json refused = live.send({{"type", "step"}, {"cycles", 5}});
    CHECK(refused["type"] == "error");
    CHECK(refused["message"].get<std::string>().find("--frozen") != std::string::npos);
    CHECK(live.cockpit.take_asked_cycles() == 0);
    CHECK(live.cockpit.services().tokens.get(557) == time_of_day);

    Fixture frozen(true);
    for (const json& cycles : {json(0), json(-1), json(host::most_cycles_a_step + 1), json(1.5), json("3"), json()}) {
        CAPTURE(cycles.dump());
        CHECK(frozen.send({{"type", "step"}, {"cycles", cycles}})["type"] == "error");
    }
    CHECK(frozen.cockpit.take_asked_cycles() == 0);
    CHECK(frozen.send({{"type", "step"}, {"cycles", 3}}).is_null());
    CHECK(frozen.send({{"type", "step"}, {"cycles", host::most_cycles_a_step}}).is_null());
    CHECK(frozen.cockpit.take_asked_cycles() == 3 + host::most_cycles_a_step);
    CHECK(frozen.cockpit.take_asked_cycles() == 0);

    // Paused, nothing changes; the last cycle of a step is told all the same, with its number.
    frozen.send({{"type", "pause"}});
    frozen.run(400);
    CHECK_FALSE(frozen.cockpit.update().has_value());
    const auto told = frozen.cockpit.update(true);
    REQUIRE(told.has_value());
    const json reached = json::parse(*told);
    CHECK(reached["cycle"] == frozen.cockpit.cycle());
    CHECK(reached["changes"].empty());
}

TEST_CASE("tooltips: a module's text as the host formats it, or the help id by its name") {
    Fixture f;
    f.run(2);
    const json altimeter = f.send({{"type", "tooltip"}, {"g", f.gauge("Vyskomer")}, {"x", 100}, {"y", 100}, {"seq", 7}});
    CHECK(altimeter["seq"] == 7);
    const std::string text = altimeter["text"];
    CHECK(text.starts_with("Alt ("));
    CHECK(text.find(" m / ") != std::string::npos);
    const json airspeed = f.send({{"type", "tooltip"}, {"g", f.gauge("Rychlomer")}, {"x", 50}, {"y", 50}});
    CHECK(airspeed["help"] == 0xAB02);
    CHECK(airspeed["text"] == "Airspeed");
}

TEST_CASE("messages beyond the rate are dropped with an error; the allowance comes back") {
    Fixture f;
    const Clock::time_point start = Clock::now();
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        const auto reply = f.cockpit.handle(2, R"({"type":"resume"})", start);
        refused += reply.has_value();
    }
    CHECK(refused == 200 - static_cast<int>(host::client_message_burst));
    CHECK_FALSE(f.cockpit.handle(2, R"({"type":"resume"})", start + std::chrono::seconds(1)).has_value());
    // Another page has its own allowance.
    CHECK_FALSE(f.cockpit.handle(3, R"({"type":"resume"})", start).has_value());
}

TEST_CASE("the token watch tells values when they change, non-numbers as text") {
    Fixture f;
    f.send({{"type", "watch"}, {"tokens", {364, 9999}}});
    f.cockpit.services().tokens.set(9999, std::numeric_limits<double>::quiet_NaN());
    const json first = json::parse(*f.cockpit.watch_message(1));
    CHECK(first["values"]["364"] == 0);
    CHECK(first["values"]["9999"] == "nan");
    CHECK_FALSE(f.cockpit.watch_message(1).has_value());
    f.cockpit.services().tokens.set(364, 1);
    CHECK(json::parse(*f.cockpit.watch_message(1))["values"]["364"] == 1);
    f.cockpit.forget(1);
    CHECK_FALSE(f.cockpit.watch_message(1).has_value());
}

TEST_CASE("bitmaps go out as PNG in the look asked for; absent ones do not") {
    Fixture f;
    const auto keyed = f.cockpit.bitmap_png("mainpanel", 4096, "keyed");
    REQUIRE(keyed.has_value());
    CHECK(keyed->substr(1, 3) == "PNG");
    CHECK(f.cockpit.bitmap_png("mainpanel", 4096, "window").has_value());
    CHECK_FALSE(f.cockpit.bitmap_png("mainpanel", 4096, "sepia").has_value());
    CHECK_FALSE(f.cockpit.bitmap_png("mainpanel", 1, "plain").has_value());
    CHECK_FALSE(f.cockpit.bitmap_png("othermodule", 4096, "plain").has_value());
    CHECK(f.cockpit.window_png(2).has_value());
    CHECK_FALSE(f.cockpit.window_png(7).has_value());
}

TEST_CASE("reset: cold and dark, or flown up to cruise, while the cockpit as it was runs on") {
    Fixture f;
    const std::uint64_t cycle = f.cockpit.cycle();
    CHECK(f.send({{"type", "reset"}, {"to", "cruise"}}).is_null());
    // Flown on a thread of its own: the cockpit updates meanwhile, cold and dark.
    CHECK(f.cockpit.resetting());
    f.run(3);
    CHECK(f.cockpit.cycle() == cycle + 3);
    CHECK_FALSE(f.cockpit.aircraft().engine_running());
    auto done = f.cockpit.finish_reset(true);
    REQUIRE(done.has_value());
    CHECK_FALSE(done->error);
    // The same panel: the pages keep their layout and hear of the reset.
    CHECK(done->to_every_page == std::vector<std::string>{R"({"to":"cruise","type":"reset"})"});
    CHECK_FALSE(f.cockpit.resetting());
    CHECK(f.cockpit.aircraft().engine_running());
    CHECK_FALSE(f.cockpit.aircraft().on_ground());
    CHECK(f.cockpit.services().tokens.get(74) > 1000);  // metres on this metric panel's altimeter
    // The new world's modules reach the new world's services: a press is heard here.
    f.run(1);
    CHECK(f.press_at("Panel_spinace", 0).is_null());
    CHECK(count(f.run(2), "switch panel window") == 1);

    CHECK_FALSE(f.reset("cold").error);
    CHECK_FALSE(f.cockpit.aircraft().engine_running());
    CHECK(f.cockpit.services().tokens.get(364) == 0);
}

TEST_CASE("serve's JSBSim: cold and dark on the runway; cruise trimmed at 1200 m, switched on as a pilot has it") {
    Fixture f(false, Fixture::panel(), PANEL_MODULE_DIR, host::jsbsim_flight_maker());
    const auto truth = [&] { return f.cockpit.aircraft().flight_source()->truth(); };
    const auto token = [&](std::uint32_t t) { return f.cockpit.services().tokens.get(t); };
    f.run(18 * 5);  // settled on its wheels
    CHECK(truth().on_ground);
    CHECK(truth().rpm == 0);
    CHECK(token(364) == 0);

    CHECK(f.send({{"type", "reset"}, {"to", "cruise"}}).is_null());
    f.run(2);  // the cockpit as it was runs on meanwhile
    auto done = f.cockpit.finish_reset(true);
    REQUIRE(done.has_value());
    CHECK_FALSE(done->error);
    // Battery, generator, instruments, both magnetos, both tanks, the trim and the throttle
    // where cruise wants them: nothing flown up.
    for (const auto& [t, value] : std::vector<std::pair<std::uint32_t, double>>{
             {364, 1}, {363, 1}, {740, 1}, {132, 3}, {307, 1}, {783, 2.0 / 64}}) {
        CAPTURE(t);
        CHECK(token(t) == doctest::Approx(value));
    }
    CHECK(f.cockpit.aircraft().throttle() == doctest::Approx(0.536).epsilon(0.01));
    CHECK(truth().altitude == doctest::Approx(1200).epsilon(0.01));
    f.run(18 * 10);
    CHECK(truth().altitude == doctest::Approx(1200).epsilon(0.01));
    CHECK(truth().indicated_airspeed * 3.6 == doctest::Approx(180).epsilon(0.03));
    CHECK(truth().heading == doctest::Approx(250).epsilon(0.01));
    CHECK(truth().engine_running);
    CHECK(token(74) == doctest::Approx(1200).epsilon(0.01));  // the altimeter reads it

    // A page's hands: the stick back pitches the nose up; the throttle goes no further than full.
    const double pitch = truth().pitch;
    CHECK(f.send({{"type", "fly"}, {"elevator", -0.3}}).is_null());
    f.run(18 * 2);
    CHECK(truth().pitch > pitch + 3);
    CHECK(f.send({{"type", "fly"}, {"elevator", 0}, {"throttle_by", 0.9}}).is_null());
    CHECK(f.send({{"type", "fly"}, {"throttle_by", 0.9}}).is_null());
    CHECK(f.cockpit.aircraft().throttle() == 1);
    CHECK(f.send({{"type", "fly"}, {"throttle", 0.25}}).is_null());
    CHECK(f.cockpit.aircraft().throttle() == doctest::Approx(0.25));

    CHECK_FALSE(f.reset("cold").error);
    f.run(18 * 5);
    CHECK(truth().on_ground);
    CHECK(truth().altitude == doctest::Approx(251).epsilon(0.01));
    CHECK(truth().rpm == 0);
    CHECK(token(364) == 0);
}

TEST_CASE("a reset whose reload fails is an error to its page, and the cockpit as it was flies on") {
    const PanelFolder folder;
    const std::string panel_text = folder.text();
    const auto module_bytes = [&] {
        std::ifstream in(folder.module("mainpanel"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    struct Damage {
        const char* what;
        std::function<void()> done;
        const char* named;  // in the error
    };
    const Damage damages[] = {
        {"panel.cfg edited badly", [&] { folder.write(panel_text + "\n[Window03\n"); }, "panel.cfg:"},
        {"panel.cfg moved away", [&] { std::filesystem::rename(folder.panel, folder.panel + ".moved"); }, "panel.cfg"},
        {"a module truncated", [&] { std::filesystem::resize_file(folder.module("mainpanel"), 100); }, "mainpanel"},
        {"a module replaced by text", [&] { std::ofstream(folder.module("mainpanel")) << "not a module"; }, "mainpanel"},
        {"every gauge gone", [&] { folder.write("[Window00]\nsize_mm=10,10\n"); }, "no gauge"},
    };
    Fixture f(false, folder.panel, folder.modules);
    f.run(1);
    f.press_at("Panel_spinace", 0);
    f.send({{"type", "release"}});
    f.run(2);
    f.press_at("Spinac_baterie", 0);
    f.send({{"type", "release"}});
    f.run(2);
    REQUIRE(f.cockpit.services().tokens.get(364) == 1);
    const std::string layout = f.cockpit.layout_message();
    for (const Damage& damage : damages) {
        for (const char* to : {"cold", "cruise"}) {
            CAPTURE(damage.what);
            CAPTURE(to);
            f.now += std::chrono::minutes(1);  // clear of the resets' own limit
            damage.done();
            const auto done = f.reset(to);
            REQUIRE(done.error);
            const json reply = json::parse(*done.error);
            CHECK(reply["type"] == "error");
            CHECK(reply["message"].get<std::string>().find(damage.named) != std::string::npos);
            CHECK(done.to_every_page.empty());
            // The battery still on, the cockpit still updating, its layout as it was.
            CHECK(f.cockpit.services().tokens.get(364) == 1);
            const std::uint64_t cycle = f.cockpit.cycle();
            f.run(2);
            CHECK(f.cockpit.cycle() == cycle + 2);
            CHECK(f.cockpit.layout_message() == layout);
            CHECK(f.press_at("Spinac_baterie", 0).is_null());  // off and on again: pressed twice
            f.send({{"type", "release"}});
            f.run(1);
            CHECK(f.press_at("Spinac_baterie", 0).is_null());
            f.send({{"type", "release"}});
            f.run(1);
            CHECK(f.cockpit.services().tokens.get(364) == 1);
            // Repaired, the next reset takes.
            if (std::filesystem::exists(folder.panel + ".moved")) std::filesystem::rename(folder.panel + ".moved", folder.panel);
            folder.write(panel_text);
            std::ofstream(folder.module("mainpanel"), std::ios::binary) << module_bytes;
        }
    }
    f.now += std::chrono::minutes(1);
    CHECK_FALSE(f.reset("cold").error);
    CHECK(f.cockpit.services().tokens.get(364) == 0);
}

TEST_CASE("a reset that changes the panel sends its new layout, and presses reach the gauges it numbers") {
    const PanelFolder folder;
    Fixture f(false, folder.panel, folder.modules);
    const int compass = f.gauge("Kompas"), exit_open = f.gauge("ExitOpen");
    const int window_button = f.gauge("Panel_spinace");
    // The compass taken out: every gauge after it moves down one.
    std::string text = folder.text();
    const std::size_t line = text.find("gauge00=mainpanel!Kompas");
    REQUIRE(line != std::string::npos);
    text.erase(line, text.find('\n', line) + 1 - line);
    folder.write(text);
    const auto done = f.reset("cold");
    REQUIRE_FALSE(done.error);
    CHECK(types(done.to_every_page) == std::vector<std::string>{"reset", "layout", "state"});
    CHECK(f.cockpit.layout_message() == done.to_every_page[1]);
    const json state = json::parse(done.to_every_page[2]);
    CHECK(state["full"] == true);
    std::size_t gauges_told = 0;
    for (const json& change : state["changes"]) gauges_told = std::max<std::size_t>(gauges_told, change["g"].get<std::size_t>() + 1);
    CHECK(gauges_told == f.layout["gauges"].size());
    CHECK(f.gauge("ExitOpen") == compass);
    CHECK(f.gauge("Panel_spinace") == window_button - 1);
    for (const json& g : f.layout["gauges"]) CHECK(g["name"] != "Kompas");
    (void)exit_open;

    // The window button under its new number opens the switch panel, and the battery
    // switch under its new number switches the battery on.
    f.run(1);
    CHECK(f.press_at("Panel_spinace", 0).is_null());
    f.send({{"type", "release"}});
    CHECK(count(f.run(2), "switch panel window") == 1);
    CHECK(f.press_at("Spinac_baterie", 0).is_null());
    f.send({{"type", "release"}});
    CHECK(count(f.run(2), "battery") == 1);
    CHECK(f.cockpit.services().tokens.get(364) == 1);
    // After a change, each page is told only what changes again.
    const auto next = f.cockpit.update();
    CHECK((!next || !json::parse(*next).contains("full")));
}

TEST_CASE("resets one at a time, at most six a minute") {
    Fixture f;
    CHECK(f.send({{"type", "reset"}, {"to", "cold"}}).is_null());
    const json second = f.send({{"type", "reset"}, {"to", "cold"}});
    CHECK(second["message"] == "a reset is under way; this one was dropped");
    REQUIRE(f.cockpit.finish_reset(true));
    for (std::size_t i = 1; i < host::most_resets_a_minute; ++i) CHECK_FALSE(f.reset("cold").error);
    const auto refused = f.reset("cold");
    REQUIRE(refused.error);
    CHECK(json::parse(*refused.error)["message"] == "at most 6 resets a minute; this one was dropped");
    CHECK_FALSE(f.cockpit.resetting());
    f.now += std::chrono::minutes(1);
    CHECK_FALSE(f.reset("cold").error);
}

TEST_CASE("a press or tooltip that meets a module's fault is an error to its page; the cockpit runs on") {
    std::string folder = (std::filesystem::temp_directory_path() / "panel-faulty-XXXXXX").string();
    REQUIRE(mkdtemp(folder.data()) != nullptr);
    for (const char* name : {"mainpanel", "faulty"}) {
        const std::string from = std::string(name == std::string("faulty") ? FAULTY_MODULE_DIR : PANEL_MODULE_DIR);
        std::filesystem::copy_file(from + "/" + host::module_file_name(name), folder + "/" + host::module_file_name(name));
    }
    std::ofstream(folder + "/panel.cfg") << "[Window00]\nsize_mm=400,200\nvisible=1\n"
                                            "gauge00=faulty!Fault_switch, 0, 0, 20, 20\n"
                                            "gauge01=faulty!Fault_tooltip, 20, 0, 20, 20\n"
                                            "gauge02=mainpanel!Spinac_baterie, 240, 0\n";
    Fixture f(false, folder + "/panel.cfg", folder);
    f.run(1);
    // Each fault stops the faulty module; a reset loads it afresh and it runs again.
    f.cockpit.services().tokens.set(60004, 1);
    const json tooltip = f.send({{"type", "tooltip"}, {"g", f.gauge("Fault_tooltip")}, {"x", 5}, {"y", 5}});
    CHECK(tooltip["type"] == "error");
    CHECK(tooltip.value("message", "").find("gauge 'Fault_tooltip': tooltip callback") != std::string::npos);
    CHECK_FALSE(f.reset("cold").error);
    f.run(1);
    CHECK(f.press_at("Fault_switch", 0).is_null());  // behaves while its token is 0
    f.send({{"type", "release"}});
    f.cockpit.services().tokens.set(60003, 1);
    const json pressed = f.press_at("Fault_switch", 0);
    CHECK(pressed["type"] == "error");
    CHECK(pressed.value("message", "").find("gauge 'Fault_switch': mouse handler") != std::string::npos);
    f.send({{"type", "release"}});
    // The module stopped, the rest runs on.
    f.run(2);
    CHECK(f.press_at("Spinac_baterie", 0).is_null());
    f.send({{"type", "release"}});
    CHECK(count(f.run(2), "battery") == 1);
    std::filesystem::remove_all(folder);
}

// A panel.cfg saved by a Czech Windows Notepad: its title in Windows-1250 reaches the page
// as UTF-8, so the layout is well-formed JSON.
TEST_CASE("the layout carries a panel's texts in the Windows code page as UTF-8") {
    std::string folder = (std::filesystem::temp_directory_path() / "panel-cockpit-XXXXXX").string();
    REQUIRE(mkdtemp(folder.data()) != nullptr);
    const std::string panel = folder + "/panel.cfg";
    std::ofstream(panel, std::ios::binary) << "[Window Titles]\r\nWindow00=P\xF8\xEDstrojov\xE1 deska \x8A\r\n"
                                              "[Window00]\r\nsize_mm=400,300\r\nident=HLAVN\xCD\r\n"
                                              "gauge00=mainpanel!Rpm, 0, 0\r\n";
    host::Cockpit cockpit(panel, host::ModuleSource{PANEL_MODULE_DIR}, 18);
    const json layout = json::parse(cockpit.layout_message());
    REQUIRE(layout["windows"].size() == 1);
    CHECK(layout["windows"][0]["title"] == "P\xC5\x99\xC3\xADstrojov\xC3\xA1 deska \xC5\xA0");
    CHECK(layout["windows"][0]["ident"] == "HLAVN\xC3\x8D");
    std::filesystem::remove_all(folder);
}

// In a settled cruise the needles stand still to the eye: a page is sent, and the panel
// redraws, only what a pilot would see move. That is the clock's hands as the minute turns,
// and the slow drifts (fuel burning, the charging current tapering) one step at a time in
// one direction; never a needle that only trembles, back and forth or by less than a step.
TEST_CASE("a settled cruise sends and redraws only what moves to the eye") {
    Fixture f;
    REQUIRE_FALSE(f.reset("cruise").error);
    f.run(2 * 60 * 18);  // the temperatures settle
    host::PanelDrawing drawing(f.cockpit.panel());
    const auto draw_open_windows = [&] {
        std::size_t redrawn = 0;
        for (const host::PanelWindow& window : f.cockpit.panel().config().windows)
            if (f.cockpit.panel().windows().is_open(window)) {
                drawing.frame(window.number);
                redrawn += drawing.gauges_redrawn();
            }
        return redrawn;
    };
    draw_open_windows();
    (void)f.cockpit.update();

    const int clock = f.gauge("Hodiny");
    std::map<std::pair<int, int>, double> angle, direction;  // per element: last sent, last step's sign
    int quiet_updates = 0, steps = 0, clock_moved_at = -18 * 60;
    for (int i = 0; i < 3 * 60 * 18; ++i) {
        const auto message = f.cockpit.update();
        const std::size_t redrawn = draw_open_windows();
        if (!message) {
            ++quiet_updates;
            CHECK(redrawn == 0);
            continue;
        }
        const json state = json::parse(*message);
        CHECK(redrawn > 0);
        for (const json& change : state["changes"]) {
            CAPTURE(change.dump());
            const int g = change["g"], e = change["e"];
            REQUIRE(change.contains("a"));  // only angles drift
            const double a = change["a"];
            if (g == clock) {  // its hands, at most once a minute
                if (i != clock_moved_at) CHECK(i - clock_moved_at >= 18 * 60);
                clock_moved_at = i;
                continue;
            }
            const auto last = angle.find({g, e});
            if (last != angle.end()) {
                CHECK(std::fabs(a - last->second) == doctest::Approx(1 / host::angle_steps_per_degree));
                const double sign = a > last->second ? 1 : -1;
                if (direction.contains({g, e})) CHECK(direction[{g, e}] == sign);
                direction[{g, e}] = sign;
                ++steps;
            }
            angle[{g, e}] = a;
        }
    }
    CHECK(steps > 0);                         // the fuel does burn
    CHECK(quiet_updates > 3 * 60 * 18 * 9 / 10);  // and most updates are quiet
}
