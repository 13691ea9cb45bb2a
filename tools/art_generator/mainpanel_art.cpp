// The bitmaps of the main panel. Scales are placed from the needles' own tables and
// angle formulas, so that each needle points at the number it stands for.
#include <cmath>
#include <string>

#include "mainpanel/dial_tables.h"
#include "tools/art_generator/artworks.h"

namespace art {

namespace {

constexpr double pi = 3.14159265358979323846;
// Angles throughout this file are written in degrees and converted here for cairo.
double rad(double degrees) { return degrees * pi / 180.0; }

// -------------------------------------------------------------------------------------
// Switch panel

void master_switch(cairo_t* cr, bool on) {
    // Both states draw the whole switch: plate, screws, legends and slot. Only the lever's end
    // differs.
    fill_all(cr, rgb(40, 12, 10));
    plate(cr, 0, 0, 38, 78, 3, rgb(120, 28, 24));
    screw(cr, px(5, 5), 2.5);
    screw(cr, px(32, 72), 2.5);
    text(cr, Font::condensed_bold, 7, {19, 6}, "ZAP", paint::marking);
    text(cr, Font::condensed_bold, 7, {19, 72}, "VYP", paint::marking);
    // The guarded slot and the lever in it.
    rounded_rectangle(cr, 14, 13, 10, 52, 4);
    fill(cr, rgb(20, 14, 14));
    // The lever runs from its pivot at y 39 to y 17 when on, up toward ZAP, or to y 61 when off,
    // down toward VYP. That is 22 either way, inside the slot's y 13 to 65.
    const double end = on ? 17 : 61;
    cairo_move_to(cr, 19, 39);
    cairo_line_to(cr, 19, end);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, rgb(200, 200, 204), 5);
    disc(cr, {19, 39}, 4, rgb(90, 90, 94));
    disc(cr, {19, end}, 5.5, rgb(230, 60, 50));
    // A small pale disc offset up and left of the red knob's centre gives it a highlight.
    disc(cr, {17.8, end - 1.5}, 1.8, rgb(255, 170, 160));
}
void master_off(cairo_t* cr) { master_switch(cr, false); }
void master_on(cairo_t* cr) { master_switch(cr, true); }

// The nut and both lever drawings place their parts about this one point of their bitmaps.
const Point toggle_centre = px(16, 24);

void toggle_nut(cairo_t* cr) {
    disc(cr, toggle_centre, 13, rgb(70, 72, 75));
    cairo_save(cr);
    cairo_translate(cr, toggle_centre.x, toggle_centre.y);
    // Six vertices at radius 10, at 30, 90, ..., 330 degrees. With y pointing down, the 330 and 30
    // vertices make a vertical right edge, and 90 and 270 put points straight down and up. The
    // translate, undone by restore, lets the vertices be written about the origin.
    for (int i = 0; i < 6; ++i) {
        const double a = rad(60.0 * i + 30);
        i == 0 ? cairo_move_to(cr, 10 * std::cos(a), 10 * std::sin(a)) : cairo_line_to(cr, 10 * std::cos(a), 10 * std::sin(a));
    }
    cairo_close_path(cr);
    fill(cr, rgb(150, 152, 156));
    cairo_restore(cr);
    disc(cr, toggle_centre, 6, rgb(60, 62, 64));
}

void toggle_lever(cairo_t* cr, bool up) {
    // The tip lies at y 4.5 when up and 43.5 when down. The lever narrows from 5 either side of
    // the centre at its base to 3 at the tip.
    const double tip = up ? 4.5 : 43.5;
    cairo_move_to(cr, toggle_centre.x - 5, toggle_centre.y);
    cairo_line_to(cr, toggle_centre.x - 3, tip);
    cairo_line_to(cr, toggle_centre.x + 3, tip);
    cairo_line_to(cr, toggle_centre.x + 5, toggle_centre.y);
    cairo_close_path(cr);
    // The gradient runs across x only, from 5 left to 5 right of the centre, so the chrome shading
    // is the same whichever way the lever points.
    cairo_pattern_t* chrome = cairo_pattern_create_linear(toggle_centre.x - 5, 0, toggle_centre.x + 5, 0);
    cairo_pattern_add_color_stop_rgb(chrome, 0, 0.45, 0.46, 0.48);
    cairo_pattern_add_color_stop_rgb(chrome, 0.4, 0.95, 0.95, 0.96);
    cairo_pattern_add_color_stop_rgb(chrome, 1, 0.35, 0.36, 0.38);
    cairo_set_source(cr, chrome);
    cairo_fill(cr);
    // Each pattern is destroyed right after the fill that uses it; cairo_set_source holds its own
    // reference while the pattern is in use.
    cairo_pattern_destroy(chrome);
    disc(cr, toggle_centre, 5.5, rgb(110, 112, 116));
    disc(cr, {toggle_centre.x, tip}, 4.5, rgb(215, 216, 220));
}
void toggle_down(cairo_t* cr) { toggle_lever(cr, false); }
void toggle_up(cairo_t* cr) { toggle_lever(cr, true); }

// Shared base of the S and triangle buttons, an 18 by 16 plate; the symbol is drawn over it.
void square_button(cairo_t* cr) {
    fill_all(cr, rgb(40, 41, 43));
    plate(cr, 0, 0, 18, 16, 2, rgb(90, 92, 96));
}
void button_s(cairo_t* cr) {
    square_button(cr);
    text(cr, Font::sans_bold, 11, {9, 8}, "S", paint::marking);
}
void button_triangle(cairo_t* cr) {
    square_button(cr);
    // A downward triangle, 9 wide from x 4.5 to 13.5 at y 5, with its apex at (9, 12). It is
    // centred on the 18-wide button, as the S is at x 9.
    cairo_move_to(cr, 4.5, 5);
    cairo_line_to(cr, 13.5, 5);
    cairo_line_to(cr, 9, 12);
    cairo_close_path(cr);
    fill(cr, paint::marking);
}

// -------------------------------------------------------------------------------------
// Engine controls

// A chrome rod, vertical.
void rod(cairo_t* cr, double x, double y0, double y1, double width) {
    cairo_rectangle(cr, x - width / 2, y0, width, y1 - y0);
    // The bright stop at 0.35 of the width puts the highlight left of centre, much as the toggle
    // lever's stop at 0.4 does.
    cairo_pattern_t* chrome = cairo_pattern_create_linear(x - width / 2, 0, x + width / 2, 0);
    cairo_pattern_add_color_stop_rgb(chrome, 0, 0.30, 0.31, 0.33);
    cairo_pattern_add_color_stop_rgb(chrome, 0.35, 0.88, 0.88, 0.90);
    cairo_pattern_add_color_stop_rgb(chrome, 1, 0.25, 0.26, 0.27);
    cairo_set_source(cr, chrome);
    cairo_fill(cr);
    cairo_pattern_destroy(chrome);
}

// A lever quadrant: plate, slot, legend and the lever's lower part in the slot.
void lever_quadrant(cairo_t* cr, double x, double w, double h, double slot_x, const char* legend,
                    double rod_from) {
    // The plate starts at (x, 0) and is w by h. The slot is 12 wide about slot_x, from y 8 to h -
    // 8. The fixed rod runs from rod_from to h - 10. The legend sits 10 in from the plate's left
    // edge, at half height.
    plate(cr, x, 0, w, h, 5, paint::panel);
    rounded_rectangle(cr, slot_x - 6, 8, 12, h - 16, 5);
    fill(cr, rgb(12, 12, 13));
    rod(cr, slot_x, rod_from, h - 10, 8);
    text(cr, Font::condensed_bold, 9, {x + 10, h / 2}, legend, paint::marking, -90);
}

void throttle_slot(cairo_t* cr) {
    // Throttle: a 78 by 210 plate from x 18, with the slot at x 57 and the rod from y 108. The +
    // and − at x 84 mark the slot's top and bottom.
    lever_quadrant(cr, 18, 78, 210, 57, "PLYN", 108);
    text(cr, Font::condensed_bold, 9, {84, 14}, "+", paint::marking);
    text(cr, Font::condensed_bold, 12, {84, 196}, "−", paint::marking);
}
void throttle_knob(cairo_t* cr) {
    // The knob's rod is at x 57, the slot's centre, and reaches y 111. The black grip spans x 22
    // to 92, 70 wide about that same x.
    rod(cr, 57, 50, 111, 8);
    rounded_rectangle(cr, 22, 8, 70, 44, 20);
    fill(cr, rgb(14, 14, 15));
    rounded_rectangle(cr, 26, 11, 62, 22, 11);
    // The gloss fades downward from 35% white at y 11 to nothing at y 33, exactly the height of
    // the highlight shape (11 plus 22).
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, 11, 0, 33);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
}

void propeller_slot(cairo_t* cr) {
    // Propeller: a 56 by 152 plate from x 8, with the slot at x 36. The knob's rod and its grip
    // (13 + 46/2 = 36) centre on the same x.
    lever_quadrant(cr, 8, 56, 152, 36, "VRTULE", 96);
}
void propeller_knob(cairo_t* cr) {
    rod(cr, 36, 40, 108, 7);
    rounded_rectangle(cr, 13, 6, 46, 36, 14);
    fill(cr, rgb(30, 60, 120));
    rounded_rectangle(cr, 16, 9, 40, 14, 7);
    set_colour(cr, rgb(255, 255, 255), 0.25);
    cairo_fill(cr);
    // A white stripe across the grip at y 23 to 26, just below the highlight at 9 to 23.
    cairo_rectangle(cr, 15, 23, 42, 3);
    fill(cr, paint::marking);
}

const Point mixture_centre = px(45, 45);
void mixture_recess(cairo_t* cr) {
    disc(cr, mixture_centre, 45, rgb(62, 64, 66));
    disc(cr, mixture_centre, 41, rgb(14, 14, 15));
    // The knob's two end positions: 30 degrees at 0, -31 at 16383 (clockwise from up).
    for (double a : {30.0, -31.0}) {
        // rad(a - 90) turns a clockwise-from-up angle into cairo's angle from +x with y down, so 0
        // becomes -90, straight up. For 30, the mark starts about 19 right of and 33 above the
        // centre at radius 38 and runs out to 44.
        const double s = rad(a - 90);
        cairo_move_to(cr, mixture_centre.x + 38 * std::cos(s), mixture_centre.y + 38 * std::sin(s));
        cairo_line_to(cr, mixture_centre.x + 44 * std::cos(s), mixture_centre.y + 44 * std::sin(s));
        stroke(cr, paint::marking, 2);
    }
}
void mixture_knob(cairo_t* cr) {
    knob(cr, mixture_centre, 36, rgb(22, 22, 24), 28);
    // The white pointer runs from 4 below the centre to 33 above it, straight up. The recess's end
    // marks at 30 and -31 degrees are measured from that upright direction.
    cairo_move_to(cr, mixture_centre.x, mixture_centre.y + 4);
    cairo_line_to(cr, mixture_centre.x, mixture_centre.y - 33);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, paint::marking, 4);
    disc(cr, mixture_centre, 3, paint::marking);
}

