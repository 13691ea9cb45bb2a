/*
 * Runs a scenario script line by line against a host that loads modules or a panel, moves a
 * simulated aircraft and checks what the gauges show. Each line is split into words, looked up in
 * a command table, checked for word count and dispatched through a member pointer on a
 * ScenarioRun. ScenarioRun owns the host services, the aircraft, the gauges, the panel and its
 * drawing. Module faults are collected, so the run continues and fails only at its end, naming the
 * first fault; a HostError stops the run at once with file and line. Time passes only through
 * cycle, which update and wait call.
 */
#include "host/scenario/scenario.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/aircraft/cockpit_clock.h"
#include "host/runtime/failures.h"
#include "host/flight/jsbsim_flight.h"
#include "host/runtime/gauge_runtime.h"
#include "host/formats/cockpit_state.h"
#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/formats/text.h"
#include "host/drawing/panel_render.h"
#include "host/drawing/picture_files.h"
#include "host/modules/module_names.h"
#include "host/runtime/report.h"

namespace host {

namespace {

using Words = std::span<const std::string>;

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
            // A quoted word runs to the next quote, with no escapes: "a b" yields one word, a b,
            // and "" yields an empty word. A quote inside a bare word stays part of that word.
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

constexpr std::uint32_t largest_word = 0xFFFFFFFF;

// "left" and "right" are names. Any other word must be a whole number that fits in 32 bits, and is
// taken as raw flags.
std::uint32_t parse_mouse_flags(const std::string& word) {
    if (word == "left") return mouse_flag::left_click;
    if (word == "right") return mouse_flag::right_click;
    return parse_whole(word, 0, largest_word);
}

constexpr double litres_per_gallon = 3.785412;

// The host updates its panel this many times a second.
constexpr double updates_per_second = 18;
// A film takes three frames for each second of flight and plays them four times as fast.
constexpr int updates_per_film_frame = 6;
constexpr int film_playback_rate = 12;

// Wording for arity errors: 0 gives "none", 1 gives "1 word", 3 gives "3 words".
std::string count_of_words(std::size_t n) {
    return n == 0 ? "none" : n == 1 ? "1 word" : std::to_string(n) + " words";
}

class ScenarioRun;

// One command of the language, or one kind of `expect`: how many words follow its name,
// how a user writes them, and what it does.
struct ScenarioCommand {
    std::string_view name;
    std::string_view arguments;
    std::size_t fewest;
    std::size_t most;
    std::string_view synopsis;
    // A member pointer, so one table both dispatches the command and documents the language.
    void (ScenarioRun::*run)(Words arguments);
};

// Serves as "no upper limit" in most. check_arity accepts any count up to it.
constexpr std::size_t any_number = 1000;

const ScenarioCommand* find_command(std::span<const ScenarioCommand> table, const std::string& name) {
    for (const ScenarioCommand& command : table)
        if (command.name == name) return &command;
    return nullptr;
}

// For example, "dimmer" given no words throws: 'dimmer' takes SHARE; this line gives none.
void check_arity(const ScenarioCommand& command, std::string_view prefix, Words arguments) {
    if (arguments.size() >= command.fewest && arguments.size() <= command.most) return;
    throw HostError("'" + std::string(prefix) + std::string(command.name) + "' takes " +
                    std::string(command.arguments.empty() ? "nothing more" : command.arguments) + "; this line gives " +
                    count_of_words(arguments.size()));
}

class ScenarioRun {
public:
    ScenarioRun(std::string path, const ScenarioOptions& options, std::ostream& out)
        : path_(std::move(path)), options_(options), out_(out) {}

    static const std::vector<ScenarioCommand>& commands();
    static const std::vector<ScenarioCommand>& expectations();

    void line(const std::vector<std::string>& words) {
        // words is never empty here, because run_scenario skips lines that have no words.
        const ScenarioCommand* command = find_command(commands(), words[0]);
        if (command == nullptr) throw HostError("unknown command " + quoted_text(words[0]));
        const Words arguments = Words(words).subspan(1);
        check_arity(*command, "", arguments);
        // A module's fault stops that module; the run goes on without it and fails at its end.
        try {
            (this->*command->run)(arguments);
        } catch (const ModuleFault& fault) {
            faults_.push_back(fault.what());
        }
        // Panel faults accumulate inside the panel. Only those past panel_faults_seen_ are copied,
        // so each one is reported once, on the line where it arose.
        if (panel_)
            faults_.insert(faults_.end(), panel_->faults().begin() + static_cast<std::ptrdiff_t>(panel_faults_seen_),
                           panel_->faults().end());
        if (panel_) panel_faults_seen_ = panel_->faults().size();
    }

    int expectations_held() const { return expectations_held_; }
    // The module faults met since the last call.
    std::vector<std::string> take_faults() { return std::exchange(faults_, {}); }

private:
    void load(Words words) {
        modules_.push_back(Module::load(module_file(words[0], options_.module_dir), services_.services_table()));
        // Gauges are made for every gauge the module declares before any of them starts. first
        // marks where this module's gauges begin, so gauges from earlier loads are not started
        // again.
        const std::size_t first = gauges_.size();
        for (const GaugeDecl& decl : modules_.back()->declarations().gauges)
            gauges_.push_back(std::make_unique<Gauge>(*modules_.back(), decl, services_));
        // A fault while starting one gauge is recorded and the remaining gauges still start.
        for (std::size_t i = first; i < gauges_.size(); ++i) run_gauge(*gauges_[i], &Gauge::start);
    }

    // panel FILE: the gauges a panel configuration places, loaded and started as the
    // simulator does; FILE is found beside the scenario.
    void panel(Words words) {
        // drawing_ is made from this one panel, so a second panel is refused.
        if (panel_) throw HostError("a scenario shows one panel");
        // The file is resolved against the scenario's own folder, so "panel panel.cfg" reads the
        // file beside the script whatever the working directory.
        const std::string file = (std::filesystem::path(path_).parent_path() / words[0]).string();
        // The panel must exist before the drawing, which is built from it on the next line.
        panel_ = std::make_unique<Panel>(read_panel_config(file), ModuleSource{options_.module_dir}, services_);
        drawing_ = std::make_unique<PanelDrawing>(*panel_);
        // A gauge the configuration places but cannot find is reported here, and the run goes on
        // without it.
        for (const std::string& warning : panel_->warnings()) out_ << "warning: " << warning << "\n";
    }

