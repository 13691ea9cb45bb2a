#include "tools/art_generator/panel_backgrounds.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/formats/panel_config.h"
#include "tools/art_generator/canvas.h"
#include "tools/art_generator/picture.h"

namespace fs = std::filesystem;

namespace art {

namespace {

constexpr double pi = 3.14159265358979323846;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    Point centre() const { return {x + w / 2, y + h / 2}; }
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool overlaps(const Box& o) const { return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom(); }
};

// What is painted on one window, and the gauges it must keep clear of.
struct Window {
    const host::PanelWindow& config;
    cairo_t* cr;
    std::vector<std::pair<std::string, Box>> gauges;  // by gauge name, as placed

    const Box* gauge(std::string_view name) const {
        for (const auto& [gauge_name, box] : gauges)
            if (gauge_name == name) return &box;
        return nullptr;
    }
    // Labels and placards lie on the panel itself, where no gauge covers them.
    void check_clear(const Box& painted, const std::string& what) const {
        if (painted.x < 0 || painted.y < 0 || painted.right() > config.width || painted.bottom() > config.height)
            throw std::runtime_error("window " + std::to_string(config.number) + ": " + what + " runs off the window");
        for (const auto& [name, box] : gauges)
            if (painted.overlaps(box))
                throw std::runtime_error("window " + std::to_string(config.number) + ": " + what + " lies under gauge " +
                                         name);
    }
};

Colour colour_of(std::uint32_t rgb_value) {
    return rgb(static_cast<int>(rgb_value >> 16 & 0xFF), static_cast<int>(rgb_value >> 8 & 0xFF),
               static_cast<int>(rgb_value & 0xFF));
}

const Colour label_paint = rgb(232, 230, 218);
const Colour placard_face = rgb(26, 27, 28);

// The label font: condensed bold capitals, as the panel's engraved legends; a size
// smaller on the switch panel, where the toggles stand close.
constexpr double label_size = 8;
constexpr double small_label_size = 7.2;
constexpr double line_height = 9;

Box text_box(cairo_t* cr, double size, Point at, const std::string& s) {
    const Point ink = text_size(cr, Font::condensed_bold, size, s);
    return {at.x - ink.x / 2 - 1, at.y - ink.y / 2 - 1, ink.x + 2, ink.y + 2};
}

// Lines of a label centred on x, the first line's middle at y.
void label(Window& w, double x, double y, std::initializer_list<const char*> lines, const std::string& what) {
    const double size = w.config.ident == "SWITCH_PANEL" ? small_label_size : label_size;
    double line_y = y;
    for (const char* line : lines) {
        w.check_clear(text_box(w.cr, size, {x, line_y}, line), what);
        text(w.cr, Font::condensed_bold, size, {x, line_y}, line, label_paint);
        line_y += line_height;
    }
}

// A label under a gauge, its first line `gap` below the gauge's box.
void label_under(Window& w, std::string_view gauge, std::initializer_list<const char*> lines, double gap = 8) {
    if (const Box* box = w.gauge(gauge)) label(w, box->centre().x, box->bottom() + gap, lines, "the label of " + std::string(gauge));
}

// The panel's paint: the window's colour, a fine even grain, lighter toward the top, and a
// bevel round the edge.
void panel_texture(cairo_t* cr, const host::PanelWindow& window) {
    const Colour base = colour_of(window.background_rgb);
    cairo_pattern_t* light = cairo_pattern_create_linear(0, 0, 0, window.height);
    const Colour top = mix(base, rgb(255, 255, 255), 0.05), low = mix(base, rgb(8, 8, 8), 0.08);
    cairo_pattern_add_color_stop_rgb(light, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(light, 1, low.r, low.g, low.b);
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);

    // The grain: a fixed hash of each pixel, so the same drawing gives the same bytes.
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < window.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < window.width; ++x) {
            std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            const int grain = static_cast<int>(h >> 29) - 4;  // -4 to 3
            std::uint32_t pixel = row[x] & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
                pixel |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(row[x] >> shift & 0xFF) + grain, 12, 255))
                         << shift;
            row[x] = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);

    cairo_rectangle(cr, 1, 1, window.width - 2, window.height - 2);
    stroke(cr, mix(base, rgb(255, 255, 255), 0.18), 2);
    cairo_move_to(cr, 0, window.height - 1);
    cairo_line_to(cr, window.width - 1, window.height - 1);
    cairo_line_to(cr, window.width - 1, 0);
    stroke(cr, mix(base, rgb(8, 8, 8), 0.45), 2);
}

