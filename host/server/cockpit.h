#pragma once
// The live cockpit behind `panelhost serve`: the panel's modules and the aircraft, run in
// real time by one thread, which owns them; and the messages a page exchanges with it.
// Nothing here knows the network: the server hands in each client's messages and sends
// out what comes back.
//
// A reset loads the panel anew and flies it (to cruise: thousands of update cycles) on a
// thread of its own, while the update thread runs the cockpit as it is; only a reset that
// succeeded replaces it, on the update thread, between two cycles. A thread rather than
// slices of the work between cycles: loading the modules alone takes longer than a cycle
// may wait, and cannot be cut up. Each thread reaches its own panel's services and has its
// own fault barrier (host_services.h, fault_barrier.h); the new panel's services are
// activated on the update thread when it takes the panel over.
//
// What travels (JSON text messages):
//   to a page:  {"type":"layout", ...}  on connecting, and again when a reset changed the panel:
//                                       windows, gauges, elements, mouse areas
//               {"type":"state", ...}   every element's drawn state on connecting, then per update
//                                       only what changed, with the key events sent and the open windows;
//                                       flying from outside, "feed" (FlightFeed) when it changed;
//                                       with a flight source, "flight" (its altitude in m, indicated
//                                       airspeed in km/h, on the ground) when it changed
//               {"type":"tooltip", ...} the answer to a tooltip request
//               {"type":"watch", ...}   the watched tokens' values when they change
//               {"type":"controls", ...} the cockpit's controls (paused, time of day in whole
//                                       minutes, the last start, the dimmer) and its light, on
//                                       connecting and whenever they change, to every page
//               {"type":"reset","to":...}  the cockpit started again (to every page)
//               {"type":"error","message":...}  a message that was not understood, or a reset that
//                                       failed; nothing changed
//   from a page: press, release, click, tooltip, watch, pause, resume, reset, time, fly (the
//               stick, pedals and throttle), and step on a frozen cockpit (see handle()). A press
//               holds its area down until its release; each of a page's pointers ("pointer": N, a
//               finger) holds its own.
// The instructor's station (web/instructor.html) is a page like the others that says
// {"type":"instructor"} first; only then may it fail, arm and repair, and only it is sent
// {"type":"failures",...}: a student's page learns nothing of what is armed (instructor.cpp).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "host/aircraft/aircraft.h"
#include "host/drawing/panel_render.h"

namespace host {

using ClientId = std::uint64_t;

// Messages from outside are bounded in size and rate: longer ones and those beyond the
// rate get an error reply and change nothing.
inline constexpr std::size_t largest_client_message = 4096;
inline constexpr double client_messages_per_second = 60;
inline constexpr double client_message_burst = 120;
// Resets: one at a time, and at most this many begun in any minute (failed ones too: a
// reload costs the same whether it succeeds or not).
inline constexpr std::size_t most_resets_a_minute = 6;
// A frozen cockpit's step runs at most this many update cycles (about ten minutes at 18 a second).
inline constexpr std::int64_t most_cycles_a_step = 10000;
// A page holds down at most this many areas at once (one per finger).
inline constexpr std::size_t most_holds_a_page = 10;

// Makes the flight source a cockpit flies with, anew at each reset, for that start ("cold" or
// "cruise"); none: the host's own model.
using FlightMaker = std::function<std::unique_ptr<FlightSource>(const std::string& start)>;

class Cockpit {
public:
    // Loads the panel's modules and starts its gauges, cold and dark, updating `rate`
    // times a second of the aircraft's time. A frozen cockpit (for tests) runs no update
    // cycles on the wall clock: a page's {"type":"step","cycles":N} asks for N of them.
    // With a flight maker, its source moves the aircraft (JSBSim; or FlightGear: the pilot flies
    // there, so the cockpit cannot be reset to cruise).
    Cockpit(std::string panel_path, ModuleSource source, int rate, bool frozen = false, FlightMaker flight = {});
    ~Cockpit();