void ventilation_rod(cairo_t* cr) {
    // The rod sits at x 27.5, the same x as the knob drawing's rod and its triangle's apex.
    rod(cr, 27.5, 10, 123, 7);
    disc(cr, px(27, 8), 8, rgb(70, 72, 75));
    disc(cr, px(27, 8), 4, rgb(20, 20, 21));
}
void ventilation_knob(cairo_t* cr) {
    rod(cr, 27.5, 40, 68, 7);
    disc(cr, px(27, 30), 25, rgb(26, 26, 28));
    disc(cr, px(27, 30), 21, rgb(40, 40, 43));
    // A downward triangle, 20 wide at y 22, with its point at (27.5, 40), where the knob's rod
    // starts.
    cairo_move_to(cr, 17.5, 22);
    cairo_line_to(cr, 37.5, 22);
    cairo_line_to(cr, 27.5, 40);
    cairo_close_path(cr);
    fill(cr, paint::marking);
}

void compressor_rod(cairo_t* cr) {
    // The fixed rod runs from y 20 to 118 at x 32 and ends in a collar from y 112 to 126. The
    // legend heads the picture at y 6.
    rod(cr, 32, 20, 118, 8);
    rounded_rectangle(cr, 16, 112, 32, 14, 4);
    fill(cr, rgb(80, 82, 86));
    text(cr, Font::condensed_bold, 8, {32, 6}, "KOMPRESOR", paint::marking);
}
void compressor_knob(cairo_t* cr, double top) {
    // top sets the knob's height: 64 when down, 14 when up. The rod runs from 20 below the knob's
    // top to y 118, so the up picture shows 50 more rod below its knob.
    rod(cr, 32, top + 20, 118, 8);
    rounded_rectangle(cr, 6, top, 52, 30, 10);
    fill(cr, rgb(150, 40, 30));
    rounded_rectangle(cr, 9, top + 3, 46, 10, 5);
    set_colour(cr, rgb(255, 255, 255), 0.3);
    cairo_fill(cr);
}
void compressor_down(cairo_t* cr) { compressor_knob(cr, 64); }
void compressor_up(cairo_t* cr) { compressor_knob(cr, 14); }

const Point magneto_centre = px(36, 52);
// Marks along the top: 0 at the right ... 1+2 at the left, as angles from straight up.
const double magneto_marks[] = {45, 15, -15, -45};

void magneto_plate(cairo_t* cr) {
    // Each mark is a tick from radius 24 to 29, with its label at 36. Mark 45, for 0, gives -45 in
    // cairo's terms, so the 0 tick and label sit up and right: the label about 25.5 right of and
    // 25.5 above the centre.
    plate(cr, 0, 0, 73, 87, 6, paint::panel);
    const char* labels[] = {"0", "1", "2", "1+2"};
    for (int i = 0; i < 4; ++i) {
        const double s = rad(magneto_marks[i] - 90);
        cairo_move_to(cr, magneto_centre.x + 24 * std::cos(s), magneto_centre.y + 24 * std::sin(s));
        cairo_line_to(cr, magneto_centre.x + 29 * std::cos(s), magneto_centre.y + 29 * std::sin(s));
        stroke(cr, paint::marking, 1.5);
        text(cr, Font::condensed_bold, 9, {magneto_centre.x + 36 * std::cos(s), magneto_centre.y + 36 * std::sin(s)},
             labels[i], paint::marking);
    }
    disc(cr, magneto_centre, 15, rgb(150, 152, 156));
    disc(cr, magneto_centre, 12, rgb(60, 62, 64));
}
void magneto_key(cairo_t* cr, int position) {
    // position indexes magneto_marks; callers pass only 0 to 3. The key is built pointing up, and
    // cairo_rotate by the mark's angle swings it clockwise for positive angles (y is down).
    // Position 0 turns it 45 right onto 0; position 3 turns it 45 left onto 1+2.
    cairo_save(cr);
    cairo_translate(cr, magneto_centre.x, magneto_centre.y);
    cairo_rotate(cr, rad(magneto_marks[position]));
    // The bow toward the handle side (down), the blade's pointer toward the mark (up).
    rounded_rectangle(cr, -8, -16, 16, 48, 6);
    fill(cr, rgb(190, 160, 70));
    disc(cr, {0, 24}, 3.5, rgb(60, 50, 30));
    cairo_move_to(cr, 0, 6);
    cairo_line_to(cr, 0, -14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, rgb(40, 32, 20), 2.5);
    cairo_restore(cr);
}
void magneto_0(cairo_t* cr) { magneto_key(cr, 0); }
void magneto_1(cairo_t* cr) { magneto_key(cr, 1); }
void magneto_2(cairo_t* cr) { magneto_key(cr, 2); }
void magneto_both(cairo_t* cr) { magneto_key(cr, 3); }

// A round push button in a bezel; pressed, it sits lower and darker.
void push_button(cairo_t* cr, Point c, double r, Colour colour, bool pressed) {
    // The bezel ring spans r to r - 4 and the cap fills the rest. The radial gradient's bright
    // point sits a third of the cap radius up and left of c. Released, the colour is mixed with
    // white at 0.45 for the highlight. Pressed, both stops are mixed with near-black, at 0.3 and
    // 0.55.
    ring(cr, c, r, r - 4, rgb(120, 122, 126));
    const double r_cap = r - 4;
    cairo_pattern_t* p = cairo_pattern_create_radial(c.x - r_cap / 3, c.y - r_cap / 3, 1, c.x, c.y, r_cap);
    const Colour hi = pressed ? mix(colour, rgb(8, 8, 8), 0.3) : mix(colour, rgb(255, 255, 255), 0.45);
    const Colour lo = pressed ? mix(colour, rgb(8, 8, 8), 0.55) : colour;
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    // A new sub-path keeps the arc from being joined by a line to any current point left behind by
    // ring.
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r_cap, 0, 2 * pi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Only the pressed cap gets a dark inner edge, 2 wide.
    if (pressed) ring(cr, c, r_cap, r_cap - 2, rgb(14, 14, 15));
}

void starter_button(cairo_t* cr, bool pressed) {
    // Only the released picture has the plate and the START legend. The pressed one holds the
    // button alone, at the same centre and radius with the same bezel.
    if (!pressed) {
        plate(cr, 0, 0, 48, 58, 5, paint::panel);
        text(cr, Font::condensed_bold, 8, {24, 7}, "START", paint::marking);
    }
    push_button(cr, px(23, 28), 15, rgb(200, 40, 32), pressed);
}
void starter_released(cairo_t* cr) { starter_button(cr, false); }
void starter_pressed(cairo_t* cr) { starter_button(cr, true); }

void pump_body(cairo_t* cr) {
    // The rod at x 30 runs from y 6 to 50 into the housing, which starts at y 46 and is drawn
    // after it, so the rod's end is covered.
    rod(cr, 30, 6, 50, 6);
    rounded_rectangle(cr, 12, 46, 36, 34, 6);
    fill(cr, rgb(70, 72, 75));
    rounded_rectangle(cr, 16, 50, 28, 26, 4);
    fill(cr, rgb(100, 102, 106));
    text(cr, Font::condensed_bold, 8, {30, 63}, "PUMPA", paint::marking);
}
void pump_handle(cairo_t* cr) {
    // The handle's rod at x 30 runs from y 14 to 46, under the grip drawn after it. The grip spans
    // x 3 to 57 and centres on the same x 30 as the body's rod.
    rod(cr, 30, 14, 46, 6);
    rounded_rectangle(cr, 3, 2, 54, 15, 7);
    fill(cr, rgb(24, 24, 26));
    rounded_rectangle(cr, 6, 4, 48, 5, 2.5);
    set_colour(cr, rgb(255, 255, 255), 0.3);
    cairo_fill(cr);
}

void test_button(cairo_t* cr, bool pressed) {
    // As with the starter, the round plate and TEST legend appear only when released. The button,
    // radius 16, is centred on the plate's own centre.
    if (!pressed) {
        disc(cr, px(23, 23), 23, paint::panel);
        text(cr, Font::condensed_bold, 6, {23.5, 5}, "TEST", paint::marking);
    }
    push_button(cr, px(23, 23), 16, rgb(200, 200, 196), pressed);
}
void test_released(cairo_t* cr) { test_button(cr, false); }
void test_pressed(cairo_t* cr) { test_button(cr, true); }

// -------------------------------------------------------------------------------------
// Airframe controls

void brake_rod(cairo_t* cr) {
    // Rod at x 14.5 from y 0 to 90, with a collar from y 88. The handle's rod and grip (1 + 27/2 =
    // 14.5) centre on the same x.
    rod(cr, 14.5, 0, 90, 6);
    rounded_rectangle(cr, 5, 88, 19, 10, 3);
    fill(cr, rgb(80, 82, 86));
}
void brake_handle(cairo_t* cr) {
    rod(cr, 14.5, 16, 63, 6);
    rounded_rectangle(cr, 1, 2, 27, 16, 6);
    fill(cr, rgb(170, 30, 26));
    text(cr, Font::condensed_bold, 7, {14.5, 10}, "BRZDA", paint::marking);
}

void flap_slot(cairo_t* cr) {
    // The plate spans x 6 to 63 and y 176 to 448. The 11-wide slot from x 29 centres on 34.5, the
    // x of the flap lever's rod.
    plate(cr, 6, 176, 57, 272, 6, paint::panel);
    rounded_rectangle(cr, 29, 186, 11, 254, 5);
    fill(cr, rgb(12, 12, 13));
    // The lever's foot travels from y 262 (flaps up) to 437 (fully down).
    const char* marks[] = {"0", "1", "2", "3"};
    for (int i = 0; i < 4; ++i) {
        // Dividing by 3 spaces the four marks evenly over the foot's travel: y 262, 320.3, 378.7
        // and 437.
        const double y = 262 + i * 175.0 / 3;
        cairo_move_to(cr, 42, y);
        cairo_line_to(cr, 50, y);
        stroke(cr, paint::marking, 1.5);
        text(cr, Font::condensed_bold, 9, {56, y}, marks[i], paint::marking);
    }
    text(cr, Font::condensed_bold, 9, {18, 320}, "KLAPKY", paint::marking, -90);
}
void flap_lever(cairo_t* cr) {
    // The rod ends at y 262 under a small block at y 258 to 264, level with the slot's first mark.
    // The grip spans x 8 to 61, centred on 34.5.
    rod(cr, 34.5, 30, 262, 7);
    cairo_rectangle(cr, 30, 258, 9, 6);
    fill(cr, rgb(200, 200, 204));
    rounded_rectangle(cr, 8, 4, 53, 30, 8);
    fill(cr, rgb(210, 210, 205));
    cairo_rectangle(cr, 12, 16, 45, 5);
    fill(cr, rgb(40, 40, 42));
}