// Screws near the corners, where no gauge covers them.
void corner_screws(Window& w) {
    const double in = 9;
    for (const Point p : {Point{in, in}, Point{w.config.width - in, in}, Point{in, w.config.height - in},
                          Point{w.config.width - in, w.config.height - in}}) {
        const Box room{p.x - 6, p.y - 6, 12, 12};
        if (std::none_of(w.gauges.begin(), w.gauges.end(), [&](const auto& g) { return g.second.overlaps(room); }))
            screw(w.cr, p, 4.5);
    }
}

// A recess in the panel: a dark plate with a soft lit lower edge.
void recess(cairo_t* cr, const Box& b, double radius) {
    rounded_rectangle(cr, b.x, b.y, b.w, b.h, radius);
    fill(cr, rgb(30, 31, 32));
    rounded_rectangle(cr, b.x + 1.5, b.y + 1.5, b.w - 3, b.h - 3, std::max(0.0, radius - 1.5));
    cairo_pattern_t* p = cairo_pattern_create_linear(b.x, b.y, b.x, b.bottom());
    cairo_pattern_add_color_stop_rgb(p, 0, 0.07, 0.07, 0.08);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.17, 0.17, 0.18);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The primer: a plunger with a T-grip of black bakelite on a chrome boss, in its recess.
void primer(cairo_t* cr, const Box& b) {
    recess(cr, b, 5);
    const Point c = b.centre();
    knob(cr, c, std::min(b.w, b.h) * 0.36, paint::metal, 0);
    rounded_rectangle(cr, b.x + 4, c.y - 6, b.w - 8, 12, 6);
    cairo_pattern_t* grip = cairo_pattern_create_linear(0, c.y - 6, 0, c.y + 6);
    cairo_pattern_add_color_stop_rgb(grip, 0, 0.36, 0.36, 0.38);
    cairo_pattern_add_color_stop_rgb(grip, 0.45, 0.12, 0.12, 0.13);
    cairo_pattern_add_color_stop_rgb(grip, 1, 0.05, 0.05, 0.06);
    cairo_set_source(cr, grip);
    cairo_fill(cr);
    cairo_pattern_destroy(grip);
    disc(cr, c, 3, paint::metal);
}

// The exit handle: a red pull handle in a recess edged with yellow and black stripes.
void exit_handle(cairo_t* cr, const Box& b) {
    cairo_save(cr);
    rounded_rectangle(cr, b.x, b.y, b.w, b.h, 4);
    cairo_clip(cr);
    set_colour(cr, paint::yellow);
    cairo_paint(cr);
    for (double s = -b.h; s < b.w; s += 10) {
        cairo_move_to(cr, b.x + s, b.bottom());
        cairo_line_to(cr, b.x + s + 5, b.bottom());
        cairo_line_to(cr, b.x + s + 5 + b.h, b.y);
        cairo_line_to(cr, b.x + s + b.h, b.y);
        cairo_close_path(cr);
    }
    fill(cr, rgb(24, 24, 24));
    cairo_restore(cr);
    const Box inner{b.x + 6, b.y + 6, b.w - 12, b.h - 12};
    recess(cr, inner, 3);
    // The handle: a bar across the recess on two posts.
    const Point c = inner.centre();
    disc(cr, {inner.x + 7, c.y}, 4, paint::metal);
    disc(cr, {inner.right() - 7, c.y}, 4, paint::metal);
    rounded_rectangle(cr, inner.x + 3, c.y - 7, inner.w - 6, 14, 7);
    cairo_pattern_t* red = cairo_pattern_create_linear(0, c.y - 7, 0, c.y + 7);
    cairo_pattern_add_color_stop_rgb(red, 0, 0.95, 0.35, 0.30);
    cairo_pattern_add_color_stop_rgb(red, 0.5, 0.80, 0.12, 0.10);
    cairo_pattern_add_color_stop_rgb(red, 1, 0.45, 0.05, 0.05);
    cairo_set_source(cr, red);
    cairo_fill(cr);
    cairo_pattern_destroy(red);
}

