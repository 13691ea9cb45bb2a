// The altimeter, the attitude indicator and the heading indicator. Hands, card and
// pointers follow host tokens; the only state is the attitude gyro's caging, whose flag
// the attitude indicator shows and hides before each update.
#include <bit>

#include "classicgauges/dial_tables.h"
#include "classicgauges/element_chain.h"
#include "classicgauges/gauges.h"
#include "classicgauges/needle_conversion.h"
#include "framework/chain_elements.h"
#include "framework/help_ids.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/service_forwarders.h"
#include "framework/tokens.h"

namespace {

constexpr std::uint32_t click_and_hold = mouse_flag::left_click | mouse_flag::repeat;
constexpr FailureRecord failure_key_7[] = {{.key = 7, .action = 1}, {}};
constexpr FailureRecord failure_key_20[] = {{.key = 20, .action = 2}, {}};

// alt: two hands over a dial in metres, and the pressure setting on a disc turning
// behind a window at the top.

alignas(8) constinit TokenVar altitude = {.token = token::indicated_altitude};
alignas(8) constinit TokenVar measurement_system = {.token = token::measurement_system};
alignas(8) constinit TokenVar altimeter_setting_mb = {.token = token::altimeter_setting};

extern SpriteElement alt_pressure_dial;
extern NeedleElement alt_kilometre_hand, alt_hundred_metre_hand;

alignas(8) constinit StaticImageElement alt_face = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4608, .gauge = &alt,
               .next = child_list<alt_pressure_dial>, .image_flags = image_flag::part_on_black},
};

// 2.02 degrees per millibar, from the 113 degrees that 0 mb would give.
double GAUGE_CALL pressure_dial_rotation(ElementHeader*) {
    forward_service_a0(&altimeter_setting_mb);
    return altimeter_setting_mb.value.number * 2.02 + 113;
}

alignas(8) constinit SpriteElement alt_pressure_dial = {
    .header = {.kind = ElementKind::sprite, .bitmap_id = 4624, .position = {89, 28}, .offset = {127, 127},
               .gauge = &alt, .next = child_list<alt_kilometre_hand>, .failures = failure_key_7,
               .image_flags = image_flag::classic_needle},
    .rotation_scale = 1,
    .rotation_callback = pressure_dial_rotation,
};

// The host gives the altitude in metres only while its measurement system reads exactly
// 2.0; any other bit pattern means feet.
bool altitude_in_metres() {
    return std::bit_cast<std::uint64_t>(measurement_system.value.number) == 0x4000000000000000;
}

// Hands are drawn pointing down at the dial's 0 and turn once per `metres_per_turn`.
double hand_angle(double metres_per_turn) {
    forward_service_a0(&altitude);
    forward_service_a0(&measurement_system);
    const double a = altitude.value.number;
    if (altitude_in_metres()) return a * 360 / metres_per_turn;
    return 0.3048 * a * 360 / metres_per_turn;
}

double GAUGE_CALL kilometre_hand_angle(ElementHeader*) {
    return hand_angle(classic_dials::alt_short_hand_metres_per_turn);
}
double GAUGE_CALL hundred_metre_hand_angle(ElementHeader*) {
    return hand_angle(classic_dials::alt_long_hand_metres_per_turn);
}

alignas(8) constinit NeedleElement alt_kilometre_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4656, .position = classic_dials::alt_pivot, .offset = {15, 32},
               .gauge = &alt, .next = child_list<alt_hundred_metre_hand>, .failures = failure_key_7,
               .image_flags = image_flag::classic_needle},
    .max_degrees_per_update = 6,
    .callback = kilometre_hand_angle,
};

alignas(8) constinit NeedleElement alt_hundred_metre_hand = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4672, .position = classic_dials::alt_pivot, .offset = {9, 51},
               .gauge = &alt, .failures = failure_key_7, .image_flags = image_flag::classic_needle},
    .max_degrees_per_update = 6,
    .callback = hundred_metre_hand_angle,
};

constinit ElementHeader* alt_root = &alt_face.header;