// Elevator trim: a plate with a vertical window; the bar's centre travels in it.
constexpr double elevator_window_x = 56, elevator_window_w = 16, elevator_window_y = 40, elevator_window_h = 268;

void elevator_plate(cairo_t* cr) {
    fill_all(cr, paint::panel);
    plate(cr, 0, 0, 91, 348, 4, paint::panel);
    // The window spans x 56 to 72 and y 40 to 308, inside a 2-pixel grey frame.
    rounded_rectangle(cr, elevator_window_x - 2, elevator_window_y - 2, elevator_window_w + 4, elevator_window_h + 4, 4);
    fill(cr, rgb(110, 112, 116));
    cairo_rectangle(cr, elevator_window_x, elevator_window_y, elevator_window_w, elevator_window_h);
    fill(cr, rgb(14, 14, 15));
    text(cr, Font::condensed_bold, 10, {45.5, 10}, "NA", paint::marking);
    text(cr, Font::condensed_bold, 10, {45.5, 24}, "HLAVU", paint::marking);
    text(cr, Font::condensed_bold, 10, {45.5, 322}, "NA", paint::marking);
    text(cr, Font::condensed_bold, 10, {45.5, 336}, "OCAS", paint::marking);
    // The vertical legend is centred at y 174, the same y as the neutral mark: 7 + 334 × 16/32.
    text(cr, Font::condensed_bold, 9.5, {28, 174}, "LETOUN BUDE TĚŽKÝ", paint::marking, -90);
    // Marks every two trim units; the middle one (neutral) long. The bar centre is at
    // 7 + 334 x (v + 16) / 32 for a trim value v.
    for (int v = -10; v <= 10; v += 2) {
        // v = -10 gives 7 + 334 × 6/32 ≈ 69.6, v = 0 gives 174, and v = 10 gives ≈ 278.4, so all
        // eleven marks fall within the window's y 40 to 308. Right-hand marks are 6 long, 12 for
        // neutral; left-hand marks are half as long.
        const double y = 7 + 334.0 * (v + 16) / 32;
        const double len = v == 0 ? 12 : 6;
        cairo_move_to(cr, elevator_window_x + elevator_window_w + 3, y);
        cairo_line_to(cr, elevator_window_x + elevator_window_w + 3 + len, y);
        stroke(cr, paint::marking, v == 0 ? 2 : 1);
        cairo_move_to(cr, elevator_window_x - 3, y);
        cairo_line_to(cr, elevator_window_x - 3 - len / 2, y);
        stroke(cr, paint::marking, v == 0 ? 2 : 1);
    }
}
void elevator_bar(cairo_t* cr) {
    // The whole bitmap is red. The pale stripe at y 6 to 8 centres on y 7, the 7 in the plate's
    // mark formula.
    fill_all(cr, rgb(214, 36, 30));
    cairo_rectangle(cr, 0, 6, 91, 2);
    fill(cr, rgb(255, 200, 190));
}
void elevator_mask(cairo_t* cr) {
    // Draws the whole plate again, then applies clear_path to the window's own rectangle, so
    // outside the window the mask matches elevator_plate.
    elevator_plate(cr);
    cairo_rectangle(cr, elevator_window_x, elevator_window_y, elevator_window_w, elevator_window_h);
    clear_path(cr);
}
// Draws nothing, so the surface stays as cairo created it, fully transparent, at the size its
// table row gives. Several ids share this drawing.
void black_hot_spot(cairo_t*) {}

constexpr double rudder_window_x = 22, rudder_window_w = 145, rudder_window_y = 22, rudder_window_h = 15;
void rudder_plate(cairo_t* cr) {
    fill_all(cr, paint::panel);
    plate(cr, 0, 0, 189, 45, 4, paint::panel);
    text(cr, Font::condensed_bold, 10, {94.5, 10}, "SMĚROVÉ VYVÁŽENÍ", paint::marking);
    // The window spans x 22 to 167 and y 22 to 37, inside a 2-pixel grey frame.
    rounded_rectangle(cr, rudder_window_x - 2, rudder_window_y - 2, rudder_window_w + 4, rudder_window_h + 4, 3);
    fill(cr, rgb(110, 112, 116));
    cairo_rectangle(cr, rudder_window_x, rudder_window_y, rudder_window_w, rudder_window_h);
    fill(cr, rgb(14, 14, 15));
    // The bar centre is at 3.5 + 182 x (v + 15) / 30 for a trim value v.
    for (int v = -10; v <= 10; v += 2) {
        // v = -10 gives 3.5 + 182 × 5/30 ≈ 33.8, v = 0 gives 94.5, and v = 10 gives ≈ 155.2, all
        // within the window's x 22 to 167. The marks hang below it, 5 long, or 7 for neutral. The
        // title is centred at 94.5, over the neutral mark.
        const double x = 3.5 + 182.0 * (v + 15) / 30;
        cairo_move_to(cr, x, rudder_window_y + rudder_window_h + 2);
        cairo_line_to(cr, x, rudder_window_y + rudder_window_h + (v == 0 ? 7 : 5));
        stroke(cr, paint::marking, v == 0 ? 2 : 1);
    }
    text(cr, Font::condensed_bold, 9, {11, 29.5}, "L", paint::marking);
    text(cr, Font::condensed_bold, 9, {178, 29.5}, "P", paint::marking);
}
void rudder_bar(cairo_t* cr) {
    fill_all(cr, rgb(214, 36, 30));
    // The 1-wide stripe at x 3 centres on 3.5, the offset in the plate's mark formula.
    cairo_rectangle(cr, 3, 0, 1, 45);
    fill(cr, rgb(255, 200, 190));
}
void rudder_mask(cairo_t* cr) {
    // Draws the whole plate, then applies clear_path to the window's rectangle, as the elevator
    // mask does.
    rudder_plate(cr);
    cairo_rectangle(cr, rudder_window_x, rudder_window_y, rudder_window_w, rudder_window_h);
    clear_path(cr);
}

// -------------------------------------------------------------------------------------
// Engine and fuel instruments

// Engine speed: the needle is drawn up and turns r x 0.09 - 180 degrees.
const Dial rpm_dial = formula_dial(px(mainpanel_dials::rpm_pivot), -90, mainpanel_dials::rpm_degrees_per_rpm, -180);

void rpm_face(cairo_t* cr) {
    instrument(cr, px(150, 150), 150, 145);
    // Minor marks every 100 from 0 to 3900; major marks every 500 from 0 to 3500.
    ticks(cr, rpm_dial, 0, 3900, 100, 124, 136, 2, paint::marking);
    ticks(cr, rpm_dial, 0, 3500, 500, 114, 136, 4, paint::marking);
    // The numerals sit at h × 100 and read h, from 0 to 35, to go with the x 100 legend.
    for (int h = 0; h < 40; h += 5)
        numeral(cr, rpm_dial, h * 100, 98, std::to_string(h), Font::sans_bold, 24, paint::marking);
    text(cr, Font::sans, 15, {150.5, 102}, "x 100", paint::marking);
    text(cr, Font::sans, 15, {150.5, 200}, "ot/min", paint::marking);
}
// The tip ends on the marks, short of the arcs drawn over the needle.
void rpm_needle(cairo_t* cr) {
    // The counterweight disc sits 41 below the pivot, on the tail side of the upward needle.
    needle(cr, px(13, 144), face_up, 135, 8, 40, 0);
    disc(cr, px(13, 144), 13, rgb(40, 40, 42));
    disc(cr, px(13, 144), 5, rgb(130, 132, 136));
    disc(cr, px(13, 185), 8, paint::counterweight);
}
void rpm_arcs(cairo_t* cr) {
    // The bands lie at radius 138 to 144, outside the face's marks, which end at 136: green from
    // 1300 to 2500, then yellow to 2700.
    band(cr, rpm_dial, 1300, 2500, 138, 144, paint::green);
    band(cr, rpm_dial, 2500, 2700, 138, 144, paint::yellow);
    tick(cr, rpm_dial, 2700, 137, 145, 5, paint::red);  // beyond the white marks, hiding none
}

const Dial boost_dial = table_dial(mainpanel_dials::boost_pivot, mainpanel_dials::boost.points);

void boost_face(cairo_t* cr) {
    instrument(cr, px(90, 90), 90, 84);
    // Green 50 to 100 and yellow 100 to 116 lie at radius 72 to 79. The red line at 118 spans 62
    // to 82.
    band(cr, boost_dial, 50, 100, 72, 79, paint::green);
    band(cr, boost_dial, 100, 116, 72, 79, paint::yellow);
    tick(cr, boost_dial, 118, 62, 82, 4, paint::red);
    ticks(cr, boost_dial, 20, 150, 5, 66, 78, 1.2, paint::marking);
    ticks(cr, boost_dial, 40, 140, 20, 64, 80, 2.5, paint::marking);
    // Numerals every 20 from 40 to 140. Each is labelled v / 100 to one decimal by czech_number,
    // so 120 shows 1.2 in that notation, to go with the kPa x100 legend.
    for (int v = 40; v <= 140; v += 20)
        numeral(cr, boost_dial, v, 50, czech_number(v / 100.0, 1), Font::condensed_bold, 14, paint::marking);
    text(cr, Font::sans, 10, {90.5, 122}, "kPa x100", paint::marking);
}
void boost_needle(cairo_t* cr) {
    needle(cr, px(27, 7), face_right, 70, 6, 18, 6);
    disc(cr, px(6, 7), 6, paint::counterweight);
}

const Dial cht_dial = table_dial(mainpanel_dials::teplota_hlav_pivot, mainpanel_dials::teplota_hlav.points);

void cht_face(cairo_t* cr) {
    instrument(cr, px(90, 90), 90, 84);
    // Green 120 to 240 at radius 88 to 95, and a red line at 250. Minor marks every 10 start at
    // -30, below the first numeral. The numerals 0 to 3 stand for 0 to 300 with the x100 legend.
    band(cr, cht_dial, 120, 240, 88, 95, paint::green);
    tick(cr, cht_dial, 250, 80, 98, 4, paint::red);
    ticks(cr, cht_dial, -30, 300, 10, 86, 96, 1.2, paint::marking);
    ticks(cr, cht_dial, 0, 300, 50, 80, 97, 2.5, paint::marking);
    for (int v = 0; v <= 3; ++v)
        numeral(cr, cht_dial, v * 100, 68, std::to_string(v), Font::sans_bold, 17, paint::marking);
    text(cr, Font::sans, 11, {90.5, 100}, "x100", paint::marking);
}
void cht_needle(cairo_t* cr) { needle(cr, px(1, 3), face_right, 96, 4, 1, 0); }
// The hub and its °C label form a bitmap of their own, apart from the face and the needle.
void cht_hub(cairo_t* cr) {
    hub(cr, px(90, 132), 9);
    text(cr, Font::sans_bold, 14, {90.5, 158}, "°C", paint::marking);
}