// A trim wheel seen edge on through a slot in a metal frame: a knurled rim, lit as a
// cylinder, bright enough to stand out from the dark panel.
void trim_wheel(cairo_t* cr, const Box& b) {
    plate(cr, b.x, b.y, b.w, b.h, 4, paint::metal);
    const Box slot{b.x + 4, b.y + 4, b.w - 8, b.h - 8};
    rounded_rectangle(cr, slot.x, slot.y, slot.w, slot.h, 2);
    fill(cr, rgb(22, 22, 24));
    const Box rim{slot.x + 2, slot.y + 2, slot.w - 4, slot.h - 4};
    cairo_pattern_t* cylinder = cairo_pattern_create_linear(0, rim.y, 0, rim.bottom());
    cairo_pattern_add_color_stop_rgb(cylinder, 0, 0.34, 0.34, 0.36);
    cairo_pattern_add_color_stop_rgb(cylinder, 0.45, 0.66, 0.67, 0.69);
    cairo_pattern_add_color_stop_rgb(cylinder, 0.55, 0.72, 0.73, 0.75);
    cairo_pattern_add_color_stop_rgb(cylinder, 1, 0.34, 0.34, 0.36);
    cairo_rectangle(cr, rim.x, rim.y, rim.w, rim.h);
    cairo_set_source(cr, cylinder);
    cairo_fill(cr);
    cairo_pattern_destroy(cylinder);
    // Ridges closer together toward the ends, as on a turning wheel seen from the front.
    for (int i = -20; i <= 20; ++i) {
        const double y = rim.centre().y + rim.h / 2 * std::sin(i / 21.0 * pi / 2);
        cairo_move_to(cr, rim.x, y);
        cairo_line_to(cr, rim.right(), y);
        stroke(cr, rgb(30, 30, 32), 1.2);
    }
    // The white mark of neutral on the rim.
    cairo_rectangle(cr, rim.x, rim.centre().y - 1.5, rim.w, 3);
    fill(cr, paint::marking);
}

// The rudder trim: a small knurled metal knob with its mark.
void rudder_trim_knob(cairo_t* cr, const Box& b) {
    const Point c = b.centre();
    disc(cr, c, b.w / 2, rgb(22, 22, 24));
    knob(cr, c, b.w / 2 - 1, paint::metal, 16);
    cairo_move_to(cr, c.x, c.y - b.w / 2 + 2);
    cairo_line_to(cr, c.x, c.y - 1);
    stroke(cr, rgb(22, 22, 24), 2);
}

// A placard: light lettering on a dark plate with a screw at each end.
void placard(Window& w, const Box& b, std::initializer_list<const char*> lines, const std::string& what) {
    w.check_clear(b, what);
    plate(w.cr, b.x, b.y, b.w, b.h, 3, placard_face);
    screw(w.cr, {b.x + 6, b.centre().y}, 2.5);
    screw(w.cr, {b.right() - 6, b.centre().y}, 2.5);
    double y = b.y + b.h / 2 - (static_cast<double>(lines.size()) - 1) * 5.5;
    for (const char* line : lines) {
        text(w.cr, Font::condensed_bold, 8.5, {b.centre().x, y}, line, label_paint);
        y += 11;
    }
}

// An arrow head pointing up (dy -1) or down (dy 1) at p.
void arrow(cairo_t* cr, Point p, double dy) {
    cairo_move_to(cr, p.x - 4, p.y - 2.5 * dy);
    cairo_line_to(cr, p.x + 4, p.y - 2.5 * dy);
    cairo_line_to(cr, p.x, p.y + 2.5 * dy);
    cairo_close_path(cr);
    fill(cr, label_paint);
}

void switch_panel(Window& w) {
    // Up is on: ZAP over every toggle, its name under it.
    for (const auto& [name, box] : w.gauges)
        if (name.starts_with("Spinac_") && name != "Spinac_hlavni")
            label(w, box.centre().x, box.y - 7, {"ZAP"}, "ZAP over " + name);
    label_under(w, "Spinac_hlavni", {"HLAVNÍ"});
    label_under(w, "Spinac_baterie", {"BATERIE"}, 12);
    label_under(w, "Spinac_generator", {"GENERÁTOR"}, 12);
    label_under(w, "Spinac_pristroje", {"PŘÍSTROJE"}, 12);
    label_under(w, "Spinac_menic", {"MĚNIČ"}, 12);
    label_under(w, "Spinac_radio", {"RADIO"}, 12);
    label_under(w, "Spinac_starter", {"SPOUŠTĚČ"}, 12);
    label_under(w, "Spinac_pitot", {"OHŘEV", "PITOTU"});
    label_under(w, "Spinac_landlight", {"PŘISTÁV.", "SVĚTLO"});
    label_under(w, "Spinac_taxilight", {"POJÍŽD.", "SVĚTLO"});
    label_under(w, "Spinac_strobelight", {"MAJÁK"}, 12);
    label_under(w, "Spinac_osvetleni", {"OSVĚTLENÍ"}, 12);
}

