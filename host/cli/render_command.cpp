/*
 * Draws one gauge, a sheet of every gauge of a module, or a panel, and writes the picture as a
 * PNG. run_render_command parses the option rows into RenderOptions and has check refuse bad
 * combinations. It then stores each --set or state token in the host services and holds it on the
 * aircraft before any module loads. Next it checks that each state click names a gauge its module
 * has. Only then does it build the gauges or panel, click, run the update cycles and draw. One
 * Progress object is shared by drawing and writing, so the two report at one shared rate.
 */
#include "host/cli/render_command.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "host/aircraft/aircraft.h"
#include "host/cli/command_line.h"
#include "host/formats/cockpit_state.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/drawing/panel_render.h"
#include "host/drawing/picture_files.h"

namespace host {

namespace {

// A --click leaves module empty, and check_state_clicks skips such a click; only state clicks
// carry a module and set only_where_drawn.
struct Click {
    std::string module;  // a state's click names it: a gauge the module lacks is an error
    std::string gauge;
    std::size_t area;
    std::string origin;              // what the errors name: the option, or the state file's line
    bool only_where_drawn = false;  // a state's click on a gauge that is not drawn is left out
};

// Filled in the order the options are given. After check, exactly one of gauge, sheet and panel is
// non-empty. The optionals tell 'not given' apart from any value.
struct RenderOptions {
    ModuleSource source;
    std::vector<StateToken> tokens;  // where: the option, or the state file's line
    std::vector<Click> clicks;
    int updates = 1;
    std::string gauge, sheet, panel;
    std::optional<PixelSize> size;
    std::optional<int> window;
    bool all_windows = false;
    std::optional<double> scale;
    std::optional<std::string> light;
};

// No window has a number past what [WindowNN] can be written with.
constexpr std::uint32_t largest_window = 9999;
// Each side given to --size is parsed within 1 to this.
constexpr std::uint32_t largest_side = 16384;

// Only --set, --click and --state are repeatable; parse_options refuses any other option given
// twice. Tokens from --set and --state pile up in command-line order, and run_render_command
// applies them in that order.
const Option<RenderOptions> render_options[] = {
    {"--gauge", "MODULE!GAUGE", "draw one gauge (quote it: '!' means something to bash)",
     [](RenderOptions& o, const std::string& v) {
         // The text is kept whole and split at its first '!' in draw_gauges: 'a!b!c' gives module
         // 'a' and gauge 'b!c'.
         if (v.find('!') == std::string::npos) throw HostError("'" + v + "' is not MODULE!GAUGE");
         o.gauge = v;
     }},
    {"--sheet", "MODULE", "draw every gauge of a module side by side", [](RenderOptions& o, const std::string& v) { o.sheet = v; }},
    {"--panel", "PANEL.cfg", "draw a panel's open windows", [](RenderOptions& o, const std::string& v) { o.panel = v; }},
    {"--window", "N", "with --panel: open window N and draw it alone",
     [](RenderOptions& o, const std::string& v) { o.window = static_cast<int>(parse_whole(v, 0, largest_window)); }},
    {"--all-windows", "", "with --panel: open every window and draw them all",
     [](RenderOptions& o, const std::string&) { o.all_windows = true; }},
    {"--size", "WxH", "with --gauge: the picture's size (default the gauge's own)",
     [](RenderOptions& o, const std::string& v) {
         // Split at the first 'x': '800x600' gives width 800 and height 600.
         const std::size_t x = v.find('x');
         if (x == std::string::npos) throw HostError("'" + v + "' is not WIDTHxHEIGHT");
         o.size = PixelSize{static_cast<int>(parse_whole(v.substr(0, x), 1, largest_side)),
                            static_cast<int>(parse_whole(v.substr(x + 1), 1, largest_side))};
     }},
    {"--modules", "DIR", "where MODULE.gau (natively MODULE.so) is (default out/modules)",
     [](RenderOptions& o, const std::string& v) { o.source.module_dir = v; }},
    {"--set", "TOKEN=VALUE", "a host token's value before the gauges start, held there (repeatable)",
     [](RenderOptions& o, const std::string& v) {
         // The token's name is the text before the first '='; the number is parsed from the rest.
         // The whole option text is kept so that a later fault can name it.
         const std::size_t equals = v.find('=');
         if (equals == std::string::npos) throw HostError("'" + v + "' is not TOKEN=VALUE");
         o.tokens.push_back({parse_token(v.substr(0, equals)), parse_number(v.substr(equals + 1)), "--set " + v});
     },
     true},
    {"--click", "GAUGE:AREA", "a left click on the gauge's child area AREA after the start (repeatable)",
     [](RenderOptions& o, const std::string& v) {
         // Split at the last ':', so a gauge name may itself hold colons: 'a:b:3' gives gauge
         // 'a:b' and area 3. A leading colon would leave no gauge name, so it is refused.
         const std::size_t colon = v.rfind(':');
         if (colon == std::string::npos || colon == 0) throw HostError("'" + v + "' is not GAUGE:AREA");
         o.clicks.push_back({{}, v.substr(0, colon), parse_whole(v.substr(colon + 1), 0, 0xFFFF), "--click " + v});
     },
     true},
    {"--state", "FILE", "a cockpit state: its tokens as --set, its clicks as --click on the gauges drawn (repeatable)",
     [](RenderOptions& o, const std::string& v) {
         // A state's tokens join those from --set in place. Its clicks keep their module and are
         // marked to be dropped where their gauge is not drawn.
         const CockpitState state = read_cockpit_state(v);
         o.tokens.insert(o.tokens.end(), state.tokens.begin(), state.tokens.end());
         for (const StateClick& c : state.clicks) o.clicks.push_back({c.module, c.gauge, c.area, c.where, true});
     },
     true},
    {"--updates", "N", "update cycles before drawing (default 1)",
     [](RenderOptions& o, const std::string& v) { o.updates = static_cast<int>(parse_whole(v, 0, 100000)); }},
    {"--scale", "S", "with --panel: drawn at S times its size (from 0.01; at most 8192 pixels a side, 16 megapixels)",
     [](RenderOptions& o, const std::string& v) {
         // The negated comparison also refuses NaN, which compares false with everything; isfinite
         // refuses infinity.
         o.scale = parse_number(v);
         if (!(*o.scale >= smallest_scale) || !std::isfinite(*o.scale))
             throw HostError("'" + v + "' is not a scale from 0.01 up");
     }},
    {"--light", "day|dusk|night|clock", "with --panel: in that daylight, or the clock's (default day: no lighting)",
     [](RenderOptions& o, const std::string& v) {
         // 'clock' stays as text until drawing, when draw_panel turns the aircraft's time of day
         // into daylight.
         if (v != "clock" && !daylight_named(v)) throw HostError("'" + v + "' is not day, dusk, night or clock");
         o.light = v;
     }},
};

// What only makes sense together, and what cannot be.
void check(const RenderOptions& o, const std::vector<std::string>& pictures) {
    // Each non-empty name counts as 1, so giving two of them makes 2 and is refused, like giving
    // none.
    const int kinds = !o.gauge.empty() + !o.sheet.empty() + !o.panel.empty();
    if (kinds != 1) throw UsageError("render takes one of --gauge, --sheet and --panel");
    if (o.size && o.gauge.empty()) throw UsageError("--size goes with --gauge only");
    if ((o.window || o.all_windows) && o.panel.empty()) throw UsageError("--window and --all-windows go with --panel only");
    if (o.window && o.all_windows) throw UsageError("--window N and --all-windows contradict each other");
    if ((o.scale || o.light) && o.panel.empty()) throw UsageError("--scale and --light go with --panel only");
    // The words left after the options are the pictures to write, and exactly one is needed.
    if (pictures.empty()) throw UsageError("render needs the PNG file to write");
    if (pictures.size() > 1) throw UsageError("one picture at a time: '" + pictures[0] + "' and '" + pictures[1] + "'");
}

// A render that takes more than two seconds says what it is doing, at most once a second,
// to a person at a terminal: in a log or a pipe the one line an error gives stays one line.
class Progress {
public:
    // Nothing is written when standard error is not a terminal, or in the first two seconds. After
    // that, a line goes out only if a second has passed since the last one; calls in between are
    // dropped.
    void report(const std::string& what) {
        if (!to_terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(2) || now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        std::cerr << "panelhost: " << what << "\n";
    }

private:
    // Both are set when the object is built. last_ starts at the clock's epoch, so the first
    // report after two seconds always passes the one-second test.
    bool to_terminal_ = isatty(STDERR_FILENO) == 1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

// Default stream formatting, so the error names the scale as a person would write it, for example
// 0.5 and not 0.500000.
std::string args_text(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

// A state's click names a gauge its module has, whether or not the picture shows it.
void check_state_clicks(const RenderOptions& options, HostServices& services) {
    // Each module named by a state click is loaded once, cached by name and released when the
    // check ends. Any fault is prefixed with the click's origin, the state file's line.
    std::map<std::string, std::unique_ptr<Module>> modules;
    for (const Click& c : options.clicks) {
        if (c.module.empty()) continue;
        try {
            auto found = modules.find(c.module);
            if (found == modules.end())
                found = modules.emplace(c.module, load_module_by_name(c.module, options.source, services)).first;
            const Module& module = *found->second;
            if (module.declarations().find_gauge(c.gauge) == nullptr)
                throw HostError(module.path() + " has no gauge " + quoted_text(c.gauge));
        } catch (const HostError& e) {
            throw HostError(c.origin + ": " + e.what());
        }
    }
}

// A click names a gauge that is drawn and one of its child areas; a state's click may
// name a gauge that is not drawn, and is then left out.
Gauge* clicked_gauge(Gauge* gauge, const Click& click) {
    // A missing gauge gives nullptr only for a state click; for --click it is an error. The area
    // is checked against the gauge's child areas: with 3 of them, only 0 to 2 are accepted.
    if (gauge == nullptr) {
        if (click.only_where_drawn) return nullptr;
        throw UsageError(click.origin + ": no such gauge is drawn");
    }
    if (click.area >= gauge->child_area_count())
        throw UsageError(click.origin + ": the gauge has " + std::to_string(gauge->child_area_count()) + " child areas");
    return gauge;
}

Picture draw_panel(const RenderOptions& options, HostServices& services, const Aircraft& aircraft, Progress& progress) {
    // The panel's warnings are printed but never stop the render.
    Panel panel(read_panel_config(options.panel), options.source, services);
    for (const std::string& warning : panel.warnings()) std::cerr << "panelhost: warning: " << warning << "\n";
    if (options.all_windows)
        for (const PanelWindow& window : panel.config().windows) panel.windows().open(window);
    if (options.window) {
        try {
            // An unknown window number comes back as a HostError and is turned into a usage error
            // that names the option.
            panel.windows().open(panel.config().window(*options.window));
        } catch (const HostError& e) {
            throw UsageError("--window " + std::to_string(*options.window) + ": " + e.what());
        }
    }
    // Clicks come after the windows open and before the update cycles, so the updates show their
    // effect. A ModuleFault passes on unchanged; any other HostError becomes a usage error that
    // names the click's origin.
    for (const Click& c : options.clicks) {
        if (clicked_gauge(panel.find(c.gauge), c) == nullptr) continue;
        try {
            panel.click(c.gauge, c.area, mouse_flag::left_click);
        } catch (const ModuleFault&) {
            throw;
        } catch (const HostError& e) {
            throw UsageError(c.origin + ": " + e.what());
        }
    }
    for (int i = 0; i < options.updates; ++i) panel.update();
    // A module stopped by a fault would leave a picture that is not the panel's.
    if (!panel.faults().empty()) throw HostError(panel.faults().front());
    // The scale defaults to 1, and lighting is set only when --light was given. A scale the
    // drawing refuses is reported as a usage error on --scale.
    PanelDrawing pictures(panel);
    DrawSettings drawing{.scale = options.scale.value_or(1)};
    if (options.light)
        drawing.lighting = {.daylight = *options.light == "clock" ? daylight_at(aircraft.time_of_day())
                                                                   : *daylight_named(*options.light),
                            .panel_lights = aircraft.panel_lights_on()};
    try {
        pictures.set_drawing(drawing);
    } catch (const HostError& e) {
        throw UsageError("--scale " + args_text(drawing.scale) + ": " + e.what());
    }
    pictures.on_progress([&](const std::string& what) { progress.report("drawing " + what); });
    // --window draws that window alone; otherwise the screen is drawn, with every window when
    // --all-windows was given.
    return options.window ? pictures.draw_window(*options.window) : pictures.draw_screen(options.all_windows);
}

// The module name is the sheet's, or the --gauge text before its first '!'. Every gauge starts
// before any click, and each update cycle updates the gauges in declaration order.
Picture draw_gauges(const RenderOptions& options, HostServices& services) {
    const bool sheet = !options.sheet.empty();
    const std::size_t bang = options.gauge.find('!');
    const std::unique_ptr<Module> module =
        load_module_by_name(sheet ? options.sheet : options.gauge.substr(0, bang), options.source, services);
    BitmapLibrary bitmaps(*module);
    std::vector<Gauge> gauges;
    if (sheet) {
        for (const GaugeDecl& decl : module->declarations().gauges) gauges.emplace_back(*module, decl, services);
    } else {
        gauges.emplace_back(*module, options.gauge.substr(bang + 1), services);
    }
    for (Gauge& gauge : gauges) gauge.start();
    for (const Click& c : options.clicks) {
        Gauge* found = nullptr;
        for (Gauge& gauge : gauges)
            if (gauge.declaration().name == c.gauge) found = &gauge;
        // Among gauges with the same name, the last one found takes the click.
        if (Gauge* clicked = clicked_gauge(found, c)) clicked->click(c.area, mouse_flag::left_click);
    }
    for (int i = 0; i < options.updates; ++i)
        for (Gauge& gauge : gauges) gauge.update();
    if (sheet) {
        std::vector<SheetEntry> entries;
        for (const Gauge& gauge : gauges) entries.push_back({&gauge, &bitmaps});
        return draw_contact_sheet(entries);
    }
    const Gauge& gauge = gauges.front();
    // --size wins over the gauge's own size. Without either one there is nothing to size the
    // picture by, so the render stops with an error.
    const auto size = options.size ? options.size : gauge_size(gauge, bitmaps);
    if (!size)
        throw HostError(module->path() + ": gauge '" + gauge.declaration().name +
                        "' has no background bitmap to take its size from; give --size");
    Picture picture(size->width, size->height);
    draw_gauge_at(picture.context().get(), gauge, bitmaps, 0, 0, size);
    return picture;
}

}  // namespace

void describe_render_options(std::ostream& out) {
    describe_options<RenderOptions>(out, render_options);
}

// Steps run in this order: parse, check, tokens, state clicks, drawing, writing. Tokens are stored
// before any module loads, so the gauges start with them.
void run_render_command(const std::vector<std::string>& args, std::ostream& out) {
    RenderOptions options;
    const std::vector<std::string> pictures = parse_options<RenderOptions>("render", args, render_options, options);
    check(options, pictures);
    HostServices services;
    Aircraft aircraft(services);
    // A token whose value value_fault refuses stops the render with the option or state line it
    // came from; an empty reason means the value is accepted.
    for (const StateToken& t : options.tokens) {
        if (const std::string why = TokenStore::value_fault(t.token, t.value); !why.empty())
            throw HostError(t.where + ": " + why);
        services.tokens.set(t.token, t.value);
        aircraft.hold(t.token);
    }
    check_state_clicks(options, services);
    Progress progress;
    const Picture picture =
        options.panel.empty() ? draw_gauges(options, services) : draw_panel(options, services, aircraft, progress);
    // The writer reports rows written against rows in all, and Progress limits how often that
    // appears.
    write_png(picture, pictures[0], PngCompression::shipped, [&](int written, int rows) {
        progress.report("writing " + pictures[0] + ": " + std::to_string(written) + " of " + std::to_string(rows) + " rows");
    });
    out << "wrote " << pictures[0] << " (" << picture.width() << " x " << picture.height() << ")\n";
}

}  // namespace host