// Three dials share one face, each with its own pivot and point table from mainpanel_dials.
const Dial oil_pressure_dial =
    table_dial(mainpanel_dials::teplota_tlak_oil_pressure_pivot, mainpanel_dials::teplota_tlak_oil_pressure.points);
const Dial fuel_pressure_dial =
    table_dial(mainpanel_dials::teplota_tlak_fuel_pressure_pivot, mainpanel_dials::teplota_tlak_fuel_pressure.points);
const Dial oil_temperature_dial =
    table_dial(mainpanel_dials::teplota_tlak_oil_temperature_pivot,
               mainpanel_dials::teplota_tlak_oil_temperature.points);

void three_needle_face(cairo_t* cr) {
    instrument(cr, px(100, 100), 100, 93);
    // Oil temperature's marks lie at radius 60 to 73; the two pressures use 40 to 52.
    ticks(cr, oil_temperature_dial, 0, 150, 5, 64, 72, 1.2, paint::marking);
    ticks(cr, oil_temperature_dial, 0, 150, 25, 60, 73, 2.5, paint::marking);
    for (int v = 0; v <= 150; v += 50)
        numeral(cr, oil_temperature_dial, v, 49, std::to_string(v), Font::condensed_bold, 12, paint::marking);
    ticks(cr, fuel_pressure_dial, 0, 50, 5, 44, 51, 1.2, paint::marking);
    ticks(cr, fuel_pressure_dial, 0, 50, 25, 40, 52, 2.5, paint::marking);
    // Fuel pressure values are hundredths: 25 is labelled 0,25 and 50 is labelled 0,5, under the
    // kg/cm² unit.
    numeral(cr, fuel_pressure_dial, 0, 31, "0", Font::condensed_bold, 11, paint::marking);
    numeral(cr, fuel_pressure_dial, 25, 30, "0,25", Font::condensed_bold, 10, paint::marking);
    numeral(cr, fuel_pressure_dial, 50, 31, "0,5", Font::condensed_bold, 11, paint::marking);
    ticks(cr, oil_pressure_dial, 0, 10, 1, 44, 51, 1.2, paint::marking);
    ticks(cr, oil_pressure_dial, 0, 10, 5, 40, 52, 2.5, paint::marking);
    for (int v = 0; v <= 10; v += 5)
        numeral(cr, oil_pressure_dial, v, 31, std::to_string(v), Font::condensed_bold, 11, paint::marking);
}
void three_needle_overlay(cairo_t* cr) {
    // Oil temperature is green 40 to 100, with red at 110. Fuel pressure is green 15 to 40, with
    // red at 10. Oil pressure is green 2.5 to 6, with red lines at both 1.5 and 7.5. The three
    // hubs close the drawing.
    band(cr, oil_temperature_dial, 40, 100, 74, 79, paint::green);
    // The red limit lines stand beyond the white marks, hiding none.
    tick(cr, oil_temperature_dial, 110, 73.5, 80, 3, paint::red);
    band(cr, fuel_pressure_dial, 15, 40, 52, 56, paint::green);
    tick(cr, fuel_pressure_dial, 10, 52.5, 57, 3, paint::red);
    band(cr, oil_pressure_dial, 2.5, 6, 52, 56, paint::green);
    tick(cr, oil_pressure_dial, 1.5, 52.5, 57, 3, paint::red);
    tick(cr, oil_pressure_dial, 7.5, 52.5, 57, 3, paint::red);
    text(cr, Font::sans_bold, 12, {100.5, 116}, "°C", paint::marking);
    text(cr, Font::sans_bold, 10, {100.5, 181}, "kg/cm²", paint::marking);
    hub(cr, px(100, 90), 7);
    hub(cr, px(45, 142), 6);
    hub(cr, px(155, 142), 6);
}
// The two needles differ only in the fourth argument, 72 against 50.
void long_needle(cairo_t* cr) { needle(cr, px(0, 3), face_right, 72, 5, 0, 3); }
void short_needle(cairo_t* cr) { needle(cr, px(0, 3), face_right, 50, 5, 0, 3); }

// Fuel quantity: four scales; each tank's upper scale shows the litres above 60.
const Dial fuel_right_lower =
    table_dial(mainpanel_dials::palivomer_right_lower_pivot, mainpanel_dials::palivomer_right_lower.points);
const Dial fuel_left_lower =
    table_dial(mainpanel_dials::palivomer_left_lower_pivot, mainpanel_dials::palivomer_left_lower.points);
const Dial fuel_right_upper =
    table_dial(mainpanel_dials::palivomer_right_upper_pivot, mainpanel_dials::palivomer_right_upper.points);
const Dial fuel_left_upper =
    table_dial(mainpanel_dials::palivomer_left_upper_pivot, mainpanel_dials::palivomer_left_upper.points);

void fuel_scale(cairo_t* cr, const Dial& d) {
    // Minor marks every 5 from 0 to 50 at radius 37 to 44. Longer marks and numerals stand only at
    // 0, 10, 30 and 50, so 20 and 40 get minor marks alone.
    ticks(cr, d, 0, 50, 5, 37, 44, 1.2, paint::marking);
    for (int v : {0, 10, 30, 50}) {
        tick(cr, d, v, 33, 45, 2.5, paint::marking);
        numeral(cr, d, v, 25, std::to_string(v), Font::condensed_bold, 10, paint::marking);
    }
}
void fuel_face(cairo_t* cr) {
    instrument(cr, px(100, 100), 100, 93);
    // The same scale goes on all four dials; only their tables and pivots differ.
    for (const Dial* d : {&fuel_right_lower, &fuel_left_lower, &fuel_right_upper, &fuel_left_upper}) fuel_scale(cr, *d);
    text(cr, Font::sans_bold, 13, {100.5, 101}, "LITRY", paint::marking);
    text(cr, Font::sans_bold, 13, {26, 104}, "L", paint::marking);
    text(cr, Font::sans_bold, 13, {175, 104}, "P", paint::marking);
}
void fuel_overlay(cairo_t* cr) {
    // Red from 0 to 15 on the two lower scales only, at radius 45 to 49, just beyond the marks.
    band(cr, fuel_right_lower, 0, 15, 45, 49, paint::red);
    band(cr, fuel_left_lower, 0, 15, 45, 49, paint::red);
    for (Point p : {px(150, 150), px(52, 151), px(150, 55), px(52, 56)}) hub(cr, p, 5);
}
void fuel_needle(cairo_t* cr) { needle(cr, px(0, 3), face_right, 41, 5, 0, 3); }

// Fuel selector: knob angles from straight up for 0, 1.L, 2.P and L+P.
const Point selector_centre = px(75, 51);
void selector_plate(cairo_t* cr) {
    plate(cr, 0, 0, 197, 106, 8, paint::panel);
    // Each position gets a tick from radius 34 to 38. Its label sits 50 out across but 47 up or
    // down, on an ellipse. For 0 at -55 degrees, the label lands about 41 left of and 27 above the
    // centre.
    const double angles[] = {-55, -20, 20, 55};
    const char* labels[] = {"0", "1.L", "2.P", "L+P"};
    for (int i = 0; i < 4; ++i) {
        const double s = rad(angles[i] - 90);
        cairo_move_to(cr, selector_centre.x + 34 * std::cos(s), selector_centre.y + 34 * std::sin(s));
        cairo_line_to(cr, selector_centre.x + 38 * std::cos(s), selector_centre.y + 38 * std::sin(s));
        stroke(cr, paint::marking, 2);
        text(cr, Font::condensed_bold, 10, {selector_centre.x + 50 * std::cos(s), selector_centre.y + 47 * std::sin(s)},
             labels[i], paint::marking);
    }
    // The placard: the wing with its two tanks.
    rounded_rectangle(cr, 130, 8, 61, 90, 4);
    fill(cr, rgb(205, 200, 185));
    text(cr, Font::condensed_bold, 10, {160.5, 20}, "PALIVO", rgb(20, 20, 22));
    rounded_rectangle(cr, 136, 32, 22, 44, 3);
    stroke(cr, rgb(20, 20, 22), 1.5);
    rounded_rectangle(cr, 163, 32, 22, 44, 3);
    stroke(cr, rgb(20, 20, 22), 1.5);
    text(cr, Font::sans_bold, 13, {147, 54}, "L", rgb(20, 20, 22));
    text(cr, Font::sans_bold, 13, {174, 54}, "P", rgb(20, 20, 22));
    text(cr, Font::condensed, 8, {160.5, 88}, "L+P OBĚ", rgb(20, 20, 22));
}
void selector_knob(cairo_t* cr) {
    const Point c = px(40, 40);
    disc(cr, c, 34, rgb(150, 26, 22));
    disc(cr, c, 30, rgb(190, 36, 30));
    // The grip bar, across the knob along the pointer.
    rounded_rectangle(cr, c.x - 8, c.y - 38, 16, 76, 7);
    fill(cr, rgb(210, 44, 36));
    cairo_move_to(cr, c.x, c.y);
    cairo_line_to(cr, c.x, c.y - 35);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, paint::marking, 3);
}

// Warning lamps: a bezel and a lens; the lit icon draws the glowing lens alone.
const Point lamp_centre = px(29, 31);
void lamp_unlit(cairo_t* cr, Colour glass) {
    // The bezel is two rings, 28 to 20 and 26 to 21, around an unlit lens of radius 20. lamp_lit
    // draws only the lens, lit, at the same centre.
    ring(cr, lamp_centre, 28, 20, rgb(70, 72, 75));
    ring(cr, lamp_centre, 26, 21, rgb(130, 132, 136));
    lens(cr, lamp_centre, 20, glass, false);
}
void lamp_lit(cairo_t* cr, Colour glass) { lens(cr, lamp_centre, 20, glass, true); }
void amber_unlit(cairo_t* cr) { lamp_unlit(cr, paint::amber); }
void amber_lit(cairo_t* cr) { lamp_lit(cr, paint::amber); }
// White uses a different glass tone unlit and lit; amber and red use one colour for both.
void white_unlit(cairo_t* cr) { lamp_unlit(cr, rgb(225, 225, 215)); }
void white_lit(cairo_t* cr) { lamp_lit(cr, rgb(235, 235, 225)); }
void red_unlit(cairo_t* cr) { lamp_unlit(cr, paint::red); }
void red_lit(cairo_t* cr) { lamp_lit(cr, paint::red); }

// Volt-ammeter: the ammeter's values are negative currents up the scale; its numbers
// carry no sign.
const Dial ammeter_dial = table_dial(mainpanel_dials::vametr_ammeter_pivot, mainpanel_dials::vametr_ammeter.points);
const Dial voltmeter_dial =
    table_dial(mainpanel_dials::vametr_voltmeter_pivot, mainpanel_dials::vametr_voltmeter.points);

