/*
 * Describes every bitmap of the mainpanel and classicgauges modules as one constexpr row, so the
 * art generator and the tests read the same facts. Each row gives the module and id, the pixel
 * size, a Look that fixes where pure black may appear, and for parts that turn, the direction
 * drawn at angle 0 and the pivot. Ids repeat across modules, so a row is known by module and id
 * together: 4096 is the master switch plate in mainpanel but the engine speed dial in
 * classicgauges. A separate list names mainpanel ids that must stay absent, and module_name turns
 * a Module into its module's name.
 */
#pragma once
// Every bitmap of both gauge modules: id, pixel size, what it shows, where it is
// see-through, and for needles and knobs their pivot and the way they point. The art
// generator draws one picture per row; the tests check the built modules against it.
#include <cstdint>

namespace art {

// Which of the two gauge modules a row belongs to; module_name gives the matching name, and the M
// and C constants below stand for these two values inside the table.
enum class Module { mainpanel, classicgauges };

// Where the picture is pure black (0, 0, 0), the colour the host leaves undrawn under
// image flag 0x1. Everywhere else the darkest paint is (8, 8, 8) or lighter.
enum class Look {
    // The master switch plates 4096 and 4097 are of this kind, so no part of the panel beneath
    // them ever shows through.
    opaque,       // no pure black at all
    // Needles, knobs and levers are of this kind; a row whose content says "on black", such as the
    // engine speed arcs 4175, is nothing but marks on pure black laid over another picture.
    see_through,  // pure black around the object, so what lies beneath shows
    // Dial faces are of this kind, such as the 300 by 300 engine speed dial 4173: the round face
    // leaves its corners pure black, so the panel shows around it.
    round_dial,   // see-through, at least in all four corners
    // The unlit lamp states 4102, 4105 and 4108 are of this kind, each sitting between its lamp's
    // unlit and lit lens ids, as in 4107, 4108, 4109 for the low fuel lamp; the primer,
    // trim-control and exit hot spots are too.
    all_black,    // every pixel pure black: an invisible hot spot or an unlit lamp
    // Each mask matches the size of the picture it covers: elevator trim mask 4178 and plate 4176
    // are both 91 by 348, rudder trim mask 4169 and plate 4167 are both 189 by 45, and attitude
    // card mask 4126 matches instrument 4124 at 300 by 241.
    mask,         // pure black is the window through which the moving picture shows;
                  // elsewhere the mask repeats the picture that lies beneath it
};

// The way a needle or a hand is drawn (angle 0 of its element).
enum class Points { none, right, up, down };

// An aggregate with defaults for its last parts: a row that stops after look has points none, both
// pivot coordinates -1 and an empty content.
struct BitmapRow {
    Module module;
    std::int32_t id;
    // Size in pixels. Pictures shown in turn at one spot share a size with their plate: the four
    // magneto key states 4160 to 4163 are 73 by 87, like the magneto plate 4157.
    std::int32_t width, height;
    Look look;
    // Only needles and hands set a direction. Turning knobs such as the mixture knob 4154 or the
    // radio tuning knob 4225 keep none yet still give a pivot, and the classicgauges altimeter
    // hands 4656 and 4672 are the only rows drawn pointing down.
    Points points = Points::none;
    // -1 means no pivot. A pivot may sit on an edge or past it: the fuel quantity needle 4132
    // turns about (0, 3), the left end of its 42 by 7 bitmap, and the rate-of-turn pointer 5936 is
    // 69 rows tall (y 0 to 68) yet turns about y = 70.
    std::int32_t pivot_x = -1, pivot_y = -1;  // needles and turning knobs: the pivot in the bitmap
    // A plain-words description of the picture; some rows also name a neighbouring id that stays
    // absent, as 4166 beside the starter button's 4164 and 4165.
    const char* content = "";
};

// Short names so each row of bitmap_table fits on one line: M marks mainpanel rows and C
// classicgauges rows.
inline constexpr Module M = Module::mainpanel;
inline constexpr Module C = Module::classicgauges;
using enum Look;
using enum Points;

// All mainpanel rows come first, then all classicgauges rows, each grouped by instrument rather
// than sorted by id: 4187 comes before 4153 in the engine controls. The switch panel rows are the
// ids the switch tests expect. A toggle shows 4099 with its lever down and 4100 with it up, and
// the master switch shows 4096 off and 4097 on. A module switch's bitmap is therefore its base id
// plus its flag, 4096 + 1 = 4097.
inline constexpr BitmapRow bitmap_table[] = {
    // mainpanel: switch panel
    {M, 4096, 38, 78, opaque, none, -1, -1, "master switch plate, lever down (off)"},
    {M, 4097, 38, 78, opaque, none, -1, -1, "master switch plate, lever up (on)"},
    {M, 4098, 33, 49, see_through, none, -1, -1, "toggle switch mounting nut on black"},
    {M, 4099, 33, 49, see_through, none, -1, -1, "toggle lever pointing down (off), on black"},
    {M, 4100, 33, 49, see_through, none, -1, -1, "toggle lever pointing up (on), on black"},
    {M, 4134, 18, 16, opaque, none, -1, -1, "square button marked S"},
    {M, 4135, 18, 16, opaque, none, -1, -1, "square button marked with a downward triangle"},

    // mainpanel: engine controls
    {M, 4187, 114, 210, see_through, none, -1, -1, "throttle: lever slot with the lower part of the lever"},
    {M, 4190, 114, 111, see_through, none, -1, -1, "throttle knob"},
    {M, 4196, 72, 152, see_through, none, -1, -1, "propeller lever slot and rod"},
    {M, 4197, 72, 108, see_through, none, -1, -1, "propeller lever knob with a white mark"},
    {M, 4153, 91, 91, see_through, none, -1, -1, "mixture: round recess behind the knob"},
    {M, 4154, 91, 91, see_through, none, 45, 45, "mixture: black knob with a white pointer drawn straight up"},
    {M, 4201, 55, 123, see_through, none, -1, -1, "ventilation rod"},
    {M, 4208, 55, 68, see_through, none, -1, -1, "ventilation knob with a white triangle"},
    {M, 4198, 64, 127, see_through, none, -1, -1, "compressor rod"},
    {M, 4199, 64, 127, see_through, none, -1, -1, "compressor knob in its lower position"},
    {M, 4200, 64, 127, see_through, none, -1, -1, "compressor knob in its upper position"},
    {M, 4157, 73, 87, see_through, none, -1, -1, "magneto plate, marks 0, 1, 2, 1+2 from right to left along the top"},
    {M, 4160, 73, 87, see_through, none, -1, -1, "magneto key at 0 (handle toward the lower left)"},
    {M, 4161, 73, 87, see_through, none, -1, -1, "magneto key at 1"},
    {M, 4162, 73, 87, see_through, none, -1, -1, "magneto key at 2"},
    {M, 4163, 73, 87, see_through, none, -1, -1, "magneto key at 1+2 (handle toward the lower right)"},
    {M, 4164, 48, 58, see_through, none, -1, -1, "starter button, released (4166 stays absent)"},
    {M, 4165, 48, 58, see_through, none, -1, -1, "starter button, pressed"},
    {M, 4209, 50, 30, all_black, none, -1, -1, "primer hot spot"},
    {M, 4212, 60, 80, see_through, none, -1, -1, "hand pump body with its rod"},
    {M, 4213, 60, 46, see_through, none, -1, -1, "hand pump T-handle"},
    {M, 4193, 47, 47, see_through, none, -1, -1, "pitot test button, released (4195 stays absent)"},
    {M, 4194, 47, 47, see_through, none, -1, -1, "pitot test button, pressed"},

    // mainpanel: airframe controls
    {M, 4210, 29, 98, see_through, none, -1, -1, "brake handle rod"},
    {M, 4211, 29, 63, see_through, none, -1, -1, "brake handle"},
    {M, 4191, 69, 448, see_through, none, -1, -1, "flap lever slot, in the lower part"},
    {M, 4192, 69, 267, see_through, none, -1, -1, "flap lever with its grip at the top"},
    {M, 4176, 91, 348, opaque, none, -1, -1, "elevator trim plate: vertical window, NA HLAVU, LETOUN BUDE TĚŽKÝ, NA OCAS"},
    {M, 4177, 91, 14, opaque, none, -1, -1, "elevator trim: red indicator bar"},
    {M, 4178, 91, 348, mask, none, -1, -1, "elevator trim: mask, the vertical window"},
    {M, 4179, 35, 214, all_black, none, -1, -1, "elevator trim control hot spot"},
    {M, 4167, 189, 45, opaque, none, -1, -1, "rudder trim plate: SMĚROVÉ VYVÁŽENÍ and a horizontal window"},
    {M, 4168, 7, 45, opaque, none, -1, -1, "rudder trim: red indicator bar"},
    {M, 4169, 189, 45, mask, none, -1, -1, "rudder trim: mask, the horizontal window"},
    {M, 4170, 20, 20, all_black, none, -1, -1, "rudder trim control hot spot"},
    {M, 4240, 50, 50, all_black, none, -1, -1, "exit hot spot"},

    // mainpanel: engine and fuel instruments
    {M, 4173, 300, 300, round_dial, none, -1, -1, "engine speed dial 0 to 40, ot/min, x 100, 0 at the bottom, 20 at the top"},
    {M, 4174, 27, 198, see_through, up, 13, 144, "engine speed needle"},
    {M, 4175, 300, 300, see_through, none, -1, -1, "engine speed range arcs on black"},
    {M, 4115, 180, 180, round_dial, none, -1, -1, "boost dial, kPa x100, 0,4 to 1,4, coloured arcs"},
    {M, 4116, 99, 14, see_through, right, 27, 7, "boost needle with a counterweight"},
    {M, 4117, 180, 180, round_dial, none, -1, -1, "cylinder head temperature dial, x100, 0 to 3"},
    {M, 4118, 98, 6, see_through, right, 1, 3, "cylinder head temperature needle"},
    {M, 4119, 180, 180, see_through, none, -1, -1, "cylinder head temperature: needle hub and °C on black"},
    {M, 4120, 200, 200, round_dial, none, -1, -1, "oil temperature 0-150 °C, fuel pressure 0-0,5, oil pressure 0-10 kg/cm²"},
    {M, 4121, 200, 200, see_through, none, -1, -1, "three-needle gauge: range arcs, °C, kg/cm², hubs on black"},
    {M, 4122, 73, 7, see_through, right, 0, 3, "three-needle gauge: long needle"},
    {M, 4123, 51, 7, see_through, right, 0, 3, "three-needle gauge: short needle"},
    {M, 4131, 200, 200, round_dial, none, -1, -1, "fuel quantity: four scales 0, 10, 30, 50 and LITRY"},
    {M, 4132, 42, 7, see_through, right, 0, 3, "fuel quantity needle"},
    {M, 4133, 200, 200, see_through, none, -1, -1, "fuel quantity: four hubs and a red arc on black"},
    {M, 4155, 197, 106, see_through, none, -1, -1, "fuel selector plate: 0, 1.L, 2.P, L+P and the tank placard"},
    {M, 4156, 79, 79, see_through, none, 40, 40, "fuel selector: red knob with its pointer straight up"},
    {M, 4107, 58, 62, see_through, none, -1, -1, "low fuel lamp: amber lens, unlit"},
    {M, 4108, 58, 62, all_black, none, -1, -1, "low fuel lamp: unlit state"},
    {M, 4109, 58, 62, see_through, none, -1, -1, "low fuel lamp: amber lens, lit"},
    {M, 4101, 58, 62, see_through, none, -1, -1, "pitot heat lamp: white lens, unlit"},
    {M, 4102, 58, 62, all_black, none, -1, -1, "pitot heat lamp: unlit state"},
    {M, 4103, 58, 62, see_through, none, -1, -1, "pitot heat lamp: white lens, lit"},
    {M, 4104, 58, 62, see_through, none, -1, -1, "generator lamp: red lens, unlit"},
    {M, 4105, 58, 62, all_black, none, -1, -1, "generator lamp: unlit state"},
    {M, 4106, 58, 62, see_through, none, -1, -1, "generator lamp: red lens, lit"},
    {M, 12288, 150, 150, round_dial, none, -1, -1, "volt-ammeter dial: V 0 to 40 left, A 60 top, 0, 20 bottom right"},
    {M, 12291, 54, 6, see_through, right, 0, 3, "volt-ammeter needle"},
    {M, 12294, 107, 94, see_through, none, -1, -1, "volt-ammeter: black cover over the pivots with V and A"},

    // mainpanel: pressure instruments
    {M, 4184, 300, 300, round_dial, none, -1, -1, "airspeed dial, km/h: 50-200 outer (first turn), 250-400 inner"},
    {M, 4185, 122, 7, see_through, right, 3, 3, "airspeed needle"},
    {M, 4186, 300, 300, see_through, none, -1, -1, "airspeed range arcs (green, yellow, red mark) on black"},
    {M, 4171, 255, 255, round_dial, none, -1, -1, "vertical speed dial, m/s: 0 left, 5 top and bottom, 30 right"},
    {M, 4172, 123, 7, see_through, right, 2, 3, "vertical speed needle"},
    {M, 4110, 323, 365, see_through, none, -1, -1, "altimeter: the instrument with its setting knob lower left"},
    {M, 4112, 323, 365, round_dial, none, -1, -1, "altimeter dial face: 0 to 9 from the bottom, km, pressure window"},
    {M, 4113, 22, 139, see_through, up, 10, 130, "altimeter: long thin hand"},
    {M, 4114, 22, 139, see_through, up, 10, 130, "altimeter: short broad hand"},

    // mainpanel: gyro and direction instruments
    {M, 4124, 300, 241, opaque, none, -1, -1, "attitude indicator: instrument, bezel, two knobs"},
    {M, 4125, 300, 400, opaque, none, -1, -1, "attitude card: dark above, blue below, horizon and centre line through its middle"},
    {M, 4126, 300, 241, mask, none, -1, -1, "attitude card mask: round window with the ball's tube"},
    {M, 4128, 300, 241, see_through, none, -1, -1, "caging flag: red tab with A at the lower right (4129 stays absent)"},
    {M, 4130, 18, 23, see_through, none, -1, -1, "attitude indicator ball"},
    {M, 4214, 300, 241, see_through, none, -1, -1, "miniature aircraft, centre ring at (147, 109)"},
    {M, 4180, 327, 373, see_through, none, -1, -1, "directional gyro: instrument with its knob lower right"},
    {M, 4181, 327, 373, round_dial, none, -1, -1, "directional gyro: compass rose, N at the top, every 30 degrees"},
    {M, 4182, 28, 258, see_through, up, 14, 145, "directional gyro: heading pointer with a hub"},
    {M, 4183, 55, 228, see_through, up, 27, 132, "directional gyro: course index, a double bar"},
    {M, 12297, 255, 255, round_dial, none, -1, -1, "turn indicator dial: index at the top, L and P, ball tube"},
    {M, 12300, 31, 150, see_through, up, 14, 134, "turn needle"},
    {M, 12303, 23, 41, see_through, none, -1, -1, "turn indicator ball"},
    {M, 4150, 66, 33, see_through, none, -1, -1, "compass window with its lubber line"},
    {M, 4151, 639, 38, opaque, none, -1, -1, "compass card strip: N 33 30 W 24 21 S 15 12 E 6 3 N"},
    {M, 4152, 66, 33, mask, none, -1, -1, "compass strip mask"},

    // mainpanel: G-meter
    {M, 4136, 107, 115, see_through, none, -1, -1, "G-meter: instrument with the reset knob lower right"},
    {M, 4140, 107, 115, round_dial, none, -1, -1, "G-meter dial face: 0 top, 2 to 10 clockwise, -2 and -4"},
    {M, 4139, 39, 3, see_through, right, 0, 0, "G-meter: thin peak needle"},
    {M, 4138, 49, 29, see_through, right, 10, 14, "G-meter: main needle with a round hub"},
    {M, 4137, 107, 115, see_through, none, -1, -1, "G-meter: green arc with red limit marks on black"},

    // mainpanel: clock
    {M, 4141, 300, 330, see_through, none, -1, -1, "clock body: two knobs on top, red knob lower left, grey lower right"},
    {M, 4142, 300, 330, round_dial, none, -1, -1, "clock face: 12 hours, upper 12-hour and lower 30-minute sub-dials"},
    {M, 12544, 19, 17, opaque, none, -1, -1, "timer window: all dark"},
    {M, 12545, 19, 17, opaque, none, -1, -1, "timer window: all white"},
    {M, 12546, 19, 17, opaque, none, -1, -1, "timer window: white left half, dark right half"},
    {M, 4144, 92, 19, see_through, right, 7, 8, "clock: hour hand"},
    {M, 4145, 109, 15, see_through, right, 7, 7, "clock: minute hand"},
    {M, 4146, 119, 15, see_through, right, 7, 7, "clock: chronometer sweep seconds hand"},
    {M, 4147, 43, 11, see_through, right, 4, 4, "clock: timer hours hand"},
    {M, 4148, 47, 7, see_through, right, 4, 3, "clock: timer minutes hand"},
    {M, 4149, 46, 8, see_through, right, 4, 3, "clock: chronometer minutes hand"},

    // mainpanel: radio and transponder
    {M, 4224, 300, 300, see_through, none, -1, -1, "radio face: COM, window with comma, MHz, kHz, VOLUME/OFF, SQ and O"},
    {M, 4225, 65, 65, see_through, none, 32, 32, "radio tuning knob from the front"},
    {M, 4226, 37, 21, see_through, none, -1, -1, "radio toggle toward SQ"},
    {M, 4227, 37, 21, see_through, none, -1, -1, "radio toggle toward O"},
    {M, 12306, 500, 129, opaque, none, -1, -1, "transponder: OFF SBY ON ALT TST, IDENT, four windows and knobs"},

    // classicgauges: needle indicators
    {C, 4096, 232, 231, round_dial, none, -1, -1, "engine speed dial 5 to 35 (x 100 ot/min), green, yellow, red"},
    {C, 4112, 150, 19, see_through, right, 48, 9, "engine speed needle"},
    {C, 4352, 250, 250, round_dial, none, -1, -1, "airspeed dial km/h: 50-200 outer, 250-400 inner"},
    {C, 4368, 160, 18, see_through, right, 53, 9, "airspeed needle"},
    {C, 4384, 250, 250, see_through, none, -1, -1, "airspeed arcs, first airframe: white, green, yellow, red, on black"},
    {C, 4400, 250, 250, see_through, none, -1, -1, "airspeed arcs, second airframe: white, green, yellow, red, on black"},
    {C, 4864, 250, 250, round_dial, none, -1, -1, "vertical speed dial m/s, climb above, descent below"},
    {C, 4880, 166, 20, see_through, right, 52, 10, "vertical speed needle"},
    {C, 5120, 180, 180, round_dial, none, -1, -1, "boost dial 0,4 to 1,4 (kPa x100), green, yellow, red"},
    {C, 5136, 99, 14, see_through, right, 28, 7, "boost needle"},
    {C, 5376, 180, 180, round_dial, none, -1, -1, "cylinder head temperature dial 0 to 3 (x100)"},
    {C, 5392, 126, 6, see_through, right, 15, 2, "cylinder head temperature needle"},
    {C, 5408, 180, 180, see_through, none, -1, -1, "cylinder head temperature: lower cover with °C, on black"},
    {C, 5632, 200, 200, round_dial, none, -1, -1, "three dials: 0-150 top, 0-0,5 lower left, 0-10 lower right"},
    {C, 5648, 64, 6, see_through, right, 7, 3, "three-dial needle (also turned about (0, 3))"},
    {C, 5664, 172, 99, see_through, none, -1, -1, "three dials: °C and kg/cm² legends on black"},
    {C, 6400, 200, 200, round_dial, none, -1, -1, "fuel: four small dials 0 to 50"},
    {C, 6416, 36, 6, see_through, right, 0, 3, "fuel needle"},
    {C, 6432, 133, 130, see_through, none, -1, -1, "fuel: four red arrow marks on black"},
    {C, 8448, 150, 150, round_dial, none, -1, -1, "volt-ammeter dial: V 0 to 40 left, A 60 top, 0, 20 bottom"},
    {C, 8464, 54, 6, see_through, right, 0, 3, "volt-ammeter needle"},
    {C, 8480, 107, 94, see_through, none, -1, -1, "volt-ammeter: V and A on black"},
    {C, 8192, 200, 200, round_dial, none, -1, -1, "blank round cover plate with a small star"},

    // classicgauges: altimeter, attitude, heading
    {C, 4608, 250, 254, round_dial, none, -1, -1, "altimeter dial 0 to 9 from the bottom, km, window, knob lower left"},
    {C, 4624, 256, 256, see_through, none, -1, -1, "altimeter pressure disc 930 to 1100 mb"},
    {C, 4625, 79, 28, mask, none, -1, -1, "altimeter pressure window mask"},
    {C, 4656, 28, 100, see_through, down, 15, 32, "altimeter: short broad kilometre hand"},
    {C, 4672, 18, 162, see_through, down, 9, 51, "altimeter: long thin hundred-metre hand"},
    {C, 5888, 256, 256, opaque, none, -1, -1, "attitude indicator behind the card, side index marks"},
    {C, 5904, 256, 256, opaque, none, -1, -1, "attitude card: amber above, blue below, pitch marks"},
    {C, 5905, 256, 256, mask, none, -1, -1, "attitude card mask: round window"},
    {C, 5920, 23, 23, see_through, none, -1, -1, "attitude indicator ball"},
    {C, 5936, 12, 69, see_through, up, 5, 70, "rate-of-turn pointer (pivot just below its lower end)"},
    {C, 5952, 213, 32, see_through, none, -1, -1, "miniature aircraft with a centre ring"},
    {C, 5968, 256, 256, see_through, none, -1, -1, "attitude bezel: rate-of-turn scale 45° each end, ball tube"},
    {C, 5984, 50, 50, see_through, none, 24, 24, "attitude adjusting knob from the front"},
    {C, 6000, 41, 41, see_through, none, -1, -1, "caging knob with A"},
    {C, 6016, 29, 21, see_through, none, -1, -1, "caging flag: orange tab with A"},
    {C, 6144, 236, 256, see_through, none, -1, -1, "heading indicator: compass rose, knob lower right"},
    {C, 6160, 11, 174, see_through, up, 5, 100, "heading pointer with a hub"},
    {C, 6176, 39, 167, see_through, up, 19, 100, "index pointer, a broad bar with an arrow tip"},

    // classicgauges: clock and radio
    {C, 8704, 235, 200, see_through, none, -1, -1, "clock face: 1 to 12, stopwatch dials, status window, two knobs"},
    {C, 8816, 11, 13, opaque, none, -1, -1, "stopwatch status: all green"},
    {C, 8832, 11, 13, opaque, none, -1, -1, "stopwatch status: half green, half white"},
    {C, 8720, 12, 120, see_through, up, 5, 98, "clock: seconds hand"},
    {C, 8736, 6, 97, see_through, up, 3, 96, "clock: minute hand"},
    {C, 8752, 12, 86, see_through, up, 6, 85, "clock: hour hand"},
    {C, 8768, 15, 48, see_through, up, 7, 42, "stopwatch seconds hand"},
    {C, 8784, 9, 44, see_through, up, 4, 40, "stopwatch minutes hand"},
    {C, 8800, 9, 30, see_through, up, 5, 29, "stopwatch hours hand"},
    {C, 8960, 256, 256, see_through, none, -1, -1, "radio face: COM, two apertures and comma, MHz, kHz, VOLUME/OFF, SQ/O"},
    {C, 9024, 62, 62, see_through, none, 31, 31, "radio tuning knob from the front"},
    {C, 8976, 39, 400, opaque, none, -1, -1, "megahertz drum: 118 to 137, twenty rows of 20"},
    {C, 8977, 39, 20, mask, none, -1, -1, "megahertz drum window"},
    {C, 8992, 14, 200, opaque, none, -1, -1, "tenths drum: 0 to 9"},
    {C, 8993, 14, 20, mask, none, -1, -1, "tenths drum window"},
    {C, 9008, 25, 80, opaque, none, -1, -1, "hundredths drum: 00, 25, 50, 75"},
    {C, 9009, 25, 20, mask, none, -1, -1, "hundredths drum window"},
};

// Ids that icons could select but that must not exist: the released states of the
// starter and pitot test buttons, and the state after the attitude caging flag.
inline constexpr std::int32_t absent_mainpanel_ids[] = {4166, 4195, 4129};

// Any value other than mainpanel yields "classicgauges", which covers the enum's two values;
// constexpr, so it can be used in constant expressions.
inline constexpr const char* module_name(Module m) {
    return m == Module::mainpanel ? "mainpanel" : "classicgauges";
}

}  // namespace art
