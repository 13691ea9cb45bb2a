// The bitmaps of the classic indicators. Scales are placed from the needles' own tables
// and angle formulas, so that each needle points at the number it stands for.
#include <cmath>
#include <string>

#include "classicgauges/dial_tables.h"
#include "tools/art_generator/artworks.h"

namespace art {

namespace {

// Draws, with cairo, the bitmaps of a set of classic aircraft instruments (faces, needles, hands,
// covers, masks, knobs and numbered drums) and lists them in one table that classicgauges_artworks
// hands out. Most dials are built once at namespace scope as a Dial, either from a pivot and point
// table in classic_dials or from a linear angle formula. Ticks, bands, numerals and arrows on
// those dials are placed by asking the Dial for a value's angle or position, so every mark on one
// scale comes from the same mapping. Each drawing function takes only the cairo context and draws
// in its artwork's own pixel space, translating first where its shapes are given in gauge
// coordinates. No state is kept between calls beyond those constant dials and coordinates.
constexpr double pi = 3.14159265358979323846;
// Converts degrees to radians for cairo and the trigonometric functions; for example, 180 gives pi
// and -90 gives -pi/2.
double rad(double degrees) { return degrees * pi / 180.0; }

// -------------------------------------------------------------------------------------
// Needle indicators

const Dial rpm_dial = table_dial(classic_dials::rpm_pivot, classic_dials::rpm.points);

// The green arc runs from 1400 to 2500 and the yellow arc from 2500 to 2750, with a red line at
// 2750. Minor ticks fall every 100 from 0 to 3700 and major ticks every 500 from 500 to 3500.
void rpm_face(cairo_t* cr) {
    instrument(cr, px(116, 115), 116, 111);
    band(cr, rpm_dial, 1400, 2500, 100, 107, paint::green);
    band(cr, rpm_dial, 2500, 2750, 100, 107, paint::yellow);
    tick(cr, rpm_dial, 2750, 90, 110, 4, paint::red);
    ticks(cr, rpm_dial, 0, 3700, 100, 92, 100, 1.5, paint::marking);
    ticks(cr, rpm_dial, 500, 3500, 500, 86, 101, 3, paint::marking);
    // Counts h in hundreds, from 5 to 35, so that each numeral sits at h * 100 on the dial but
    // shows only h. The "x 100" legend below supplies the factor: 35 is drawn at 3500.
    for (int h = 5; h <= 35; h += 5)
        numeral(cr, rpm_dial, h * 100, 70, std::to_string(h), Font::sans_bold, 20, paint::marking);
    text(cr, Font::sans, 12, {116.5, 82}, "x 100", paint::marking);
    text(cr, Font::sans, 12, {116.5, 160}, "ot/min", paint::marking);
}
// Draws the needle and its hub around the pivot at (48, 9), with a counterweight disc 35 px behind
// it at (13, 9). The same layout, at other sizes, recurs in the airspeed and VSI needles.
void rpm_needle(cairo_t* cr) {
    needle(cr, px(48, 9), face_right, 100, 7, 30, 0);
    disc(cr, px(48, 9), 9, rgb(40, 40, 42));
    disc(cr, px(48, 9), 3.5, rgb(130, 132, 136));
    disc(cr, px(13, 9), 8, paint::counterweight);
}

const Dial airspeed_dial = table_dial(classic_dials::airspeed_pivot, classic_dials::airspeed.points);

// The outer turn carries 50 to 200, with ticks every 5 up to 160 and every 10 beyond. The inner
// ring carries 210 to 400. Major ticks and numerals are listed by hand, because the spacing of the
// numbers changes at 160.
void airspeed_face(cairo_t* cr) {
    instrument(cr, px(125, 125), 125, 121);
    // First turn, outer ring.
    ticks(cr, airspeed_dial, 50, 160, 5, 100, 108, 1.2, paint::marking);
    ticks(cr, airspeed_dial, 160, 200, 10, 100, 108, 1.2, paint::marking);
    // Each listed value gets a longer, thicker tick from radius 95 to 109 over the minor tick,
    // plus its numeral at radius 79, inside the marks.
    for (int v : {50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 180, 200}) {
        tick(cr, airspeed_dial, v, 95, 109, 2.5, paint::marking);
        numeral(cr, airspeed_dial, v, 79, std::to_string(v), Font::condensed_bold, 12, paint::marking);
    }
    // Second turn, inner ring.
    ring(cr, px(126, 127), 63, 62, paint::dim_marking);
    // The inner ring's ticks and numerals use smaller radii (51 to 63, numerals at 41). The 250 to
    // 400 numerals are in 50 steps, drawn in a smaller font than the outer ones.
    ticks(cr, airspeed_dial, 210, 400, 10, 56, 63, 1.2, paint::marking);
    for (int v : {250, 300, 350, 400}) {
        tick(cr, airspeed_dial, v, 51, 63, 2.5, paint::marking);
        numeral(cr, airspeed_dial, v, 41, std::to_string(v), Font::condensed_bold, 11, paint::marking);
    }
    text(cr, Font::sans, 11, {126.5, 157}, "km/h", paint::marking);
}
void airspeed_needle(cairo_t* cr) {
    // Same construction as the rpm needle, with the pivot at (53, 9) and the counterweight at (22,
    // 9).
    needle(cr, px(53, 9), face_right, 104, 6, 36, 0);
    disc(cr, px(53, 9), 8.5, rgb(40, 40, 42));
    disc(cr, px(53, 9), 3, rgb(130, 132, 136));
    disc(cr, px(22, 9), 7, paint::counterweight);
}
// Flap range inside the outer marks, normal range outside them, caution on the inner ring.
void airspeed_arcs(cairo_t* cr, double flap_low, double flap_high, double normal_low, double caution_high) {
    // The bands are fitted around the tick radii. The flap band at 90.5 to 94 stops short of the
    // outer major ticks, which start at 95. The green band at 110 to 115 starts just past their
    // ends at 109. The yellow band at 64 to 68 sits just outside the inner ring's radius of 63.
    // The green band always ends at 200 and the yellow band always starts there, so they join
    // where the two turns meet.
    band(cr, airspeed_dial, flap_low, flap_high, 90.5, 94, rgb(236, 236, 230));
    band(cr, airspeed_dial, normal_low, 200, 110, 115, paint::green);
    band(cr, airspeed_dial, 200, caution_high, 64, 68, paint::yellow);
    tick(cr, airspeed_dial, caution_high, 63.5, 70, 4, paint::red);  // beyond the inner ring's marks
}
// First set of arcs: flap 75 to 150, green 95 to 200, yellow 200 to 270, red line at 270.
void airspeed_arcs_first(cairo_t* cr) { airspeed_arcs(cr, 75, 150, 95, 270); }
// Second set of arcs: flap 65 to 130, green 80 to 200, yellow 200 to 240, red line at 240.
void airspeed_arcs_second(cairo_t* cr) { airspeed_arcs(cr, 65, 130, 80, 240); }

const Dial vsi_dial = table_dial(classic_dials::vsi_pivot, classic_dials::vsi.points);

void vsi_face(cairo_t* cr) {
    instrument(cr, px(125, 125), 125, 121);
    // Draws the two halves of the scale with one loop: sign 1 gives the positive values and sign
    // -1 mirrors every value and step. Minor ticks fall every half unit up to 10, longer ticks
    // every unit, and steps of 5 from 10 to 30.
    for (int sign : {1, -1}) {
        ticks(cr, vsi_dial, 0, sign * 10.0, sign * 0.5, 97, 105, 1.2, paint::marking);
        ticks(cr, vsi_dial, 0, sign * 10.0, sign * 1.0, 93, 106, 2, paint::marking);
        ticks(cr, vsi_dial, sign * 10.0, sign * 30.0, sign * 5.0, 93, 106, 2, paint::marking);
        // The 5 and 10 numerals are enlarged to 18 against 14 for the rest. The 0 and 30 numerals
        // are drawn once, after the loop, and 0 larger still at 20.
        for (int v : {1, 2, 3, 4, 5, 10, 20})
            numeral(cr, vsi_dial, sign * v, 79, std::to_string(v), Font::sans_bold, v == 5 || v == 10 ? 18 : 14,
                    paint::marking);
    }
    numeral(cr, vsi_dial, 0, 78, "0", Font::sans_bold, 20, paint::marking);
    numeral(cr, vsi_dial, 30, 82, "30", Font::sans_bold, 14, paint::marking);
    text(cr, Font::condensed_bold, 10, {128, 90}, "STOUPÁNÍ", paint::dim_marking);
    text(cr, Font::condensed_bold, 10, {128, 162}, "KLESÁNÍ", paint::dim_marking);
    text(cr, Font::sans, 11, {158, 126}, "m/s", paint::marking);
}
void vsi_needle(cairo_t* cr) {
    needle(cr, px(52, 10), face_right, 112, 6, 36, 0);
    disc(cr, px(52, 10), 9, rgb(40, 40, 42));
    disc(cr, px(52, 10), 3, rgb(130, 132, 136));
    disc(cr, px(20, 10), 7, paint::counterweight);
}

const Dial boost_dial = table_dial(classic_dials::boost_pivot, classic_dials::boost.points);

// Three bands sit at the same radii (74 to 80): green 0.6 to 1.0, yellow 1.0 to 1.2 and red 1.2 to
// 1.4. Minor ticks fall every 0.05 from 0.3 to 1.5 and major ticks every 0.2 from 0.4 to 1.4.
void boost_face(cairo_t* cr) {
    instrument(cr, px(89, 89), 90, 85);
    band(cr, boost_dial, 0.6, 1.0, 74, 80, paint::green);
    band(cr, boost_dial, 1.0, 1.2, 74, 80, paint::yellow);
    band(cr, boost_dial, 1.2, 1.4, 74, 80, paint::red);
    ticks(cr, boost_dial, 0.3, 1.5, 0.05, 66, 74, 1.2, paint::marking);
    ticks(cr, boost_dial, 0.4, 1.4, 0.2, 60, 75, 2.5, paint::marking);
    // Counts in integers, 4 to 14 by 2, and divides by 10. This gives exactly six numerals, 0.4 to
    // 1.4, where a double loop stepping by 0.2 could drift and lose the last one. The labels are
    // formatted by czech_number to one decimal place.
    for (int v = 4; v <= 14; v += 2)
        numeral(cr, boost_dial, v / 10.0, 47, czech_number(v / 10.0, 1), Font::condensed_bold, 13, paint::marking);
    text(cr, Font::sans, 10, {89.5, 122}, "kPa x100", paint::marking);
}
// A slimmer needle with a pivot at (28, 7) and a counterweight disc at (7, 7), drawn without the
// dark hub used on the larger needles.
void boost_needle(cairo_t* cr) {
    needle(cr, px(28, 7), face_right, 70, 6, 18, 6);
    disc(cr, px(7, 7), 6, paint::counterweight);
}

const Dial cht_dial = table_dial(classic_dials::cht_pivot, classic_dials::cht.points);

// The green band runs from 120 to 230, with a red line at 250. Minor ticks start at -30, below the
// first numbered value 0, and numerals 0 to 3 mark the hundreds, read with the "x100" legend.
void cht_face(cairo_t* cr) {
    instrument(cr, px(89, 89), 90, 85);
    band(cr, cht_dial, 120, 230, 100, 106, paint::green);
    tick(cr, cht_dial, 250, 90, 108, 4, paint::red);
    ticks(cr, cht_dial, -30, 300, 10, 95, 104, 1.2, paint::marking);
    ticks(cr, cht_dial, 0, 300, 50, 90, 105, 2.5, paint::marking);
    for (int v = 0; v <= 3; ++v)
        numeral(cr, cht_dial, v * 100, 78, std::to_string(v), Font::sans_bold, 17, paint::marking);
    text(cr, Font::sans, 11, {89.5, 94}, "x100", paint::marking);
}
void cht_needle(cairo_t* cr) {
    // A thin needle whose pivot sits at (15, 2), almost at the artwork's top edge, with only a
    // small disc for its hub.
    needle(cr, px(15, 2), face_right, 108, 4, 14, 0);
    disc(cr, px(15, 2), 2.5, paint::needle);
}
void cht_cover(cairo_t* cr) {
    // The lower part of the face, below a chord, hides the needle's root.
    cairo_save(cr);
    // The clip is the face's circle of radius 85, so the dark rectangle from y = 124 down only
    // fills the segment below that chord. The separating line is drawn at 124.5 so a 1 px stroke
    // covers one pixel row exactly. cairo_restore removes the clip again before the °C legend is
    // drawn.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 89.5, 89.5, 85, 0, 2 * pi);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 124, 180, 56);
    fill(cr, rgb(16, 16, 17));
    cairo_move_to(cr, 0, 124.5);
    cairo_line_to(cr, 180, 124.5);
    stroke(cr, rgb(80, 82, 86), 1);
    cairo_restore(cr);
    text(cr, Font::sans_bold, 15, {89.5, 158}, "°C", paint::marking);
}

// Three dials; the fuel pressure needle is handed negative values.
const Dial tri_fuel_dial = table_dial(classic_dials::tri_fuel_pressure_pivot, classic_dials::tri_fuel_pressure.points);
// Built like the fuel dial from its own pivot and table.
const Dial tri_oil_pressure_dial =
    table_dial(classic_dials::tri_oil_pressure_pivot, classic_dials::tri_oil_pressure.points);
const Dial tri_oil_temperature_dial =
    table_dial(classic_dials::tri_oil_temperature_pivot, classic_dials::tri_oil_temperature.points);

// Three sub-dials share one face. Oil temperature, on the upper dial, runs 0 to 150 with a green
// band 40 to 100 and a red line at 110. Fuel pressure runs -0.5 to 0 with green -0.4 to -0.15. Oil
// pressure runs 0 to 10 with green 2.5 to 6. The three hubs are drawn last, over every mark.
void tri_face(cairo_t* cr) {
    instrument(cr, px(100, 100), 100, 95);
    band(cr, tri_oil_temperature_dial, 40, 100, 70, 75, paint::green);
    tick(cr, tri_oil_temperature_dial, 110, 58, 76, 3, paint::red);
    ticks(cr, tri_oil_temperature_dial, 0, 150, 5, 62, 69, 1.2, paint::marking);
    ticks(cr, tri_oil_temperature_dial, 0, 150, 25, 58, 70, 2.5, paint::marking);
    for (int v = 0; v <= 150; v += 50)  // the numbers clear of the marks
        numeral(cr, tri_oil_temperature_dial, v, 44, std::to_string(v), Font::condensed_bold, 12, paint::marking);
    // Fuel values are negative, so the band, ticks and numerals are all given as negatives, while
    // the labels are written without a sign and with a decimal comma, such as "0,25" at -0.25.
    band(cr, tri_fuel_dial, -0.4, -0.15, 59, 63, paint::green);
    ticks(cr, tri_fuel_dial, -0.5, 0, 0.05, 52, 59, 1.2, paint::marking);
    ticks(cr, tri_fuel_dial, -0.5, 0, 0.25, 48, 60, 2.5, paint::marking);
    numeral(cr, tri_fuel_dial, 0, 37, "0", Font::condensed_bold, 11, paint::marking);
    numeral(cr, tri_fuel_dial, -0.25, 35, "0,25", Font::condensed_bold, 10, paint::marking);
    numeral(cr, tri_fuel_dial, -0.5, 37, "0,5", Font::condensed_bold, 11, paint::marking);
    band(cr, tri_oil_pressure_dial, 2.5, 6, 59, 63, paint::green);
    ticks(cr, tri_oil_pressure_dial, 0, 10, 1, 52, 59, 1.2, paint::marking);
    ticks(cr, tri_oil_pressure_dial, 0, 10, 5, 48, 60, 2.5, paint::marking);
    for (int v = 0; v <= 10; v += 5)
        numeral(cr, tri_oil_pressure_dial, v, 37, std::to_string(v), Font::condensed_bold, 11, paint::marking);
    for (Point p : {px(34, 137), px(165, 137), px(100, 79)}) hub(cr, p, 5);
}
void tri_needle(cairo_t* cr) {
    // One small needle shape with a pivot at (7, 3), used by all three sub-dials.
    needle(cr, px(7, 3), face_right, 56, 4, 7, 0);
    disc(cr, px(7, 3), 2.5, paint::needle);
}
void tri_legends(cairo_t* cr) {
    // At (14, 60) on the gauge.
    text(cr, Font::sans_bold, 12, {86, 38}, "°C", paint::marking);
    text(cr, Font::sans_bold, 9, {44, 88}, "kg/cm²", paint::marking);
    text(cr, Font::sans_bold, 9, {128, 88}, "kg/cm²", paint::marking);
}

// Four small dials; the left ones are handed negative values.
const Dial fuel_lower_right = table_dial(classic_dials::fuel_lower_right_pivot, classic_dials::fuel_lower_right.points);
const Dial fuel_upper_right = table_dial(classic_dials::fuel_upper_right_pivot, classic_dials::fuel_upper_right.points);
const Dial fuel_lower_left = table_dial(classic_dials::fuel_lower_left_pivot, classic_dials::fuel_lower_left.points);
const Dial fuel_upper_left = table_dial(classic_dials::fuel_upper_left_pivot, classic_dials::fuel_upper_left.points);

// Draws one of the four small fuel scales. The scale line is a polyline through 51 points, found
// by calling d.at for each value 0 to 50 at radius 38, so it follows the dial's table even where
// the table is not a plain arc. A sign of -1 mirrors every value for the left dials, so they cover
// -50 to 0. save/restore keeps the 1 px line width from leaking to the calls that follow.
void small_fuel_dial(cairo_t* cr, const Dial& d, double sign) {
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    for (int i = 0; i <= 50; ++i) {
        const Point p = d.at(sign * i, 38);
        i == 0 ? cairo_move_to(cr, p.x, p.y) : cairo_line_to(cr, p.x, p.y);
    }
    stroke(cr, paint::dim_marking, 1);
    cairo_restore(cr);
    // Minor ticks fall every 5 between radii 32 and 38. The numbered values 0, 10, 30 and 50 also
    // get a longer tick reaching in to 29 and a numeral at radius 21.
    ticks(cr, d, 0, sign * 50, sign * 5, 32, 38, 1.2, paint::marking);
    for (int v : {0, 10, 30, 50}) {
        tick(cr, d, sign * v, 29, 38, 2.2, paint::marking);
        numeral(cr, d, sign * v, 21, std::to_string(v), Font::condensed_bold, 9, paint::marking);
    }
    hub(cr, d.pivot, 4);
}
// All four dials share one face and one "LITRY" legend at the centre. The two left dials are given
// sign -1 to match their negative tables.
void fuel_face(cairo_t* cr) {
    instrument(cr, px(100, 100), 100, 95);
    small_fuel_dial(cr, fuel_lower_right, 1);
    small_fuel_dial(cr, fuel_upper_right, 1);
    small_fuel_dial(cr, fuel_lower_left, -1);
    small_fuel_dial(cr, fuel_upper_left, -1);
    text(cr, Font::sans_bold, 12, {100.5, 100}, "LITRY", paint::marking);
}
// A plain needle with no counterweight or hub disc, shared by the four small dials.
void fuel_needle(cairo_t* cr) { needle(cr, px(0, 3), face_right, 35, 4, 0, 2.5); }
// A red arrow outside the scale pointing in at a value, drawn at (33, 34) on the gauge:
// the reserve (15 litres) on the lower dials and the start (60 litres) of the upper
// dials. Outside the scale it hides no numeral and no needle tip.
void fuel_arrows(cairo_t* cr) {
    // Shifts gauge coordinates by the artwork's placement at (33, 34), so the points returned by
    // the dials land in this artwork's own pixels.
    cairo_translate(cr, -33, -34);
    const std::pair<const Dial*, double> marks[] = {
        {&fuel_lower_right, 15}, {&fuel_upper_right, 0}, {&fuel_lower_left, -15}, {&fuel_upper_left, 0}};
    // For each dial, the arrow's tip is at radius 39, just past the scale line at 38, and its base
    // is at radius 47. The two base corners are offset 4 px each way along (-sin a, cos a), which
    // is perpendicular to the angle's direction (cos a, sin a), so the base is 8 px wide. The
    // lower-left mark is given -15, because that dial takes negative values.
    for (const auto& [d, v] : marks) {
        const double a = rad(d->angle(v));
        const Point tip = d->at(v, 39), base = d->at(v, 47);
        const double nx = -std::sin(a) * 4, ny = std::cos(a) * 4;
        cairo_move_to(cr, tip.x, tip.y);
        cairo_line_to(cr, base.x + nx, base.y + ny);
        cairo_line_to(cr, base.x - nx, base.y - ny);
        cairo_close_path(cr);
        fill(cr, paint::red);
    }
}

const Dial ammeter_dial = table_dial(classic_dials::vai_current_pivot, classic_dials::vai_current.points);
const Dial voltmeter_dial = table_dial(classic_dials::vai_voltage_pivot, classic_dials::vai_voltage.points);

void volt_ammeter_face(cairo_t* cr) {
    // The voltmeter runs 0 to 40, with a green band 26 to 30, minor ticks every 2 and numerals
    // every 10. The ammeter shares the same radii.
    instrument(cr, px(75, 75), 75, 71);
    band(cr, voltmeter_dial, 26, 30, 53, 57, paint::green);
    ticks(cr, voltmeter_dial, 0, 40, 2, 47, 55, 1, paint::marking);
    ticks(cr, voltmeter_dial, 0, 40, 10, 43, 56, 2.2, paint::marking);
    for (int v = 0; v <= 40; v += 10)
        numeral(cr, voltmeter_dial, v, 33, std::to_string(v), Font::condensed_bold, 11, paint::marking);
    // The ammeter runs -60 to 20, with minor ticks every 5 and numerals every 20. std::abs drops
    // the minus sign, so -60 is labelled "60".
    ticks(cr, ammeter_dial, -60, 20, 5, 47, 55, 1, paint::marking);
    ticks(cr, ammeter_dial, -60, 20, 20, 43, 56, 2.2, paint::marking);
    for (int v = -60; v <= 20; v += 20)
        numeral(cr, ammeter_dial, v, 33, std::to_string(std::abs(v)), Font::condensed_bold, 11, paint::marking);
    // Hubs for the two pivots, 24 px apart, drawn after the scales so they cover the marks.
    for (Point p : {px(62, 75), px(86, 75)}) hub(cr, p, 5);
}
void volt_ammeter_needle(cairo_t* cr) { needle(cr, px(0, 3), face_right, 53, 4, 0, 3); }
void volt_ammeter_letters(cairo_t* cr) {
    text(cr, Font::sans_bold, 14, {44, 86}, "V", paint::marking);
    text(cr, Font::sans_bold, 14, {100, 86}, "A", paint::marking);
}

// A blank plate. The bezel surrounds a disc of radius 94, filled with a radial gradient whose
// light centre sits 30 px up and left of the middle.
void cover_plate(cairo_t* cr) {
    const Point c = px(100, 100);
    bezel(cr, c, 100, 94);
    cairo_pattern_t* p = cairo_pattern_create_radial(c.x - 30, c.y - 30, 5, c.x, c.y, 94);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.30, 0.31, 0.32);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.16, 0.16, 0.17);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, 94, 0, 2 * pi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // cairo_set_source holds its own reference to the pattern, so destroying it after the fill
    // releases only the reference created here.
    cairo_pattern_destroy(p);
    // Builds a five-pointed star from ten points at 36 degree steps, starting at -90 (the top).
    // Even i uses the outer radius of 9 and odd i the inner radius of 3.6. For example, i = 1
    // gives the inner point at -54 degrees.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 9 : 3.6, a = rad(-90 + 36 * i);
        i == 0 ? cairo_move_to(cr, c.x + r * std::cos(a), c.y + r * std::sin(a))
               : cairo_line_to(cr, c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    cairo_close_path(cr);
    fill(cr, paint::marking);
}

// -------------------------------------------------------------------------------------
// Altimeter: hands drawn down, angle = metres x 360 / 1000 (hundred-metre hand), so
// digit k stands at 36k degrees clockwise from the bottom.
const Point altimeter_centre = px(classic_dials::alt_pivot);
// The hundred-metre scale. The factor 360 / alt_long_hand_metres_per_turn gives degrees per metre,
// so one turn of the long hand covers that many metres.
const Dial altimeter_hundreds =
    formula_dial(altimeter_centre, 90, 360.0 / classic_dials::alt_long_hand_metres_per_turn, 0);
// The pressure window's rectangle in altimeter pixels. It is shared by the face, which draws the
// window, and by pressure_window_mask, which cuts it out.
constexpr double window_x = 89, window_y = 28, window_w = 79, window_h = 28;

void altimeter_dial(cairo_t* cr) {
    knob(cr, px(20, 223), 19, rgb(40, 40, 42), 24);
    instrument(cr, altimeter_centre, 122, 117);
    // The marks reach in under the long hand's tip, 108 from the pivot. The 5 stands
    // below the pressure window, which takes its place at the top.
    ticks(cr, altimeter_hundreds, 0, 980, 20, 105, 117, 1.5, paint::marking);
    ticks(cr, altimeter_hundreds, 0, 900, 100, 102, 117, 3.5, paint::marking);
    // Each digit k is placed at k * 100 metres at radius 90, except 5, which is moved in to radius
    // 46 so it clears the window.
    for (int k = 0; k < 10; ++k)
        numeral(cr, altimeter_hundreds, k * 100, k == 5 ? 46 : 90, std::to_string(k), Font::sans_bold, 17,
                paint::marking);
    // The pressure dial's window.
    rounded_rectangle(cr, window_x - 2, window_y - 2, window_w + 4, window_h + 4, 4);
    fill(cr, rgb(120, 122, 126));
    rounded_rectangle(cr, window_x, window_y, window_w, window_h, 3);
    fill(cr, rgb(14, 14, 15));
    cairo_move_to(cr, window_x + window_w / 2, window_y + window_h + 2);
    cairo_line_to(cr, window_x + window_w / 2 - 4, window_y + window_h + 8);
    cairo_line_to(cr, window_x + window_w / 2 + 4, window_y + window_h + 8);
    cairo_close_path(cr);
    fill(cr, paint::orange);
    text(cr, Font::sans_bold, 15, {128.5, 170}, "km", paint::marking);
}
// The disc turns 2.02 degrees per millibar from 113 degrees at 0 mb; the window sits
// straight above its centre, so p mb is marked at -(2.02 p + 113) degrees from the top.
double pressure_mark(double mb) { return -(2.02 * mb + 113); }

void pressure_disc(cairo_t* cr) {
    const Point c = {128, 128};
    disc(cr, c, 110, rgb(26, 26, 28));
    ring(cr, c, 110, 108, rgb(90, 92, 96));
    // One tick per millibar, from 930 to 1100. The inner radius 92 for multiples of 10, 96 for
    // multiples of 5 and 99 otherwise sets the tick length, and every tick ends at 106. The -90
    // turns angles measured from the top into cairo's angles, which are measured from +x.
    for (int mb = 930; mb <= 1100; ++mb) {
        const double a = rad(pressure_mark(mb) - 90);
        const double r_in = mb % 10 == 0 ? 92 : mb % 5 == 0 ? 96 : 99;
        cairo_move_to(cr, c.x + r_in * std::cos(a), c.y + r_in * std::sin(a));
        cairo_line_to(cr, c.x + 106 * std::cos(a), c.y + 106 * std::sin(a));
        stroke(cr, paint::marking, mb % 10 == 0 ? 1.6 : 1);
    }
    // Labels every 10 mb sit at radius 84, inside the ticks, and text is handed the same angle a.
    for (int mb = 930; mb <= 1100; mb += 10) {
        const double a = pressure_mark(mb);
        text(cr, Font::condensed_bold, 10, {c.x + 84 * std::cos(rad(a - 90)), c.y + 84 * std::sin(rad(a - 90))},
             std::to_string(mb), paint::marking, a);
    }
}
void pressure_window_mask(cairo_t* cr) {
    // Redraws the whole altimeter face shifted so that the window's top-left corner lands on this
    // artwork's origin. clear_path then cuts out a rectangle 1 px inside the window's opening, so
    // the pressure disc can show through it.
    cairo_translate(cr, -window_x, -window_y);
    altimeter_dial(cr);
    rounded_rectangle(cr, window_x + 1, window_y + 1, window_w - 2, window_h - 2, 3);
    clear_path(cr);
}
void kilometre_hand(cairo_t* cr) {
    // Translates to the hand's pivot at (15.5, 32.5) and applies face_down, then draws the hand
    // about the origin. The tail reaches back to -26 and the tip out to 66. save/restore keeps
    // both transforms from reaching later drawing.
    cairo_save(cr);
    cairo_translate(cr, 15.5, 32.5);
    face_down(cr);
    cairo_move_to(cr, -26, -4);
    cairo_line_to(cr, 44, -10);
    cairo_line_to(cr, 66, 0);
    cairo_line_to(cr, 44, 10);
    cairo_line_to(cr, -26, 4);
    cairo_close_path(cr);
    fill(cr, paint::needle);
    disc(cr, {0, 0}, 9, paint::needle);
    disc(cr, {0, 0}, 3.5, rgb(60, 62, 64));
    cairo_restore(cr);
}
void hundred_metre_hand(cairo_t* cr) {
    // The long hand's pivot is at (9, 51) and its length is 108, which matches the comment on the
    // face ticks, so the tip reaches over the marks from 105 to 117.
    needle(cr, px(9, 51), face_down, 108, 5, 46, 6);
    disc(cr, px(9, 51), 2.5, rgb(60, 62, 64));
}

// Attitude indicator: the card's centre stands at (126, 103), the miniature aircraft's
// ring; the window is round about it.
const Point att_centre = px(126, 103);
// The radius of the round window around att_centre. The instrument, the card mask and the bezel
// all read it, so changing it moves all three together.
constexpr double att_window = 86;
// The turn pointer's pivot, near the bottom. The bezel's wedge opening and the rate scale are
// drawn around it.
const Point turn_pointer_pivot = px(126, 254);
// The ball: its picture at (116, 215), moving with token 69 x 0.5 across.
constexpr double att_ball_y = 226.5;

void att_instrument(cairo_t* cr) {
    // The side index marks run from 102 to 118 px out from the centre, past the window's radius of
    // 86, so they show only through the bezel's slots.
    fill_all(cr, paint::case_grey);
    disc(cr, att_centre, att_window, rgb(26, 26, 28));
    // Side index marks at the horizon.
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, att_centre.x + side * 118, att_centre.y);
        cairo_line_to(cr, att_centre.x + side * 102, att_centre.y);
        stroke(cr, paint::marking, 3);
    }
    // The ball's tube, seen through the bezel.
    cairo_move_to(cr, 56, att_ball_y - 6);
    cairo_curve_to(cr, 95, att_ball_y + 4, 160, att_ball_y + 4, 199, att_ball_y - 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, rgb(205, 220, 210), 24);
    for (double x : {115.0, 139.0}) {
        cairo_move_to(cr, x, att_ball_y - 12);
        cairo_line_to(cr, x, att_ball_y + 12);
        stroke(cr, rgb(20, 20, 22), 2);
    }
}
void att_card(cairo_t* cr) {
    // Squeezed to 0.7 in height on the gauge, so the lines lie further apart here.
    // The host sets the card's middle on the miniature aircraft's ring: the horizon and
    // the centre line run through it.
    constexpr double horizon = 128, centre = 128, per_degree = classic_dials::att_card_pixels_per_degree / 0.7;
    cairo_rectangle(cr, 0, 0, 256, horizon);
    fill(cr, rgb(214, 150, 40));
    cairo_rectangle(cr, 0, horizon, 256, 128);
    fill(cr, rgb(40, 100, 180));
    cairo_rectangle(cr, 0, horizon - 1.5, 256, 3);
    fill(cr, paint::marking);
    cairo_move_to(cr, centre, 0);
    cairo_line_to(cr, centre, 256);
    stroke(cr, paint::marking, 1.5);
    // Pitch lines every 5 degrees from -45 to 45. Zero is skipped because the horizon line is
    // drawn separately. Positive pitch goes up, since y = horizon - p * per_degree. Multiples of
    // 10 get longer lines (half length 26 against 12), thicker strokes and numerals on both sides.
    // Lines above the horizon are dark against the orange, and lines below are light against the
    // blue.
    for (int p = -45; p <= 45; p += 5) {
        if (p == 0) continue;
        const double y = horizon - p * per_degree;
        const double half = p % 10 == 0 ? 26 : 12;
        const Colour c = p > 0 ? rgb(40, 30, 10) : paint::marking;
        cairo_move_to(cr, centre - half, y);
        cairo_line_to(cr, centre + half, y);
        stroke(cr, c, p % 10 == 0 ? 2.2 : 1.5);
        if (p % 10 == 0) {
            text(cr, Font::condensed_bold, 12, {centre - half - 11, y}, std::to_string(std::abs(p)), c);
            text(cr, Font::condensed_bold, 12, {centre + half + 11, y}, std::to_string(std::abs(p)), c);
        }
    }
    text(cr, Font::condensed_bold, 12, {centre, 12}, "STOUPÁNÍ", rgb(40, 30, 10));
    text(cr, Font::condensed_bold, 12, {centre, 244}, "KLESÁNÍ", paint::marking);
}
void att_card_mask(cairo_t* cr) {
    // Redraws the instrument and clears a circle 1 px smaller than the window, so the card shows
    // only through the window and the window disc's outer pixel stays over the card's edge.
    att_instrument(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, att_centre.x, att_centre.y, att_window - 1, 0, 2 * pi);
    clear_path(cr);
}
void att_ball(cairo_t* cr) {
    disc(cr, {11.5, 11.5}, 10.5, rgb(16, 16, 17));
    disc(cr, {8.5, 8}, 3, rgb(120, 120, 125));
}
void turn_pointer(cairo_t* cr) {
    // A shaft 6 px wide from y 68 up to 10, ending in a point at y 1, centred on x 5.5.
    cairo_move_to(cr, 2.5, 68);
    cairo_line_to(cr, 2.5, 10);
    cairo_line_to(cr, 5.5, 1);
    cairo_line_to(cr, 8.5, 10);
    cairo_line_to(cr, 8.5, 68);
    cairo_close_path(cr);
    fill(cr, paint::needle);
}
void att_aircraft(cairo_t* cr) {
    const Colour wing = paint::needle;
    // Drawn at (22, 87): the ring on the card's centre (126, 103), the wings short of
    // the instrument's side index marks.
    const Point c = px(104, 16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, c.x - 94, c.y);
    cairo_line_to(cr, c.x - 16, c.y);
    cairo_move_to(cr, c.x + 16, c.y);
    cairo_line_to(cr, c.x + 94, c.y);
    stroke(cr, wing, 5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, 10, 0, 2 * pi);
    stroke(cr, wing, 3.5);
    disc(cr, c, 2.5, wing);
}
void att_bezel(cairo_t* cr) {
    cairo_save(cr);
    // The even-odd rule makes the full square together with the window circle fill only the area
    // outside the circle. save/restore returns the fill rule to its default before the bezel and
    // the cut-outs are drawn.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, 256, 256);
    cairo_new_sub_path(cr);
    cairo_arc(cr, att_centre.x, att_centre.y, att_window, 0, 2 * pi);
    fill(cr, rgb(44, 45, 47));
    cairo_restore(cr);
    bezel(cr, att_centre, att_window + 10, att_window);
    // Openings for the instrument's side index marks, the rate-of-turn pointer and the ball.
    for (double side : {-1.0, 1.0}) {
        // Each slot is 18 px wide and centred 110 px out, so it spans 101 to 119 and uncovers the
        // instrument's marks at 102 to 118.
        cairo_rectangle(cr, att_centre.x + side * 110 - 9, att_centre.y - 3, 18, 6);
        clear_path(cr);
    }
    cairo_move_to(cr, turn_pointer_pivot.x, turn_pointer_pivot.y);
    // A wedge of radius 74 spanning 52 degrees each side of straight up. It is wider than the ±45
    // degree scale, so the pointer stays visible at full deflection.
    cairo_arc(cr, turn_pointer_pivot.x, turn_pointer_pivot.y, 74, rad(-90 - 52), rad(-90 + 52));
    cairo_close_path(cr);
    clear_path(cr);
    // The ball's opening, spanning x 46 to 210 and y 213 to 240, which takes in the tube drawn
    // from x 56 to 199.
    rounded_rectangle(cr, 46, 213, 164, 27, 12);
    clear_path(cr);
    // The rate scale: 45 degrees each way, reaching in under the pointer's tip.
    for (double a : {-45.0, 0.0, 45.0}) {
        const double s = rad(a - 90);
        cairo_move_to(cr, turn_pointer_pivot.x + 58 * std::cos(s), turn_pointer_pivot.y + 58 * std::sin(s));
        cairo_line_to(cr, turn_pointer_pivot.x + 82 * std::cos(s), turn_pointer_pivot.y + 82 * std::sin(s));
        stroke(cr, paint::marking, 3);
    }
    for (double a : {-45.0, 45.0}) {
        const double s = rad(a - 90);
        // Labels sit at radius 92, outside the marks, and are nudged 6 px further outward
        // horizontally so they clear the pointer's opening.
        text(cr, Font::condensed_bold, 10,
             {turn_pointer_pivot.x + 92 * std::cos(s) + (a < 0 ? -6 : 6), turn_pointer_pivot.y + 92 * std::sin(s)},
             "45°", paint::marking);
    }
    // A bank index at the top.
    cairo_move_to(cr, att_centre.x, att_centre.y - att_window + 1);
    cairo_line_to(cr, att_centre.x - 6, att_centre.y - att_window - 9);
    cairo_line_to(cr, att_centre.x + 6, att_centre.y - att_window - 9);
    cairo_close_path(cr);
    fill(cr, paint::orange);
}
void adjusting_knob(cairo_t* cr) {
    // The white line runs from the knob's centre straight up to y 5, marking its rotation.
    knob(cr, px(24, 24), 24, rgb(40, 40, 42), 26);
    cairo_move_to(cr, 24.5, 24.5);
    cairo_line_to(cr, 24.5, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, paint::marking, 2.5);
}
void caging_knob(cairo_t* cr) {
    knob(cr, px(20, 20), 20, rgb(40, 40, 42), 24);
    text(cr, Font::sans_bold, 14, {20.5, 20.5}, "A", paint::marking);
}
void caging_flag(cairo_t* cr) {
    // The flag is filled orange and shows the same "A" as the caging knob, in dark on orange.
    rounded_rectangle(cr, 0.5, 0.5, 28, 20, 4);
    fill(cr, paint::orange);
    text(cr, Font::sans_bold, 14, {14.5, 10.5}, "A", rgb(16, 16, 17));
}

