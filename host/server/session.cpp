// A session saved as a test: every input that changed the cockpit since it started, noted
// where the update thread applies it with the update cycles run before it, written as a
// scenario that `panelhost run` replays to the same state.
//
// What makes the replay exact: it starts where the cockpit started (the panel's first update,
// then for cruise the way the reset flies there, as the lesson writes it); each click, held
// repeat, pause, time of day, dimmer and failure comes after as many update cycles as it did
// here, the stick and throttle among them; a window's gauges updated out of a cycle (a page
// connecting, a picture drawn) are updated there too. The server's rate must be the
// language's, and the aircraft flown by the host (its own model or JSBSim), not by FlightGear.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "host/server/cockpit.h"
#include "host/server/cruise_route.h"
#include "host/server/scenario_words.h"

namespace host {

using nlohmann::json;

namespace {

json error(std::string_view message) { return {{"type", "error"}, {"message", message}}; }

// The update lines that run so many cycles (each line at most a day's, as `update` takes).
std::string update_lines(std::uint64_t cycles) {
    constexpr std::uint64_t most_a_line = 86400 * session_rate;
    std::string text;
    for (; cycles > 0; cycles -= std::min(cycles, most_a_line))
        text += "update " + std::to_string(std::min(cycles, most_a_line)) + "\n";
    return text;
}

// A gauge's name the language can carry as one word: printable ASCII without quotes.
bool plain_name(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"'; });
}

}  // namespace

// The starting point as the last reset made it: a new panel, the flight model started, its
// first update; in cruise, the way there. A flight model started in cruise has its switches,
// trim and throttle set before its first step, as the reset did.
std::string Cockpit::start_lines(const std::string& panel_as_written) const {
    std::string text = "panel " + scenario_word(panel_as_written) + "\n";
    const FlightSource* flight = world_->aircraft.flight_source();
    const std::optional<std::string> flight_words = flight ? flight->scenario_words() : std::nullopt;
    if (flight_words) text += "flight " + *flight_words + "\n";
    else if (flight) text += "# flown from outside, which a scenario cannot: the replay flies the host's own model\n";
    if (started_in_cruise_ && flight_words) {
        text += "# set for cruise before the flight model's first step, as the server's reset sets it\n";
        for (const CruiseStep& step : cruise_setting)
            text += "click " + std::string(step.gauge) + " " + std::to_string(step.area) + " left\n";
        text += "throttle " + number_text(cruise_throttle) + "\n";
    }
    text += "update\n";
    if (started_in_cruise_ && !flight) {
        text += "# the way to cruise, as the server's reset flies it\n";
        for (const CruiseStep& step : cruise_route) {
            text += "click " + std::string(step.gauge) + " " + std::to_string(step.area) + " left";
            if (step.held_repeats > 0) text += " hold " + std::to_string(step.held_repeats);
            text += "\nupdate " + std::to_string(std::max(1L, std::lround(step.then_wait * session_rate))) + "\n";
        }
        text += "fly altitude " + number_text(cruise_altitude) + " heading " + number_text(cruise_heading) + "\n";
        text += "wait " + std::to_string(cruise_seconds) + "\n";
    }
    return text;
}

// The cockpit started (the server's start or a reset): the session begins again, with the
// controls that outlive a reset as they stand; a recording under way begins at the start.
void Cockpit::start_session() {
    session_start_ = cycle_;
    session_.clear();
    session_unreplayable_.clear();
    if (rate_ != session_rate)
        session_unreplayable_ = "a session replays at " + std::to_string(session_rate) +
                                " update cycles a second; this server runs " + std::to_string(rate_) + " (--rate)";
    const FlightSource* flight = world_->aircraft.flight_source();
    if (flight && !flight->scenario_words())
        session_unreplayable_ = "the pilot in FlightGear flies this aircraft: a session here cannot be replayed";
    if (paused_) note("pause");
    if (dimmer_ != 256) note("dimmer " + std::to_string(dimmer_));
    for (auto& [id, client] : clients_)
        if (client.recording) client.recording = RecordingMark{0, 0};
}

void Cockpit::note(std::uint64_t at_cycle, std::string line) {
    if (!session_unreplayable_.empty()) return;
    if (session_.size() >= most_session_inputs) {
        session_unreplayable_ = "more than " + std::to_string(most_session_inputs) +
                                " inputs since the cockpit started; a reset starts a session anew";
        session_.clear();
        return;
    }
    session_.push_back({at_cycle - session_start_, std::move(line)});
}

// `click GAUGE AREA left|right`: the gauge by its name, the area by its number among the
// gauge's child areas (a click anywhere in an area is a click at its centre).
std::string Cockpit::click_line(std::size_t gauge, const MouseAreaDecl& area, std::uint32_t mouse_flags) {
    Gauge& clicked = *world_->placed[gauge].gauge;
    const std::string& name = clicked.declaration().name;
    if (world_->panel.find(name) != &clicked)
        session_unreplayable_ = "the panel places two gauges named '" + name + "'; a scenario reaches only the first";
    else if (!plain_name(name))
        session_unreplayable_ = "a gauge's name is not one word of plain text";
    std::size_t child = 0;
    for (const MouseAreaDecl& a : clicked.declaration().mouse_areas) {
        if (&a == &area) break;
        if (a.kind == MouseRectKind::child) ++child;
    }
    return "click " + name + " " + std::to_string(child) + (mouse_flags == mouse_flag::right_click ? " right" : " left");
}

std::string Cockpit::record(Client& client, const json& message) {
    const auto action = message.find("action");
    if (action == message.end() || (*action != "start" && *action != "save"))
        return error("record takes \"action\": \"start\" or \"save\"").dump();
    if (!session_unreplayable_.empty()) return error("nothing can be recorded: " + session_unreplayable_).dump();
    if (*action == "start") {
        client.recording = RecordingMark{session_.size(), cycle_ - session_start_};
        return json{{"type", "recording"}, {"since", client.recording->cycle}}.dump();
    }
    if (!client.recording) return error("no recording was started on this page").dump();
    std::string scenario = session_scenario(*client.recording);
    if (scenario.size() > largest_session_scenario)
        return error("the session is too long to save (over " + std::to_string(largest_session_scenario / 1024) +
                     " KiB); a reset starts a session anew")
            .dump();
    client.recording.reset();
    return json{{"type", "recorded"}, {"scenario", std::move(scenario)}}.dump();
}

// The start, the inputs before the recording (how the cockpit came to where it began), the
// recording's, and the state now: every token's value, and each window as the host draws it.
std::string Cockpit::session_scenario(RecordingMark recording) {
    const std::uint64_t now = cycle_ - session_start_;
    std::string text =
        "# A session recorded on the cockpit page: where the cockpit started, every input at the update\n"
        "# cycle it came, and the state the session ended in. `panelhost run --pictures DIR` draws its windows.\n";
    text += start_lines(std::filesystem::absolute(panel_path_).string());
    text += "light clock\n";
    std::uint64_t at = 0;
    for (std::size_t i = 0; i <= session_.size(); ++i) {
        if (i == recording.input) {
            text += update_lines(recording.cycle - at);
            text += "# the recording, from update cycle " + std::to_string(recording.cycle) + " of this start\n";
            at = recording.cycle;
        }
        if (i == session_.size()) break;
        text += update_lines(session_[i].cycle - at) + session_[i].line + "\n";
        at = session_[i].cycle;
    }
    text += update_lines(now - at);
    text += "# the state the session ended in, at update cycle " + std::to_string(now) + "\n";
    const TokenStore& tokens = world_->services.tokens;
    for (const std::uint32_t token : tokens.tokens())
        text += "expect token " + std::to_string(token) + " " + number_text(tokens.get(token)) + "\n";
    for (const PanelWindow& window : world_->panel.config().windows)
        text += "snapshot window-" + std::to_string(window.number) + " " + std::to_string(window.number) + "\n";
    text += "say \"The recorded session replayed: " + std::to_string(session_.size()) + " inputs over " +
            std::to_string(now) + " update cycles\"\n";
    return text;
}

}  // namespace host