    // snapshot NAME [WINDOW]: the panel's open windows, as NN-NAME.png in the picture folder.
    // The screen keeps room for every window, so that snapshots are all of one size. With
    // WINDOW, that window alone, open or not, as the served cockpit's pictures show it.
    void snapshot(Words words) {
        if (!panel_) throw HostError("'snapshot' draws the panel: give one with 'panel FILE' first");
        std::optional<int> window;
        if (words.size() == 2) {
            // A window is picked by its configured number, 0 to 99, not by its position in the
            // configuration.
            window = static_cast<int>(parse_whole(words[1], 0, 99));
            const auto& windows = panel_->config().windows;
            if (std::none_of(windows.begin(), windows.end(), [&](const PanelWindow& w) { return w.number == *window; }))
                throw HostError("the panel has no window " + words[1]);
        }
        // The counter advances even when there is no picture folder, so file numbers stay the same
        // whether or not pictures are written.
        ++snapshots_;
        if (options_.picture_dir.empty()) return;
        // Numbers below 10 get a leading zero: the third snapshot named start is 03-start.png, and
        // the twelfth is 12-start.png.
        const std::string number = (snapshots_ < 10 ? "0" : "") + std::to_string(snapshots_);
        const std::string file = options_.picture_dir + "/" + number + "-" + words[0] + ".png";
        // create_directories returns false both when the folder already exists and on failure, so
        // only a set error code counts as failure.
        if (std::error_code error; !std::filesystem::create_directories(options_.picture_dir, error) && error)
            throw HostError(options_.picture_dir + ": cannot make the picture folder (" + error.message() + ")");
        write_png(window ? window_picture(*window) : screen(), file, PngCompression::quick);
        out_ << "wrote " << file << "\n";
    }

    // light day|dusk|night|clock: the daylight the panel is drawn in from now on, or that of
    // the clock's time of day. The panel lights shine as the aircraft has them.
    void light(Words words) {
        if (words[0] == "clock") {
            // An empty optional means the daylight is worked out from the aircraft's time of day
            // at each drawing.
            daylight_.reset();
            return;
        }
        const auto daylight = daylight_named(words[0]);
        if (!daylight) throw HostError("'light' takes day, dusk, night or clock, not " + quoted_text(words[0]));
        daylight_ = *daylight;
    }

    void light_the_drawing() {
        drawing_->set_drawing(
            {.lighting = {daylight_.value_or(daylight_at(aircraft_.time_of_day())), aircraft_.panel_lights_on(), dimmer_}});
    }

    Picture screen() {
        light_the_drawing();
        // The every_window layout is what keeps all snapshots and film frames the same size.
        return drawing_->draw_screen(false, ScreenLayout::every_window);
    }

    Picture window_picture(int number) {
        light_the_drawing();
        return drawing_->draw_window(number);
    }

    // dimmer SHARE: how bright the panel lights burn in the pictures, in 256ths.
    void dimmer(Words words) { dimmer_ = static_cast<int>(parse_whole(words[0], 0, 256)); }

    // pause | resume: the aircraft's time stands still, or runs again; the gauges update still.
    void pause(Words) { paused_ = true; }
    // pause and resume only flip paused_, which cycle reads.
    void resume(Words) { paused_ = false; }

    // time HOURS: the aircraft's clock and the panel clock set, as the cockpit's time control sets them.
    void time(Words words) {
        if (!panel_) throw HostError("'time' sets the panel clock too: give a panel with 'panel FILE' first");
        const double hours = parse_number(words[0]);
        // Written as a negated range test so that NaN also fails; 24 itself is refused.
        if (!(hours >= 0 && hours < 24)) throw HostError("'time' takes 0 to 24 hours after midnight");
        set_cockpit_time(aircraft_, *panel_, hours);
    }

    // The film: the screen at half size, a few frames for each second of flight.
    void film_frame() {
        const Picture full = screen();
        // Halved with integer division, but never below 1 pixel. For example, a 1001 x 600 screen
        // gives a 500 x 300 frame, drawn at scales 500/1001 and 300/600 so the whole screen fits.
        Picture frame(std::max(1, full.width() / 2), std::max(1, full.height() / 2));
        {
            // The context is scoped to this block, so it ends before the frame is added to the
            // film.
            const ContextHandle cr = frame.context();
            cairo_scale(cr.get(), double(frame.width()) / full.width(), double(frame.height()) / full.height());
            cairo_set_source_surface(cr.get(), full.surface(), 0, 0);
            cairo_paint(cr.get());
        }
        // The film is created at its first frame and takes that frame's size; later frames match
        // it because the layout keeps room for every window.
        if (!film_) film_ = std::make_unique<Film>(options_.film, PixelSize{frame.width(), frame.height()}, film_playback_rate);
        film_->add(frame);
    }

public:
    // After the last line: the film, when one is asked for and the panel was shown.
    void finish() {
        if (options_.film.empty()) return;
        // This holds when no panel was given or no cycle ran after it, since the first cycle with
        // a panel always draws a frame.
        if (!film_) throw HostError("a film shows the panel: give one with 'panel FILE' and let time pass");
        film_->finish();
        out_ << "wrote " << options_.film << " (" << film_->frames() << " frames, " << film_->size().width << " x "
             << film_->size().height << ")\n";
    }

private:
    // Only ModuleFault is caught; a HostError from the step still stops the run.
    void run_gauge(Gauge& gauge, void (Gauge::*step)()) {
        try {
            (gauge.*step)();
        } catch (const ModuleFault& fault) {
            faults_.push_back(fault.what());
        }
    }

    // Gauges loaded with "load" are searched first, then the panel. The first gauge with the name
    // wins.
    Gauge& gauge(const std::string& name) {
        for (auto& gauge : gauges_)
            if (gauge->declaration().name == name) return *gauge;
        if (panel_)
            if (Gauge* placed = panel_->find(name)) return *placed;
        throw HostError("no loaded gauge named " + quoted_text(name));
    }

