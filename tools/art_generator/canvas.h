#pragma once
// Drawing helpers for the gauge art: paints, fonts from fixed files, dial geometry
// taken from the same tables and formulas that turn the needles, and the furniture
// (bezels, knobs, screws, lenses) that many instruments share.
#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "framework/description_model.h"

namespace art {

struct Colour {
    double r, g, b;
};
constexpr Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
Colour mix(Colour a, Colour b, double t);

// The panel's paints. "Black" paint is (8, 8, 8): pure black is the see-through key.
namespace paint {
inline constexpr Colour black = rgb(8, 8, 8);
inline constexpr Colour face = rgb(20, 20, 22);
inline constexpr Colour marking = rgb(238, 236, 226);
inline constexpr Colour dim_marking = rgb(170, 168, 160);
inline constexpr Colour green = rgb(30, 170, 60);
inline constexpr Colour yellow = rgb(236, 196, 28);
inline constexpr Colour red = rgb(214, 36, 30);
inline constexpr Colour orange = rgb(236, 120, 30);
inline constexpr Colour amber = rgb(240, 160, 30);
inline constexpr Colour blue = rgb(40, 110, 190);
inline constexpr Colour panel = rgb(54, 56, 58);
inline constexpr Colour case_grey = rgb(36, 37, 39);
inline constexpr Colour metal = rgb(120, 122, 126);
inline constexpr Colour needle = rgb(242, 240, 232);
inline constexpr Colour counterweight = rgb(52, 52, 55);
}  // namespace paint

void set_colour(cairo_t* cr, Colour c, double alpha = 1.0);
void fill(cairo_t* cr, Colour c);
void stroke(cairo_t* cr, Colour c, double width);

struct Point {
    double x, y;
};

// Fonts, each from one file of the Debian package fonts-dejavu-core.
enum class Font { sans, sans_bold, condensed, condensed_bold, mono_bold };
void load_fonts();
void release_fonts();

// Text centred on (x, y) by its ink; `rotation` in degrees clockwise about that point.
void text(cairo_t* cr, Font font, double size, Point at, const std::string& s, Colour c, double rotation = 0);
// The ink's width and height of a text.
Point text_size(cairo_t* cr, Font font, double size, const std::string& s);

// A dial: the needle's pivot, and the screen angle (degrees clockwise from +x) at which
// the needle shows each value.
struct Dial {
    Point pivot;
    std::function<double(double)> angle;
    Point at(double value, double radius) const;
};

struct TablePoint {
    double x, y, value;
};

// Needle through a nonlinearity table: between neighbouring points the angle runs
// linearly with the value from the bearing of one point to the bearing of the next,
// along the shorter arc. The values may run up or down the table. The pivot is given
// as px(x, y); the table's pixels are taken at their centres too.
Dial table_dial(Point pivot, std::vector<TablePoint> table);
// The dial of a module's needle: its pivot and nonlinearity table as the module declares them.
Dial table_dial(PixelPoint pivot, std::span<const NonlinearityPoint> table);
// Needle without a table: angle = value x degrees_per_unit + offset, measured from the
// way the needle bitmap is drawn (0 right, -90 up, 90 down on the screen).
Dial formula_dial(Point pivot, double drawn_direction, double degrees_per_unit, double offset);

// Scale marks from `from` to `to` in `step`s.
void ticks(cairo_t* cr, const Dial& d, double from, double to, double step, double r_in, double r_out,
           double width, Colour c);
void tick(cairo_t* cr, const Dial& d, double value, double r_in, double r_out, double width, Colour c);
void numeral(cairo_t* cr, const Dial& d, double value, double radius, const std::string& label, Font font,
             double size, Colour c);
// A coloured band along the scale between two values.
void band(cairo_t* cr, const Dial& d, double from, double to, double r_in, double r_out, Colour c);

// A number as the dial prints it: decimal comma, no trailing zeros.
std::string czech_number(double v, int decimals);

// Furniture.
void disc(cairo_t* cr, Point c, double r, Colour colour);
void ring(cairo_t* cr, Point c, double r_outer, double r_inner, Colour colour);
// A metal bezel ring lit from the upper left.
void bezel(cairo_t* cr, Point c, double r_outer, double r_inner);
void screw(cairo_t* cr, Point c, double r);
// A round knob seen from the front, knurled with `ridges` notches when > 0.
void knob(cairo_t* cr, Point c, double r, Colour body, int ridges);
// A warning lamp lens; lit lenses glow.
void lens(cairo_t* cr, Point c, double r, Colour glass, bool lit);
void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double radius);
// A plate with a soft bevel.
void plate(cairo_t* cr, double x, double y, double w, double h, double radius, Colour colour);
// A needle drawn from the pivot along +x in the current frame: a tapered pointer of
// `length` and `width`, a tail of `tail` behind the pivot, and a hub.
void pointer(cairo_t* cr, double length, double width, double tail, double hub, Colour colour);
// Turns the frame so that +x runs in the way a bitmap says its needle points.
void face_right(cairo_t* cr);
void face_up(cairo_t* cr);
void face_down(cairo_t* cr);

// A pixel's centre: pivots and shape centres sit on the middle of their pixel.
constexpr Point px(double x, double y) { return {x + 0.5, y + 0.5}; }
constexpr Point px(PixelPoint p) { return px(p.x, p.y); }
void fill_all(cairo_t* cr, Colour c);
// A round instrument: bezel ring and face.
void instrument(cairo_t* cr, Point c, double r_bezel, double r_face);
// A needle bitmap: the pointer drawn from the pivot in the way the bitmap points.
void needle(cairo_t* cr, Point pivot, void (*facing)(cairo_t*), double length, double width, double tail,
            double hub, Colour colour = paint::needle);
// A hub cap over the needles' root.
void hub(cairo_t* cr, Point c, double r);
// A compass rose on a dial whose angle is the heading: marks every 5 degrees, N, E, S,
// W and the tens of degrees every 30, turned to read from the centre.
void compass_rose(cairo_t* cr, const Dial& d, double r, double scale);

// Clears a shape to transparent (the see-through key once the picture is finished).
void clear_path(cairo_t* cr);

}  // namespace art