void main_panel(Window& w) {
    if (const Box* b = w.gauge("Nastrik")) primer(w.cr, *b);
    if (const Box* b = w.gauge("ExitOpen")) exit_handle(w.cr, *b);
    label_under(w, "Nastrik", {"NÁSTŘIK"});
    label_under(w, "ExitOpen", {"DVEŘE"});
    label_under(w, "Magneta", {"MAGNETA"}, 7);
    label_under(w, "Starter", {"SPOUŠTĚČ"});
    label_under(w, "Panel_spinace", {"SPÍNAČE"});
    label_under(w, "Panel_stred", {"STŘED"});
    label_under(w, "Kontrolka_generator", {"DOBÍJENÍ"}, 6);
    label_under(w, "Kontrolka_pitot", {"PITOT"}, 6);
    label_under(w, "Kontrola pitot", {"ZKOUŠKA"}, 6);
    label_under(w, "Kontrolka_minpal_L", {"REZERVA L"}, 6);
    label_under(w, "Kontrolka_minpal_P", {"REZERVA P"}, 6);
    // The classic module has no turn indicator of its own: its attitude indicator carries
    // the turn pointer and ball, and a blank plate fills the hole.
    if (const Box* blank = w.gauge("mask"))
        label(w, blank->centre().x, blank->bottom() + 9, {"ZATÁČKOMĚR", "V UMĚLÉM HORIZONTU"}, "the blank's placard");
    placard(w, {470, 540, 380, 52},
            {"RYCHLOSTI km/h:  ZVEDNOUT PŘÍĎ 80  ·  VZLET 110", "STOUPÁNÍ 140  ·  PŘIBLÍŽENÍ 130 (KLAPKY 3)",
             "PŘED SPOUŠTĚNÍM: KOMPRESOR ZAP, NÁSTŘIK 2×"},
            "the speeds placard");
    corner_screws(w);
}

void centre_panel(Window& w) {
    if (const Box* b = w.gauge("Vyvazeni_ovl")) {
        trim_wheel(w.cr, *b);
        arrow(w.cr, {b->centre().x, b->y - 7}, -1);
        arrow(w.cr, {b->centre().x, b->bottom() + 7}, 1);
    }
    label_under(w, "Vyvazeni_ovl", {"VYVÁŽENÍ"}, 18);
    if (const Box* b = w.gauge("Smerove_vyvazeni_ovl")) {
        rudder_trim_knob(w.cr, *b);
        label(w, b->x + 3, b->bottom() + 8, {"L"}, "the rudder trim's L");
        label(w, b->right() - 3, b->bottom() + 8, {"P"}, "the rudder trim's P");
    }
    label_under(w, "Smes", {"SMĚS"}, 8);
    label_under(w, "Vetrani", {"VĚTRÁNÍ"}, 8);
    label_under(w, "Brzda", {"DRŽET"}, 8);
    placard(w, {345, 372, 122, 42}, {"PALIVO BA 96", "NÁDRŽE 2 × 75 l"}, "the fuel placard");
    corner_screws(w);
}

Palettised draw_background(const host::PanelWindow& window) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window.width, window.height);
    cairo_t* cr = cairo_create(surface);
    Window w{window, cr, {}};
    for (const host::PanelGauge& g : window.gauges)
        if (g.width && g.height) w.gauges.emplace_back(g.gauge, Box{double(g.x), double(g.y), double(*g.width), double(*g.height)});
    panel_texture(cr, window);
    if (window.ident == "SWITCH_PANEL") switch_panel(w);
    else if (window.ident == "MAIN_PANEL") main_panel(w);
    else if (window.ident == "CENTRE_PANEL") centre_panel(w);
    else throw std::runtime_error("window " + std::to_string(window.number) + ": no background for ident " + window.ident);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("window " + std::to_string(window.number) + ": " + cairo_status_to_string(status));
    }
    const Picture picture = finish(surface, colour_of(window.background_rgb));
    cairo_surface_destroy(surface);
    for (const Rgb8& c : picture.pixels)
        if (c == Rgb8{0, 0, 0}) throw std::runtime_error("window " + std::to_string(window.number) + ": pure black in the background");
    return palettise(picture);
}

}  // namespace

int write_panel_backgrounds(const fs::path& root) {
    int written = 0;
    for (const char* cfg : {"panel/panel.cfg", "panel/classic/panel.cfg"}) {
        const host::PanelConfig config = host::read_panel_config((root / cfg).string());
        for (const host::PanelWindow& window : config.windows) {
            if (window.file.empty()) continue;
            const std::vector<std::uint8_t> bytes = bmp_file(draw_background(window));
            const fs::path path = (root / cfg).parent_path() / window.file;
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error("cannot write " + path.string());
            ++written;
        }
    }
    return written;
}

}  // namespace art
