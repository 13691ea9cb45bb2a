// The gyro and direction instruments: the attitude indicator with its caging knob, the
// directional gyro with its lock and course index, the turn indicator and the magnetic
// compass. The two gyros run on the converter: while caged, locked or without power
// they stop following the aircraft and are set by hand or settle on their own.
#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "framework/whole_numbers.h"
#include "mainpanel/dial_tables.h"
#include "mainpanel/gauges.h"
#include "mainpanel/module_state.h"

namespace {

// A gyro spins only while the converter is on and the host has electrical power. Token
// 755 is fetched on every call, whatever the caller then decides.
bool gyro_powered() {
    lookup_token_var(electrical_power_var);
    return converter_switch_on == 1 && electrical_power_var.value.number != 0;
}

// Knobs that keep turning while the button is held.
constexpr std::uint32_t held_left_click = mouse_flag::left_click | mouse_flag::repeat;

}  // namespace

// Horizont: the attitude indicator. Caged (as at load) or unpowered, the card shows the
// held attitude, which creeps one degree per update toward level. Freeing fixes offsets
// so that the card goes on from the held attitude and then follows the host's changes.
namespace {

constinit std::int32_t horizon_caged = 1;
constinit double horizon_pitch_offset = 0;
constinit double horizon_bank_offset = 0;
constinit double horizon_pitch_hold = 0;
constinit double horizon_bank_hold = 0;
constinit std::int32_t horizon_symbol_offset = 0;  // miniature aircraft, pixels below its drawn place
// The caging knob reads the attitude itself: it has no element of its own.
alignas(8) constinit TokenVar horizon_bank_var = {.token = token::bank};
alignas(8) constinit TokenVar horizon_pitch_var = {.token = token::pitch};

double GAUGE_CALL card_pitch(ElementHeader* card);
double GAUGE_CALL card_bank(ElementHeader* card);
double GAUGE_CALL caging_flag_image(ElementHeader*);
double GAUGE_CALL ball_across(ElementHeader* ball);
double GAUGE_CALL ball_down(ElementHeader* ball);
double GAUGE_CALL miniature_aircraft_height(ElementHeader*);
std::uint32_t GAUGE_CALL cage_or_free(const void*, std::uint32_t);
std::uint32_t GAUGE_CALL miniature_aircraft_knob_up(const void*, std::uint32_t);
std::uint32_t GAUGE_CALL miniature_aircraft_knob_down(const void*, std::uint32_t);

extern SpriteElement horizont_card;
extern IconElement horizont_caging_flag;
extern SliderElement horizont_ball;
extern SliderElement horizont_miniature_aircraft;

constinit ElementList horizont_bezel_children = {&horizont_card.header, nullptr};
alignas(8) constinit StaticImageElement horizont_bezel = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4124, .gauge = &horizont,
               .next = horizont_bezel_children, .image_flags = image_flag::on_black},
};
// The card turns about its centre (147, 109), seen through the round window of 4126.
constinit ElementList horizont_card_children = {&horizont_caging_flag.header, nullptr};
alignas(8) constinit SpriteElement horizont_card = {
    .header = {.kind = ElementKind::sprite, .bitmap_id = 4125, .offset = {147, 109}, .gauge = &horizont,
               .next = horizont_card_children, .image_flags = image_flag::dial_face},
    .x_scale = 0,
    .y_token_var = {.token = token::pitch},
    .y_scale = -mainpanel_dials::horizont_card_pixels_per_degree,
    .rotation_token_var = {.token = token::bank},
    .rotation_scale = -1,
    .texture_scale_x = 1.0f,
    .texture_scale_y = 1.0f,
    .y_callback = card_pitch,
    .rotation_callback = card_bank,
};
// Image 0 is the red caging flag; image 1 (4129) does not exist, so a free gyro shows none.
constinit ElementList horizont_caging_flag_children = {&horizont_ball.header, nullptr};
alignas(8) constinit IconElement horizont_caging_flag = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4128, .gauge = &horizont,
               .next = horizont_caging_flag_children, .image_flags = image_flag::part_on_black},
    .switch_type = 3,
    .icon_count = 2,
    .callback = caging_flag_image,
};
constinit ElementList horizont_ball_children = {&horizont_miniature_aircraft.header, nullptr};
alignas(8) constinit SliderElement horizont_ball = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4130, .position = {138, 202}, .gauge = &horizont,
               .next = horizont_ball_children, .image_flags = image_flag::part_on_black},
    .x_token_var = {.token = token::ball},
    .x_scale = 1,
    .y_token_var = {.token = token::ball},
    .y_scale = 1,
    .x_callback = ball_across,
    .y_callback = ball_down,
};
alignas(8) constinit SliderElement horizont_miniature_aircraft = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4214, .gauge = &horizont,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,
    .y_scale = 1,
    .y_callback = miniature_aircraft_height,
};
constinit ElementHeader* horizont_root = &horizont_bezel.header;