// The knob at the lower left sets the pressure: left half down, right half up.
constinit MouseRect alt_mouse[] = {
    parent_area({}, help_id::altimeter),
    child_area_sending({0, 203, 20, 40}, cursor::down_arrow, click_and_hold, key_event::altimeter_setting_down),
    child_area_sending({21, 203, 20, 40}, cursor::up_arrow, click_and_hold, key_event::altimeter_setting_up),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader alt = gauge_header("alt", 40, &alt_root, alt_mouse);

// att: the horizon card under a bezel with the rate-of-turn pointer and the ball, the
// miniature aircraft and its adjusting knob, and the caging knob with its flag. The gyro
// starts caged: the card stands level until the caging knob frees it.

namespace {

constinit std::int32_t att_caged = 1;

alignas(8) constinit TokenVar turn_rate = {.token = token::turn_rate};
alignas(8) constinit TokenVar ball_deflection = {.token = token::ball};

extern SpriteElement att_card;
extern NeedleElement att_turn_pointer, att_adjusting_knob;
extern SliderElement att_ball, att_miniature_aircraft;
extern StaticImageElement att_bezel, att_caging_knob;
extern IconElement att_caging_flag;

// The flag's place in the chain, counted from the instrument behind the card as 0.
constexpr std::uint32_t caging_flag_in_chain = 7;

alignas(8) constinit StaticImageElement att_instrument = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 5888, .gauge = &att,
               .next = child_list<att_card>, .image_flags = image_flag::part_on_black},
};

// Pitch reads ±45 at most; a caged gyro holds the card level.
double GAUGE_CALL card_pitch(ElementHeader* card) {
    const double pitch = clamp_to_dial(element_as<SpriteElement>(card).y_token_var.value.number, -45, 45);
    return att_caged != 0 ? 0 : pitch;
}

double GAUGE_CALL card_bank(ElementHeader* card) {
    return att_caged != 0 ? 0 : element_as<SpriteElement>(card).rotation_token_var.value.number;
}

alignas(8) constinit SpriteElement att_card = {
    .header = {.kind = ElementKind::sprite, .bitmap_id = 5904, .offset = {126, 103}, .gauge = &att,
               .next = child_list<att_turn_pointer>, .failures = failure_key_7,
               .image_flags = image_flag::classic_needle},
    .y_token_var = {.token = token::pitch},
    .y_scale = -classic_dials::att_card_pixels_per_degree,
    .rotation_token_var = {.token = token::bank},
    .rotation_scale = -1,
    .texture_scale_y = 0.7f,
    .y_callback = card_pitch,
    .rotation_callback = card_bank,
};

// The pointer is drawn pointing up; the scale ends at 45 degrees either side.
double GAUGE_CALL turn_pointer_angle(ElementHeader*) {
    forward_service_a0(&turn_rate);
    return clamp_to_dial(turn_rate.value.number * 0.02, -45, 45);
}

alignas(8) constinit NeedleElement att_turn_pointer = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5936, .position = {126, 254}, .offset = {5, 70},
               .gauge = &att, .next = child_list<att_ball>, .failures = failure_key_20,
               .image_flags = image_flag::classic_needle},
    .max_degrees_per_update = 6,
    .callback = turn_pointer_angle,
};

// The tube is curved: the ball rises as it moves out of the middle, either way.
double GAUGE_CALL ball_height(ElementHeader*) {
    forward_service_a0(&ball_deflection);
    const double v = ball_deflection.value.number;
    if (v > 0) return v * -0.05;
    return v * 0.05;
}

alignas(8) constinit SliderElement att_ball = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 5920, .position = {116, 215}, .gauge = &att,
               .next = child_list<att_miniature_aircraft>, .image_flags = image_flag::classic_needle},
    .x_token_var = {.token = token::ball},
    .x_scale = 0.5,
    .y_scale = 1,
    .y_callback = ball_height,
};

alignas(8) constinit SliderElement att_miniature_aircraft = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 5952, .position = {22, 87}, .gauge = &att,
               .next = child_list<att_bezel>, .image_flags = image_flag::classic_needle},
    .y_token_var = {.token = token::miniature_aircraft},
    .y_scale = -0.4,
};

alignas(8) constinit StaticImageElement att_bezel = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 5968, .gauge = &att,
               .next = child_list<att_caging_knob>, .image_flags = image_flag::classic_needle},
};

alignas(8) constinit StaticImageElement att_caging_knob = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 6000, .position = {213, 213}, .gauge = &att,
               .next = child_list<att_caging_flag>, .image_flags = image_flag::part_on_black},
};