    // True for a gauge loaded with "load"; such a gauge is clicked and hovered directly rather
    // than through the panel's window check.
    bool loaded_alone(const std::string& name) const {
        return std::any_of(gauges_.begin(), gauges_.end(), [&](const auto& g) { return g->declaration().name == name; });
    }

    const ElementState& element(const std::string& gauge_name, const std::string& index) {
        Gauge& g = gauge(gauge_name);
        // Any 32-bit whole number parses. One at or past element_count() is refused and quoted as
        // the user wrote it.
        const std::uint32_t i = parse_whole(index, 0, largest_word);
        if (i >= g.element_count())
            throw HostError("gauge " + quoted_text(gauge_name) + " has no element " + one_line(index, 80));
        return g.element(i);
    }

    // A token set here stays as set: the aircraft stops writing it until `free`.
    void set(Words words) {
        const std::uint32_t token = parse_token(words[0]);
        const double value = parse_number(words[1]);
        // value_fault returns an empty string for an acceptable value, or otherwise the reason it
        // is not.
        if (const std::string why = TokenStore::value_fault(token, value); !why.empty()) throw HostError(why);
        services_.tokens.set(token, value);
        aircraft_.hold(token);
    }

    // state FILE: a cockpit state beside the scenario, its tokens set and held as `set`
    // does, then its clicks clicked as `click` does (on gauges loaded by name, the
    // module's name aside); errors name the state's line.
    void state(Words words) {
        const std::string file = (std::filesystem::path(path_).parent_path() / words[0]).string();
        const CockpitState state = read_cockpit_state(file);
        // All tokens are set before any click, so every click sees the whole state.
        for (const StateToken& t : state.tokens) {
            if (const std::string why = TokenStore::value_fault(t.token, t.value); !why.empty())
                throw HostError(t.where + ": " + why);
            services_.tokens.set(t.token, t.value);
            aircraft_.hold(t.token);
        }
        for (const StateClick& c : state.clicks) {
            try {
                const std::string arguments[] = {c.gauge, std::to_string(c.area)};
                // The click goes through click() with the area turned back into text. Its error is
                // prefixed with the state file's line, so a missing gauge is reported where the
                // state names it.
                click(arguments);
            } catch (const HostError& e) {
                throw HostError(c.where + ": " + e.what());
            }
        }
    }

    void free_token(Words words) { aircraft_.release(parse_token(words[0])); }

    // battery AMPERE-HOURS: the battery's charge.
    void battery(Words words) {
        const double charge = parse_number(words[0]);
        // The negated range test also refuses NaN.
        if (!(charge >= 0 && charge <= 25)) throw HostError("'battery' takes 0 to 25 ampere-hours");
        aircraft_.charge_battery(charge);
    }

    // fuel LEFT RIGHT: litres in each tank, as the gauges show them.
    void fuel(Words words) {
        const double left = parse_number(words[0]), right = parse_number(words[1]);
        // The 1e6 cap keeps the values finite. Dividing by 3.785412 gives US gallons for
        // load_fuel, so 100 litres is about 26.42.
        if (!(left >= 0 && right >= 0 && left < 1e6 && right < 1e6)) throw HostError("'fuel' takes litres, 0 or more");
        aircraft_.load_fuel(left / litres_per_gallon, right / litres_per_gallon);
    }

    // fly pitch|bank|heading|altitude NUMBER [...]: what the pilot holds or flies to.
    void fly(Words words) {
        // Words come in name-value pairs, and each pair takes effect at once. In "fly pitch 5 bank
        // x", the pitch is already held when the bad number throws.
        if (words.size() % 2 != 0)
            throw HostError("'fly' takes pairs: pitch DEGREES, bank DEGREES, heading DEGREES, altitude METRES");
        for (std::size_t i = 0; i < words.size(); i += 2) {
            const double number = parse_number(words[i + 1]);
            // Any finite number is taken; this command checks no range.
            if (!std::isfinite(number)) throw HostError("'fly " + words[i] + "' takes a finite number");
            if (words[i] == "pitch") aircraft_.hold_pitch(number);
            else if (words[i] == "bank") aircraft_.hold_bank(number);
            else if (words[i] == "heading") aircraft_.fly_heading(number);
            else if (words[i] == "altitude") aircraft_.fly_altitude(number);
            else throw HostError("'fly' knows pitch, bank, heading and altitude, not " + quoted_text(words[i]));
        }
    }

    // flight jsbsim cruise|runway: JSBSim moves the aircraft from now on, from these
    // initial conditions; the aircraft's systems and switches stay as they are.
    void flight(Words words) {
        if (words[0] != "jsbsim") throw HostError("'flight' knows jsbsim, not " + quoted_text(words[0]));
        if (words[1] != "cruise" && words[1] != "runway")
            throw HostError("'flight jsbsim' starts in cruise or on the runway, not " + quoted_text(words[1]));
        // Only "cruise" and "runway" get this far, and jsbsim_start turns that word into the
        // starting conditions.
        aircraft_.fly_with(std::make_unique<JsbsimFlight>(jsbsim_start(words[1])));
    }

    // stick pitch|roll|rudder NUMBER [...]: the stick and pedals, -1 to 1 (forward, right,
    // right pedal), where the pilot holds them.
    void stick(Words words) {
        if (words.size() % 2 != 0) throw HostError("'stick' takes pairs: pitch, roll or rudder, and -1 to 1");
        for (std::size_t i = 0; i < words.size(); i += 2) {
            const double number = parse_number(words[i + 1]);
            if (!(number >= -1 && number <= 1)) throw HostError("'stick " + words[i] + "' takes -1 to 1");
            // Each pair calls move_stick with NaN in the other two places. "stick pitch 0.5 roll
            // -0.2" therefore makes two calls, each naming one axis.
            const double keep = std::nan("");
            if (words[i] == "pitch") aircraft_.move_stick(number, keep, keep);
            else if (words[i] == "roll") aircraft_.move_stick(keep, number, keep);
            else if (words[i] == "rudder") aircraft_.move_stick(keep, keep, number);
            else throw HostError("'stick' knows pitch, roll and rudder, not " + quoted_text(words[i]));
        }
    }