// Heading indicator: a fixed rose; both pointers drawn up about (109, 109).
const Point heading_centre = px(109, 109);
// A rose at 1 degree per unit, so each heading value maps to its own angle. The compass_rose call
// below draws it.
const Dial heading_rose = formula_dial(heading_centre, -90, 1, 0);

void heading_face(cairo_t* cr) {
    knob(cr, px(201, 223), 30, rgb(40, 40, 42), 28);
    instrument(cr, heading_centre, 109, 101);
    compass_rose(cr, heading_rose, 101, 0.78);
}
void heading_pointer(cairo_t* cr) {
    // The pivot (5, 100) lies 100 px down the artwork, with a 70 px tail behind it.
    needle(cr, px(5, 100), face_up, 98, 4, 70, 0);
    disc(cr, px(5, 100), 5.5, paint::needle);
}
void index_pointer(cairo_t* cr) {
    // The pointer's bar is 12 px wide, centred on x 19.5 and running from y 20 to 166. A
    // triangular head from y 0.5 to 24 covers the bar's top, and the dark disc marks the pivot at
    // y 100, the same height as the heading pointer's pivot.
    cairo_rectangle(cr, 19.5 - 6, 20, 12, 146);
    fill(cr, paint::orange);
    cairo_move_to(cr, 19.5, 0.5);
    cairo_line_to(cr, 38, 24);
    cairo_line_to(cr, 1, 24);
    cairo_close_path(cr);
    fill(cr, paint::orange);
    disc(cr, px(19, 100), 5, rgb(60, 40, 20));
}