    int rate() const { return rate_; }
    // "<file>:<line>: ..." for each gauge of the panel left out.
    const std::vector<std::string>& warnings() const { return world_->panel.warnings(); }
    bool paused() const { return paused_; }
    bool frozen() const { return frozen_; }

    // What a page gets when it connects: the layout, then every element's state.
    std::string layout_message() const { return layout_; }
    std::string full_state_message();

    // A reset that has ended, taken over by finish_reset().
    struct ResetDone {
        ClientId asked_by;
        std::optional<std::string> error;  // the reply to the page that asked: nothing changed
        std::vector<std::string> to_every_page;  // "reset", then a new layout and state if the panel changed
    };
    // Called on the reset's own thread as it ends; the server then calls finish_reset() on
    // the update thread.
    void when_reset_ends(std::function<void()> tell) { on_reset_end_ = std::move(tell); }
    bool resetting() const { return reset_ != nullptr; }
    // The reset that has ended, if one has (or, with `wait`, once the one under way ends):
    // a new cockpit replaces the old one, or the old flies on.
    std::optional<ResetDone> finish_reset(bool wait = false);

    // One update cycle: the aircraft moves on by 1/rate s (unless paused), held mouse
    // buttons repeat, and the gauges of open windows update. Returns the state message
    // of what changed, or nothing when nothing did (unless `tell_anyway`: then a message
    // with the cycle reached, which a frozen cockpit's pages wait for).
    std::optional<std::string> update(bool tell_anyway = false);
    // The update cycles pages of a frozen cockpit asked for since last called; the server
    // runs them.
    std::int64_t take_asked_cycles() { return std::exchange(asked_cycles_, 0); }