void volt_ammeter_scales(cairo_t* cr) {
    // The voltmeter reads 0 to 40, with green from 26 to 30.
    band(cr, voltmeter_dial, 26, 30, 53, 57, paint::green);
    ticks(cr, voltmeter_dial, 0, 40, 2, 47, 55, 1, paint::marking);
    ticks(cr, voltmeter_dial, 0, 40, 10, 43, 56, 2.2, paint::marking);
    for (int v = 0; v <= 40; v += 10)
        numeral(cr, voltmeter_dial, v, 33, std::to_string(v), Font::condensed_bold, 11, paint::marking);
    ticks(cr, ammeter_dial, -60, 20, 5, 47, 55, 1, paint::marking);
    ticks(cr, ammeter_dial, -60, 20, 20, 43, 56, 2.2, paint::marking);
    // Ammeter numerals stand every 20 from -60 to 20 and print the absolute value, so -60 reads
    // 60.
    for (int v = -60; v <= 20; v += 20)
        numeral(cr, ammeter_dial, v, 33, std::to_string(std::abs(v)), Font::condensed_bold, 11, paint::marking);
}
void volt_ammeter_face(cairo_t* cr) {
    instrument(cr, px(75, 75), 75, 71);
    volt_ammeter_scales(cr);
}
void volt_ammeter_needle(cairo_t* cr) { needle(cr, px(0, 3), face_right, 53, 4, 0, 3); }
// The cover hides the pivots but starts below the top numerals (40 V and 60 A stand
// 33 pixels above the pivots).
void volt_ammeter_cover(cairo_t* cr) {
    // The cover spans x 52 to 96 and y 53 to 94. The same shape is filled, then outlined, and V
    // and A label its two halves.
    rounded_rectangle(cr, 52, 53, 44, 41, 10);
    fill(cr, rgb(16, 16, 17));
    rounded_rectangle(cr, 52, 53, 44, 41, 10);
    stroke(cr, rgb(60, 62, 64), 1);
    text(cr, Font::sans_bold, 13, {63, 64}, "V", paint::marking);
    text(cr, Font::sans_bold, 13, {85, 64}, "A", paint::marking);
}

// -------------------------------------------------------------------------------------
// Pressure instruments

const Dial airspeed_dial = table_dial(mainpanel_dials::rychlomer_pivot, mainpanel_dials::rychlomer.points);

void airspeed_face(cairo_t* cr) {
    instrument(cr, px(150, 150), 150, 146);
    // First turn, outer ring: the marks reach in under the needle's tip (118 from the
    // pivot); the green arc lies beyond them and the numbers beyond the arc.
    ticks(cr, airspeed_dial, 50, 100, 5, 108, 119, 1.5, paint::marking);
    ticks(cr, airspeed_dial, 100, 200, 10, 108, 119, 1.5, paint::marking);
    // Major marks and numerals go at 50 to 80 every 10, then 100 to 200 every 20. The numerals at
    // radius 139 stand outside the green arc at 122 to 124.5.
    for (int v : {50, 60, 70, 80, 100, 120, 140, 160, 180, 200}) {
        tick(cr, airspeed_dial, v, 104, 121, 3, paint::marking);
        numeral(cr, airspeed_dial, v, 139, std::to_string(v), Font::sans_bold, 14, paint::marking);
    }
    // Second turn, inner ring.
    ring(cr, px(150, 150), 86, 85, paint::dim_marking);
    // Inner ring: minor marks every 10 from 210 to 400, inside the ring line at 85 to 86; major
    // marks and numerals every 50 from 250.
    ticks(cr, airspeed_dial, 210, 400, 10, 78, 86, 1.5, paint::marking);
    for (int v : {250, 300, 350, 400}) {
        tick(cr, airspeed_dial, v, 72, 86, 3, paint::marking);
        numeral(cr, airspeed_dial, v, 59, std::to_string(v), Font::condensed_bold, 14, paint::marking);
    }
    text(cr, Font::sans, 14, {150.5, 188}, "km/h", paint::marking);
}
void airspeed_needle(cairo_t* cr) { needle(cr, px(3, 3), face_right, 118, 6, 3, 3.5); }
void airspeed_arcs(cairo_t* cr) {
    // The outer green arc, 100 to 200, lies just outside the outer marks, which end at 119. On the
    // inner ring, green 200 to 250 and yellow 250 to 300 lie at 87 to 92, just outside the inner
    // marks' 86.
    band(cr, airspeed_dial, 100, 200, 122, 124.5, paint::green);
    band(cr, airspeed_dial, 200, 250, 87, 92, paint::green);
    band(cr, airspeed_dial, 250, 300, 87, 92, paint::yellow);
    tick(cr, airspeed_dial, 300, 86.5, 94, 4, paint::red);  // beyond the inner ring's marks
}

const Dial vario_dial = table_dial(mainpanel_dials::vario_pivot, mainpanel_dials::vario.points);

void vario_face(cairo_t* cr) {
    instrument(cr, px(127, 127), 127, 122);
    // Each sign draws one half of the scale: marks every 0.5 and every 1 up to 10, every 5 from 10
    // to 30, and numerals 1 to 20 at sign × v, with 5 and 10 larger. The 0 and the positive 30
    // numerals are added once after the loop.
    for (int sign : {1, -1}) {
        ticks(cr, vario_dial, 0, sign * 10.0, sign * 0.5, 108, 116, 1.2, paint::marking);
        ticks(cr, vario_dial, 0, sign * 10.0, sign * 1.0, 103, 117, 2, paint::marking);
        ticks(cr, vario_dial, sign * 10.0, sign * 30.0, sign * 5.0, 103, 117, 2, paint::marking);
        for (int v : {1, 2, 3, 4, 5, 10, 20})
            numeral(cr, vario_dial, sign * v, 90, std::to_string(v), Font::sans_bold, v == 5 || v == 10 ? 20 : 16,
                    paint::marking);
    }
    numeral(cr, vario_dial, 0, 88, "0", Font::sans_bold, 22, paint::marking);
    numeral(cr, vario_dial, 30, 90, "30", Font::sans_bold, 16, paint::marking);
    text(cr, Font::sans, 13, {175, 128}, "m/s", paint::marking);
    // Climb above, descent below.
    for (int sign : {-1, 1}) {
        // For sign -1 the triangle's point is at y 85.5, above its base at 97.5. For 1 the point
        // is at 169.5, below its base at 157.5. Each points away from the middle height, 127.5.
        cairo_move_to(cr, 92, 127.5 + sign * 42);
        cairo_line_to(cr, 100, 127.5 + sign * 30);
        cairo_line_to(cr, 84, 127.5 + sign * 30);
        cairo_close_path(cr);
        fill(cr, paint::dim_marking);
    }
}
void vario_needle(cairo_t* cr) { needle(cr, px(2, 3), face_right, 120, 6, 2, 3.5); }

// Altimeter: hands drawn up, angle = metres x 180 / 5000 + 180 (kilometre hand) and
// x 180 / 500 + 180 (hundred-metre hand): digit k at 180 + 36k from up.
const Point altimeter_centre = px(mainpanel_dials::vyskomer_pivot);
const Dial altimeter_hundreds =
    formula_dial(altimeter_centre, -90, 180.0 / mainpanel_dials::vyskomer_long_hand_metres_per_half_turn, 180);
const Point altimeter_knob = px(32, 332);

void altimeter_case(cairo_t* cr) {
    // The setting knob's housing joins the case at the lower left.
    cairo_move_to(cr, 70, 230);
    cairo_line_to(cr, 110, 270);
    cairo_line_to(cr, 52, 350);
    cairo_line_to(cr, 12, 312);
    cairo_close_path(cr);
    fill(cr, rgb(40, 41, 43));
    knob(cr, altimeter_knob, 30, rgb(40, 40, 42), 30);
    disc(cr, altimeter_centre, 152, rgb(30, 31, 33));
    bezel(cr, altimeter_centre, 151, 139);
    disc(cr, altimeter_centre, 139, paint::face);
    // Screws at radius 145 on the diagonals, 45, 135, 225 and 315 degrees, lying on the bezel
    // between its outer 151 and the face's 139.
    for (int i = 0; i < 4; ++i) screw(cr, {altimeter_centre.x + 145 * std::cos(rad(45 + 90 * i)),
                                          altimeter_centre.y + 145 * std::sin(rad(45 + 90 * i))}, 3.5);
}
void altimeter_dial(cairo_t* cr) {
    disc(cr, altimeter_centre, 139, paint::face);
    // On the hundred-metre scale: marks every 20 up to 980, every 100 up to 900, and numerals 0 to
    // 9 at k × 100.
    ticks(cr, altimeter_hundreds, 0, 980, 20, 122, 134, 2, paint::marking);
    ticks(cr, altimeter_hundreds, 0, 900, 100, 112, 135, 4.5, paint::marking);
    for (int k = 0; k < 10; ++k)
        numeral(cr, altimeter_hundreds, k * 100, 92, std::to_string(k), Font::sans_bold, 34, paint::marking);
    // The pressure window. No element turns a scale in it, so it shows no number that
    // could contradict the setting (the tooltip gives it): only its unit.
    rounded_rectangle(cr, 129, 94, 85, 26, 4);
    fill(cr, rgb(110, 112, 116));
    rounded_rectangle(cr, 132, 97, 79, 20, 3);
    fill(cr, rgb(12, 12, 13));
    text(cr, Font::condensed_bold, 11, {198, 107}, "mb", paint::dim_marking);
    text(cr, Font::sans_bold, 17, {171.5, 205}, "km", paint::marking);
}
void altimeter_long_hand(cairo_t* cr) {
    needle(cr, px(10, 130), face_up, 128, 5, 8, 7);
    disc(cr, px(10, 130), 3, rgb(60, 62, 64));
}
void altimeter_short_hand(cairo_t* cr) {
    // The translate makes (10.5, 130.5) the pivot, and face_up is applied there before the outline
    // is built along +x. The outline runs from a 10-wide tail at -8, widens to 21 at 60, and ends
    // in a point at 84. restore undoes both.
    cairo_save(cr);
    cairo_translate(cr, 10.5, 130.5);
    face_up(cr);
    cairo_move_to(cr, -8, -5);
    cairo_line_to(cr, 60, -10.5);
    cairo_line_to(cr, 84, 0);
    cairo_line_to(cr, 60, 10.5);
    cairo_line_to(cr, -8, 5);
    cairo_close_path(cr);
    fill(cr, paint::needle);
    disc(cr, {0, 0}, 10, paint::needle);
    disc(cr, {0, 0}, 4, rgb(60, 62, 64));
    cairo_restore(cr);
}

// -------------------------------------------------------------------------------------
// Gyro and direction instruments

// Attitude indicator: the card turns about (147, 109), the miniature aircraft's ring.
const Point horizon_centre = px(147, 109);
constexpr double horizon_window = 96;
// The ball: its picture at (138, 202), moving -43 ... 43 across and rising at the ends.
constexpr double ball_tube_y = 213.5;

