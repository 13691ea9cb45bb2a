#include "host/cli/render_command.h"

#include <charconv>
#include <chrono>
#include <sstream>
#include <cmath>
#include <iostream>

#include "host/aircraft/aircraft.h"
#include "host/formats/host_error.h"
#include "host/drawing/panel_render.h"
#include "host/drawing/picture_files.h"

namespace host {

const char* const render_usage =
    "       panelhost render [OPTIONS] --gauge MODULE!GAUGE [--size WxH] OUT.png\n"
    "       panelhost render [OPTIONS] --sheet MODULE OUT.png\n"
    "       panelhost render [OPTIONS] --panel PANEL.cfg [--window N | --all-windows] OUT.png\n"
    "                                       draw one gauge, every gauge of a module, or a panel's\n"
    "                                       visible windows (or one, or all) after the updates\n"
    "         --modules DIR                 where MODULE.gau (natively MODULE.so) is (default out/modules)\n"
    "         --set TOKEN=VALUE             a host token's value before the gauges start (repeatable)\n"
    "         --click GAUGE:AREA            a left click on the gauge's child area AREA after the start (repeatable)\n"
    "         --updates N                   update cycles before drawing (default 1)\n"
    "         --scale S                     a panel drawn at S times its size (default 1, from 0.01),\n"
    "                                       at most 8192 pixels a side and 16 megapixels\n"
    "         --light day|dusk|night|clock  a panel in that daylight, or in the daylight of the clock's\n"
    "                                       time of day (default day: no lighting at all)\n";

namespace {

struct Click {
    std::string gauge;
    std::size_t area;
};

struct RenderOptions {
    ModuleSource source;
    std::vector<std::pair<std::uint32_t, double>> tokens;
    std::vector<Click> clicks;
    int updates = 1;
    std::string gauge, sheet, panel, out;
    std::optional<PixelSize> size;
    std::optional<int> window;
    bool all_windows = false;
    std::optional<double> scale;
    std::optional<std::string> light;
};

template <typename Number, typename... Base>
Number parse(std::string_view word, const std::string& what, Base... base) {
    Number value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base...);
    if (word.empty() || error != std::errc() || end != word.data() + word.size())
        throw HostError(what + ": '" + std::string(word) + "' is not a number");
    return value;
}

// Decimal, or hexadecimal after 0x (packed decimal digits read best that way).
double parse_value(std::string_view word, const std::string& what) {
    if (word.starts_with("0x")) return static_cast<double>(parse<std::uint32_t>(word.substr(2), what, 16));
    return parse<double>(word, what);
}

RenderOptions parse_options(const std::vector<std::string>& args) {
    RenderOptions options;
    auto next = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw HostError(args[i] + " needs a value");
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--modules") options.source.module_dir = next(i);
        else if (word == "--updates") options.updates = parse<int>(next(i), "--updates");
        else if (word == "--gauge") options.gauge = next(i);
        else if (word == "--sheet") options.sheet = next(i);
        else if (word == "--panel") options.panel = next(i);
        else if (word == "--window") options.window = parse<int>(next(i), "--window");
        else if (word == "--all-windows") options.all_windows = true;
        else if (word == "--scale") {
            options.scale = parse<double>(next(i), "--scale");
            if (!(*options.scale >= smallest_scale) || !std::isfinite(*options.scale))
                throw HostError("--scale takes a number from 0.01 up, not '" + args[i] + "'");
        } else if (word == "--light") {
            options.light = next(i);
            if (*options.light != "clock" && !daylight_named(*options.light))
                throw HostError("--light takes day, dusk, night or clock, not '" + *options.light + "'");
        }
        else if (word == "--set") {
            const std::string& setting = next(i);
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos) throw HostError("--set takes TOKEN=VALUE, not '" + setting + "'");
            const std::string_view text = setting;
            options.tokens.emplace_back(parse<std::uint32_t>(text.substr(0, equals), "--set token"),
                                        parse_value(text.substr(equals + 1), "--set value"));
        } else if (word == "--click") {
            const std::string& click = next(i);
            const std::size_t colon = click.rfind(':');
            if (colon == std::string::npos) throw HostError("--click takes GAUGE:AREA, not '" + click + "'");
            options.clicks.push_back({click.substr(0, colon),
                                      parse<std::size_t>(std::string_view(click).substr(colon + 1), "--click area")});
        } else if (word == "--size") {
            const std::string& size = next(i);
            const std::size_t x = size.find('x');
            if (x == std::string::npos) throw HostError("--size takes WIDTHxHEIGHT, not '" + size + "'");
            const std::string_view text = size;
            options.size = PixelSize{parse<int>(text.substr(0, x), "--size"), parse<int>(text.substr(x + 1), "--size")};
            if (options.size->width <= 0 || options.size->height <= 0 || options.size->width > 16384 ||
                options.size->height > 16384)
                throw HostError("--size " + size + " is not a picture size");
        } else if (word.starts_with("--")) {
            throw HostError("unknown option " + word);
        } else {
            if (!options.out.empty()) throw HostError("one picture at a time: '" + options.out + "' and '" + word + "'");
            options.out = word;
        }
    }
    const int kinds = !options.gauge.empty() + !options.sheet.empty() + !options.panel.empty();
    if (kinds != 1) throw HostError("render takes one of --gauge, --sheet and --panel");
    if (options.out.empty()) throw HostError("render needs the PNG file to write");
    if (options.updates < 0 || options.updates > 100000) throw HostError("--updates takes 0 to 100000");
    if ((options.scale || options.light) && options.panel.empty()) throw HostError("--scale and --light draw a --panel");
    return options;
}