constinit MouseRect horizont_mouse[] = {
    parent_area({}, help_id::attitude),
    child_area({253, 192, 45, 45}, cursor::hand, mouse_flag::left_click, cage_or_free),  // right knob
    child_area({25, 191, 22, 45}, cursor::up_arrow, held_left_click, miniature_aircraft_knob_up),
    child_area({2, 191, 22, 45}, cursor::down_arrow, held_left_click, miniature_aircraft_knob_down),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader horizont = gauge_header("Horizont", 100, &horizont_root, horizont_mouse);

namespace {

// The held attitude creeps one degree per update toward level. The two tests are
// separate, so a fractional hold never reaches 0: it ends between -1 and 0, where each
// update adds 1 and takes it back (-0.6 → 0.4 → -0.6).
double settle(double& hold) {
    if (hold == 0) return 0;
    if (hold < 0) hold += 1;
    if (hold > 0) hold -= 1;
    return hold;
}

// The card's travel stops at 60 degrees of pitch either way; the bank is never limited.
double GAUGE_CALL card_pitch(ElementHeader* card) {
    const double p = element_as<SpriteElement>(card).y_token_var.value.number;
    const bool powered = gyro_powered();
    if (horizon_caged == 0 && powered) {
        const double v = p + horizon_pitch_offset;
        if (v > 60) return 60;
        if (v < -60) return -60;
        return v;
    }
    return settle(horizon_pitch_hold);
}

double GAUGE_CALL card_bank(ElementHeader* card) {
    const double b = element_as<SpriteElement>(card).rotation_token_var.value.number;
    const bool powered = gyro_powered();
    if (horizon_caged == 0 && powered) return horizon_bank_offset + b;
    return settle(horizon_bank_hold);
}

// An attitude beyond a full turn either way, or no number, is none at all: the knob takes
// it as level, so that no hold or offset is left where settling never brings it back.
double attitude(double degrees) {
    return degrees >= -360 && degrees <= 360 ? degrees : 0;
}

// Caging holds what the card would show now (without the pitch limit); freeing fixes
// the offsets that make the card show that hold, so each undoes the other. The knob
// works with or without power.
std::uint32_t GAUGE_CALL cage_or_free(const void*, std::uint32_t) {
    lookup_token_var(horizon_bank_var);
    lookup_token_var(horizon_pitch_var);
    const double b = attitude(horizon_bank_var.value.number);
    const double p = attitude(horizon_pitch_var.value.number);
    if (horizon_caged == 0) {
        horizon_bank_hold = b + horizon_bank_offset;
        horizon_pitch_hold = p + horizon_pitch_offset;
        horizon_caged = 1;
    } else {
        horizon_bank_offset = horizon_bank_hold - b;
        horizon_pitch_offset = horizon_pitch_hold - p;
        horizon_caged = 0;
    }
    return 1;
}

double GAUGE_CALL caging_flag_image(ElementHeader*) {
    return horizon_caged == 0 ? 1 : 0;
}

// The ball runs 43 pixels either way in its tube, and the tube's curve lifts it as it
// leaves the centre.
double GAUGE_CALL ball_across(ElementHeader* ball) {
    const double x = element_as<SliderElement>(ball).x_token_var.value.number * 0.6;
    if (x > 43) return 43;
    if (x < -43) return -43;
    return x;
}

double GAUGE_CALL ball_down(ElementHeader* ball) {
    const double y = element_as<SliderElement>(ball).y_token_var.value.number * 0.07;
    return y > 0 ? -y : y;
}

double GAUGE_CALL miniature_aircraft_height(ElementHeader*) {
    return horizon_symbol_offset;
}

std::uint32_t GAUGE_CALL miniature_aircraft_knob_up(const void*, std::uint32_t) {
    horizon_symbol_offset += 1;
    if (horizon_symbol_offset > 40) horizon_symbol_offset = 40;
    return 1;
}

std::uint32_t GAUGE_CALL miniature_aircraft_knob_down(const void*, std::uint32_t) {
    horizon_symbol_offset -= 1;
    if (horizon_symbol_offset < -40) horizon_symbol_offset = -40;
    return 1;
}

}  // namespace

// Gyrokompas: the directional gyro. Locked (as at load) its pointer stands still and the
// knob sets it; unlocked and powered the pointer turns by each change of the host's
// heading and the knob sets the course index. Headings are whole degrees.
namespace {

constinit std::int32_t gyrocompass_unlocked = 0;
constinit std::int32_t gyrocompass_heading = 0;
constinit std::int32_t gyrocompass_host_heading = 0;  // as seen at the last pointer update
constinit std::int32_t gyrocompass_index = 15;
// The start-up alignment reads the heading itself, before the pointer's first update.
alignas(8) constinit TokenVar gyrocompass_heading_var = {.token = token::gyro_heading};

void GAUGE_CALL align_with_host_heading(GaugeHeader*, std::int32_t service, std::uint32_t);
double GAUGE_CALL course_index_angle(ElementHeader*);
double GAUGE_CALL heading_pointer_angle(ElementHeader* pointer);
std::uint32_t GAUGE_CALL knob_right(const void*, std::uint32_t);
std::uint32_t GAUGE_CALL knob_left(const void*, std::uint32_t);
std::uint32_t GAUGE_CALL lock_or_unlock(const void*, std::uint32_t mouse_flags);
double GAUGE_CALL tooltip_heading(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t);
double GAUGE_CALL tooltip_index(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t);
const char* GAUGE_CALL tooltip_lock_note(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t);

extern StaticImageElement gyrokompas_rose;
extern NeedleElement gyrokompas_course_index;
extern NeedleElement gyrokompas_heading_pointer;

constinit ElementList gyrokompas_case_children = {&gyrokompas_rose.header, nullptr};
alignas(8) constinit StaticImageElement gyrokompas_case = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4180, .gauge = &gyrokompas,
               .next = gyrokompas_case_children, .image_flags = image_flag::on_black},
};
constinit ElementList gyrokompas_rose_children = {&gyrokompas_course_index.header, nullptr};
alignas(8) constinit StaticImageElement gyrokompas_rose = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4181, .gauge = &gyrokompas,
               .next = gyrokompas_rose_children, .image_flags = image_flag::dial_face},
};
// Both hands are drawn pointing up, so their angle is the heading on the rose. Their limit of
// 1600 degrees an update is more than any turn they make: they never lag the heading.
constinit ElementList gyrokompas_course_index_children = {&gyrokompas_heading_pointer.header, nullptr};
alignas(8) constinit NeedleElement gyrokompas_course_index = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4183, .position = {148, 151}, .offset = {27, 132},
               .gauge = &gyrokompas, .next = gyrokompas_course_index_children, .image_flags = image_flag::dial_needle},
    .max_degrees_per_update = 1600,
    .callback = course_index_angle,
};
alignas(8) constinit NeedleElement gyrokompas_heading_pointer = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4182, .position = {148, 151}, .offset = {14, 145},
               .gauge = &gyrokompas, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::gyro_heading},
    .max_degrees_per_update = 1600,
    .callback = heading_pointer_angle,
};
constinit ElementHeader* gyrokompas_root = &gyrokompas_case.header;