alignas(8) constinit IconElement att_caging_flag = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 6016, .position = {193, 174}, .gauge = &att,
               .next = child_list<att_adjusting_knob>, .image_flags = image_flag::part_on_black},
    .icon_count = 1,
};

// The knob turns with the miniature aircraft's height setting itself.
alignas(8) constinit NeedleElement att_adjusting_knob = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 5984, .position = {23, 231}, .offset = {24, 24},
               .gauge = &att, .image_flags = image_flag::classic_needle},
    .token_var = {.token = token::miniature_aircraft},
};

constinit ElementHeader* att_root = &att_instrument.header;

// Each click, and each repeat while the button is held, flips the caging.
std::uint32_t GAUGE_CALL caging_toggle(const void*, std::uint32_t) {
    att_caged = att_caged != 0 ? 0 : 1;
    return 0;
}

constinit MouseRect att_mouse[] = {
    parent_area({}, help_id::attitude),
    child_area_sending({0, 207, 24, 48}, cursor::down_arrow, click_and_hold, key_event::miniature_aircraft_down),
    child_area_sending({24, 207, 24, 48}, cursor::up_arrow, click_and_hold, key_event::miniature_aircraft_up),
    child_area({213, 213, 42, 42}, cursor::hand, click_and_hold, caging_toggle),
    end_of_parent(),
    end_of_list(),
};

// Before each update the caging flag follows the state: shown while caged.
void GAUGE_CALL show_caging_flag(GaugeHeader* gauge, std::int32_t service, std::uint32_t) {
    if (service != service_id::update) return;
    ElementHeader* instrument = *gauge->root_element_slot;
    if (att_caged != 0) ClearChainElementFlags(instrument, caging_flag_in_chain, image_flag::hidden);
    else SetChainElementFlags(instrument, caging_flag_in_chain, image_flag::hidden);
}

}  // namespace

constinit GaugeHeader att = gauge_header("att", 40, &att_root, att_mouse, show_caging_flag);

// gyro: two pointers over a fixed compass rose, the index and the gyro's heading, both
// drawn pointing up at north; the knob's four bands send the host's setting commands.

namespace {

alignas(8) constinit TokenVar gyro_heading = {.token = token::gyro_heading};
alignas(8) constinit TokenVar index_heading = {.token = token::heading_index};

extern NeedleElement gyro_index_pointer, gyro_heading_pointer;

alignas(8) constinit StaticImageElement gyro_rose = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 6144, .gauge = &gyro,
               .next = child_list<gyro_index_pointer>, .image_flags = image_flag::part_on_black},
};

double GAUGE_CALL index_angle(ElementHeader*) {
    forward_service_a0(&index_heading);
    return index_heading.value.number;
}

double GAUGE_CALL heading_angle(ElementHeader*) {
    forward_service_a0(&gyro_heading);
    return gyro_heading.value.number;
}

alignas(8) constinit NeedleElement gyro_index_pointer = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6176, .position = {109, 109}, .offset = {19, 100},
               .gauge = &gyro, .next = child_list<gyro_heading_pointer>, .failures = failure_key_20,
               .image_flags = image_flag::classic_needle},
    .callback = index_angle,
};

alignas(8) constinit NeedleElement gyro_heading_pointer = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 6160, .position = {109, 109}, .offset = {5, 100},
               .gauge = &gyro, .failures = failure_key_20, .image_flags = image_flag::classic_needle},
    .callback = heading_angle,
};

constinit ElementHeader* gyro_root = &gyro_rose.header;

constinit MouseRect gyro_mouse[] = {
    parent_area({}, help_id::heading_indicator),
    child_area_sending({166, 190, 70, 20}, cursor::up_arrow, click_and_hold, key_event::heading_index_right),
    child_area_sending({166, 210, 35, 26}, cursor::down_arrow, click_and_hold, key_event::gyro_heading_left),
    child_area_sending({201, 210, 35, 26}, cursor::up_arrow, click_and_hold, key_event::gyro_heading_right),
    child_area_sending({166, 236, 70, 20}, cursor::down_arrow, click_and_hold, key_event::heading_index_left),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader gyro = gauge_header("gyro", 40, &gyro_root, gyro_mouse);
