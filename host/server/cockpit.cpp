#include "host/server/cockpit.h"
#include "host/server/cruise_route.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <span>

#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/formats/text.h"
#include "host/runtime/report.h"

namespace host {

using nlohmann::json;

namespace {

constexpr std::size_t most_watched_tokens = 16;
constexpr std::size_t most_events_listed = 64;
constexpr std::size_t most_cached_bitmaps = 4096;

const char* kind_name(ElementKind kind) {
    switch (kind) {
    case ElementKind::static_image: return "static";
    case ElementKind::needle: return "needle";
    case ElementKind::string: return "text";
    case ElementKind::slider: return "slider";
    case ElementKind::icon: return "icon";
    case ElementKind::moving_image: return "moving";
    case ElementKind::sprite: return "sprite";
    }
    return "unknown";
}

const char* area_kind_name(MouseRectKind kind) {
    switch (kind) {
    case MouseRectKind::parent: return "parent";
    case MouseRectKind::child: return "child";
    case MouseRectKind::tooltip: return "tooltip";
    default: return "end";
    }
}

std::string colour(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
    return text;
}

// JSON has no NaN or infinity; a watched token that holds one is sent as text.
json number_or_text(double value) {
    if (std::isfinite(value)) return value;
    return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
}

json error(std::string_view message) { return {{"type", "error"}, {"message", message}}; }

// A whole number field of a message, within [low, high].
std::optional<std::int64_t> whole_field(const json& message, const char* name, std::int64_t low, std::int64_t high) {
    const auto found = message.find(name);
    if (found == message.end() || !found->is_number_integer()) return std::nullopt;
    const std::int64_t value = found->get<std::int64_t>();
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A point in gauge pixels, sent as numbers (a page works in fractions of a pixel).
std::optional<PixelPoint> point_field(const json& message) {
    const auto x = message.find("x"), y = message.find("y");
    if (x == message.end() || y == message.end() || !x->is_number() || !y->is_number()) return std::nullopt;
    const double px = x->get<double>(), py = y->get<double>();
    if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e6 || std::fabs(py) > 1e6) return std::nullopt;
    return PixelPoint{static_cast<std::int32_t>(std::floor(px)), static_cast<std::int32_t>(std::floor(py))};
}

// The pilot's hands from a page: {"type":"fly"} with any of "elevator", "aileron", "rudder"
// (-1..1: stick forward, stick right, right pedal), "throttle" (0..1 of the lever's travel)
// and "throttle_by" (-1..1, the lever moved on by that much). All are checked before any is
// taken: one out of range changes nothing.
std::string fly(Aircraft& aircraft, const json& message) {
    const auto number = [&](const char* name, double low, double high) -> std::optional<double> {
        const auto field = message.find(name);
        if (field == message.end()) return std::nullopt;
        if (!field->is_number() || !std::isfinite(field->get<double>()) || field->get<double>() < low ||
            field->get<double>() > high)
            throw HostError(std::string("fly takes \"") + name + "\" from " + std::to_string(static_cast<int>(low)) + " to " +
                            std::to_string(static_cast<int>(high)));
        return field->get<double>();
    };
    std::optional<double> elevator, aileron, rudder, throttle, throttle_by;
    try {
        elevator = number("elevator", -1, 1);
        aileron = number("aileron", -1, 1);
        rudder = number("rudder", -1, 1);
        throttle = number("throttle", 0, 1);
        throttle_by = number("throttle_by", -1, 1);
    } catch (const HostError& e) {
        return error(e.what()).dump();
    }
    if (!elevator && !aileron && !rudder && !throttle && !throttle_by)
        return error("fly takes \"elevator\", \"aileron\", \"rudder\", \"throttle\" or \"throttle_by\"").dump();
    const double nan = std::numeric_limits<double>::quiet_NaN();  // the stick's axes not named stay
    aircraft.move_stick(elevator.value_or(nan), aileron.value_or(nan), rudder.value_or(nan));
    if (throttle) aircraft.move_throttle(*throttle);
    if (throttle_by) aircraft.move_throttle(aircraft.throttle() + *throttle_by);
    return {};
}

}  // namespace

Cockpit::World::World(const std::string& panel_path, const ModuleSource& source)
    : aircraft(services), panel(read_panel_config(panel_path), source, services), drawing(panel),
      placed(drawing.placed_gauges()) {}

std::unique_ptr<Cockpit::World> Cockpit::make_world(const std::string& panel_path, const ModuleSource& source,
                                                    const FlightMaker& flight, const std::string& start) {
    auto world = std::make_unique<World>(panel_path, source);
    if (flight) world->aircraft.fly_with(flight(start));
    // A cockpit without a single gauge is a mistake (the modules not where they were
    // looked for), not something to serve.
    if (world->placed.empty()) {
        std::string why = panel_path + ": no gauge of the panel could be placed";
        if (!world->panel.warnings().empty()) why += " (" + world->panel.warnings().front() + ")";
        throw HostError(why);
    }
    return world;
}

Cockpit::Cockpit(std::string panel_path, ModuleSource source, int rate, bool frozen, FlightMaker flight)
    : panel_path_(std::move(panel_path)), source_(std::move(source)), rate_(rate), frozen_(frozen),
      flight_(std::move(flight)) {
    if (rate_ < 1 || rate_ > 120) throw HostError("the update rate is 1 to 120 a second, not " + std::to_string(rate));
    world_ = make_world(panel_path_, source_, flight_, "cold");
    run_cycles(*world_, rate_, 1);
    layout_ = layout_of(*world_, rate_, backgrounds_);
    controls_told_ = controls_message();
}

// The layout: the same for the same panel, so a reset that loaded the same panel again
// keeps the pages' own.
std::string Cockpit::layout_of(World& world, int rate, std::map<int, Bitmap>& backgrounds) {
    Panel& panel = world.panel;
    json windows = json::array();
    for (const PanelWindow& window : panel.config().windows) {
        // The background bitmap is read now, so that a missing one stops the server at once
        // (or fails the reset).
        json picture = nullptr;
        if (!window.file.empty()) {
            backgrounds.emplace(window.number, read_window_background(panel.config(), window));
            picture = "background/" + std::to_string(window.number) + ".png";
        }
        windows.push_back({{"number", window.number}, {"title", window.title}, {"ident", window.ident},
                           {"width", window.width}, {"height", window.height}, {"position", window.position},
                           {"background", colour(window.background_rgb)}, {"picture", std::move(picture)},
                           {"gauges", json::array()}});
    }
    json gauges = json::array();
    for (std::size_t g = 0; g < world.placed.size(); ++g) {
        const PanelDrawing::PlacedGauge& placed = world.placed[g];
        const GaugeDecl& decl = placed.gauge->declaration();
        const auto own = gauge_size(*placed.gauge, *placed.bitmaps);
        const auto size = placed.size;
        json elements = json::array();
        for (const ElementDecl& element : decl.elements) {
            const ElementHeader* h = element.header;
            json e = {{"kind", kind_name(element.kind)}, {"bitmap", h->bitmap_id}, {"x", h->position.x},
                      {"y", h->position.y}, {"ox", h->offset.x}, {"oy", h->offset.y}};
            if (element.kind == ElementKind::string) {
                const auto& text = *reinterpret_cast<const StringElement*>(h);
                e["box"] = {text.box_width, text.box_height};
                e["colour"] = colour(rgb_of_bgr(text.text_colour));
                e["background"] = colour(rgb_of_bgr(text.background_colour));
                e["format"] = text.text_format;
                e["chars"] = text.char_count;
            } else if (element.kind == ElementKind::sprite) {
                const auto& sprite = *reinterpret_cast<const SpriteElement*>(h);
                e["scale"] = {number_or_text(sprite.texture_scale_x), number_or_text(sprite.texture_scale_y)};
            } else if (element.kind == ElementKind::icon) {
                e["count"] = reinterpret_cast<const IconElement*>(h)->icon_count;
            }
            elements.push_back(std::move(e));
        }
        json areas = json::array();
        for (const MouseAreaDecl& area : decl.mouse_areas) {
            if (area.kind != MouseRectKind::child && area.kind != MouseRectKind::parent) continue;
            areas.push_back({{"kind", area_kind_name(area.kind)},
                             {"box", {area.box.x, area.box.y, area.box.width, area.box.height}},
                             {"cursor", area.cursor},
                             {"flags", area.mouse_flags},
                             {"help", area.help_id}});
        }
        json entry = {{"id", g},
                      {"module", utf8_of_windows_text(placed.entry->module)},
                      {"name", utf8_of_windows_text(decl.name)},
                      {"window", placed.window->number},
                      {"x", placed.entry->x},
                      {"y", placed.entry->y},
                      {"size", size ? json{size->width, size->height} : json(nullptr)},
                      {"own", own ? json{own->width, own->height} : json(nullptr)},
                      {"elements", std::move(elements)},
                      {"areas", std::move(areas)}};
        for (json& window : windows)
            if (window["number"] == placed.window->number) window["gauges"].push_back(g);
        gauges.push_back(std::move(entry));
    }
    // Which of the bitmaps the elements may show the modules have, so that a page asks
    // for those only: each element's, a moving image's or sprite's mask, an icon's images.
    std::map<std::string, std::set<std::int64_t>> present;
    for (const PanelDrawing::PlacedGauge& placed : world.placed) {
        std::set<std::int64_t>& ids = present[placed.entry->module];
        for (const ElementDecl& element : placed.gauge->declaration().elements) {
            const std::int64_t first = element.header->bitmap_id;
            std::int64_t last = first + 1;
            if (element.kind == ElementKind::icon)
                last = first + std::min<std::int64_t>(reinterpret_cast<const IconElement*>(element.header)->icon_count, 64);
            for (std::int64_t id = first; id <= last; ++id)
                if (placed.bitmaps->bitmap(id) != nullptr) ids.insert(id);
        }
    }
    return json{{"type", "layout"},     {"rate", rate},   {"windows", std::move(windows)},
                {"gauges", std::move(gauges)}, {"bitmaps", present}}
        .dump();
}

Cockpit::~Cockpit() {
    if (!reset_) return;
    reset_->abandoned = true;
    reset_->thread.join();
}

bool Cockpit::gauge_window_open(std::size_t gauge) {
    return world_->panel.windows().is_open(*world_->placed[gauge].window);
}

void Cockpit::run_cycles(World& world, int rate, int cycles, const std::atomic<bool>* abandoned) {
    for (int i = 0; i < cycles && !(abandoned && *abandoned); ++i) {
        world.aircraft.advance(1.0 / rate);
        world.panel.update();
    }
    // The record of lookups and calls is for tests; a long run keeps none of it.
    world.services.token_lookups.clear();
    world.services.service_calls.clear();
}

namespace {

// Clicks through the steps, each followed by its wait.
void click_through(Panel& panel, std::span<const CruiseStep> steps, const std::function<void(double)>& wait) {
    for (const CruiseStep& step : steps) {
        // A panel without that gauge, or with it out of reach, flies without it.
        if (panel.find(step.gauge) == nullptr) continue;
        try {
            panel.click(step.gauge, step.area, mouse_flag::left_click, step.held_repeats);
        } catch (const HostError&) {
            continue;
        }
        wait(step.then_wait);
    }
}

}  // namespace

// The host's own model: the way to cruise (cruise_route.h), flown as a pilot flies it.
void Cockpit::fly_to_cruise(World& w, int rate, const std::atomic<bool>& abandoned) {
    click_through(w.panel, cruise_route, [&](double seconds) {
        run_cycles(w, rate, std::max(1, static_cast<int>(std::lround(seconds * rate))), &abandoned);
    });
    w.aircraft.fly_altitude(cruise_altitude);
    w.aircraft.fly_heading(cruise_heading);
    run_cycles(w, rate, cruise_seconds * rate, &abandoned);
}

// A flight model that starts in cruise: the pilot's hands set the switches, the trim and the
// throttle before the first step, so it flies on from its trimmed start.
void Cockpit::set_for_cruise(World& w) {
    click_through(w.panel, cruise_setting, [](double) {});
    w.aircraft.move_throttle(cruise_throttle);
}

bool Cockpit::flown_from_outside(const World& w) {
    const FlightSource* source = w.aircraft.flight_source();
    return source && source->feed();
}

std::string Cockpit::start_reset(ClientId client, std::string to, std::chrono::steady_clock::time_point now) {
    if (reset_) return error("a reset is under way; this one was dropped").dump();
    while (!resets_begun_.empty() && now - resets_begun_.front() >= std::chrono::minutes(1)) resets_begun_.pop_front();
    if (resets_begun_.size() >= most_resets_a_minute)
        return error("at most " + std::to_string(most_resets_a_minute) + " resets a minute; this one was dropped").dump();
    resets_begun_.push_back(now);
    reset_ = std::make_unique<Reset>();
    reset_->asked_by = client;
    reset_->to = std::move(to);
    reset_->thread = std::thread(fly_reset, std::ref(*reset_), panel_path_, source_, rate_, flight_, on_reset_end_);
    return {};
}

// On the reset's own thread: the new world is built, run and flown here, and whatever
// fails leaves it here (its modules stopped by this thread, whose services they reach).
// Flown from outside (FlightGear), its first cycle waits for the update thread: the link
// to the simulator is the one the running world reads. A flight model run by the host
// (JSBSim: its own process for each world) starts here, in cruise or on the runway.
void Cockpit::fly_reset(Reset& reset, std::string panel_path, ModuleSource source, int rate, FlightMaker flight,
                        std::function<void()> tell) {
    try {
        std::unique_ptr<World> world = make_world(panel_path, source, flight, reset.to);
        if (reset.to == "cruise" && flight) set_for_cruise(*world);
        if (!flown_from_outside(*world)) run_cycles(*world, rate, 1);
        if (reset.to == "cruise" && !flight) fly_to_cruise(*world, rate, reset.abandoned);
        world->services.key_events.clear();
        reset.layout = layout_of(*world, rate, reset.backgrounds);
        if (!reset.abandoned) reset.world = std::move(world);
    } catch (const std::exception& e) {
        reset.error = e.what();
    }
    reset.ended = true;
    if (tell) tell();
}

std::optional<Cockpit::ResetDone> Cockpit::finish_reset(bool wait) {
    if (!reset_ || (!wait && !reset_->ended)) return std::nullopt;
    reset_->thread.join();
    const std::unique_ptr<Reset> reset = std::move(reset_);
    ResetDone done{reset->asked_by, std::nullopt, {}};
    if (!reset->world) {
        std::fprintf(stderr, "panelhost: a reset failed; the cockpit flies on as it was: %s\n", reset->error.c_str());
        done.error = error("the reset failed; the cockpit flies on as it was: " + reset->error).dump();
        return done;
    }
    for (auto& [id, client] : clients_) client.holds.clear();
    // The old world's modules are stopped while its services are active here, then the
    // new world's take over this thread.
    world_ = std::move(reset->world);
    world_->services.activate();
    if (flown_from_outside(*world_)) run_cycles(*world_, rate_, 1);
    started_in_cruise_ = reset->to == "cruise";
    backgrounds_ = std::move(reset->backgrounds);
    faults_said_ = 0;
    png_cache_.clear();
    for (const std::string& warning : world_->panel.warnings())
        std::fprintf(stderr, "panelhost: warning: %s\n", warning.c_str());
    done.to_every_page.push_back(json{{"type", "reset"}, {"to", reset->to}}.dump());
    if (reset->layout != layout_) {
        // Another panel: the pages start afresh from its layout and its every element.
        layout_ = std::move(reset->layout);
        light_told_.reset();
        sent_.clear();
        open_windows_sent_.clear();
        done.to_every_page.push_back(layout_);
        done.to_every_page.push_back(state_message(false, true));
    }
    return done;
}

std::string Cockpit::state_message(bool for_new_page, bool tell_anyway) {
    World& w = *world_;
    w.panel.update_newly_opened();  // a window opened by a press shows its gauges updated
    auto& placed = w.placed;
    // After a reset the pages are told everything again.
    bool everything = for_new_page || sent_.size() != placed.size();
    if (sent_.size() != placed.size()) sent_.assign(placed.size(), {});
    json changes = json::array();
    for (std::size_t g = 0; g < placed.size(); ++g) {
        std::vector<DrawnElement>& told = sent_[g];
        const Gauge& gauge = *placed[g].gauge;
        const std::size_t count = gauge.element_count();
        if (told.size() != count) told.assign(count, DrawnElement{});
        for (std::size_t e = 0; e < count; ++e) {
            DrawnElement now = drawn_element(gauge.declaration().elements[e], gauge.element(e), *placed[g].bitmaps);
            if (!everything && now == told[e]) continue;
            json change = {{"g", g}, {"e", e}, {"f", now.flags}};
            switch (gauge.declaration().elements[e].kind) {
            case ElementKind::static_image: break;
            case ElementKind::needle: change["a"] = now.angle; break;
            case ElementKind::icon: change["b"] = now.bitmap; break;
            case ElementKind::slider:
            case ElementKind::moving_image:
                change["x"] = now.x;
                change["y"] = now.y;
                break;
            case ElementKind::sprite:
                change["x"] = now.x;
                change["y"] = now.y;
                change["a"] = now.angle;
                break;
            case ElementKind::string: change["t"] = now.text; break;
            }
            changes.push_back(std::move(change));
            // A new page's state is its own; the others go on from what they were told.
            if (!for_new_page) told[e] = std::move(now);
        }
    }
    std::vector<int> open;
    for (const PanelWindow& window : w.panel.config().windows)
        if (w.panel.windows().is_open(window)) open.push_back(window.number);
    const bool windows_changed = open != open_windows_sent_;

    // Key events go to the pages that were there when they were sent.
    json events = json::array();
    std::size_t more = 0;
    if (!for_new_page) {
        open_windows_sent_ = open;
        const auto& sent_events = w.services.key_events;
        for (std::size_t i = 0; i < sent_events.size() && i < most_events_listed; ++i)
            events.push_back({{"id", sent_events[i].key_event}, {"name", key_event_name(sent_events[i].key_event)}});
        more = sent_events.size() > most_events_listed ? sent_events.size() - most_events_listed : 0;
        w.services.key_events.clear();
    }

    const FlightSource* flight = w.aircraft.flight_source();
    const std::optional<FlightFeed> feed = flight ? flight->feed() : std::nullopt;
    const bool feed_changed = feed != feed_sent_;
    if (!for_new_page) feed_sent_ = feed;
    // The flight model's truth, for the pilot's eye: whole metres and km/h, when they change.
    std::string truth;
    if (flight)
        truth = json{{"altitude", std::lround(flight->truth().altitude)},
                     {"airspeed", std::lround(flight->truth().indicated_airspeed * 3.6)},
                     {"on_ground", flight->truth().on_ground}}
                    .dump();
    const bool truth_changed = truth != truth_sent_;
    if (!for_new_page) truth_sent_ = truth;

    if (!everything && !tell_anyway && changes.empty() && !windows_changed && events.empty() && !feed_changed &&
        !truth_changed)
        return {};
    json message = {{"type", "state"}, {"cycle", cycle_}, {"paused", paused_}, {"open", open},
                    {"changes", std::move(changes)}, {"events", std::move(events)}};
    if (feed && (everything || feed_changed))
        message["feed"] = {{"live", feed->live}, {"lines", feed->lines}, {"refused", feed->refused}, {"foreign", feed->foreign}};
    if (!truth.empty() && (everything || truth_changed)) message["flight"] = json::parse(truth);
    if (more > 0) message["more_events"] = more;
    if (everything) message["full"] = true;
    return message.dump();
}

std::string Cockpit::full_state_message() { return state_message(true); }

std::optional<std::string> Cockpit::update(bool tell_anyway) {
    World& w = *world_;
    ++cycle_;
    for (auto& [id, client] : clients_) {
        for (const auto& [pointer, hold] : client.holds) {
            if (!hold.repeats) continue;
            // Held down, a repeating area answers again after a moment, then a few times a second.
            const std::uint64_t held_for = cycle_ - hold.pressed_at;
            const std::uint64_t delay = std::max<std::uint64_t>(1, std::lround(0.35 * rate_));
            const std::uint64_t every = std::max<std::uint64_t>(1, std::lround(0.15 * rate_));
            if (held_for >= delay && (held_for - delay) % every == 0 && gauge_window_open(hold.gauge)) {
                try {
                    w.placed[hold.gauge].gauge->click_at(hold.point, hold.mouse_flags);
                } catch (const ModuleFault& fault) {
                    std::fprintf(stderr, "panelhost: %s\n", fault.what());
                }
            }
        }
    }
    if (!paused_) {
        w.aircraft.advance(1.0 / rate_);
        w.services.failures.advance(1.0 / rate_, FedReadings(w.services.tokens));
    }
    w.panel.update();
    // The host's pictures in the light the pages draw in.
    if (w.drawing.drawing().lighting != lighting()) w.drawing.set_drawing({.scale = 1, .lighting = lighting()});
    // A module stopped by a fault is said once; the cockpit runs on without it.
    for (; faults_said_ < w.panel.faults().size(); ++faults_said_)
        std::fprintf(stderr, "panelhost: %s\n", w.panel.faults()[faults_said_].c_str());
    w.services.token_lookups.clear();
    w.services.service_calls.clear();
    std::string message = state_message(false, tell_anyway);
    if (message.empty()) return std::nullopt;
    return message;
}

// A press without a pointer is a click: the area answers once and is not held.
std::string Cockpit::press(Client& client, std::optional<std::int64_t> pointer, std::size_t gauge, PixelPoint point,
                           std::uint32_t mouse_flags) {
    if (!gauge_window_open(gauge)) return error("that gauge's window is closed").dump();
    if (pointer && !client.holds.contains(*pointer) && client.holds.size() >= most_holds_a_page)
        return error("a page holds at most " + std::to_string(most_holds_a_page) + " areas down at once").dump();
    Gauge& g = *world_->placed[gauge].gauge;
    const MouseAreaDecl* area = g.child_area_at(point, mouse_flags);
    if (area == nullptr) return {};
    if (pointer)
        client.holds[*pointer] = Hold{gauge, point, mouse_flags, (area->mouse_flags & mouse_flag::repeat) != 0, cycle_};
    g.click_at(point, mouse_flags);
    return {};
}

std::string Cockpit::tooltip(std::size_t gauge, PixelPoint point, std::int64_t sequence) {
    const Tooltip shown = world_->placed[gauge].gauge->tooltip_at(point);
    json reply = {{"type", "tooltip"}, {"seq", sequence}, {"g", gauge}};
    if (shown.text) {
        reply["text"] = utf8_of_windows_text(*shown.text);
    } else if (shown.help_id != 0) {
        reply["help"] = shown.help_id;
        // The help names as a tooltip shows them: "Battery switch".
        const auto name = help_name(shown.help_id);
        std::string text = name ? std::string(*name) : "Help " + hex(shown.help_id);
        if (name && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
        reply["text"] = text;
    } else {
        reply["text"] = nullptr;
    }
    return reply.dump();
}

std::optional<std::string> Cockpit::handle(ClientId id, std::string_view message,
                                           std::chrono::steady_clock::time_point now) {
    Client& client = clients_[id];
    // A token bucket: a burst, then so many a second.
    if (client.last_message != std::chrono::steady_clock::time_point{}) {
        const double seconds = std::chrono::duration<double>(now - client.last_message).count();
        client.allowance = std::min(client_message_burst, client.allowance + seconds * client_messages_per_second);
    }
    client.last_message = now;
    if (client.allowance < 1) return error("too many messages; this one was dropped").dump();
    client.allowance -= 1;
    if (message.size() > largest_client_message)
        return error("a message is at most " + std::to_string(largest_client_message) + " bytes").dump();
    std::string answer;
    try {
        answer = reply(id, message, now);
    } catch (const ModuleFault& fault) {
        // A press or tooltip that met a module's fault: the module is stopped, said once
        // here, and the page hears of it; the cockpit runs on.
        std::fprintf(stderr, "panelhost: %s\n", fault.what());
        answer = error(fault.what()).dump();
    } catch (const HostError& e) {
        // The modules answered something the host cannot use (a broken tooltip text):
        // the page hears of it; the cockpit runs on.
        answer = error(e.what()).dump();
    }
    if (answer.empty()) return std::nullopt;
    return answer;
}

std::string Cockpit::reply(ClientId id, std::string_view text, std::chrono::steady_clock::time_point now) {
    const json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return error("not a JSON object").dump();
    const auto type_field = message.find("type");
    if (type_field == message.end() || !type_field->is_string()) return error("a message needs a \"type\"").dump();
    const std::string type = type_field->get<std::string>();
    Client& client = clients_[id];
    const std::int64_t last_gauge = static_cast<std::int64_t>(world_->placed.size()) - 1;

    if (type == "press" || type == "click" || type == "tooltip") {
        const auto gauge = whole_field(message, "g", 0, last_gauge);
        const auto point = point_field(message);
        if (!gauge || !point) return error(type + " needs a gauge \"g\" of the layout and a point \"x\", \"y\"").dump();
        if (type == "tooltip") {
            const auto sequence = whole_field(message, "seq", 0, std::int64_t{1} << 50);
            return tooltip(static_cast<std::size_t>(*gauge), *point, sequence.value_or(0));
        }
        const auto button = message.find("button");
        std::uint32_t flags = mouse_flag::left_click;
        if (button != message.end()) {
            if (*button == "right") flags = mouse_flag::right_click;
            else if (*button != "left") return error("\"button\" is \"left\" or \"right\"").dump();
        }
        std::optional<std::int64_t> pointer;
        if (type == "press") {
            // A page of old sends no pointer: its one hold is pointer 0.
            pointer = 0;
            if (message.contains("pointer")) {
                pointer = whole_field(message, "pointer", 0, std::numeric_limits<std::int32_t>::max());
                if (!pointer) return error("\"pointer\" is a whole number from 0 to 2147483647").dump();
            }
        }
        return press(client, pointer, static_cast<std::size_t>(*gauge), *point, flags);
    }
    if (type == "release") {
        // Without a pointer, every area the page holds is let go.
        if (!message.contains("pointer")) {
            client.holds.clear();
            return {};
        }
        const auto pointer = whole_field(message, "pointer", 0, std::numeric_limits<std::int32_t>::max());
        if (!pointer) return error("\"pointer\" is a whole number from 0 to 2147483647").dump();
        client.holds.erase(*pointer);
        return {};
    }
    if (type == "watch") {
        const auto tokens = message.find("tokens");
        if (tokens == message.end() || !tokens->is_array() || tokens->size() > most_watched_tokens)
            return error("watch takes \"tokens\": a list of at most " + std::to_string(most_watched_tokens) +
                         " token numbers")
                .dump();
        std::vector<std::uint32_t> watched;
        for (const json& token : *tokens) {
            if (!token.is_number_integer() || token.get<std::int64_t>() < 0 || token.get<std::int64_t>() > 0xFFFFFFFF)
                return error("a token number is a whole number from 0 to 4294967295").dump();
            watched.push_back(static_cast<std::uint32_t>(token.get<std::int64_t>()));
        }
        client.watched = std::move(watched);
        client.told.clear();
        return {};
    }
    if (type == "pause" || type == "resume") {
        paused_ = type == "pause";
        return {};
    }
    if (type == "reset") {
        const auto to = message.find("to");
        if (to == message.end() || (*to != "cold" && *to != "cruise"))
            return error("reset takes \"to\": \"cold\" or \"cruise\"").dump();
        if (flown_from_outside(*world_) && *to == "cruise") return error("the pilot in FlightGear flies this aircraft: no cruise to reset to").dump();
        return start_reset(id, to->get<std::string>(), now);
    }
    if (type == "time") {
        const auto hours = message.find("hours");
        if (hours == message.end() || !hours->is_number() || !std::isfinite(hours->get<double>()) ||
            hours->get<double>() < 0 || hours->get<double>() >= 24)
            return error("time takes \"hours\" from 0 to 24").dump();
        set_time_of_day(hours->get<double>());
        return {};
    }
    if (type == "dimmer") {
        const auto share = whole_field(message, "share", 0, 256);
        if (!share) return error("dimmer takes \"share\": a whole number from 0 to 256").dump();
        dimmer_ = static_cast<int>(*share);
        return {};
    }
    if (type == "fly") return fly(world_->aircraft, message);
    if (is_instructors(type)) return instruct(client, type, message);
    if (type == "step") {
        // Only a cockpit started frozen may be stepped: on the clock, a page's steps would
        // fly every other page's aircraft faster.
        if (!frozen_) return error("step is for a cockpit started with --frozen; this one runs on the clock").dump();
        const auto cycles = whole_field(message, "cycles", 1, most_cycles_a_step);
        if (!cycles)
            return error("step takes \"cycles\": a whole number from 1 to " + std::to_string(most_cycles_a_step)).dump();
        asked_cycles_ += *cycles;
        return {};
    }
    return error("unknown message type \"" + type + "\"").dump();
}

void Cockpit::forget(ClientId client) { clients_.erase(client); }

Lighting Cockpit::lighting() const {
    return {.daylight = daylight_at(world_->aircraft.time_of_day()),
            .panel_lights = world_->aircraft.panel_lights_on(),
            .dimmer = dimmer_};
}

std::string Cockpit::controls_message() {
    // Whole minutes, as the time field shows them: the message changes once a minute of
    // the aircraft's time, not every update.
    const auto minutes = static_cast<int>(std::floor(world_->aircraft.time_of_day() / 60)) % (24 * 60);
    const Lighting now = lighting();
    if (!light_told_ || light_told_->first != now) light_told_.emplace(now, light_message(now));
    std::string message = json{{"type", "controls"},
                               {"paused", paused_},
                               {"minutes", minutes},
                               {"start", started_in_cruise_ ? "cruise" : "cold"},
                               {"dimmer", dimmer_}}
                              .dump();
    // The light, made once for each light, goes in as it is.
    message.pop_back();
    return message + R"(,"light":)" + light_told_->second + "}";
}

// The light as the host's renderer has it, for the page to draw by: the share of each
// channel for each combination of the image flags that decide it, for the windows and
// for the view outside, and each colour the page paints itself (backgrounds, texts) as
// those lights show it.
std::string Cockpit::light_message(const Lighting& now) const {
    const auto triple = [](Light l) { return json{l.red, l.green, l.blue}; };
    json elements = json::object(), colours = json::object();
    // Every combination of the flags that decide the light.
    std::vector<std::uint32_t> classes;
    for (std::uint32_t flags = lighting_image_flags;; flags = (flags - 1) & lighting_image_flags) {
        classes.push_back(flags);
        if (flags == 0) break;
    }
    for (const std::uint32_t flags : classes) elements[std::to_string(flags)] = triple(element_light(flags, now));
    const auto add_colour = [&](std::uint32_t rgb) {
        json lit_by = json::object();
        for (const std::uint32_t flags : classes) lit_by[std::to_string(flags)] = colour(lit(rgb, element_light(flags, now)));
        colours[colour(rgb)] = std::move(lit_by);
    };
    json backgrounds = json::object();
    for (const PanelWindow& window : world_->panel.config().windows)
        backgrounds[std::to_string(window.number)] = colour(lit(window.background_rgb, panel_light(now)));
    for (const PanelDrawing::PlacedGauge& placed : world_->placed)
        for (const ElementDecl& element : placed.gauge->declaration().elements) {
            if (element.kind != ElementKind::string) continue;
            const auto& text = *reinterpret_cast<const StringElement*>(element.header);
            add_colour(rgb_of_bgr(text.text_colour));
            add_colour(rgb_of_bgr(text.background_colour));
        }
    const json light = {{"daylight", daylight_name(now.daylight)},
                        {"panel_lights", now.panel_lights},
                        {"flags", lighting_image_flags},
                        {"elements", std::move(elements)},
                        {"outside", triple(outside_light(now))},
                        {"panel", triple(panel_light(now))},
                        {"backgrounds", std::move(backgrounds)},
                        {"colours", std::move(colours)}};
    return light.dump();
}

// The aircraft's clock, and the panel clock with it: the panel clock takes the host's
// time only as it starts, so its own setting knob turns it to the new time, minute by
// minute the shorter way round, as a pilot sets it (the knob moves the 12-hour timer's
// reading with it, as it always does).
void Cockpit::set_time_of_day(double hours) {
    world_->aircraft.set_time_of_day(hours * 3600);
    set_clock_to(static_cast<int>(std::floor(hours * 60)));
}

void Cockpit::set_clock_to(int minutes_of_day) {
    constexpr std::size_t hour_hand = 6, minute_back = 0, minute_forward = 1;
    Panel& panel = world_->panel;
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

std::optional<std::string> Cockpit::take_changed_controls() {
    std::string now = controls_message();
    if (now == controls_told_) return std::nullopt;
    controls_told_ = now;
    return now;
}

std::optional<std::string> Cockpit::watch_message(ClientId id) {
    const auto found = clients_.find(id);
    if (found == clients_.end() || found->second.watched.empty()) return std::nullopt;
    Client& client = found->second;
    json values = json::object();
    bool changed = false;
    for (const std::uint32_t token : client.watched) {
        const double value = world_->services.tokens.get(token);
        const auto told = client.told.find(token);
        // NaN never equals itself: told once, it stays told.
        if (told == client.told.end() ||
            !(told->second == value || (std::isnan(told->second) && std::isnan(value))))
            changed = true;
        client.told[token] = value;
        values[std::to_string(token)] = number_or_text(value);
    }
    if (!changed) return std::nullopt;
    return json{{"type", "watch"}, {"values", std::move(values)}}.dump();
}

std::optional<std::string> Cockpit::bitmap_png(std::string_view module, std::uint32_t id, std::string_view look,
                                               Light light) {
    BitmapLook as;
    if (look == "plain") as = BitmapLook::as_is;
    else if (look == "keyed") as = BitmapLook::black_see_through;
    else if (look == "window") as = BitmapLook::window;
    else return std::nullopt;
    if (as == BitmapLook::window) light = {};
    const std::string key = std::string(module) + "/" + std::to_string(id) + "/" + std::string(look) + "/" +
                            std::to_string(light.red) + "," + std::to_string(light.green) + "," +
                            std::to_string(light.blue);
    if (const auto cached = png_cache_.find(key); cached != png_cache_.end()) return cached->second;
    // Any light may be asked for: the cache is bounded, and starts again when full.
    if (png_cache_.size() >= most_cached_bitmaps) png_cache_.clear();
    for (const PanelDrawing::PlacedGauge& placed : world_->placed) {
        if (placed.entry->module != module) continue;
        const Bitmap* bitmap = placed.bitmaps->bitmap(id);
        if (bitmap == nullptr) return std::nullopt;
        return png_cache_[key] = png_of_bitmap(*bitmap, as, light);
    }
    return std::nullopt;
}

std::optional<std::string> Cockpit::background_png(int number, Light light) {
    const auto found = backgrounds_.find(number);
    if (found == backgrounds_.end()) return std::nullopt;
    const std::string key = "background/" + std::to_string(number) + "/" + std::to_string(light.red) + "," +
                            std::to_string(light.green) + "," + std::to_string(light.blue);
    if (const auto cached = png_cache_.find(key); cached != png_cache_.end()) return cached->second;
    if (png_cache_.size() >= most_cached_bitmaps) png_cache_.clear();
    return png_cache_[key] = png_of_bitmap(found->second, BitmapLook::as_is, light);
}

std::optional<std::string> Cockpit::window_png(int number) {
    for (const PanelWindow& window : world_->panel.config().windows)
        if (window.number == number) return world_->drawing.draw_window(number).png();
    return std::nullopt;
}

}  // namespace host