    // throttle FRACTION: the throttle lever to this part of its travel.
    void throttle(Words words) {
        const double fraction = parse_number(words[0]);
        if (!(fraction >= 0 && fraction <= 1)) throw HostError("'throttle' takes 0 to 1");
        aircraft_.move_throttle(fraction);
    }

    // hold airspeed KM/H: the throttle holds this indicated airspeed (a flight source's autopilot).
    void hold(Words words) {
        if (words[0] != "airspeed") throw HostError("'hold' knows airspeed, not " + quoted_text(words[0]));
        // Checked before the speed, so a missing flight model is reported first.
        if (!aircraft_.flight_source()) throw HostError("'hold airspeed' needs a flight model ('flight jsbsim ...')");
        const double speed = parse_number(words[1]);
        if (!(speed >= 0 && speed <= 400)) throw HostError("'hold airspeed' takes 0 to 400 km/h");
        aircraft_.hold_airspeed(speed);
    }

    // One update cycle: the aircraft moves on by one update's time, then every gauge updates
    // (on the panel, those in open windows).
    // The host services' record of token lookups and service calls serves the unit tests; a
    // scenario never reads it, so it is dropped rather than left to grow with every update.
    void cycle() {
        // Paused cycles still update the gauges, but advance neither the aircraft nor the
        // failures.
        if (!paused_) {
            aircraft_.advance(1 / updates_per_second);
            // Failures advance by the same step. Armed conditions read the host tokens through
            // readings_.
            services_.failures.advance(1 / updates_per_second, readings_);
        }
        // Every gauge loaded alone updates first, then the panel updates those in open windows.
        for (auto& gauge : gauges_) run_gauge(*gauge, &Gauge::update);
        if (panel_) panel_->update();
        // cycles_ counts only cycles that have a panel and a film, so the first such cycle always
        // makes a frame, then every sixth: cycles 0, 6, 12 and so on.
        if (panel_ && !options_.film.empty() && cycles_++ % updates_per_film_frame == 0) film_frame();
        services_.token_lookups.clear();
        services_.service_calls.clear();
    }

    // At most a day's updates at a time, as `wait` takes at most a day. `update opened`: the
    // gauges of windows opened since their last update, as a drawing of the panel updates them.
    void update(Words words) {
        // "opened" takes no count; any other single word must be a count.
        if (!words.empty() && words[0] == "opened") {
            if (!panel_) throw HostError("'update opened' updates the panel's windows: give one with 'panel FILE' first");
            panel_->update_newly_opened();
            return;
        }
        // Up to 86400 × 18 = 1,555,200 cycles, a day at the update rate. No word means one cycle.
        const std::uint32_t times =
            words.empty() ? 1 : parse_whole(words[0], 0, static_cast<std::uint32_t>(86400 * updates_per_second));
        for (std::uint32_t t = 0; t < times; ++t) cycle();
    }

    // Seconds pass at the host's rate of updates.
    void wait(Words words) {
        const double seconds = parse_number(words[0]);
        if (!(seconds >= 0 && seconds <= 86400)) throw HostError("'wait' takes 0 to 86400 seconds");
        // Rounded to the nearest cycle: 1 second is 18 cycles, 0.03 s is 0.54 + 0.5 and so 1
        // cycle, and 0.02 s is 0.36 + 0.5 and so 0 cycles.
        const auto times = static_cast<std::uint32_t>(seconds * updates_per_second + 0.5);
        for (std::uint32_t t = 0; t < times; ++t) cycle();
    }

    // click GAUGE AREA [FLAGS] [hold N]; a gauge on the panel answers only in an open window.
    void click(Words words) {
        std::uint32_t flags = mouse_flag::left_click;
        std::size_t next = 2;
        // The third word is the flags unless it is "hold". "click G 2 hold 5" keeps a left click;
        // "click G 2 right hold 5" makes it a right click.
        if (words.size() > 2 && words[2] != "hold") flags = parse_mouse_flags(words[next++]);
        int repeats = 0;
        if (next < words.size()) {
            // Whatever follows must be exactly "hold N", so "click G 2 right hold" with no count
            // is refused.
            if (words[next] != "hold" || next + 2 != words.size()) throw HostError("expected 'hold N'");
            repeats = static_cast<int>(parse_whole(words[next + 1], 0, 100000));
        }
        Gauge& g = gauge(words[0]);
        const std::uint32_t area = parse_whole(words[1], 0, largest_word);
        // The area count comes from whichever gauge the name finds first, even one in a closed
        // window; the window check follows in Panel::click.
        if (area >= g.child_area_count()) throw HostError("gauge " + quoted_text(words[0]) + " has no child area " + one_line(words[1], 80));
        // Gauges loaded alone are clicked directly. Panel gauges go through Panel::click, which
        // reaches only gauges in open windows.
        if (loaded_alone(words[0])) g.click(area, flags, repeats);
        else panel_->click(words[0], area, flags, repeats);
    }

    // NAME [over SECONDS], NAME being a system's failure or `instrument GAUGE`.
    Failure failure_named(Words words) {
        std::optional<double> over;
        // A trailing "over SECONDS" is taken off first. "instrument Altimeter over 30" leaves two
        // words, with over set to 30.
        if (words.size() >= 2 && words[words.size() - 2] == "over") {
            over = parse_number(words.back());
            words = words.first(words.size() - 2);
        }
        if (words.empty()) throw HostError("a failure is named: " + failure_names());
        if (words[0] == "instrument") {
            if (words.size() != 2) throw HostError("'instrument' takes one gauge's name (quoted if it has spaces)");
            // Checked before building the failure, so an instrument that cannot fail is refused
            // with the names of those that can.
            check_can_fail(words[1]);
            return instrument_failure(words[1], over);
        }
        if (words.size() != 1)
            throw HostError("a failure is named by one word or 'instrument GAUGE', then 'over SECONDS', not " +
                            quoted_text(words[1]));
        return system_failure(words[0], over);
    }

    static bool bound_to_failures(const Gauge& g) {
        const auto& elements = g.declaration().elements;
        return std::any_of(elements.begin(), elements.end(), [](const ElementDecl& e) { return !e.failures.empty(); });
    }