alignas(8) constinit TooltipArg gyrokompas_tooltip_args[] = {
    {.numeric_callback = tooltip_heading},
    {.numeric_callback = tooltip_index},
    {.string_callback = tooltip_lock_note},
};
constinit MouseRect gyrokompas_mouse[] = {
    parent_area({}, help_id::heading_indicator),
    tooltip("%1!d! deg (%2!d! deg)%3!s!", gyrokompas_tooltip_args),
    child_area({297, 282, 30, 90}, cursor::up_arrow, held_left_click, knob_right),
    child_area({235, 282, 30, 90}, cursor::down_arrow, held_left_click, knob_left),
    child_area({266, 282, 30, 90}, cursor::hand, mouse_flag::right_click | mouse_flag::left_click, lock_or_unlock),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader gyrokompas =
    gauge_header("Gyrokompas", 100, &gyrokompas_root, gyrokompas_mouse, align_with_host_heading);

namespace {

// Back into 0 ... 359. For the knob's single degrees and a host heading that stays
// within 0 ... 360 this is one step of 360; after a wild reading, as many as it takes.
std::int32_t wrap_degrees(std::int32_t degrees) {
    const std::int32_t rest = degrees % 360;
    return rest < 0 ? rest + 360 : rest;
}

// A host heading beyond the int range (or NaN, or an infinity) is no heading at all.
bool is_heading(double reading) { return reading > -2147483648.0 && reading < 2147483648.0; }

// Host headings go to whole degrees toward zero, and the pointer adds up their changes
// modulo 2^32, so the sum never overflows.
std::int32_t heading_change(std::int32_t now, std::int32_t before) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(before));
}