void ball_tube(cairo_t* cr) {
    // The same path is stroked 25 wide, then 21 wide over it (stroke_preserve keeps the path),
    // leaving a 2-wide darker rim on each side. save and restore keep the round cap and the widths
    // out of later drawing.
    cairo_save(cr);
    cairo_move_to(cr, 94, ball_tube_y - 6);
    cairo_curve_to(cr, 120, ball_tube_y + 3, 175, ball_tube_y + 3, 201, ball_tube_y - 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_colour(cr, rgb(150, 170, 160));
    cairo_set_line_width(cr, 25);
    cairo_stroke_preserve(cr);
    set_colour(cr, rgb(205, 220, 210));
    cairo_set_line_width(cr, 21);
    cairo_stroke(cr);
    // The ball picture placed at (138, 202) has its centre at (147, 213.5), on ball_tube_y and
    // midway between these lines at 136 and 159.
    for (double x : {136.0, 159.0}) {
        cairo_move_to(cr, x, ball_tube_y - 12);
        cairo_line_to(cr, x, ball_tube_y + 12);
        stroke(cr, rgb(20, 20, 22), 2);
    }
    cairo_restore(cr);
}

void horizon_instrument(cairo_t* cr) {
    fill_all(cr, paint::case_grey);
    plate(cr, 0, 0, 300, 241, 10, paint::case_grey);
    bezel(cr, horizon_centre, 108, horizon_window);
    disc(cr, horizon_centre, horizon_window, rgb(26, 26, 28));
    // Bank marks on the bezel: 0, 10, 20, 30, 60 degrees either side.
    for (double a : {-60.0, -30.0, -20.0, -10.0, 10.0, 20.0, 30.0, 60.0}) {
        // Marks run from radius 97, just outside the window, out to 103 for 10 and 20 degrees, and
        // to 107 for 30 and 60.
        const double s = rad(a - 90);
        cairo_move_to(cr, horizon_centre.x + 97 * std::cos(s), horizon_centre.y + 97 * std::sin(s));
        cairo_line_to(cr, horizon_centre.x + (std::abs(a) >= 30 ? 107 : 103) * std::cos(s),
                      horizon_centre.y + (std::abs(a) >= 30 ? 107 : 103) * std::sin(s));
        stroke(cr, paint::marking, 2.5);
    }
    // An orange index at zero bank points in to the window's edge at radius 96 from a 12-wide base
    // at 106.
    cairo_move_to(cr, horizon_centre.x, horizon_centre.y - 96);
    cairo_line_to(cr, horizon_centre.x - 6, horizon_centre.y - 106);
    cairo_line_to(cr, horizon_centre.x + 6, horizon_centre.y - 106);
    cairo_close_path(cr);
    fill(cr, paint::orange);
    knob(cr, px(24, 213), 20, rgb(40, 40, 42), 24);
    knob(cr, px(275, 214), 20, rgb(40, 40, 42), 24);
    text(cr, Font::sans_bold, 12, {275.5, 214.5}, "A", paint::marking);
    text(cr, Font::condensed_bold, 8, {24.5, 185}, "▲▼", paint::dim_marking);
    ball_tube(cr);
}

void horizon_card(cairo_t* cr) {
    // The host sets the card's middle on the miniature aircraft's ring, so the horizon and
    // the centre line run through the middle.
    constexpr double horizon = 200, centre = 150, per_degree = mainpanel_dials::horizont_card_pixels_per_degree;
    cairo_rectangle(cr, 0, 0, 300, horizon);
    fill(cr, rgb(46, 40, 36));
    cairo_rectangle(cr, 0, horizon, 300, 400 - horizon);
    fill(cr, rgb(40, 96, 176));
    cairo_rectangle(cr, 0, horizon - 1.5, 300, 3);
    fill(cr, paint::marking);
    cairo_move_to(cr, centre, 0);
    cairo_line_to(cr, centre, 400);
    stroke(cr, paint::marking, 1.5);
    // Lines every 5 degrees, skipping 0 (the horizon line itself) and any y outside 4 to 396 on
    // the 400-high card. Tens get 60-wide lines with their number 12 beyond each end; fives get
    // 28-wide lines. With per_degree k, pitch 10 sits 10k above y 200.
    for (int p = -90; p <= 90; p += 5) {
        if (p == 0) continue;
        const double y = horizon - p * per_degree;
        if (y < 4 || y > 396) continue;
        const double half = p % 10 == 0 ? 30 : 14;
        cairo_move_to(cr, centre - half, y);
        cairo_line_to(cr, centre + half, y);
        stroke(cr, paint::marking, p % 10 == 0 ? 2 : 1.2);
        if (p % 10 == 0) {
            const std::string label = std::to_string(std::abs(p));
            text(cr, Font::condensed_bold, 11, {centre - half - 12, y}, label, paint::marking);
            text(cr, Font::condensed_bold, 11, {centre + half + 12, y}, label, paint::marking);
        }
    }
}
void horizon_mask(cairo_t* cr) {
    horizon_instrument(cr);
    cairo_new_sub_path(cr);
    // The cleared circle's radius is one less than the window's 96. The ball tube, 25 wide about y
    // 213.5 and higher at its ends, reaches above the circle's lowest point about 95 below the
    // centre. It is therefore drawn again after the clear.
    cairo_arc(cr, horizon_centre.x, horizon_centre.y, horizon_window - 1, 0, 2 * pi);
    clear_path(cr);
    ball_tube(cr);
}
void caging_flag(cairo_t* cr) {
    rounded_rectangle(cr, 184, 140, 34, 26, 4);
    fill(cr, rgb(200, 34, 28));
    text(cr, Font::sans_bold, 16, {201, 153}, "A", paint::marking);
}
void horizon_ball(cairo_t* cr) {
    const Point c = {9, 11.5};
    // A dark ball of radius 8.5 with a grey highlight up and left. At 17 across, it fits between
    // the tube's lines, 23 apart.
    disc(cr, c, 8.5, rgb(16, 16, 17));
    disc(cr, {c.x - 2.5, c.y - 3}, 2.5, rgb(120, 120, 125));
}
void miniature_aircraft(cairo_t* cr) {
    const Colour wing = rgb(240, 130, 30);
    // The wing bars run 88 to 133 and 162 to 207. The gap between them holds a half-ring of radius
    // 12; its arc from 0 to pi passes through +y, so it bends downward. A short fin rises from 3
    // to 14 above the centre.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 88, horizon_centre.y);
    cairo_line_to(cr, 133, horizon_centre.y);
    cairo_move_to(cr, 162, horizon_centre.y);
    cairo_line_to(cr, 207, horizon_centre.y);
    stroke(cr, wing, 5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, horizon_centre.x, horizon_centre.y, 12, 0, pi);
    stroke(cr, wing, 4);
    disc(cr, horizon_centre, 3, wing);
    cairo_move_to(cr, horizon_centre.x, horizon_centre.y - 3);
    cairo_line_to(cr, horizon_centre.x, horizon_centre.y - 14);
    stroke(cr, wing, 3);
}

// Directional gyro: pointer and index turn about (148, 151), drawn up.
const Point gyro_centre = px(148, 151);
const Dial gyro_rose = formula_dial(gyro_centre, -90, 1, 0);

void gyro_instrument(cairo_t* cr) {
    // The rose is painted here as part of the instrument, and again alone in gyro_rose_face with
    // the same dial and radius.
    knob(cr, px(281, 327), 34, rgb(40, 40, 42), 30);
    disc(cr, gyro_centre, 147, rgb(30, 31, 33));
    bezel(cr, gyro_centre, 146, 134);
    compass_rose(cr, gyro_rose, 134, 1.0);
}
void gyro_rose_face(cairo_t* cr) { compass_rose(cr, gyro_rose, 134, 1.0); }
void gyro_heading_pointer(cairo_t* cr) {
    needle(cr, px(14, 145), face_up, 140, 6, 100, 0);
    disc(cr, px(14, 145), 13, rgb(200, 200, 196));
    disc(cr, px(14, 145), 5, rgb(40, 40, 42));
}
void gyro_course_index(cairo_t* cr) {
    const Colour bar = paint::orange;
    // Two 6-wide orange bars centred at x 18.5 and 36.5 run 220 long from y 4, joined at the top
    // by a 24-wide bar. The disc lies between them.
    for (double dx : {-9.0, 9.0}) {
        cairo_rectangle(cr, 27.5 + dx - 3, 4, 6, 220);
        fill(cr, bar);
    }
    cairo_rectangle(cr, 27.5 - 12, 4, 24, 5);
    fill(cr, bar);
    disc(cr, px(27, 132), 6, bar);
}

// Turn indicator.
const Point turn_pivot = px(127, 214);
const Dial turn_dial = formula_dial(turn_pivot, -90, 1, 0);
constexpr double turn_ball_y = 164.5;  // the ball's centre: its picture at y 144, centre at 20.5

void turn_face(cairo_t* cr) {
    instrument(cr, px(127, 127), 127, 120);
    // The fixed index at the top and the rate marks either side.
    // They reach in under the needle's tip, 133 from the pivot.
    cairo_move_to(cr, turn_pivot.x, turn_pivot.y - 126);
    cairo_line_to(cr, turn_pivot.x - 7, turn_pivot.y - 142);
    cairo_line_to(cr, turn_pivot.x + 7, turn_pivot.y - 142);
    cairo_close_path(cr);
    fill(cr, paint::marking);
    // The rate marks at ±20 run from radius 126 to 142, as the fixed index does straight up. L and
    // P stand at ±33.
    for (double a : {-20.0, 20.0}) {
        const Point p = turn_dial.at(a, 126), q = turn_dial.at(a, 142);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, q.x, q.y);
        stroke(cr, paint::marking, 5);
    }
    text(cr, Font::sans_bold, 24, turn_dial.at(-33, 128), "L", paint::marking);
    text(cr, Font::sans_bold, 24, turn_dial.at(33, 128), "P", paint::marking);
    // The ball's tube, rising toward its ends.
    cairo_move_to(cr, 44, turn_ball_y - 7);
    cairo_curve_to(cr, 95, turn_ball_y + 5, 160, turn_ball_y + 5, 212, turn_ball_y - 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The curve is stroked 27 wide, then redrawn and stroked 23 wide, leaving a 2-wide rim. The
    // dark lines at 115.5 and 141.5 stand 26 apart, around the 22-wide ball.
    stroke(cr, rgb(150, 170, 160), 27);
    cairo_move_to(cr, 44, turn_ball_y - 7);
    cairo_curve_to(cr, 95, turn_ball_y + 5, 160, turn_ball_y + 5, 212, turn_ball_y - 7);
    stroke(cr, rgb(205, 220, 210), 23);
    for (double x : {115.5, 141.5}) {
        cairo_move_to(cr, x, turn_ball_y - 14);
        cairo_line_to(cr, x, turn_ball_y + 14);
        stroke(cr, rgb(20, 20, 22), 2.5);
    }
    text(cr, Font::condensed_bold, 11, {127.5, 238}, "ZATÁČKOMĚR", paint::dim_marking);
}
void turn_needle(cairo_t* cr) {
    needle(cr, px(14, 134), face_up, 130, 8, 12, 0);
    disc(cr, px(14, 134), 14, rgb(40, 40, 42));
    disc(cr, px(14, 134), 6, paint::needle);
}
void turn_ball(cairo_t* cr) {
    disc(cr, {11.5, 20.5}, 11, rgb(16, 16, 17));
    disc(cr, {8.5, 17}, 3, rgb(120, 120, 125));
}

// Compass: the strip moves 573 pixels over 360 degrees behind a 66-pixel window at
// (1, 1); the window's middle column (gauge x 34) reads strip x 33 + shift.
void compass_window(cairo_t* cr) {
    fill_all(cr, rgb(40, 41, 43));
    // The plate is opaque except for the cleared 58 by 27 opening. The orange lubber line, x 33.5
    // to 35.5, crosses it top to bottom.
    plate(cr, 0, 0, 66, 33, 4, rgb(40, 41, 43));
    rounded_rectangle(cr, 4, 3, 58, 27, 3);
    clear_path(cr);
    cairo_rectangle(cr, 33.5, 1, 2, 31);
    fill(cr, paint::orange);
}
void compass_card(cairo_t* cr) {
    fill_all(cr, rgb(24, 24, 26));
    constexpr double per_degree = 573.0 / 360;
    // At 573/360 ≈ 1.59 pixels a degree, d = 0 sits at x 33.5 and 360 at 606.5. Marks run from -25
    // to 385: 25 degrees is about 39.8 pixels, more than the 33 from the window's middle to its
    // edge.
    for (int d = -25; d <= 385; d += 5) {
        const double x = 33.5 + d * per_degree;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, d % 10 == 0 ? 9 : 5);
        stroke(cr, paint::marking, d % 10 == 0 ? 1.6 : 1);
    }
    // Labels every 30 degrees run N, 33, 30, W and on, so headings fall as x rises. Every third
    // label, the cardinal points, is larger and orange; N repeats at 360.
    const char* labels[] = {"N", "33", "30", "W", "24", "21", "S", "15", "12", "E", "6", "3", "N"};
    for (int k = 0; k <= 12; ++k)
        text(cr, Font::sans_bold, k % 3 == 0 ? 15 : 12, {33.5 + k * 30 * per_degree, 20}, labels[k],
             k % 3 == 0 ? paint::orange : paint::marking);
}
void compass_mask(cairo_t* cr) {
    fill_all(cr, rgb(40, 41, 43));
    // compass_window is drawn shifted by (-1, -1), and the matrix is then reset. The lubber line
    // is redrawn at 32.5, the window's 33.5 less that shift, so it lands where the window's line
    // was.
    cairo_translate(cr, -1, -1);
    compass_window(cr);
    cairo_identity_matrix(cr);
    // The lubber line is drawn over the strip.
    cairo_rectangle(cr, 32.5, 0, 2, 33);
    fill(cr, paint::orange);
}