    // An instrument fails through its elements' failure records: a gauge without any cannot.
    void check_can_fail(const std::string& name) {
        // The error lists every gauge loaded alone or placed on the panel that can fail: each name
        // once, loaded ones first, then in panel order.
        if (bound_to_failures(gauge(name))) return;
        std::vector<std::string> can;
        auto add = [&](const Gauge& g) {
            if (bound_to_failures(g) && std::find(can.begin(), can.end(), g.declaration().name) == can.end())
                can.push_back(g.declaration().name);
        };
        for (const auto& g : gauges_) add(*g);
        if (panel_)
            for (const Panel::Placed& placed : panel_->placed()) add(placed.gauge);
        std::string names;
        for (const std::string& n : can) names += (names.empty() ? "" : ", ") + n;
        throw HostError("gauge " + quoted_text(name) + " has no element bound to a failure, so it cannot fail" +
                        (names.empty() ? "" : " (those loaded that can: " + names + ")"));
    }

    void fail(Words words) { services_.failures.fail(failure_named(words)); }

    // repair all | NAME: the failure mended, or disarmed.
    void repair(Words words) {
        // "repair all" returns at once. Any other words must name a system failure from the table,
        // or "instrument GAUGE".
        if (words.size() == 1 && words[0] == "all") return services_.failures.repair_all();
        std::string name;
        if (words[0] == "instrument") {
            if (words.size() != 2) throw HostError("'repair instrument' takes one gauge's name");
            name = "instrument " + words[1];
        } else {
            if (words.size() != 1) throw HostError("'repair' takes 'all', a failure's name or 'instrument GAUGE'");
            const auto& table = system_failures();
            if (std::none_of(table.begin(), table.end(), [&](const SystemFailure& f) { return f.name == words[0]; }))
                throw HostError("there is no failure " + quoted_text(words[0]) + " (" + failure_names() + ")");
            name = words[0];
        }
        // repair returns false when the named failure is neither active nor armed.
        if (!services_.failures.repair(name)) throw HostError(quoted_text(name) + " has neither failed nor been armed");
    }

    // fail NAME [over SECONDS], armed under a condition: the rest of a `when` or `after` line.
    void arm(FailureCondition condition, Words rest) {
        // A condition must be followed by "fail"; the words after it are parsed as a failure name.
        if (rest.empty() || rest[0] != "fail")
            throw HostError("a condition is followed by 'fail NAME'" +
                            (rest.empty() ? std::string() : ", not " + quoted_text(rest[0])));
        services_.failures.arm({.condition = std::move(condition), .failure = failure_named(rest.subspan(1))});
    }

    // when QUANTITY >|< NUMBER fail NAME [over SECONDS]
    void when(Words words) {
        const auto& quantities = condition_quantities();
        if (std::none_of(quantities.begin(), quantities.end(),
                         [&](const ConditionQuantity& q) { return q.name == words[0]; })) {
            // The error lists every quantity a condition can read, each with its unit.
            std::string names;
            for (const ConditionQuantity& q : quantities)
                names += (names.empty() ? "" : ", ") + std::string(q.name) + " (" + std::string(q.unit) + ")";
            throw HostError("'when' reads " + names + ", not " + quoted_text(words[0]));
        }
        if (words[1] != ">" && words[1] != "<") throw HostError("'when' compares with > or <, not " + quoted_text(words[1]));
        const double threshold = parse_number(words[2]);
        if (!std::isfinite(threshold)) throw HostError("'when' compares with a finite number");
        // ">" arms an above condition and "<" a below one. "when altitude > 1000 fail vacuum"
        // hands the words fail vacuum to arm.
        arm({.kind = words[1] == ">" ? FailureCondition::Kind::above : FailureCondition::Kind::below,
             .quantity = words[0], .number = threshold},
            words.subspan(3));
    }

    // after SECONDS fail NAME [over SECONDS]: seconds of the aircraft's time from this line.
    void after(Words words) {
        const double seconds = parse_number(words[0]);
        if (!(seconds >= 0 && seconds <= 86400)) throw HostError("'after' takes 0 to 86400 seconds");
        // An "after" condition reads no quantity; its number is the seconds. Failures advance only
        // in unpaused cycles, so paused time does not count towards it.
        arm({.kind = FailureCondition::Kind::after, .quantity = {}, .number = seconds}, words.subspan(1));
    }

    void expect_failure(Words words) {
        // Three words are instrument, GAUGE, STATE; two are NAME, STATE. "expect failure
        // instrument Altimeter active" checks the failure "instrument Altimeter".
        if (words.size() == 3 && words[0] != "instrument")
            throw HostError("'expect failure' takes a failure's name or 'instrument GAUGE', then its state");
        const std::string name = words.size() == 3 ? words[0] + " " + words[1] : words[0];
        const std::string& expected = words.back();
        if (expected != "none" && expected != "armed" && expected != "failing" && expected != "active")
            throw HostError("a failure is none, armed, failing or active, not " + quoted_text(expected));
        const char* actual = failure_state_name(services_.failures.state(name));
        // expected is compared as text with the state's name, so the spellings must match exactly.
        if (expected != actual)
            throw HostError("expected failure " + quoted_text(name) + " " + expected + ", it is " + actual);
    }

    void expect(Words words) {
        const ScenarioCommand* kind = find_command(expectations(), words[0]);
        if (kind == nullptr) throw HostError("unknown expectation " + quoted_text(words[0]));
        const Words arguments = words.subspan(1);
        check_arity(*kind, "expect ", arguments);
        (this->*kind->run)(arguments);
        // Counted only when the check returns, because a failed check throws out of the run.
        ++expectations_held_;
    }

    void expect_events(Words words) {
        std::vector<std::uint32_t> expected;
        for (const std::string& word : words) expected.push_back(parse_whole(word, 0, largest_word));
        std::vector<std::uint32_t> sent;
        // Only events sent since the previous "expect events" are compared, in order. "expect
        // events" with no ids therefore checks that none were sent.
        for (std::size_t i = events_seen_; i < services_.key_events.size(); ++i)
            sent.push_back(services_.key_events[i].key_event);
        events_seen_ = services_.key_events.size();
        if (sent != expected) throw HostError("expected events " + list(expected) + ", sent " + list(sent));
    }

    void expect_token(Words words) {
        check_number("token " + words[0], services_.tokens.get(parse_token(words[0])), words[1]);
    }