// At start the pointer is aligned with the host's heading; until then it shows 0.
void GAUGE_CALL align_with_host_heading(GaugeHeader*, std::int32_t service, std::uint32_t) {
    if (service != service_id::gauge_start_2) return;
    lookup_token_var(gyrocompass_heading_var);
    if (!is_heading(gyrocompass_heading_var.value.number)) return;
    gyrocompass_heading = truncate_to_int32(gyrocompass_heading_var.value.number);
    gyrocompass_host_heading = gyrocompass_heading;
}

double GAUGE_CALL course_index_angle(ElementHeader*) {
    return gyrocompass_index;
}

// Unlocked and powered, the pointer turns by the host's change of heading since the last
// update; otherwise that change is lost.
double GAUGE_CALL heading_pointer_angle(ElementHeader* pointer) {
    const double reading = element_as<NeedleElement>(pointer).token_var.value.number;
    const std::int32_t h = truncate_to_int32(reading);
    const bool powered = gyro_powered();
    if (!is_heading(reading)) return gyrocompass_heading;
    if (gyrocompass_unlocked == 1 && powered)
        gyrocompass_heading = wrapping_add(gyrocompass_heading, heading_change(h, gyrocompass_host_heading));
    gyrocompass_host_heading = h;
    gyrocompass_heading = wrap_degrees(gyrocompass_heading);
    return gyrocompass_heading;
}

// The knob sets the pointer while locked and the course index while unlocked, a degree
// per click or repeat, with or without power.
template <std::int32_t Step>
std::uint32_t GAUGE_CALL turn_knob(const void*, std::uint32_t) {
    if (gyrocompass_unlocked == 0) gyrocompass_heading = wrapping_add(gyrocompass_heading, Step);
    else gyrocompass_index += Step;
    gyrocompass_index = wrap_degrees(gyrocompass_index);
    gyrocompass_heading = wrap_degrees(gyrocompass_heading);
    return 1;
}

std::uint32_t GAUGE_CALL knob_right(const void* point, std::uint32_t mouse_flags) {
    return turn_knob<+1>(point, mouse_flags);
}

std::uint32_t GAUGE_CALL knob_left(const void* point, std::uint32_t mouse_flags) {
    return turn_knob<-1>(point, mouse_flags);
}

// A plain right click locks and a plain left click unlocks; any other mix of flags
// leaves the lock as it is.
std::uint32_t GAUGE_CALL lock_or_unlock(const void*, std::uint32_t mouse_flags) {
    if (mouse_flags == mouse_flag::right_click) gyrocompass_unlocked = 0;
    if (mouse_flags == mouse_flag::left_click) gyrocompass_unlocked = 1;
    return 1;
}

double GAUGE_CALL tooltip_heading(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t) {
    return gyrocompass_heading;
}

double GAUGE_CALL tooltip_index(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t) {
    return gyrocompass_index;
}

const char* GAUGE_CALL tooltip_lock_note(double, std::uint32_t, const char*, TokenVar*, std::uintptr_t) {
    return gyrocompass_unlocked == 0 ? " / Locked" : "";
}

}  // namespace

// Zatackomer: the turn indicator. The needle needs the master switch and electrical
// power; the ball needs nothing. The gauge has no work at start or update.
namespace {

double GAUGE_CALL ball_across_tube(ElementHeader* ball);
double GAUGE_CALL ball_in_tube(ElementHeader* ball);
double GAUGE_CALL turn_needle_angle(ElementHeader* needle);

extern SliderElement zatackomer_ball;
extern NeedleElement zatackomer_turn_needle;

constinit ElementList zatackomer_dial_children = {&zatackomer_ball.header, nullptr};
alignas(8) constinit StaticImageElement zatackomer_dial = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 12297, .gauge = &zatackomer,
               .next = zatackomer_dial_children, .image_flags = image_flag::dial_face},
};
constinit ElementList zatackomer_ball_children = {&zatackomer_turn_needle.header, nullptr};
alignas(8) constinit SliderElement zatackomer_ball = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 12303, .position = {117, 144}, .gauge = &zatackomer,
               .next = zatackomer_ball_children, .image_flags = image_flag::dial_needle},
    .x_token_var = {.token = token::ball},
    .x_scale = 1,
    .y_token_var = {.token = token::ball},
    .y_scale = 1,
    .x_callback = ball_across_tube,
    .y_callback = ball_in_tube,
};
// Drawn pointing up: the angle is the needle's deflection from the index at the top.
alignas(8) constinit NeedleElement zatackomer_turn_needle = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 12300, .position = {127, 214}, .offset = {14, 134},
               .gauge = &zatackomer, .image_flags = image_flag::dial_needle},
    .token_var = {.token = token::turn_rate},
    .max_degrees_per_update = 3,
    .callback = turn_needle_angle,
};
constinit ElementHeader* zatackomer_root = &zatackomer_dial.header;