// -------------------------------------------------------------------------------------
// G-meter

const Dial g_dial = table_dial(mainpanel_dials::gmetr_pivot, mainpanel_dials::gmetr.points);

void g_instrument(cairo_t* cr) {
    knob(cr, px(89, 99), 15, rgb(40, 40, 42), 18);
    disc(cr, px(46, 45), 46, rgb(30, 31, 33));
    bezel(cr, px(46, 45), 46, 43);
}
void g_face(cairo_t* cr) {
    disc(cr, px(46, 45), 43, paint::face);
    // The marks end where the arcs drawn over the needles begin.
    ticks(cr, g_dial, -5, 10, 1, 34, 39.5, 1.2, paint::marking);
    ticks(cr, g_dial, -4, 10, 2, 31, 39.5, 2, paint::marking);
    // Marks every 1 from -5 and every 2 from -4, up to 10, with numerals on the even values. All
    // marks end at radius 39.5, just inside the arcs that start at 40.
    for (int v = -4; v <= 10; v += 2)
        numeral(cr, g_dial, v, 24, std::to_string(v), Font::condensed_bold, 9, paint::marking);
    text(cr, Font::sans_bold, 9, {46.5, 60}, "g", paint::dim_marking);
}
// The pivot is the top-left pixel, so the needle runs along the top row: its axis
// through the pivot's centre. The rows below stay see-through, and the tip stops short
// of the arcs drawn over the needles.
void g_peak_needle(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 37, 1);
    fill(cr, paint::orange);
}
void g_main_needle(cairo_t* cr) {
    needle(cr, px(10, 14), face_right, 38, 5, 8, 0);
    disc(cr, px(10, 14), 10, rgb(40, 40, 42));
    disc(cr, px(10, 14), 4, paint::needle);
}
// Drawn over the needles, so the red limit marks stay on the arc, beyond the tips.
void g_arcs(cairo_t* cr) {
    band(cr, g_dial, -4, 6, 40, 43, paint::green);
    tick(cr, g_dial, -4, 40, 44, 2.5, paint::red);
    tick(cr, g_dial, 6, 40, 44, 2.5, paint::red);
}

// -------------------------------------------------------------------------------------
// Clock: hands drawn right, 0 pointing right, so -90 points at twelve.

const Point clock_centre = px(148, 189);
const Point timer_centre = px(148, 136);
const Point chrono_centre = px(148, 240);

void clock_body(cairo_t* cr) {
    // Decorative knobs on top, the red timer knob lower left and the grey one lower right.
    for (Point p : {px(98, 56), px(198, 56)}) {
        // Each top knob's rod runs 20 down from the knob's centre and is drawn first, so the knob
        // covers its upper end.
        rod(cr, p.x, p.y, p.y + 20, 6);
        knob(cr, p, 12, rgb(60, 62, 64), 16);
    }
    knob(cr, px(26, 265), 20, rgb(180, 32, 28), 22);
    knob(cr, px(263, 269), 20, rgb(120, 122, 126), 22);
    disc(cr, clock_centre, 130, rgb(30, 31, 33));
    bezel(cr, clock_centre, 129, 119);
    disc(cr, clock_centre, 119, paint::face);
}
void sub_dial_ring(cairo_t* cr, Point c, double r) {
    ring(cr, c, r, r - 1.2, paint::dim_marking);
}
void clock_face(cairo_t* cr) {
    disc(cr, clock_centre, 119, paint::face);
    // 30 degrees per hour, offset by -90, puts 0 and 12 at the top. Minor marks from 0 to 11.8 in
    // steps of 0.2 give sixty positions; major marks fall on each hour.
    const Dial hours = formula_dial(clock_centre, 0, 30, -90);
    // The marks reach in under the minute hand's tip (101 from the pivot); the sub-dials
    // take the place of 12 and 6, and crowd out 11, 1, 5 and 7.
    ticks(cr, hours, 0, 11.8, 0.2, 100, 114, 1.2, paint::marking);
    ticks(cr, hours, 0, 11, 1, 96, 116, 3, paint::marking);
    for (int h : {2, 3, 4, 8, 9, 10})
        numeral(cr, hours, h, 82, std::to_string(h), Font::sans_bold, 22, paint::marking);
    // Upper sub-dial: the 12-hour timer.
    const Dial timer = formula_dial(timer_centre, 0, 30, -90);
    sub_dial_ring(cr, timer_centre, 40);
    ticks(cr, timer, 0, 11, 1, 34, 39, 1.5, paint::marking);
    for (int h : {12, 3, 6, 9}) numeral(cr, timer, h, 27, std::to_string(h), Font::condensed_bold, 10, paint::marking);
    rounded_rectangle(cr, 137, 143, 23, 21, 2);
    fill(cr, rgb(110, 112, 116));
    // Lower sub-dial: the chronometer's 30 minutes, 30 at the top.
    const Dial chrono = formula_dial(chrono_centre, 0, 12, -90);
    sub_dial_ring(cr, chrono_centre, 42);
    ticks(cr, chrono, 0, 29, 1, 36, 41, 1.2, paint::marking);
    ticks(cr, chrono, 0, 25, 5, 32, 41, 2, paint::marking);
    for (int m = 5; m <= 30; m += 5)
        numeral(cr, chrono, m, 25, std::to_string(m), Font::condensed_bold, 10, paint::marking);
}
void window_dark(cairo_t* cr) { fill_all(cr, rgb(28, 28, 30)); }
void window_white(cairo_t* cr) { fill_all(cr, rgb(236, 236, 230)); }
// The left 9.5 pixels are white over 17 rows; the rest stays dark.
void window_half(cairo_t* cr) {
    window_dark(cr);
    cairo_rectangle(cr, 0, 0, 9.5, 17);
    fill(cr, rgb(236, 236, 230));
}
void hour_hand(cairo_t* cr) {
    // The hand is built along +x about (7.5, 8.5): two curves from 6 behind the pivot out to the
    // tip at 84 and back, plus a boss of radius 7. restore undoes the translate.
    cairo_save(cr);
    cairo_translate(cr, 7.5, 8.5);
    cairo_move_to(cr, -6, -3);
    cairo_curve_to(cr, 20, -9, 50, -9, 84, 0);
    cairo_curve_to(cr, 50, 9, 20, 9, -6, 3);
    cairo_close_path(cr);
    fill(cr, paint::needle);
    disc(cr, {0, 0}, 7, paint::needle);
    cairo_restore(cr);
}
void minute_hand(cairo_t* cr) { needle(cr, px(7, 7), face_right, 101, 6, 6, 6); }
void sweep_hand(cairo_t* cr) {
    // A thin red hand with a white centre dot.
    needle(cr, px(7, 7), face_right, 111, 2.5, 6, 5, paint::red);
    disc(cr, px(7, 7), 2, paint::marking);
}
void timer_hours_hand(cairo_t* cr) { needle(cr, px(4, 4), face_right, 30, 6, 3, 4); }
void timer_minutes_hand(cairo_t* cr) { needle(cr, px(4, 3), face_right, 42, 4, 3, 3); }
void chrono_minutes_hand(cairo_t* cr) { needle(cr, px(4, 3), face_right, 41, 4, 3, 3.5, paint::orange); }

// -------------------------------------------------------------------------------------
// Radio and transponder