// A render that takes more than two seconds says what it is doing, at most once a second.
class Progress {
public:
    void report(const std::string& what) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(2) || now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        std::cerr << "panelhost: " << what << "\n";
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

std::string args_text(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

// A click on a gauge that is not drawn (a panel gauge its module lacks) is left out.
void click(Gauge* gauge, const Click& click) {
    if (gauge == nullptr) {
        std::cerr << "panelhost: --click " << click.gauge << ":" << click.area << ": no such gauge is drawn; left out\n";
        return;
    }
    gauge->click(click.area, mouse_flag::left_click);
}

}  // namespace

void run_render_command(const std::vector<std::string>& args, std::ostream& out) {
    const RenderOptions options = parse_options(args);
    Progress progress;
    HostServices services;
    Aircraft aircraft(services);
    for (const auto& [token, value] : options.tokens) {
        if (const std::string why = TokenStore::value_fault(token, value); !why.empty()) throw HostError("--set: " + why);
        services.tokens.set(token, value);
        aircraft.hold(token);
    }

    std::optional<Picture> picture;
    if (!options.panel.empty()) {
        Panel panel(read_panel_config(options.panel), options.source, services);
        for (const std::string& warning : panel.warnings()) std::cerr << "panelhost: " << warning << "\n";
        for (const Click& c : options.clicks) click(panel.find(c.gauge), c);
        for (int i = 0; i < options.updates; ++i) panel.update();
        DrawSettings drawing{.scale = options.scale.value_or(1)};
        if (options.light)
            drawing.lighting = {.daylight = *options.light == "clock" ? daylight_at(aircraft.time_of_day())
                                                                       : *daylight_named(*options.light),
                                .panel_lights = aircraft.panel_lights_on()};
        try {
            panel.set_drawing(drawing);
        } catch (const HostError& e) {
            throw HostError("--scale " + args_text(drawing.scale) + ": " + e.what());
        }
        panel.on_progress([&](const std::string& what) { progress.report("drawing " + what); });
        picture = options.window ? panel.draw_window(*options.window) : panel.draw_screen(options.all_windows);
    } else {
        const bool sheet = !options.sheet.empty();
        const std::size_t bang = options.gauge.find('!');
        if (!sheet && bang == std::string::npos) throw HostError("--gauge takes MODULE!GAUGE, not '" + options.gauge + "'");
        LoadedModule loaded =
            load_module_by_name(sheet ? options.sheet : options.gauge.substr(0, bang), options.source, services);
        std::vector<Gauge> gauges;
        if (sheet) {
            for (const GaugeDecl& decl : loaded.module->declarations().gauges)
                gauges.emplace_back(*loaded.module, decl, services);
        } else {
            gauges.emplace_back(*loaded.module, options.gauge.substr(bang + 1), services);
        }
        for (Gauge& gauge : gauges) gauge.start();
        for (const Click& c : options.clicks) {
            Gauge* found = nullptr;
            for (Gauge& gauge : gauges)
                if (gauge.declaration().name == c.gauge) found = &gauge;
            click(found, c);
        }
        for (int i = 0; i < options.updates; ++i)
            for (Gauge& gauge : gauges) gauge.update();
        if (sheet) {
            std::vector<SheetEntry> entries;
            for (const Gauge& gauge : gauges) entries.push_back({&gauge, loaded.bitmaps.get()});
            picture = draw_contact_sheet(entries);
        } else {
            const Gauge& gauge = gauges.front();
            const auto size = options.size ? options.size : gauge_size(gauge, *loaded.bitmaps);
            if (!size) throw HostError(loaded.module->path() + ": gauge '" + gauge.declaration().name +
                                       "' has no background bitmap to take its size from; give --size");
            picture.emplace(size->width, size->height);
            draw_gauge_at(picture->context().get(), gauge, *loaded.bitmaps, 0, 0, size);
        }
    }
    write_png(*picture, options.out, PngCompression::shipped, [&](int written, int rows) {
        progress.report("writing " + options.out + ": " + std::to_string(written) + " of " + std::to_string(rows) + " rows");
    });
    out << "wrote " << options.out << " (" << picture->width() << " x " << picture->height() << ")\n";
}

}  // namespace host