// A lone parent for the host's help text; the end of the list closes it.
constinit MouseRect zatackomer_mouse[] = {
    parent_area({}, help_id::turn_indicator),
    end_of_list(),
};

}  // namespace

// The one gauge without a gauge callback.
constinit GaugeHeader zatackomer = gauge_header("Zatackomer", 50, &zatackomer_root, zatackomer_mouse, nullptr);

namespace {

double GAUGE_CALL ball_across_tube(ElementHeader* ball) {
    return element_as<SliderElement>(ball).x_token_var.value.number * 0.5826771;
}

// The tube curves upward both ways: a deflection to the right is folded over to the
// left in the ball's own token, so the ball only ever rises.
double GAUGE_CALL ball_in_tube(ElementHeader* ball) {
    TokenVar& deflection = element_as<SliderElement>(ball).y_token_var;
    const double v = deflection.value.number;
    if (v > 0) deflection.value.number = -v;
    return deflection.value.number * 0.047244;
}

double GAUGE_CALL turn_needle_angle(ElementHeader* needle) {
    const double x = element_as<NeedleElement>(needle).token_var.value.number * 0.025;
    lookup_token_var(electrical_power_var);
    if (master_switch_on == 0) return 0;
    if (electrical_power_var.value.number == 0) return 0;
    if (x > 35) return 35;
    if (x < -35) return -35;
    return x;
}

}  // namespace

// Kompas: the magnetic compass, a card strip scrolling behind a window. It needs no power.
namespace {

double GAUGE_CALL card_position(ElementHeader* card);
double GAUGE_CALL card_vertical(ElementHeader*);
double GAUGE_CALL tooltip_magnetic_heading(double, std::uint32_t, const char*, TokenVar* heading, std::uintptr_t);

extern MovingImageElement kompas_card;

constinit ElementList kompas_window_children = {&kompas_card.header, nullptr};
alignas(8) constinit StaticImageElement kompas_window = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4150, .gauge = &kompas,
               .next = kompas_window_children, .image_flags = image_flag::on_black},
};
// The strip reads N 33 30 W ... 3 N from left to right behind the 66-pixel mask 4152.
alignas(8) constinit MovingImageElement kompas_card = {
    .header = {.kind = ElementKind::moving_image, .bitmap_id = 4151, .position = {1, 1}, .gauge = &kompas,
               .image_flags = image_flag::part_on_black},
    .x_token_var = {.token = token::magnetic_heading},
    .x_min = 0,
    .x_max = 360,
    .y_min = 0,
    .y_max = 0,
    .x_callback = card_position,
    .y_callback = card_vertical,
};
constinit ElementHeader* kompas_root = &kompas_window.header;

alignas(8) constinit TooltipArg kompas_tooltip_args[] = {
    {.token_var = {.token = token::magnetic_heading}, .numeric_callback = tooltip_magnetic_heading},
};
constinit MouseRect kompas_mouse[] = {
    parent_area({}, help_id::magnetic_compass),
    tooltip("Compass: %1!d! deg", kompas_tooltip_args),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader kompas = gauge_header("Kompas", 100, &kompas_root, kompas_mouse);

namespace {

// The strip moves against the heading; a heading outside 0 ... 360 puts it at its start.
double GAUGE_CALL card_position(ElementHeader* card) {
    const double d = 360 - element_as<MovingImageElement>(card).x_token_var.value.number;
    if (d < 0) return 0;
    if (d > 360) return 0;
    return d;
}

// The strip does not move up or down (its range is 0 to 0).
double GAUGE_CALL card_vertical(ElementHeader*) {
    return 1;
}

double GAUGE_CALL tooltip_magnetic_heading(double, std::uint32_t, const char*, TokenVar* heading, std::uintptr_t) {
    return heading->value.number;
}

}  // namespace