void radio_face(cairo_t* cr) {
    plate(cr, 0, 0, 300, 300, 14, rgb(46, 48, 50));
    for (Point p : {px(12, 12), px(287, 12), px(12, 287), px(287, 287)}) screw(cr, p, 4);
    text(cr, Font::sans_bold, 20, {58, 46}, "COM", paint::marking);
    // The toggle, SQ to its left and O to its right.
    text(cr, Font::sans_bold, 11, {116, 45.5}, "SQ", paint::marking);
    text(cr, Font::sans_bold, 11, {182, 45.5}, "O", paint::marking);
    // The frequency window, its halves separated by a painted comma.
    rounded_rectangle(cr, 95, 89, 106, 36, 4);
    fill(cr, rgb(120, 122, 126));
    rounded_rectangle(cr, 99, 93, 98, 28, 3);
    fill(cr, rgb(12, 12, 13));
    text(cr, Font::mono_bold, 18, {122.5, 107}, "121", rgb(190, 190, 190));
    text(cr, Font::mono_bold, 18, {173, 107}, "400", rgb(190, 190, 190));
    // The strip at x 145 to 150 paints over the window's middle in the plate colour, and the comma
    // is drawn on it, splitting 121 from 400.
    cairo_rectangle(cr, 145, 93, 5, 28);
    fill(cr, rgb(46, 48, 50));
    text(cr, Font::sans_bold, 18, {147.5, 118}, ",", paint::marking);
    // Tuning knobs: MHz left, kHz right.
    text(cr, Font::sans_bold, 13, {64.5, 146}, "MHz", paint::marking);
    text(cr, Font::sans_bold, 13, {236.5, 146}, "kHz", paint::marking);
    for (Point c : {px(64, 191), px(236, 191)}) ring(cr, c, 38, 34, rgb(30, 31, 33));
    // VOLUME knob with its OFF position.
    const Point volume = px(150, 250);
    text(cr, Font::condensed_bold, 10, {150.5, 219}, "VOLUME", paint::marking);
    knob(cr, volume, 19, rgb(36, 36, 38), 20);
    // The volume pointer leans down and left toward OFF. The dim arc runs from 135 to 405 degrees,
    // clockwise through the top since y is down, and leaves the bottom quarter open.
    cairo_move_to(cr, volume.x, volume.y);
    cairo_line_to(cr, volume.x - 10, volume.y + 12);
    stroke(cr, paint::marking, 2.5);
    text(cr, Font::condensed_bold, 9, {volume.x - 30, volume.y + 22}, "OFF", paint::marking);
    cairo_new_sub_path(cr);
    cairo_arc(cr, volume.x, volume.y, 26, rad(135), rad(405));
    stroke(cr, paint::dim_marking, 1.5);
}
void radio_knob(cairo_t* cr) {
    knob(cr, px(32, 32), 31, rgb(30, 30, 32), 36);
    cairo_move_to(cr, 32.5, 32.5);
    cairo_line_to(cr, 32.5, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, paint::marking, 3);
}
void radio_toggle(cairo_t* cr, bool toward_squelch) {
    const Point c = {18.5, 10.5};
    disc(cr, c, 8, rgb(140, 142, 146));
    // The lever runs 15 from the pivot at x 18.5: to 3.5, left toward SQ, or to 33.5, right toward
    // O. This matches the face, where SQ is left of O.
    const double tip = toward_squelch ? 3.5 : 33.5;
    cairo_move_to(cr, c.x, c.y);
    cairo_line_to(cr, tip, c.y);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, rgb(215, 216, 220), 4);
    disc(cr, {tip, c.y}, 3.5, rgb(230, 230, 232));
    disc(cr, c, 4, rgb(70, 72, 75));
}
void radio_toggle_sq(cairo_t* cr) { radio_toggle(cr, true); }
void radio_toggle_o(cairo_t* cr) { radio_toggle(cr, false); }

void transponder_face(cairo_t* cr) {
    fill_all(cr, rgb(46, 48, 50));
    plate(cr, 0, 0, 500, 129, 8, rgb(46, 48, 50));
    for (Point p : {px(8, 8), px(491, 8), px(8, 120), px(491, 120)}) screw(cr, p, 3.5);
    text(cr, Font::sans_bold, 11, {60, 12}, "ODPOVÍDAČ", paint::marking);
    // Mode selector.
    const Point mode = px(60, 68);
    const char* modes[] = {"OFF", "SBY", "ON", "ALT", "TST"};
    for (int i = 0; i < 5; ++i) {
        // Labels at -170 + 40i degrees, from -170 to -10, form an upper arc from left to right at
        // radius 40. The pointer at -130 sits on the second label, SBY.
        const double s = rad(-170 + 40 * i);
        text(cr, Font::condensed_bold, 10, {mode.x + 40 * std::cos(s), mode.y + 40 * std::sin(s)}, modes[i],
             paint::marking);
    }
    knob(cr, mode, 22, rgb(30, 30, 32), 24);
    cairo_move_to(cr, mode.x, mode.y);
    cairo_line_to(cr, mode.x + 20 * std::cos(rad(-130)), mode.y + 20 * std::sin(rad(-130)));
    stroke(cr, paint::marking, 3);
    // IDENT button.
    rounded_rectangle(cr, 116, 50, 44, 40, 6);
    fill(cr, rgb(120, 122, 126));
    rounded_rectangle(cr, 119, 53, 38, 34, 5);
    fill(cr, rgb(200, 200, 196));
    text(cr, Font::condensed_bold, 10, {138, 70}, "IDENT", rgb(20, 20, 22));
    // Four code windows, a knob under each.
    const double windows[] = {185, 269, 352, 434};
    const double knobs[] = {194, 282, 367, 452};
    const char* digits[] = {"7", "0", "0", "0"};
    // Each window is 20 wide from its listed x, with its knob below at y 65. The painted code
    // reads 7, 0, 0, 0.
    for (int i = 0; i < 4; ++i) {
        rounded_rectangle(cr, windows[i] - 3, 19, 26, 30, 3);
        fill(cr, rgb(120, 122, 126));
        cairo_rectangle(cr, windows[i], 22, 20, 24);
        fill(cr, rgb(12, 12, 13));
        text(cr, Font::mono_bold, 16, {windows[i] + 10, 34}, digits[i], rgb(190, 190, 190));
        knob(cr, px(knobs[i], 65), 15, rgb(30, 30, 32), 20);
        disc(cr, px(knobs[i], 65), 4, rgb(90, 92, 96));
    }
}

// -------------------------------------------------------------------------------------

const Colour panel_matte = paint::panel;

// Pairs each id with its drawing and, where given, a matte passed to finish. main finds drawings
// by id, so the order here is free; check_drawings_match_table requires each id to be unique and
// present in the table. The other mattes equal colours drawn in this file: rgb(46, 40, 36) is the
// card's upper part, rgb(205, 220, 210) the tubes' inner stroke, rgb(46, 48, 50) the radio plate,
// and rgb(130, 132, 136) the lamps' inner bezel ring.
const Artwork artworks[] = {
    {4096, master_off},
    {4097, master_on},
    {4098, toggle_nut, panel_matte},
    {4099, toggle_down, panel_matte},
    {4100, toggle_up, panel_matte},
    {4134, button_s},
    {4135, button_triangle},
    {4187, throttle_slot, panel_matte},
    {4190, throttle_knob, panel_matte},
    {4196, propeller_slot, panel_matte},
    {4197, propeller_knob, panel_matte},
    {4153, mixture_recess, panel_matte},
    {4154, mixture_knob},
    {4201, ventilation_rod, panel_matte},
    {4208, ventilation_knob, panel_matte},
    {4198, compressor_rod, panel_matte},
    {4199, compressor_down, panel_matte},
    {4200, compressor_up, panel_matte},
    {4157, magneto_plate, panel_matte},
    {4160, magneto_0, panel_matte},
    {4161, magneto_1, panel_matte},
    {4162, magneto_2, panel_matte},
    {4163, magneto_both, panel_matte},
    {4164, starter_released, panel_matte},
    {4165, starter_pressed, panel_matte},
    {4209, black_hot_spot},
    {4212, pump_body, panel_matte},
    {4213, pump_handle, panel_matte},
    {4193, test_released, panel_matte},
    {4194, test_pressed, panel_matte},
    {4210, brake_rod, panel_matte},
    {4211, brake_handle, panel_matte},
    {4191, flap_slot, panel_matte},
    {4192, flap_lever, panel_matte},
    {4176, elevator_plate},
    {4177, elevator_bar},
    {4178, elevator_mask},
    {4179, black_hot_spot},
    {4167, rudder_plate},
    {4168, rudder_bar},
    {4169, rudder_mask},
    {4170, black_hot_spot},
    {4240, black_hot_spot},
    {4173, rpm_face, panel_matte},
    {4174, rpm_needle},
    {4175, rpm_arcs},
    {4115, boost_face, panel_matte},
    {4116, boost_needle},
    {4117, cht_face, panel_matte},
    {4118, cht_needle},
    {4119, cht_hub},
    {4120, three_needle_face, panel_matte},
    {4121, three_needle_overlay},
    {4122, long_needle},
    {4123, short_needle},
    {4131, fuel_face, panel_matte},
    {4132, fuel_needle},
    {4133, fuel_overlay},
    {4155, selector_plate, panel_matte},
    {4156, selector_knob, panel_matte},
    {4107, amber_unlit, panel_matte},
    {4108, black_hot_spot},
    {4109, amber_lit, rgb(130, 132, 136)},
    {4101, white_unlit, panel_matte},
    {4102, black_hot_spot},
    {4103, white_lit, rgb(130, 132, 136)},
    {4104, red_unlit, panel_matte},
    {4105, black_hot_spot},
    {4106, red_lit, rgb(130, 132, 136)},
    {12288, volt_ammeter_face, panel_matte},
    {12291, volt_ammeter_needle},
    {12294, volt_ammeter_cover},
    {4184, airspeed_face, panel_matte},
    {4185, airspeed_needle},
    {4186, airspeed_arcs},
    {4171, vario_face, panel_matte},
    {4172, vario_needle},
    {4110, altimeter_case, panel_matte},
    {4112, altimeter_dial},
    {4113, altimeter_long_hand},
    {4114, altimeter_short_hand},
    {4124, horizon_instrument},
    {4125, horizon_card},
    {4126, horizon_mask},
    {4128, caging_flag, rgb(46, 40, 36)},
    {4130, horizon_ball, rgb(205, 220, 210)},
    {4214, miniature_aircraft, rgb(46, 40, 36)},
    {4180, gyro_instrument, panel_matte},
    {4181, gyro_rose_face},
    {4182, gyro_heading_pointer},
    {4183, gyro_course_index},
    {12297, turn_face, panel_matte},
    {12300, turn_needle},
    {12303, turn_ball, rgb(205, 220, 210)},
    {4150, compass_window, panel_matte},
    {4151, compass_card},
    {4152, compass_mask},
    {4136, g_instrument, panel_matte},
    {4140, g_face},
    {4139, g_peak_needle},
    {4138, g_main_needle},
    {4137, g_arcs},
    {4141, clock_body, panel_matte},
    {4142, clock_face},
    {12544, window_dark},
    {12545, window_white},
    {12546, window_half},
    {4144, hour_hand},
    {4145, minute_hand},
    {4146, sweep_hand},
    {4147, timer_hours_hand},
    {4148, timer_minutes_hand},
    {4149, chrono_minutes_hand},
    {4224, radio_face, panel_matte},
    {4225, radio_knob, rgb(46, 48, 50)},
    {4226, radio_toggle_sq, rgb(46, 48, 50)},
    {4227, radio_toggle_o, rgb(46, 48, 50)},
    {12306, transponder_face},
};

}  // namespace

// The span views this file's static array, so it stays valid for the whole run.
std::span<const Artwork> mainpanel_artworks() { return artworks; }

}  // namespace art