// -------------------------------------------------------------------------------------
// Clock: hands drawn up, angles clockwise from twelve.

const Point clock_centre = px(117, 100);
// The two small stopwatch dials sit 50 px above and 50 px below the main centre.
const Point stopwatch_hours_centre = px(117, 50);
const Point stopwatch_seconds_centre = px(117, 150);

void clock_face(cairo_t* cr) {
    knob(cr, px(17, 172), 16, rgb(40, 40, 42), 18);
    knob(cr, px(217, 171), 16, rgb(40, 40, 42), 18);
    instrument(cr, clock_centre, 100, 94);
    // 30 degrees per hour. Minor ticks every 0.2 hour give 60 minute marks, ending at 11.8 because
    // 12 would fall on 0. The 12 and 6 numerals are left out, since the small dials sit at those
    // positions.
    const Dial hours = formula_dial(clock_centre, -90, 30, 0);
    ticks(cr, hours, 0, 11.8, 0.2, 87, 92, 1, paint::marking);
    ticks(cr, hours, 0, 11, 1, 82, 93, 2.5, paint::marking);
    for (int h = 1; h <= 12; ++h)
        if (h != 12 && h != 6) numeral(cr, hours, h, 72, std::to_string(h), Font::sans_bold, 16, paint::marking);
    // Upper small dial: stopwatch hours and minutes.
    const Dial small_hours = formula_dial(stopwatch_hours_centre, -90, 30, 0);
    ring(cr, stopwatch_hours_centre, 31, 30, paint::dim_marking);
    ticks(cr, small_hours, 0, 11.8, 0.2, 27, 30, 0.8, paint::marking);
    for (int h = 1; h <= 12; ++h)
        numeral(cr, small_hours, h, 21, std::to_string(h), Font::condensed_bold, 7, paint::marking);
    // Lower small dial: stopwatch seconds, 30 at the top.
    const Dial small_seconds = formula_dial(stopwatch_seconds_centre, -90, 12, 0);
    ring(cr, stopwatch_seconds_centre, 31, 30, paint::dim_marking);
    ticks(cr, small_seconds, 0, 29, 1, 26, 30, 0.8, paint::marking);
    for (int s = 5; s <= 30; s += 5)
        numeral(cr, small_seconds, s, 19, std::to_string(s), Font::condensed_bold, 8, paint::marking);
    // The status window, white.
    cairo_rectangle(cr, 111, 66, 13, 15);
    fill(cr, rgb(110, 112, 116));
    cairo_rectangle(cr, 112, 67, 11, 13);
    fill(cr, rgb(236, 236, 230));
}
void status_green(cairo_t* cr) { fill_all(cr, rgb(50, 170, 70)); }
void status_half(cairo_t* cr) {
    fill_all(cr, rgb(236, 236, 230));
    // Green covers the left 5.5 of the opening's 11 px width, which is half the window.
    cairo_rectangle(cr, 0, 0, 5.5, 13);
    fill(cr, rgb(50, 170, 70));
}
void seconds_hand(cairo_t* cr) {
    // The counterweight disc sits at (5, 117), 19 px below the pivot at (5, 98).
    needle(cr, px(5, 98), face_up, 97, 2.5, 20, 4, paint::red);
    disc(cr, px(5, 117), 3, paint::red);
}
// The three stopwatch hands below use the same needle call in orange, at lengths that fit the
// small dials' 30 px radius.
void clock_minute_hand(cairo_t* cr) { needle(cr, px(3, 96), face_up, 95, 5, 0, 2.5); }
void clock_hour_hand(cairo_t* cr) { needle(cr, px(6, 85), face_up, 68, 9, 0, 5); }
void stopwatch_seconds_hand(cairo_t* cr) { needle(cr, px(7, 42), face_up, 41, 3, 4, 5, paint::orange); }
void stopwatch_minutes_hand(cairo_t* cr) { needle(cr, px(4, 40), face_up, 39, 3, 3, 3.5, paint::orange); }
void stopwatch_hours_hand(cairo_t* cr) { needle(cr, px(5, 29), face_up, 28, 5, 0, 3.5, paint::orange); }