    void expect_aircraft(Words words) { check_number("aircraft " + words[0], aircraft_quantity(words[0]), words[1]); }

    // The flight model's own truth, beside what the panel reads from it.
    void expect_truth(Words words) {
        const FlightSource* source = aircraft_.flight_source();
        if (!source) throw HostError("'expect truth' needs a flight model ('flight jsbsim ...')");
        const FlightTruth& t = source->truth();
        // Indicated airspeed times 3.6 turns m/s into km/h, so 50 m/s reads as 180.
        const std::pair<const char*, double> quantities[] = {
            {"altitude", t.altitude},           {"airspeed", t.indicated_airspeed * 3.6},
            {"climb", t.vertical_speed},        {"pitch", t.pitch},
            {"bank", t.bank},                   {"heading", t.heading},
            {"rpm", t.rpm},                     {"on_ground", t.on_ground ? 1.0 : 0.0},
            {"qnh", t.sea_level_pressure},
        };
        for (const auto& [name, value] : quantities)
            if (words[0] == name) return check_number("truth " + words[0], value, words[1]);
        throw HostError("the flight model's truth has no " + quoted_text(words[0]) +
                         " (altitude m, airspeed km/h indicated, climb m/s, pitch, bank, heading, rpm, on_ground, qnh hPa)");
    }

    // A pointer to an ElementState member, so one routine checks any numeric channel with a
    // message that names it.
    void expect_channel(Words words, std::string_view what, double ElementState::*channel) {
        check_number(words[0] + " element " + words[1] + " " + std::string(what), element(words[0], words[1]).*channel,
                     words[2]);
    }
    void expect_value(Words words) { expect_channel(words, "value", &ElementState::value); }
    void expect_y_value(Words words) { expect_channel(words, "y_value", &ElementState::y_value); }
    void expect_rotation(Words words) { expect_channel(words, "rotation", &ElementState::rotation_value); }
    void expect_angle(Words words) { expect_channel(words, "angle", &ElementState::angle); }
    void expect_bitmap(Words words) {
        check_number(words[0] + " element " + words[1] + " bitmap", element(words[0], words[1]).shown_bitmap, words[2]);
    }

    void expect_flags(Words words) {
        // Called only for its checks: it throws for an unknown gauge or an out-of-range element
        // before the index is used below.
        element(words[0], words[1]);
        const std::uint32_t actual =
            gauge(words[0]).declaration().elements[parse_whole(words[1], 0, largest_word)].header->image_flags;
        if (actual != parse_whole(words[2], 0, largest_word))
            throw HostError("expected " + words[0] + " element " + words[1] + " image flags " + words[2] + ", they are " +
                            hex(actual));
    }

    void expect_shown(Words words, bool module_text) {
        const PixelPoint point{truncate_to_int32(parse_number(words[1])), truncate_to_int32(parse_number(words[2]))};
        // The mouse rests over the gauge, so a gauge on the panel needs its window open.
        Gauge& hovered =
            loaded_alone(words[0]) || !panel_ || !panel_->find(words[0]) ? gauge(words[0]) : panel_->reachable(words[0]);
        const Tooltip shown = hovered.tooltip_at(point);
        // Compared as text: a module tooltip in quotes, otherwise "help " plus help_text. A
        // module's text therefore never matches a help id.
        const std::string actual = shown.text ? "\"" + *shown.text + "\"" : "help " + help_text(shown.help_id);
        const std::string expected =
            module_text ? "\"" + words[3] + "\"" : "help " + help_text(parse_whole(words[3], 0, largest_word));
        if (actual != expected)
            throw HostError("expected " + words[0] + " to show " + expected + " at " + words[1] + ", " + words[2] +
                            "; it shows " + actual);
    }
    void expect_tooltip(Words words) { expect_shown(words, true); }
    void expect_help(Words words) { expect_shown(words, false); }

    void expect_text(Words words) {
        const std::string& actual = element(words[0], words[1]).text;
        if (actual != words[2])
            throw HostError("expected " + words[0] + " element " + words[1] + " text \"" + words[2] + "\", it shows \"" +
                            actual + "\"");
    }

    // The host's state that no gauge reads, as numbers (1 for yes).
    double aircraft_quantity(const std::string& name) const {
        if (name == "engine_running") return aircraft_.engine_running();
        if (name == "on_ground") return aircraft_.on_ground();
        if (name == "switch_panel_window") return aircraft_.window_open(PopupWindow::switch_panel);
        if (name == "centre_panel_window") return aircraft_.window_open(PopupWindow::centre_panel);
        if (name == "exit_open") return aircraft_.exit_open();
        if (name == "radio_on") return aircraft_.radio_on();
        throw HostError("the aircraft has no " + quoted_text(name) +
                        " (engine_running, on_ground, switch_panel_window, centre_panel_window, exit_open, radio_on)");
    }

