// The instructor's station: the messages only a page that said it is the instructor may
// send, the failures it alone is told of, and the lesson it saves.
//
// Who is the instructor: a socket from this machine (the loopback) that says
// {"type":"instructor"}. The server, bound to 127.0.0.1 by default, lets no other machine
// in at all; bound to another address, students' machines may fly the cockpit but not
// instruct. There is no password: the station is the machine the server runs on.
//
// From the instructor:
//   {"type":"instructor"}                            become the station; the failures follow
//   {"type":"fail","name":NAME[,"over":S]}           fail now (NAME: "vacuum", "instrument GAUGE")
//   {"type":"arm","name":NAME[,"over":S],"after":S}  fail after S seconds of the aircraft's time
//   {"type":"arm","name":NAME[,"over":S],"when":QUANTITY,"above"|"below":N}
//   {"type":"repair","name":NAME|"all"}              mend, or disarm
//   {"type":"lesson"}                                the reply: {"type":"lesson","scenario":TEXT}
// To the instructor only: {"type":"failures","failures":[{name, what, gradually, state}],
// "listing":[lines as `show failures` prints them],"quantities":[{name, unit}]}.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "host/formats/host_error.h"
#include "host/server/cockpit.h"
#include "host/server/cruise_route.h"

namespace host {

using nlohmann::json;

namespace {

json error(std::string_view message) { return {{"type", "error"}, {"message", message}}; }

// Shortest text that reads back as the same number.
std::string number_text(double number) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

// A name as one scenario word: quoted when it has spaces.
std::string scenario_word(const std::string& name) {
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}

std::string failure_words(const Failure& failure) {
    std::string words = failure.gauge.empty() ? failure.name : "instrument " + scenario_word(failure.gauge);
    if (failure.over > 0) words += " over " + number_text(failure.over);
    return words;
}

std::string condition_words(const FailureCondition& condition) {
    if (condition.kind == FailureCondition::Kind::after) return "after " + number_text(condition.number);
    return "when " + condition.quantity + (condition.kind == FailureCondition::Kind::above ? " > " : " < ") +
           number_text(condition.number);
}

bool bound_to_failures(const Gauge& gauge) {
    const auto& elements = gauge.declaration().elements;
    return std::any_of(elements.begin(), elements.end(), [](const ElementDecl& e) { return !e.failures.empty(); });
}

// A finite number field within [low, high], if the message has it.
std::optional<double> number_field(const json& message, const char* name, double low, double high) {
    const auto found = message.find(name);
    if (found == message.end()) return std::nullopt;
    if (!found->is_number() || !std::isfinite(found->get<double>()) || found->get<double>() < low ||
        found->get<double>() > high)
        throw HostError(std::string("\"") + name + "\" is a number from " + number_text(low) + " to " + number_text(high));
    return found->get<double>();
}

}  // namespace

bool Cockpit::is_instructors(std::string_view type) {
    return type == "instructor" || type == "fail" || type == "arm" || type == "repair" || type == "lesson";
}

void Cockpit::allow_instructor(ClientId client) { clients_[client].may_instruct = true; }

// NAME: a system's failure, or "instrument GAUGE" for a gauge of this panel bound to failures.
Failure Cockpit::failure_named(const json& message) {
    const auto name = message.find("name");
    if (name == message.end() || !name->is_string()) throw HostError("a failure needs a \"name\"");
    const std::string text = name->get<std::string>();
    const auto over = number_field(message, "over", 0, 86400);
    if (!text.starts_with("instrument ")) return system_failure(text, over);
    const std::string gauge = text.substr(11);
    const Gauge* found = world_->panel.find(gauge);
    if (found == nullptr || !bound_to_failures(*found)) throw HostError("no gauge of this panel named '" + gauge + "' can fail");
    return instrument_failure(gauge, over);
}

std::string Cockpit::instruct(Client& client, const std::string& type, const json& message) {
    if (type == "instructor") {
        if (!client.may_instruct) return error("the instructor's station opens on the server's own machine only").dump();
        client.instructor = true;
        client.failures_told.clear();
        return {};
    }
    if (!client.instructor) return error(type + " is for the instructor's station (say {\"type\":\"instructor\"} first)").dump();
    Failures& failures = world_->services.failures;
    if (type == "fail") {
        failures.fail(failure_named(message));
        return {};
    }
    if (type == "arm") {
        Failure failure = failure_named(message);
        FailureCondition condition;
        if (const auto seconds = number_field(message, "after", 0, 86400)) {
            condition = {.kind = FailureCondition::Kind::after, .quantity = {}, .number = *seconds};
        } else {
            const auto quantity = message.find("when");
            const auto& known = condition_quantities();
            if (quantity == message.end() || !quantity->is_string() ||
                std::none_of(known.begin(), known.end(), [&](const ConditionQuantity& q) { return q.name == *quantity; }))
                return error("arm takes \"after\": seconds, or \"when\": altitude, airspeed, vertical_speed, rpm or bus_voltage").dump();
            const auto above = number_field(message, "above", -1e9, 1e9), below = number_field(message, "below", -1e9, 1e9);
            if (above.has_value() == below.has_value()) return error("\"when\" takes \"above\" or \"below\": a number").dump();
            condition = {.kind = above ? FailureCondition::Kind::above : FailureCondition::Kind::below,
                         .quantity = quantity->get<std::string>(), .number = above ? *above : *below};
        }
        failures.arm({.condition = std::move(condition), .failure = std::move(failure)});
        return {};
    }
    if (type == "repair") {
        const auto name = message.find("name");
        if (name != message.end() && *name == "all") {
            failures.repair_all();
            return {};
        }
        if (name == message.end() || !name->is_string()) return error("repair needs a \"name\", or \"all\"").dump();
        if (!failures.repair(name->get<std::string>()))
            return error("'" + name->get<std::string>() + "' has neither failed nor been armed").dump();
        return {};
    }
    // lesson
    return json{{"type", "lesson"}, {"scenario", lesson_scenario(std::filesystem::absolute(panel_path_).string())}}.dump();
}

std::string Cockpit::failures_message() {
    const Failures& failures = world_->services.failures;
    json list = json::array();
    for (const SystemFailure& s : system_failures())
        list.push_back({{"name", s.name}, {"what", s.what}, {"gradually", s.gradually},
                        {"state", failure_state_name(failures.state(s.name))}});
    std::set<std::string> gauges;
    for (const PanelDrawing::PlacedGauge& placed : world_->placed) {
        const std::string name = placed.gauge->declaration().name;
        if (!bound_to_failures(*placed.gauge) || !gauges.insert(name).second) continue;
        list.push_back({{"name", "instrument " + name}, {"what", "the instrument " + name + " fails"}, {"gradually", ""},
                        {"state", failure_state_name(failures.state("instrument " + name))}});
    }
    json quantities = json::array();
    for (const ConditionQuantity& q : condition_quantities()) quantities.push_back({{"name", q.name}, {"unit", q.unit}});
    return json{{"type", "failures"}, {"failures", std::move(list)}, {"listing", failures.listing()},
                {"quantities", std::move(quantities)}}
        .dump();
}

std::optional<std::string> Cockpit::instructor_message(ClientId id) {
    const auto found = clients_.find(id);
    if (found == clients_.end() || !found->second.instructor) return std::nullopt;
    std::string now = failures_message();
    if (now == found->second.failures_told) return std::nullopt;
    found->second.failures_told = now;
    return now;
}

// The starting point as the last reset made it (a new panel, the flight model started, its
// first update; in cruise, the way there), then each failure active and armed now (an armed
// one's `after` counts from the start: the seconds it has left now). A flight model started
// in cruise has its switches, trim and throttle set before its first step, as the reset did.
std::string Cockpit::lesson_scenario(const std::string& panel_as_written) {
    std::string text = "# A lesson saved from the instructor's station: the starting point, then the failures.\n";
    text += "panel " + scenario_word(panel_as_written) + "\n";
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
            // A scenario runs 18 update cycles a second.
            text += "\nupdate " + std::to_string(std::max(1L, std::lround(step.then_wait * 18))) + "\n";
        }
        text += "fly altitude " + number_text(cruise_altitude) + " heading " + number_text(cruise_heading) + "\n";
        text += "wait " + std::to_string(cruise_seconds) + "\n";
    }
    const Failures& failures = world_->services.failures;
    for (const Failure& failure : failures.active()) text += "fail " + failure_words(failure) + "\n";
    for (const ArmedFailure& armed : failures.armed())
        text += condition_words(armed.condition) + " fail " + failure_words(armed.failure) + "\n";
    return text;
}

}  // namespace host