// -------------------------------------------------------------------------------------
// Radio: drums behind the apertures at (83, 64), (135, 64) and (150, 64).

void radio_face(cairo_t* cr) {
    // The corner screws sit 10 px in from each edge. The toggle is painted as a disc with a lever
    // pointing left toward "SQ".
    plate(cr, 0, 0, 256, 256, 12, rgb(46, 48, 50));
    for (Point p : {px(10, 10), px(245, 10), px(10, 245), px(245, 245)}) screw(cr, p, 3.5);
    text(cr, Font::sans_bold, 16, {40, 32}, "COM", paint::marking);
    // The SQ/O toggle, painted.
    text(cr, Font::sans_bold, 10, {104, 24}, "SQ", paint::marking);
    text(cr, Font::sans_bold, 10, {152, 24}, "O", paint::marking);
    disc(cr, px(128, 24), 6, rgb(140, 142, 146));
    cairo_move_to(cr, 128.5, 24.5);
    cairo_line_to(cr, 117, 24.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, rgb(215, 216, 220), 3.5);
    // The apertures and the painted comma.
    rounded_rectangle(cr, 79, 60, 100, 28, 4);
    fill(cr, rgb(120, 122, 126));
    cairo_rectangle(cr, 83, 64, 39, 20);
    fill(cr, rgb(14, 14, 15));
    cairo_rectangle(cr, 135, 64, 40, 20);
    fill(cr, rgb(14, 14, 15));
    cairo_rectangle(cr, 122, 64, 13, 20);
    fill(cr, rgb(46, 48, 50));
    text(cr, Font::sans_bold, 16, {128.5, 80}, ",", paint::marking);
    text(cr, Font::sans_bold, 10, {102.5, 51}, "MHz", paint::marking);
    text(cr, Font::sans_bold, 10, {155, 51}, "kHz", paint::marking);
    for (Point c : {px(53, 137), px(202, 137)}) ring(cr, c, 36, 32, rgb(30, 31, 33));
    // VOLUME knob, OFF at the bottom.
    const Point volume = px(128, 198);
    text(cr, Font::condensed_bold, 9, {128.5, 170}, "VOLUME", paint::marking);
    // The white line from the knob's centre 15 px straight down marks the knob's position,
    // pointing at the OFF legend below it.
    knob(cr, volume, 20, rgb(36, 36, 38), 20);
    cairo_move_to(cr, volume.x, volume.y);
    cairo_line_to(cr, volume.x, volume.y + 15);
    stroke(cr, paint::marking, 2.5);
    text(cr, Font::condensed_bold, 9, {128.5, 232}, "OFF", paint::marking);
}
void radio_knob(cairo_t* cr) {
    // The same knob-with-line construction as the adjusting knob, larger, with the line running up
    // from the centre to y 6.
    knob(cr, px(31, 31), 30, rgb(30, 30, 32), 34);
    cairo_move_to(cr, 31.5, 31.5);
    cairo_line_to(cr, 31.5, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, paint::marking, 3);
}
// A drum: rows of 20 pixels, one label each.
void drum(cairo_t* cr, int width, int rows, std::string (*label)(int row)) {
    // Row r covers y from r * 20 to r * 20 + 20. Its label is centred at r * 20 + 10, and a 1 px
    // separator lies on its top edge. The label parameter is a plain function pointer, so only
    // lambdas without captures can be passed.
    fill_all(cr, rgb(22, 22, 24));
    for (int r = 0; r < rows; ++r) {
        text(cr, Font::condensed_bold, 15, {width / 2.0, r * 20 + 10.0}, label(r), paint::marking);
        cairo_rectangle(cr, 0, r * 20, width, 1);
        fill(cr, rgb(60, 62, 64));
    }
}
void megahertz_drum(cairo_t* cr) {
    // 20 rows labelled 118 to 137.
    drum(cr, 39, 20, [](int r) { return std::to_string(118 + r); });
}
void tenths_drum(cairo_t* cr) {
    // 10 rows labelled 0 to 9.
    drum(cr, 14, 10, [](int r) { return std::to_string(r); });
}
void hundredths_drum(cairo_t* cr) {
    // 4 rows labelled 00, 25, 50 and 75. Any row past 2 gives "75".
    drum(cr, 25, 4, [](int r) { return std::string(r == 0 ? "00" : r == 1 ? "25" : r == 2 ? "50" : "75"); });
}
// A drum's whole window shows the drum.
void drum_window(cairo_t*) {}