    // EXPECTED is a number, or a range LOW..HIGH (both ends included, LOW not above HIGH).
    static void check_number(const std::string& what, double actual, const std::string& expected) {
        std::ostringstream message;
        // 17 significant digits, so a near miss prints the digits in which it differs.
        message << std::setprecision(17);
        // The split is at the dots, so a negative range such as -5..-1 parses. "10..20" accepts
        // 10, 15 and 20, and "20..10" is an error.
        if (const std::size_t dots = expected.find(".."); dots != std::string::npos) {
            const double low = parse_number(expected.substr(0, dots)), high = parse_number(expected.substr(dots + 2));
            if (!(low <= high)) throw HostError("the range " + expected + " holds no number: write LOW..HIGH");
            if (actual >= low && actual <= high) return;
            message << "expected " << what << " from " << low << " to " << high << ", it is " << actual;
            throw HostError(message.str());
        }
        const double number = parse_number(expected);
        // A plain number matches exactly, or when both are NaN, or within 1e-9 of its size and
        // never less than 1e-9. Expecting 1000 accepts 1000.0000005.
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

    // A gauge's elements, then what each of its parent areas shows when hovered.
    void show_gauge(Gauge& gauge) {
        print_gauge_state(gauge, out_);
        const std::vector<Tooltip> tooltips = gauge.parent_tooltips();
        // An area with neither a tooltip text nor a help id prints nothing.
        for (std::size_t i = 0; i < tooltips.size(); ++i) {
            if (tooltips[i].text) out_ << "  tooltip " << std::quoted(*tooltips[i].text) << "\n";
            else if (tooltips[i].help_id != 0) out_ << "  help " << help_text(tooltips[i].help_id) << "\n";
        }
    }

    void show(Words words) {
        if (words.size() == 1 && words[0] == "aircraft") {
            out_ << "aircraft: " << aircraft_.summary() << "\n";
            return;
        }
        if (words.size() == 1 && words[0] == "failures") {
            const std::vector<std::string> lines = services_.failures.listing();
            if (lines.empty()) out_ << "failures: none\n";
            for (const std::string& line : lines) out_ << "failure " << line << "\n";
            return;
        }
        // A single word other than aircraft or failures names a gauge. No words lists every gauge
        // loaded with "load", but not those placed on the panel, then every key event sent so far.
        if (words.size() == 1) return show_gauge(gauge(words[0]));
        for (auto& gauge : gauges_) show_gauge(*gauge);
        std::vector<std::uint32_t> sent;
        for (const KeyEventSent& e : services_.key_events) sent.push_back(e.key_event);
        out_ << "key events sent: " << list(sent) << "\n";
    }

    void say(Words words) {
        // Quotes are gone after split, so the words are joined again with single spaces.
        for (std::size_t i = 0; i < words.size(); ++i) out_ << (i > 0 ? " " : "") << words[i];
        out_ << "\n";
    }

    std::string path_;
    const ScenarioOptions& options_;
    std::ostream& out_;
    HostServices services_;
    // Members are built in declaration order, so the aircraft is built after the services it is
    // handed.
    Aircraft aircraft_{services_};
    // Declared after services_ for the same reason, since it reads their tokens.
    FedReadings readings_{services_.tokens};  // what failures armed under a condition read
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<Gauge>> gauges_;
    std::unique_ptr<Panel> panel_;
    // Declared after panel_, so it is destroyed first, while the panel it was made from still
    // exists.
    std::unique_ptr<PanelDrawing> drawing_;  // the panel's, made with it
    int snapshots_ = 0;
    int dimmer_ = 256;
    bool paused_ = false;
    // Drawings start in daylight until a "light" command changes it.
    std::optional<Daylight> daylight_ = Daylight::day;  // nothing: from the clock
    std::unique_ptr<Film> film_;
    std::uint64_t cycles_ = 0;
    std::size_t events_seen_ = 0;
    int expectations_held_ = 0;
    std::vector<std::string> faults_;
    // How many of the panel's faults have already been copied into faults_.
    std::size_t panel_faults_seen_ = 0;
};

const std::vector<ScenarioCommand>& ScenarioRun::commands() {
    // Built once, on first use. Its order is the order in which describe_scenario_language prints
    // the commands.
    static const std::vector<ScenarioCommand> table = {
        {"load", "NAME|FILE", 1, 1, "load a module (NAME.gau in the modules folder) and start its gauges", &ScenarioRun::load},
        {"panel", "FILE", 1, 1, "load the modules a panel.cfg beside the scenario names and start the gauges it places",
         &ScenarioRun::panel},
        {"snapshot", "NAME [WINDOW]", 1, 2,
         "draw the panel's open windows (or window WINDOW alone) to NN-NAME.png (needs 'panel' first)",
         &ScenarioRun::snapshot},
        {"light", "day|dusk|night|clock", 1, 1, "the daylight the panel is drawn in from now on (clock: the time of day's)",
         &ScenarioRun::light},
        {"dimmer", "SHARE", 1, 1, "how bright the panel lights burn in the pictures, 0 to 256 (256ths)",
         &ScenarioRun::dimmer},
        {"set", "TOKEN VALUE", 2, 2, "set a host token and hold it there", &ScenarioRun::set},
        {"state", "FILE", 1, 1, "set and hold a cockpit state's tokens (FILE beside the scenario), then click its clicks",
         &ScenarioRun::state},
        {"free", "TOKEN", 1, 1, "let the aircraft write a held token again", &ScenarioRun::free_token},
        {"fuel", "LEFT RIGHT", 2, 2, "fill or drain the tanks to these many litres", &ScenarioRun::fuel},
        {"battery", "AMPERE-HOURS", 1, 1, "charge or drain the battery to this charge (0 to 25)", &ScenarioRun::battery},
        {"fly", "pitch|bank|heading|altitude NUMBER ...", 2, any_number, "what the pilot holds or flies to",
         &ScenarioRun::fly},
        {"flight", "jsbsim cruise|runway", 2, 2, "JSBSim moves the aircraft from now on, from cruise or the runway",
         &ScenarioRun::flight},
        {"stick", "pitch|roll|rudder NUMBER ...", 2, any_number, "the stick and pedals, -1 to 1 (forward, right)",
         &ScenarioRun::stick},
        {"throttle", "FRACTION", 1, 1, "the throttle lever to this part of its travel", &ScenarioRun::throttle},
        {"hold", "airspeed KM/H", 2, 2, "the throttle holds this indicated airspeed (with a flight model)",
         &ScenarioRun::hold},
        {"click", "GAUGE AREA [left|right|FLAGS] [hold N]", 2, 5,
         "a mouse event on the gauge's child area AREA (numbered as 'panelhost list' shows)", &ScenarioRun::click},
        {"update", "[N|opened]", 0, 1, "run N update cycles (default 1); opened: update windows opened since, as drawing does",
         &ScenarioRun::update},
        {"pause", "", 0, 0, "the aircraft's time stands still (the gauges update still)", &ScenarioRun::pause},
        {"resume", "", 0, 0, "the aircraft's time runs again", &ScenarioRun::resume},
        {"time", "HOURS", 1, 1, "set the aircraft's clock and the panel clock to HOURS after midnight (0 to 24)",
         &ScenarioRun::time},
        {"wait", "SECONDS", 1, 1, "let seconds pass at 18 update cycles a second", &ScenarioRun::wait},
        {"expect", "KIND ...", 1, any_number, "check what the panel shows or sends (kinds below)", &ScenarioRun::expect},
        {"fail", "NAME [over SECONDS]", 1, 4,
         "fail vacuum, pitot, pitot_drain, static, generator, engine, fuel_leak or 'instrument GAUGE' (README: what each does)",
         &ScenarioRun::fail},
        {"repair", "NAME|all", 1, 2, "mend a failure, or disarm it; all: every failure, active or armed",
         &ScenarioRun::repair},
        {"when", "QUANTITY >|< N fail NAME [over SECONDS]", 5, 8,
         "arm a failure until altitude (m), airspeed (km/h), vertical_speed (m/s), rpm or bus_voltage (V) passes N",
         &ScenarioRun::when},
        {"after", "SECONDS fail NAME [over SECONDS]", 3, 6, "arm a failure for that many seconds of flight from here",
         &ScenarioRun::after},
        {"show", "[GAUGE|aircraft|failures]", 0, 1,
         "print what the host sees of one gauge, of all, of the aircraft, or the failures active and armed",
         &ScenarioRun::show},
        {"say", "TEXT ...", 0, any_number, "print a line", &ScenarioRun::say},
    };
    return table;
}

const std::vector<ScenarioCommand>& ScenarioRun::expectations() {
    // The kinds that "expect" looks up by its first word; check_arity counts the words after the
    // kind.
    static const std::vector<ScenarioCommand> table = {
        {"value", "GAUGE ELEMENT NUMBER", 3, 3, "an element's value (a slider's, moving image's or sprite's x channel)",
         &ScenarioRun::expect_value},
        {"y_value", "GAUGE ELEMENT NUMBER", 3, 3, "an element's vertical channel", &ScenarioRun::expect_y_value},
        {"rotation", "GAUGE ELEMENT NUMBER", 3, 3, "a sprite's rotation channel", &ScenarioRun::expect_rotation},
        {"angle", "GAUGE ELEMENT NUMBER", 3, 3, "a needle's angle in degrees", &ScenarioRun::expect_angle},
        {"bitmap", "GAUGE ELEMENT NUMBER", 3, 3, "the bitmap an icon shows", &ScenarioRun::expect_bitmap},
        {"text", "GAUGE ELEMENT \"TEXT\"", 3, 3, "a text element's text", &ScenarioRun::expect_text},
        {"flags", "GAUGE ELEMENT FLAGS", 3, 3, "an element's image flags", &ScenarioRun::expect_flags},
        {"tooltip", "GAUGE X Y \"TEXT\"", 4, 4, "the module's tooltip over a point", &ScenarioRun::expect_tooltip},
        {"help", "GAUGE X Y ID", 4, 4, "the host's help text (by id) over a point", &ScenarioRun::expect_help},
        {"token", "TOKEN VALUE", 2, 2, "a host token", &ScenarioRun::expect_token},
        {"aircraft", "NAME VALUE", 2, 2, "the host's own state, 1 for yes", &ScenarioRun::expect_aircraft},
        {"failure", "NAME none|armed|failing|active", 2, 3, "a failure's state (failing: gradual, not yet in effect)",
         &ScenarioRun::expect_failure},
        {"truth", "NAME VALUE", 2, 2,
         "the flight model's own figure (altitude, airspeed, climb, pitch, bank, heading, rpm, on_ground, qnh)",
         &ScenarioRun::expect_truth},
        {"events", "[ID ...]", 0, any_number, "the key events sent since the last 'expect events'",
         &ScenarioRun::expect_events},
    };
    return table;
}

void describe(std::ostream& out, std::string_view prefix, const std::vector<ScenarioCommand>& table) {
    for (const ScenarioCommand& command : table) {
        const std::string usage = std::string(prefix) + std::string(command.name) + " " + std::string(command.arguments);
        // setw(46) pads the usage into a column, and std::left aligns it so the synopses line up.
        out << "  " << std::left << std::setw(46) << usage << " " << command.synopsis << "\n";
    }
}

}  // namespace

void describe_scenario_language(std::ostream& out) {
    out << "scenario commands, one a line ('#' starts a comment, \"quoted text\" is one word):\n";
    describe(out, "", ScenarioRun::commands());
    out << "expectations (NUMBER and VALUE may be a range LOW..HIGH):\n";
    describe(out, "expect ", ScenarioRun::expectations());
}

void run_scenario(const std::string& path, const ScenarioOptions& options, std::ostream& out) {
    const std::vector<std::uint8_t> bytes = read_input_file(path, "scenario", 1u << 20);
    // The file's bytes go through the stream overload, so both entry points share one parser.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    run_scenario(path, in, options, out);
}

void run_scenario(const std::string& name, std::istream& script, const ScenarioOptions& options, std::ostream& out) {
    ScenarioRun run(name, options, out);
    std::ostringstream whole;
    // The whole script is read before the first line runs.
    whole << script.rdbuf();
    std::string_view text = whole.view();
    // Windows editors save UTF-8 with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int number = 0;
    std::vector<std::string> faults;  // "file:line: ..." for each module stopped
    for (const std::string_view line : text_lines(text)) {
        // Every line is counted, blank and comment lines too, so errors name the line as an editor
        // shows it.
        ++number;
        try {
            const std::vector<std::string> words = split(std::string(line));
            if (!words.empty()) run.line(words);
        } catch (const HostError& e) {
            const std::string error = name + ":" + std::to_string(number) + ": " + e.what();
            // The fault first: what follows may be only its consequence.
            throw HostError(faults.empty() ? error : faults.front() + "; then " + error);
        }
        // Each fault is tagged with the line during which it came to light.
        for (const std::string& fault : run.take_faults()) faults.push_back(name + ":" + std::to_string(number) + ": " + fault);
    }
    try {
        run.finish();
    } catch (const HostError& e) {
        // Errors from finish concern the whole run, so they carry the name but no line.
        throw HostError(name + ": " + e.what());
    }
    // Faults fail the run only after every line and the film. Two faults give the first followed
    // by "(and 1 more)".
    if (!faults.empty())
        throw HostError(faults.front() + (faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) + " more)" : ""));
    // One held expectation reads "1 expectation"; any other count, zero included, reads
    // "expectations".
    out << name << ": passed, " << run.expectations_held() << (run.expectations_held() == 1 ? " expectation" : " expectations")
        << " held\n";
}

}  // namespace host
