#include "host/scenario/scenario.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/runtime/gauge_runtime.h"
#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/drawing/panel_render.h"
#include "host/drawing/picture_files.h"
#include "host/runtime/report.h"

namespace host {

namespace {

// Words of a line; "quoted text" is one word.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) throw HostError("unclosed quote");
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

double parse_number(const std::string& word) {
    if (word.starts_with("0x") || word.starts_with("0X")) {
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
        if (error != std::errc() || end != word.data() + word.size() || word.size() == 2)
            throw HostError("'" + word + "' is not a number");
        return static_cast<double>(value);
    }
    std::istringstream in(word);
    double value = 0;
    in >> value;
    if (!in || in.peek() != EOF) {
        if (word == "nan") return std::nan("");
        if (word == "inf") return INFINITY;
        if (word == "-inf") return -INFINITY;
        throw HostError("'" + word + "' is not a number");
    }
    return value;
}

std::uint32_t parse_word(const std::string& word) {
    const double value = parse_number(word);
    if (!(value >= 0 && value <= 4294967295.0) || value != std::floor(value))
        throw HostError("'" + word + "' is not a whole number from 0 to 0xFFFFFFFF");
    return static_cast<std::uint32_t>(value);
}

std::uint32_t parse_mouse_flags(const std::string& word) {
    if (word == "left") return mouse_flag::left_click;
    if (word == "right") return mouse_flag::right_click;
    return parse_word(word);
}

constexpr double litres_per_gallon = 3.785412;

// The host updates its panel this many times a second.
constexpr double updates_per_second = 18;
// A film takes three frames for each second of flight and plays them four times as fast.
constexpr int updates_per_film_frame = 6;
constexpr int film_playback_rate = 12;

std::string hex(std::uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

class ScenarioRun {
public:
    ScenarioRun(std::string path, const ScenarioOptions& options, std::ostream& out)
        : path_(std::move(path)), options_(options), out_(out) {}

    void line(const std::vector<std::string>& words) {
        const std::string& command = words[0];
        if (command == "load") return load(words);
        if (command == "panel") return panel(words);
        if (command == "snapshot") return snapshot(words);
        if (command == "light") return light(words);
        if (command == "set") return set(words);
        if (command == "free") return free_token(words);
        if (command == "fly") return fly(words);
        if (command == "fuel") return fuel(words);
        if (command == "update") return update(words);
        if (command == "wait") return wait(words);
        if (command == "click") return click(words);
        if (command == "expect") return expect(words);
        if (command == "show") return show(words);
        if (command == "say") {
            for (std::size_t i = 1; i < words.size(); ++i) out_ << (i > 1 ? " " : "") << words[i];
            out_ << "\n";
            return;
        }
        throw HostError("unknown command '" + command + "'");
    }

private:
    static void need(const std::vector<std::string>& words, std::size_t count) {
        if (words.size() != count)
            throw HostError("'" + words[0] + "' takes " + std::to_string(count - 1) + " words, not " +
                            std::to_string(words.size() - 1));
    }

    void load(const std::vector<std::string>& words) {
        need(words, 2);
        const bool is_path = words[1].find('/') != std::string::npos;
        const std::string file = is_path ? words[1] : options_.module_dir + "/" + module_file_name(words[1]);
        modules_.push_back(Module::load(file, services_.services_table()));
        for (const GaugeDecl& decl : modules_.back()->declarations().gauges) {
            gauges_.push_back(std::make_unique<Gauge>(*modules_.back(), decl, services_));
            gauges_.back()->start();
        }
    }

    // panel FILE: the gauges a panel configuration places, loaded and started as the
    // simulator does; FILE is found beside the scenario.
    void panel(const std::vector<std::string>& words) {
        need(words, 2);
        if (panel_) throw HostError("a scenario shows one panel");
        const std::string file = (std::filesystem::path(path_).parent_path() / words[1]).string();
        panel_ = std::make_unique<Panel>(read_panel_config(file), ModuleSource{options_.module_dir}, services_);
        for (const std::string& warning : panel_->warnings()) out_ << "warning: " << warning << "\n";
    }

    // snapshot NAME: the panel's visible windows, as NN-NAME.png in the picture folder. The
    // screen keeps room for every window, so that snapshots are all of one size.
    void snapshot(const std::vector<std::string>& words) {
        need(words, 2);
        if (!panel_) throw HostError("'snapshot' draws the panel: give one with 'panel FILE' first");
        ++snapshots_;
        if (options_.picture_dir.empty()) return;
        const std::string number = (snapshots_ < 10 ? "0" : "") + std::to_string(snapshots_);
        const std::string file = options_.picture_dir + "/" + number + "-" + words[1] + ".png";
        if (std::error_code error; !std::filesystem::create_directories(options_.picture_dir, error) && error)
            throw HostError(options_.picture_dir + ": cannot make the picture folder (" + error.message() + ")");
        write_png(screen(), file, PngCompression::quick);
        out_ << "wrote " << file << "\n";
    }

    // light day|dusk|night|clock: the daylight the panel is drawn in from now on, or that of
    // the clock's time of day. The panel lights shine as the aircraft has them.
    void light(const std::vector<std::string>& words) {
        need(words, 2);
        if (words[1] == "clock") {
            daylight_.reset();
            return;
        }
        const auto daylight = daylight_named(words[1]);
        if (!daylight) throw HostError("'light' takes day, dusk, night or clock, not '" + words[1] + "'");
        daylight_ = *daylight;
    }

    Picture screen() {
        std::set<std::string> opened;
        if (aircraft_.window_open(PopupWindow::switch_panel)) opened.insert("SWITCH_PANEL");
        if (aircraft_.window_open(PopupWindow::centre_panel)) opened.insert("CENTRE_PANEL");
        panel_->set_drawing({.lighting = {daylight_.value_or(daylight_at(aircraft_.time_of_day())), aircraft_.panel_lights_on()}});
        return panel_->draw_screen(false, opened, ScreenLayout::every_window);
    }

    // The film: the screen at half size, a few frames for each second of flight.
    void film_frame() {
        const Picture full = screen();
        Picture frame(std::max(1, full.width() / 2), std::max(1, full.height() / 2));
        {
            const ContextHandle cr = frame.context();
            cairo_scale(cr.get(), double(frame.width()) / full.width(), double(frame.height()) / full.height());
            cairo_set_source_surface(cr.get(), full.surface(), 0, 0);
            cairo_paint(cr.get());
        }
        if (!film_) film_ = std::make_unique<Film>(options_.film, PixelSize{frame.width(), frame.height()}, film_playback_rate);
        film_->add(frame);
    }

public:
    // After the last line: the film, when one is asked for and the panel was shown.
    void finish() {
        if (options_.film.empty()) return;
        if (!film_) throw HostError("a film shows the panel: give one with 'panel FILE' and let time pass");
        film_->finish();
        out_ << "wrote " << options_.film << " (" << film_->frames() << " frames, " << film_->size().width << " x "
             << film_->size().height << ")\n";
    }

private:
    Gauge& gauge(const std::string& name) {
        for (auto& gauge : gauges_)
            if (gauge->declaration().name == name) return *gauge;
        if (panel_)
            if (Gauge* placed = panel_->find(name)) return *placed;
        throw HostError("no loaded gauge named '" + name + "'");
    }

    const ElementState& element(const std::string& gauge_name, const std::string& index) {
        Gauge& g = gauge(gauge_name);
        const std::uint32_t i = parse_word(index);
        if (i >= g.element_count()) throw HostError("gauge '" + gauge_name + "' has no element " + index);
        return g.element(i);
    }

    // A token set here stays as set: the aircraft stops writing it until `free`.
    void set(const std::vector<std::string>& words) {
        need(words, 3);
        const std::uint32_t token = parse_word(words[1]);
        const double value = parse_number(words[2]);
        if (const std::string why = TokenStore::value_fault(token, value); !why.empty()) throw HostError(why);
        services_.tokens.set(token, value);
        aircraft_.hold(token);
    }

    void free_token(const std::vector<std::string>& words) {
        need(words, 2);
        aircraft_.release(parse_word(words[1]));
    }

    // fuel LEFT RIGHT: litres in each tank, as the gauges show them.
    void fuel(const std::vector<std::string>& words) {
        need(words, 3);
        const double left = parse_number(words[1]), right = parse_number(words[2]);
        if (!(left >= 0 && right >= 0 && left < 1e6 && right < 1e6)) throw HostError("'fuel' takes litres, 0 or more");
        aircraft_.load_fuel(left / litres_per_gallon, right / litres_per_gallon);
    }

    // fly pitch|bank|heading|altitude NUMBER [...]: what the pilot holds or flies to.
    void fly(const std::vector<std::string>& words) {
        if (words.size() < 3 || words.size() % 2 == 0)
            throw HostError("'fly' takes pairs: pitch DEGREES, bank DEGREES, heading DEGREES, altitude METRES");
        for (std::size_t i = 1; i < words.size(); i += 2) {
            const double number = parse_number(words[i + 1]);
            if (!std::isfinite(number)) throw HostError("'fly " + words[i] + "' takes a finite number");
            if (words[i] == "pitch") aircraft_.hold_pitch(number);
            else if (words[i] == "bank") aircraft_.hold_bank(number);
            else if (words[i] == "heading") aircraft_.fly_heading(number);
            else if (words[i] == "altitude") aircraft_.fly_altitude(number);
            else throw HostError("'fly' knows pitch, bank, heading and altitude, not '" + words[i] + "'");
        }
    }

    // One update cycle: the aircraft moves on by one update's time, then every gauge updates.
    // The host services' record of token lookups and service calls serves the unit tests; a
    // scenario never reads it, so it is dropped rather than left to grow with every update.
    void cycle() {
        aircraft_.advance(1 / updates_per_second);
        for (auto& gauge : gauges_) gauge->update();
        if (panel_) panel_->update();
        if (panel_ && !options_.film.empty() && cycles_++ % updates_per_film_frame == 0) film_frame();
        services_.token_lookups.clear();
        services_.service_calls.clear();
    }

    // At most a day's updates at a time, as `wait` takes at most a day.
    void update(const std::vector<std::string>& words) {
        if (words.size() > 2) need(words, 2);
        const std::uint32_t times = words.size() == 2 ? parse_word(words[1]) : 1;
        if (times > 86400 * updates_per_second) throw HostError("'update' takes at most 1555200 updates (a day)");
        for (std::uint32_t t = 0; t < times; ++t) cycle();
    }

    // Seconds pass at the host's rate of updates.
    void wait(const std::vector<std::string>& words) {
        need(words, 2);
        const double seconds = parse_number(words[1]);
        if (!(seconds >= 0 && seconds <= 86400)) throw HostError("'wait' takes 0 to 86400 seconds");
        const auto times = static_cast<std::uint32_t>(seconds * updates_per_second + 0.5);
        for (std::uint32_t t = 0; t < times; ++t) cycle();
    }

    // click GAUGE AREA [FLAGS] [hold N]
    void click(const std::vector<std::string>& words) {
        if (words.size() < 3 || words.size() > 6)
            throw HostError("'click' takes GAUGE AREA [left|right|FLAGS] [hold N]");
        std::uint32_t flags = mouse_flag::left_click;
        std::size_t next = 3;
        if (words.size() > 3 && words[3] != "hold") flags = parse_mouse_flags(words[next++]);
        int repeats = 0;
        if (next < words.size()) {
            if (words[next] != "hold" || next + 2 != words.size()) throw HostError("expected 'hold N'");
            repeats = static_cast<int>(std::min<std::uint32_t>(parse_word(words[next + 1]), 100000));
        }
        Gauge& g = gauge(words[1]);
        const std::uint32_t area = parse_word(words[2]);
        if (area >= g.child_area_count()) throw HostError("gauge '" + words[1] + "' has no child area " + words[2]);
        g.click(area, flags, repeats);
    }

    void expect(const std::vector<std::string>& words) {
        if (words.size() < 2) throw HostError("'expect' needs what to expect");
        const std::string& what = words[1];
        if (what == "events") {
            std::vector<std::uint32_t> expected;
            for (std::size_t i = 2; i < words.size(); ++i) expected.push_back(parse_word(words[i]));
            std::vector<std::uint32_t> sent;
            for (std::size_t i = events_seen_; i < services_.key_events.size(); ++i)
                sent.push_back(services_.key_events[i].key_event);
            events_seen_ = services_.key_events.size();
            if (sent != expected) throw HostError("expected events " + list(expected) + ", sent " + list(sent));
            return;
        }
        if (what == "token") {
            need(words, 4);
            check_number("token " + words[2], services_.tokens.get(parse_word(words[2])), words[3]);
            return;
        }
        if (what == "aircraft") {
            need(words, 4);
            check_number("aircraft " + words[2], aircraft_quantity(words[2]), words[3]);
            return;
        }
        if (what == "value" || what == "y_value" || what == "rotation" || what == "angle" || what == "bitmap") {
            need(words, 5);
            const ElementState& e = element(words[2], words[3]);
            const double actual = what == "value"      ? e.value
                                  : what == "y_value"  ? e.y_value
                                  : what == "rotation" ? e.rotation_value
                                  : what == "angle"    ? e.angle
                                                       : e.shown_bitmap;
            check_number(words[2] + " element " + words[3] + " " + what, actual, words[4]);
            return;
        }
        if (what == "flags") {
            need(words, 5);
            Gauge& g = gauge(words[2]);
            element(words[2], words[3]);
            const std::uint32_t actual = g.declaration().elements[parse_word(words[3])].header->image_flags;
            if (actual != parse_word(words[4]))
                throw HostError("expected " + words[2] + " element " + words[3] + " image flags " + words[4] + ", they are " +
                                hex(actual));
            return;
        }
        if (what == "tooltip" || what == "help") {
            need(words, 6);
            const Tooltip shown = gauge(words[2]).tooltip_at({to_int32(parse_number(words[3])), to_int32(parse_number(words[4]))});
            const std::string actual = shown.text ? "\"" + *shown.text + "\"" : "help " + hex(shown.help_id);
            const std::string expected = what == "tooltip" ? "\"" + words[5] + "\"" : "help " + hex(parse_word(words[5]));
            if (actual != expected)
                throw HostError("expected " + words[2] + " to show " + expected + " at " + words[3] + ", " + words[4] +
                                "; it shows " + actual);
            return;
        }
        if (what == "text") {
            need(words, 5);
            const std::string& actual = element(words[2], words[3]).text;
            if (actual != words[4])
                throw HostError("expected " + words[2] + " element " + words[3] + " text \"" + words[4] + "\", it shows \"" +
                                actual + "\"");
            return;
        }
        throw HostError("unknown expectation '" + what + "'");
    }

    // The host's state that no gauge reads, as numbers (1 for yes).
    double aircraft_quantity(const std::string& name) const {
        if (name == "engine_running") return aircraft_.engine_running();
        if (name == "on_ground") return aircraft_.on_ground();
        if (name == "switch_panel_window") return aircraft_.window_open(PopupWindow::switch_panel);
        if (name == "centre_panel_window") return aircraft_.window_open(PopupWindow::centre_panel);
        if (name == "exit_open") return aircraft_.exit_open();
        if (name == "radio_on") return aircraft_.radio_on();
        throw HostError("the aircraft has no '" + name +
                        "' (engine_running, on_ground, switch_panel_window, centre_panel_window, exit_open, radio_on)");
    }

    // EXPECTED is a number, or a range LOW..HIGH (both ends included).
    static void check_number(const std::string& what, double actual, const std::string& expected) {
        std::ostringstream message;
        message << std::setprecision(17);
        if (const std::size_t dots = expected.find(".."); dots != std::string::npos) {
            const double low = parse_number(expected.substr(0, dots)), high = parse_number(expected.substr(dots + 2));
            if (actual >= low && actual <= high) return;
            message << "expected " << what << " from " << low << " to " << high << ", it is " << actual;
            throw HostError(message.str());
        }
        const double number = parse_number(expected);
        const bool same = actual == number || (std::isnan(actual) && std::isnan(number)) ||
                          std::fabs(actual - number) <= 1e-9 * std::max(1.0, std::fabs(number));
        if (!same) {
            message << "expected " << what << " " << number << ", it is " << actual;
            throw HostError(message.str());
        }
    }

    static std::string list(const std::vector<std::uint32_t>& events) {
        if (events.empty()) return "none";
        std::string text;
        for (std::uint32_t e : events) text += (text.empty() ? "" : " ") + hex(e);
        return text;
    }

    void show(const std::vector<std::string>& words) {
        if (words.size() == 2 && words[1] == "aircraft") {
            out_ << "aircraft: " << aircraft_.summary() << "\n";
            return;
        }
        if (words.size() == 2) return print_gauge_state(gauge(words[1]), out_);
        need(words, 1);
        for (auto& gauge : gauges_) print_gauge_state(*gauge, out_);
        std::vector<std::uint32_t> sent;
        for (const KeyEventSent& e : services_.key_events) sent.push_back(e.key_event);
        out_ << "key events sent: " << list(sent) << "\n";
    }

    std::string path_;
    const ScenarioOptions& options_;
    std::ostream& out_;
    HostServices services_;
    Aircraft aircraft_{services_};
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<Gauge>> gauges_;
    std::unique_ptr<Panel> panel_;
    int snapshots_ = 0;
    std::optional<Daylight> daylight_ = Daylight::day;  // nothing: from the clock
    std::unique_ptr<Film> film_;
    std::uint64_t cycles_ = 0;
    std::size_t events_seen_ = 0;
};

}  // namespace

void run_scenario(const std::string& path, const ScenarioOptions& options, std::ostream& out) {
    const std::vector<std::uint8_t> bytes = read_input_file(path, "scenario", 1u << 20);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    run_scenario(path, in, options, out);
}

void run_scenario(const std::string& name, std::istream& script, const ScenarioOptions& options, std::ostream& out) {
    ScenarioRun run(name, options, out);
    std::string text;
    for (int number = 1; std::getline(script, text); ++number) {
        try {
            const std::vector<std::string> words = split(text);
            if (!words.empty()) run.line(words);
        } catch (const HostError& e) {
            throw HostError(name + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    try {
        run.finish();
    } catch (const HostError& e) {
        throw HostError(name + ": " + e.what());
    }
}

}  // namespace host