    // A client's message; returns the reply, if any. Never throws for anything a client
    // sends: a message not understood gets an error reply and changes nothing.
    std::optional<std::string> handle(ClientId client, std::string_view message,
                                      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // The client is gone: its held buttons are let go, its watch ends.
    void forget(ClientId client);
    // The client's watched tokens, when any changed since it was last told.
    std::optional<std::string> watch_message(ClientId client);
    // The client may become the instructor's station: the server says so of sockets from
    // this machine (the loopback) only.
    void allow_instructor(ClientId client);
    // The failures and their states, when they changed since the client was last told, for
    // a client that said it is the instructor; nothing for any other.
    std::optional<std::string> instructor_message(ClientId client);
    // The lesson: the starting point and the failures armed and active, as a scenario that
    // `panelhost run` replays, its panel named as given.
    std::string lesson_scenario(const std::string& panel_as_written);
    // The controls as they stand now, for a page that connects.
    std::string controls_message();
    // The controls, when they changed since last taken: every page is told.
    std::optional<std::string> take_changed_controls();

    // A module's bitmap as PNG (looks: "plain", "keyed", "window") in the light given, or
    // nothing when the panel has no such module, bitmap or look.
    std::optional<std::string> bitmap_png(std::string_view module, std::uint32_t id, std::string_view look,
                                          Light light = {});
    // The light on the cockpit now: the daylight of the aircraft's time of day, and the
    // panel lights as the lights switch, the bus and the dimmer have them.
    Lighting lighting() const;
    // A window as the host draws it now, as PNG; nothing for a window the panel lacks.
    std::optional<std::string> window_png(int number);
    // A window's background bitmap (its file=) as PNG, read when the cockpit starts; nothing
    // for a window without one or that the panel lacks.
    // In the light given, as the host lights the panel's own picture.
    std::optional<std::string> background_png(int number, Light light = {});

    // For tests and figures: the world as it stands.
    HostServices& services() { return world_->services; }
    Aircraft& aircraft() { return world_->aircraft; }
    Panel& panel() { return world_->panel; }
    std::uint64_t cycle() const { return cycle_; }

private:
    struct World {
        World(const std::string& panel_path, const ModuleSource& source);
        HostServices services;
        Aircraft aircraft;
        Panel panel;
        PanelDrawing drawing;
        std::vector<PanelDrawing::PlacedGauge> placed;  // windows in order
    };
    struct Hold {
        std::size_t gauge;
        PixelPoint point;
        std::uint32_t mouse_flags;
        bool repeats;
        std::uint64_t pressed_at;  // cycle
    };
    struct Client {
        double allowance = client_message_burst;
        std::chrono::steady_clock::time_point last_message{};
        std::map<std::int64_t, Hold> holds;  // by the page's pointer id
        std::vector<std::uint32_t> watched;
        std::map<std::uint32_t, double> told;  // watched values last sent
        bool may_instruct = false;
        bool instructor = false;
        std::string failures_told;  // the failures message last sent to an instructor
    };

    // A reset under way: its thread builds and flies the new world.
    struct Reset {
        ClientId asked_by;
        std::string to;  // "cold" or "cruise"
        std::unique_ptr<World> world;
        std::string layout;
        std::map<int, Bitmap> backgrounds;  // by window number
        std::string error;
        std::atomic<bool> abandoned{false};  // the cockpit is going: stop flying
        std::atomic<bool> ended{false};
        std::thread thread;
    };

    static std::unique_ptr<World> make_world(const std::string& panel_path, const ModuleSource& source,
                                             const FlightMaker& flight, const std::string& start);
    static std::string layout_of(World& world, int rate, std::map<int, Bitmap>& backgrounds);
    static void run_cycles(World& world, int rate, int cycles, const std::atomic<bool>* abandoned = nullptr);
    static void fly_to_cruise(World& world, int rate, const std::atomic<bool>& abandoned);
    static void set_for_cruise(World& world);
    static bool flown_from_outside(const World& world);
    static void fly_reset(Reset& reset, std::string panel_path, ModuleSource source, int rate, FlightMaker flight,
                          std::function<void()> tell);
    std::string start_reset(ClientId client, std::string to, std::chrono::steady_clock::time_point now);
    void set_time_of_day(double hours);
    std::string light_message(const Lighting& now) const;
    void set_clock_to(int minutes_of_day);
    std::string state_message(bool for_new_page, bool tell_anyway = false);
    std::string reply(ClientId client, std::string_view message, std::chrono::steady_clock::time_point now);
    std::string press(Client& client, std::optional<std::int64_t> pointer, std::size_t gauge, PixelPoint point,
                      std::uint32_t mouse_flags);
    std::string tooltip(std::size_t gauge, PixelPoint point, std::int64_t sequence);
    bool gauge_window_open(std::size_t gauge);
    static bool is_instructors(std::string_view type);
    std::string instruct(Client& client, const std::string& type, const nlohmann::json& message);
    Failure failure_named(const nlohmann::json& message);
    std::string failures_message();

    std::string panel_path_;
    ModuleSource source_;
    int rate_;
    bool frozen_;
    std::int64_t asked_cycles_ = 0;
    std::unique_ptr<World> world_;
    std::string layout_;
    bool paused_ = false;
    bool started_in_cruise_ = false;  // the last reset was to cruise
    int dimmer_ = 256;                // the panel lights' share, in 256ths
    std::string controls_told_;
    std::optional<std::pair<Lighting, std::string>> light_told_;  // the light message part, by the light it is of
    std::uint64_t cycle_ = 0;
    std::size_t faults_said_ = 0;
    std::vector<std::vector<DrawnElement>> sent_;  // per gauge, per element: what the pages were last told
    std::vector<int> open_windows_sent_;
    FlightMaker flight_;
    std::optional<FlightFeed> feed_sent_;
    std::string truth_sent_;  // the flight model's truth as the pages were last told it
    std::map<ClientId, Client> clients_;
    std::map<std::string, std::string> png_cache_;
    std::map<int, Bitmap> backgrounds_;  // by window number
    std::unique_ptr<Reset> reset_;
    std::deque<std::chrono::steady_clock::time_point> resets_begun_;
    std::function<void()> on_reset_end_;
};

}  // namespace host
