/*
 * Implements the cairo drawing helpers for the gauge art. It loads fonts through FreeType into
 * shared file-scope faces, places text by its ink box, builds dials that map a value to a screen
 * angle, and draws furniture from arcs and gradients. load_fonts must run before any text call,
 * because select_font indexes cairo_faces by the Font value; release_fonts then tears down the
 * cairo faces, cairo's caches, and the FreeType faces and library, in that order. tick, ticks,
 * numeral and band place their marks through Dial::at, so scale art follows the same angle
 * function as the needle.
 */
#include "tools/art_generator/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace art {

namespace {

constexpr double pi = 3.14159265358979323846;
double radians(double degrees) { return degrees * pi / 180.0; }

// The order must match the Font enum, since select_font indexes this array by
// static_cast<int>(font): sans is 0 and mono_bold is 4.
const char* const font_files[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};
constexpr int font_count = sizeof font_files / sizeof font_files[0];

// Null until load_fonts runs. cairo_faces[i] wraps ft_faces[i], so each FreeType face must outlive
// its cairo face.
FT_Library freetype = nullptr;
FT_Face ft_faces[font_count] = {};
cairo_font_face_t* cairo_faces[font_count] = {};

// text and text_size call this inside a cairo_save/cairo_restore pair, so the face, size and
// options do not stay on the caller's context.
void select_font(cairo_t* cr, Font font, double size) {
    cairo_set_font_face(cr, cairo_faces[static_cast<int>(font)]);
    cairo_set_font_size(cr, size);
    // No hinting: glyph shapes then depend on the font file alone.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Folds an angle difference into (-180, 180]. For example, 350 becomes -10 and -180 becomes 180.
double wrap180(double d) {
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    return d;
}

}  // namespace

// Blends each channel linearly and does not clamp t. t = 0 gives a, and t = 0.45 moves 45% of the
// way toward b.
Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void set_colour(cairo_t* cr, Colour c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// cairo_fill consumes the current path, so callers start a fresh shape after this call.
void fill(cairo_t* cr, Colour c) {
    set_colour(cr, c);
    cairo_fill(cr);
}

void stroke(cairo_t* cr, Colour c, double width) {
    set_colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void load_fonts() {
    if (FT_Init_FreeType(&freetype) != 0) throw std::runtime_error("cannot start FreeType");
    for (int i = 0; i < font_count; ++i) {
        if (FT_New_Face(freetype, font_files[i], 0, &ft_faces[i]) != 0)
            throw std::runtime_error(std::string("cannot load the font ") + font_files[i] +
                                     " (Debian package fonts-dejavu-core)");
        // Load flags 0 keep FreeType's default loading; the cairo face refers to ft_faces[i]
        // rather than owning it.
        cairo_faces[i] = cairo_ft_font_face_create_for_ft_face(ft_faces[i], 0);
    }
}

void release_fonts() {
    for (int i = 0; i < font_count; ++i) {
        cairo_font_face_destroy(cairo_faces[i]);
        cairo_faces[i] = nullptr;
    }
    // cairo keeps font faces in caches until it is told to let them go.
    cairo_debug_reset_static_data();
    // The FreeType faces are released only after the cairo faces and cairo's caches have let go of
    // them.
    for (int i = 0; i < font_count; ++i) FT_Done_Face(ft_faces[i]);
    FT_Done_FreeType(freetype);
}

// Extents are measured before the translate and rotate, so they are in unrotated font units.
// Rotating after the translate turns the text about the anchor point.
void text(cairo_t* cr, Font font, double size, Point at, const std::string& s, Colour c, double rotation) {
    cairo_save(cr);
    select_font(cr, font, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, radians(rotation));
    // Offsets by the bearing and half the ink box so the ink's centre lands on the origin. For
    // example, x_bearing 1 and width 20 start the pen at -11, and the ink spans -10 to 10.
    cairo_move_to(cr, -e.x_bearing - e.width / 2, -e.y_bearing - e.height / 2);
    cairo_text_path(cr, s.c_str());
    fill(cr, c);
    cairo_restore(cr);
}

// Returns the ink box, not the advance width, so it matches how text centres a string.
Point text_size(cairo_t* cr, Font font, double size, const std::string& s) {
    cairo_save(cr);
    select_font(cr, font, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_restore(cr);
    return {e.width, e.height};
}

// Since y grows downward, positive angles run clockwise on screen. A radius of 0 returns the
// pivot.
Point Dial::at(double value, double radius) const {
    const double a = radians(angle(value));
    return {pivot.x + radius * std::cos(a), pivot.y + radius * std::sin(a)};
}

Dial table_dial(Point pivot, std::vector<TablePoint> table) {
    // Continuous bearings: each step takes the shorter arc from the one before.
    std::vector<double> bearings;
    // Table points are pixels, like the pivot: both are taken at their pixel's centre.
    for (const TablePoint& p : table) {
        const double b = std::atan2(p.y + 0.5 - pivot.y, p.x + 0.5 - pivot.x) * 180.0 / pi;
        // Unwraps the bearings so that each one follows the shorter arc from the one before. Raw
        // bearings 170 then -170 differ by -340, which wrap180 turns into 20, so the second
        // bearing becomes 190.
        bearings.push_back(bearings.empty() ? b : bearings.back() + wrap180(b - bearings.back()));
    }
    // The lambda owns the moved table and bearings. It reads front and back, so it expects a
    // nonempty table.
    return {pivot, [table = std::move(table), bearings = std::move(bearings)](double v) {
                // The direction comes from the first and last values only; before means earlier in
                // that direction.
                const bool ascending = table.back().value > table.front().value;
                auto before = [&](double a, double b) { return ascending ? a < b : a > b; };
                // Values at or before the first point clamp to the first bearing.
                if (!before(table.front().value, v)) return bearings.front();
                for (std::size_t i = 1; i < table.size(); ++i) {
                    // Finds the first point the value has not passed and interpolates from the
                    // previous point. For values 0, 10, 20 with bearings 100, 130, 190, the value
                    // 15 stops at i = 2 with t = 0.5, giving 160.
                    if (!before(table[i].value, v)) {
                        const double span = table[i].value - table[i - 1].value;
                        // Equal neighbouring values would divide by zero; t = 1 takes the later
                        // bearing instead.
                        const double t = span == 0 ? 1.0 : (v - table[i - 1].value) / span;
                        return bearings[i - 1] + t * (bearings[i] - bearings[i - 1]);
                    }
                }
                // Values past the last point clamp to the last bearing.
                return bearings.back();
            }};
}

Dial table_dial(PixelPoint pivot, std::span<const NonlinearityPoint> table) {
    std::vector<TablePoint> points;
    for (const NonlinearityPoint& p : table) points.push_back({double(p.x), double(p.y), p.value});
    // px adds the half pixel to the pivot, and the other overload adds it to each table point.
    return table_dial(px(pivot), std::move(points));
}

Dial formula_dial(Point pivot, double drawn_direction, double degrees_per_unit, double offset) {
    // Captures by value and does not clamp. With drawn_direction -90 and 2 degrees per unit, the
    // value 45 points at 0, to the right.
    return {pivot, [=](double v) { return drawn_direction + v * degrees_per_unit + offset; }};
}

void tick(cairo_t* cr, const Dial& d, double value, double r_in, double r_out, double width, Colour c) {
    const Point a = d.at(value, r_in), b = d.at(value, r_out);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    // A butt cap ends the mark exactly at r_in and r_out; the cap setting stays on the context
    // afterwards.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    stroke(cr, c, width);
}

void ticks(cairo_t* cr, const Dial& d, double from, double to, double step, double r_in, double r_out,
           double width, Colour c) {
    // Rounding the count keeps the last mark despite floating error. For 0 to 1 in steps of 0.1, n
    // is 10, giving 11 marks. Each value is from + i * step, so no error accumulates.
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i) tick(cr, d, from + i * step, r_in, r_out, width, c);
}

void numeral(cairo_t* cr, const Dial& d, double value, double radius, const std::string& label, Font font,
             double size, Colour c) {
    // The label is centred by its ink on the point and is not rotated.
    text(cr, font, size, d.at(value, radius), label, c);
}

// Traces the outer edge forward and the inner edge backward in 96 steps each, then closes them
// into one sector. Because each point comes from Dial::at, the band bends with a nonlinear table.
void band(cairo_t* cr, const Dial& d, double from, double to, double r_in, double r_out, Colour c) {
    constexpr int steps = 96;
    for (int i = 0; i <= steps; ++i) {
        const Point p = d.at(from + (to - from) * i / steps, r_out);
        i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
    }
    for (int i = steps; i >= 0; --i) {
        const Point p = d.at(from + (to - from) * i / steps, r_in);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    fill(cr, c);
}

std::string czech_number(double v, int decimals) {
    char buffer[32];
    // printf rounds to the given number of decimals before the point becomes a comma. For example,
    // 2.5 with 1 decimal gives "2,5".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string s = buffer;
    for (char& ch : s)
        if (ch == '.') ch = ',';
    return s;
}

void disc(cairo_t* cr, Point c, double r, Colour colour) {
    // Starting a new sub-path keeps the arc from joining the current point with a straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    fill(cr, colour);
}

void ring(cairo_t* cr, Point c, double r_outer, double r_inner, Colour colour) {
    cairo_save(cr);
    // Both circles run the same way, so only the even-odd rule makes the inner circle a hole; the
    // restore puts the caller's rule back.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r_outer, 0, 2 * pi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r_inner, 0, 2 * pi);
    fill(cr, colour);
    cairo_restore(cr);
}

void bezel(cairo_t* cr, Point c, double r_outer, double r_inner) {
    cairo_save(cr);
    // The diagonal gradient runs from light at the upper left to dark at the lower right.
    cairo_pattern_t* light = cairo_pattern_create_linear(c.x - r_outer, c.y - r_outer, c.x + r_outer, c.y + r_outer);
    cairo_pattern_add_color_stop_rgb(light, 0, 0.55, 0.56, 0.58);
    cairo_pattern_add_color_stop_rgb(light, 0.5, 0.22, 0.23, 0.24);
    cairo_pattern_add_color_stop_rgb(light, 1, 0.10, 0.10, 0.11);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r_outer, 0, 2 * pi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r_inner, 0, 2 * pi);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // A dark lip where the glass meets the ring.
    cairo_new_sub_path(cr);
    // A 1.5-wide stroke centred 0.75 outside r_inner covers exactly r_inner to r_inner + 1.5.
    cairo_arc(cr, c.x, c.y, r_inner + 0.75, 0, 2 * pi);
    stroke(cr, rgb(12, 12, 13), 1.5);
    cairo_restore(cr);
}

void screw(cairo_t* cr, Point c, double r) {
    // The gradient's focus sits up and left of the centre, so the screw head looks domed. The slot
    // stroke is at least 1 wide.
    cairo_pattern_t* head = cairo_pattern_create_radial(c.x - r / 3, c.y - r / 3, r / 5, c.x, c.y, r);
    cairo_pattern_add_color_stop_rgb(head, 0, 0.62, 0.63, 0.64);
    cairo_pattern_add_color_stop_rgb(head, 1, 0.20, 0.20, 0.21);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, head);
    cairo_fill(cr);
    cairo_pattern_destroy(head);
    cairo_move_to(cr, c.x - r * 0.7, c.y + r * 0.25);
    cairo_line_to(cr, c.x + r * 0.7, c.y - r * 0.25);
    stroke(cr, rgb(18, 18, 18), std::max(1.0, r / 3));
}

void knob(cairo_t* cr, Point c, double r, Colour body, int ridges) {
    cairo_save(cr);
    if (ridges > 0) {
        // Each wedge covers half the angular pitch; 24 ridges give 7.5-degree wedges with
        // 7.5-degree gaps.
        for (int i = 0; i < ridges; ++i) {
            const double a0 = 2 * pi * i / ridges, a1 = 2 * pi * (i + 0.5) / ridges;
            cairo_move_to(cr, c.x, c.y);
            cairo_arc(cr, c.x, c.y, r, a0, a1);
            cairo_close_path(cr);
        }
        fill(cr, mix(body, rgb(8, 8, 8), 0.45));
        // This disc covers the wedges' inner parts, so only their tips at the rim show as notches.
        disc(cr, c, r * 0.93, mix(body, rgb(8, 8, 8), 0.25));
    } else {
        disc(cr, c, r, mix(body, rgb(8, 8, 8), 0.35));
    }
    cairo_pattern_t* top = cairo_pattern_create_radial(c.x - r * 0.3, c.y - r * 0.35, r * 0.1, c.x, c.y, r * 0.85);
    const Colour hi = mix(body, rgb(255, 255, 255), 0.35);
    cairo_pattern_add_color_stop_rgb(top, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(top, 1, body.r, body.g, body.b);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r * 0.82, 0, 2 * pi);
    cairo_set_source(cr, top);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    cairo_restore(cr);
}

void lens(cairo_t* cr, Point c, double r, Colour glass, bool lit) {
    cairo_pattern_t* p = cairo_pattern_create_radial(c.x - r * 0.3, c.y - r * 0.3, r * 0.05, c.x, c.y, r);
    // A lit lens brightens toward warm white at the centre; an unlit lens darkens both the centre
    // and the edge.
    const Colour centre = lit ? mix(glass, rgb(255, 255, 240), 0.7) : mix(glass, rgb(8, 8, 8), 0.45);
    const Colour edge = lit ? glass : mix(glass, rgb(8, 8, 8), 0.8);
    cairo_pattern_add_color_stop_rgb(p, 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(p, 1, edge.r, edge.g, edge.b);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * pi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The faceted glass: a few concentric rings and a highlight.
    for (double f : {0.45, 0.75}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, c.x, c.y, r * f, 0, 2 * pi);
        stroke(cr, lit ? mix(glass, rgb(255, 255, 255), 0.5) : mix(glass, rgb(8, 8, 8), 0.6), 1);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x - r * 0.35, c.y - r * 0.4, r * 0.18, 0, 2 * pi);
    set_colour(cr, rgb(255, 255, 255), lit ? 0.8 : 0.35);
    cairo_fill(cr);
}

// Four quarter arcs run clockwise from the top right, and cairo joins them with straight edges. A
// radius above half of w or h makes the corner arcs cross.
void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void plate(cairo_t* cr, double x, double y, double w, double h, double radius, Colour colour) {
    rounded_rectangle(cr, x, y, w, h, radius);
    fill(cr, mix(colour, rgb(8, 8, 8), 0.5));
    // The inset is 1 on each side, leaving the dark fill as a 1-wide rim. The radius shrinks by 1
    // to stay concentric and is clamped at 0.
    rounded_rectangle(cr, x + 1, y + 1, w - 2, h - 2, std::max(0.0, radius - 1));
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x, y + h);
    const Colour hi = mix(colour, rgb(255, 255, 255), 0.12), lo = mix(colour, rgb(8, 8, 8), 0.15);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void pointer(cairo_t* cr, double length, double width, double tail, double hub, Colour colour) {
    const double w = width / 2;
    cairo_move_to(cr, -tail, -w * 0.8);
    // The shoulder sits back from the tip by the smaller of 15% of the length or 3 widths; length
    // 100 and width 4 put it at 88.
    cairo_line_to(cr, length - std::min(length * 0.15, 3 * width), -w);
    cairo_line_to(cr, length, 0);
    cairo_line_to(cr, length - std::min(length * 0.15, 3 * width), w);
    cairo_line_to(cr, -tail, w * 0.8);
    cairo_close_path(cr);
    fill(cr, colour);
    if (hub > 0) disc(cr, {0, 0}, hub, colour);
}

// pointer already draws along +x, so facing right needs no rotation. With y pointing down, -90
// degrees turns +x upward.
void face_right(cairo_t*) {}
void face_up(cairo_t* cr) { cairo_rotate(cr, -pi / 2); }
void face_down(cairo_t* cr) { cairo_rotate(cr, pi / 2); }

void fill_all(cairo_t* cr, Colour c) {
    set_colour(cr, c);
    // cairo_paint covers the whole clip area and ignores the current path.
    cairo_paint(cr);
}

void instrument(cairo_t* cr, Point c, double r_bezel, double r_face) {
    // The face disc is drawn after the bezel and covers everything inside r_face.
    bezel(cr, c, r_bezel, r_face);
    disc(cr, c, r_face, paint::face);
}

void needle(cairo_t* cr, Point pivot, void (*facing)(cairo_t*), double length, double width, double tail,
            double hub, Colour colour) {
    cairo_save(cr);
    // Translating before facing turns the frame about the pivot, which becomes pointer's origin.
    cairo_translate(cr, pivot.x, pivot.y);
    facing(cr);
    pointer(cr, length, width, tail, hub, colour);
    cairo_restore(cr);
}

void hub(cairo_t* cr, Point c, double r) {
    // A dark outer cap with a lighter inner disc at 55% of the radius.
    disc(cr, c, r, rgb(30, 30, 32));
    disc(cr, c, r * 0.55, rgb(70, 72, 76));
}

void compass_rose(cairo_t* cr, const Dial& d, double r, double scale) {
    disc(cr, d.pivot, r, paint::face);
    // 72 short marks every 5 degrees, then 36 longer ones every 10 drawn over them.
    ticks(cr, d, 0, 355, 5, r - 12 * scale, r - 4 * scale, 1.5 * scale, paint::marking);
    ticks(cr, d, 0, 350, 10, r - 18 * scale, r - 4 * scale, 2 * scale, paint::marking);
    const char* labels[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int i = 0; i < 12; ++i) {
        const bool cardinal = i % 3 == 0;
        // Every third label is cardinal, larger and orange. Each label is turned by its own
        // heading, so it turns with its place on the rose.
        text(cr, Font::sans_bold, (cardinal ? 26 : 20) * scale, d.at(i * 30, r - 38 * scale), labels[i],
             cardinal ? paint::orange : paint::marking, i * 30);
    }
}

void clear_path(cairo_t* cr) {
    cairo_save(cr);
    // The CLEAR operator erases the path's area to transparent; the restore puts the caller's
    // operator back, and the fill consumes the path.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace art