// The background colour given to each face entry in the table below.
const Colour panel_matte = paint::panel;

// Each entry pairs a number with a drawing function, and some add a colour as a third field. Each
// drum_window entry follows its drum's entry with the next number.
const Artwork artworks[] = {
    {4096, rpm_face, panel_matte},
    {4112, rpm_needle},
    {4352, airspeed_face, panel_matte},
    {4368, airspeed_needle},
    {4384, airspeed_arcs_first},
    {4400, airspeed_arcs_second},
    {4864, vsi_face, panel_matte},
    {4880, vsi_needle},
    {5120, boost_face, panel_matte},
    {5136, boost_needle},
    {5376, cht_face, panel_matte},
    {5392, cht_needle},
    {5408, cht_cover},
    {5632, tri_face, panel_matte},
    {5648, tri_needle},
    {5664, tri_legends},
    {6400, fuel_face, panel_matte},
    {6416, fuel_needle},
    {6432, fuel_arrows},
    {8448, volt_ammeter_face, panel_matte},
    {8464, volt_ammeter_needle},
    {8480, volt_ammeter_letters},
    {8192, cover_plate, panel_matte},
    {4608, altimeter_dial, panel_matte},
    {4624, pressure_disc},
    {4625, pressure_window_mask},
    {4656, kilometre_hand},
    {4672, hundred_metre_hand},
    {5888, att_instrument},
    {5904, att_card},
    {5905, att_card_mask},
    {5920, att_ball, rgb(205, 220, 210)},
    {5936, turn_pointer},
    {5952, att_aircraft, rgb(40, 100, 180)},
    {5968, att_bezel},
    {5984, adjusting_knob, rgb(44, 45, 47)},
    {6000, caging_knob, rgb(44, 45, 47)},
    {6016, caging_flag, rgb(44, 45, 47)},
    {6144, heading_face, panel_matte},
    {6160, heading_pointer},
    {6176, index_pointer},
    {8704, clock_face, panel_matte},
    {8816, status_green},
    {8832, status_half},
    {8720, seconds_hand},
    {8736, clock_minute_hand},
    {8752, clock_hour_hand},
    {8768, stopwatch_seconds_hand},
    {8784, stopwatch_minutes_hand},
    {8800, stopwatch_hours_hand},
    {8960, radio_face, panel_matte},
    {9024, radio_knob, rgb(46, 48, 50)},
    {8976, megahertz_drum},
    {8977, drum_window},
    {8992, tenths_drum},
    {8993, drum_window},
    {9008, hundredths_drum},
    {9009, drum_window},
};

}  // namespace

// The array has static storage duration, so the returned span stays valid for the whole program.
std::span<const Artwork> classicgauges_artworks() { return artworks; }

}  // namespace art
