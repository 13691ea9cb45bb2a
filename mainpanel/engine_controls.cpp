// The engine controls: throttle and propeller levers, mixture knob, ventilation slider,
// compressor knob, magneto switch, starter button, primer, hand fuel pump and the pitot
// heat test button. The levers, the magneto switch, the starter and the primer work the
// host's engine through key events; the other controls keep their state in the module.
#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "mainpanel/gauges.h"
#include "mainpanel/key_event_handler.h"
#include "mainpanel/module_state.h"

namespace {

// Areas that keep stepping while the button is held.
constexpr std::uint32_t click_and_hold = mouse_flag::left_click | mouse_flag::repeat;

// A push button shows pressed while its countdown runs: a press sets 12 and each update
// of the button's own gauge takes one off, so it comes up at the 12th update. Icon value
// 0 is the pressed image; 1 selects the id after it, which the module does not carry, so
// the released button of the background shows alone.
constexpr std::int32_t button_press_updates = 12;

double pressed_while_counting(std::int32_t& countdown) {
    if (countdown > 0) --countdown;
    return countdown > 0 ? 0 : 1;
}

}  // namespace

// Plyn: the throttle lever. The knob stands 95 pixels down with the throttle closed (0)
// and at the top with it fully open (16383).
namespace {
double GAUGE_CALL throttle_knob(ElementHeader* knob) {
    const double throttle = element_as<SliderElement>(knob).y_token_var.value.number;
    return 95 - (throttle * 95 / 16383);
}

alignas(8) constinit SliderElement plyn_knob = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4190, .gauge = &plyn,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,  // the knob never moves sideways
    .y_token_var = {.token = token::throttle},
    .y_scale = 1,
    .y_callback = throttle_knob,
};
constinit ElementList plyn_slot_children = {&plyn_knob.header, nullptr};
alignas(8) constinit StaticImageElement plyn_slot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4187, .gauge = &plyn,
               .next = plyn_slot_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* plyn_root = &plyn_slot.header;
constinit MouseRect plyn_mouse[] = {
    parent_area({}, help_id::throttle),
    child_area({7, 0, 100, 60}, cursor::up_arrow, click_and_hold, send_on_click<key_event::throttle_open>),
    child_area({7, 61, 100, 60}, cursor::down_arrow, click_and_hold, send_on_click<key_event::throttle_close>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader plyn = gauge_header("Plyn", 100, &plyn_root, plyn_mouse);

// Vrtule: the propeller lever, 44 pixels down at 0 and at the top at 16383.
namespace {
double GAUGE_CALL propeller_knob(ElementHeader* knob) {
    const double propeller = element_as<SliderElement>(knob).y_token_var.value.number;
    return 44 - (propeller * 44 / 16383);
}

alignas(8) constinit SliderElement vrtule_knob = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4197, .gauge = &vrtule,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,
    .y_token_var = {.token = token::propeller},
    .y_scale = 1,
    .y_callback = propeller_knob,
};
constinit ElementList vrtule_slot_children = {&vrtule_knob.header, nullptr};
alignas(8) constinit StaticImageElement vrtule_slot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4196, .gauge = &vrtule,
               .next = vrtule_slot_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* vrtule_root = &vrtule_slot.header;
constinit MouseRect vrtule_mouse[] = {
    parent_area({}, help_id::propeller),
    child_area({4, 0, 65, 45}, cursor::up_arrow, click_and_hold, send_on_click<key_event::propeller_up>),
    child_area({4, 60, 65, 45}, cursor::down_arrow, click_and_hold, send_on_click<key_event::propeller_down>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader vrtule = gauge_header("Vrtule", 20, &vrtule_root, vrtule_mouse);

// Smes: the mixture knob. Its position lives in the module alone and the host never
// hears of it. The pointer is drawn straight up: 30 degrees right of that at 0, 31 left
// of it at 16383.
namespace {
constexpr std::int32_t mixture_full = 16383;
constexpr std::int32_t mixture_step = 300;
constinit std::int32_t mixture_knob_position = 0;

// A whole-number division on purpose: the pointer moves in whole degrees, one for every 266
// of the position.
double GAUGE_CALL mixture_knob(ElementHeader*) {
    return 30 - mixture_knob_position / 266;
}

std::uint32_t GAUGE_CALL mixture_up(const void*, std::uint32_t) {
    mixture_knob_position += mixture_step;
    if (mixture_knob_position > mixture_full) mixture_knob_position = mixture_full;
    return 1;
}

std::uint32_t GAUGE_CALL mixture_down(const void*, std::uint32_t) {
    mixture_knob_position -= mixture_step;
    if (mixture_knob_position < 0) mixture_knob_position = 0;
    return 1;
}

alignas(8) constinit NeedleElement smes_knob = {
    .header = {.kind = ElementKind::needle, .bitmap_id = 4154, .position = {45, 45}, .offset = {45, 45},
               .gauge = &smes, .image_flags = image_flag::part_on_black},
    .max_degrees_per_update = 6,
    .callback = mixture_knob,
};
constinit ElementList smes_recess_children = {&smes_knob.header, nullptr};
alignas(8) constinit StaticImageElement smes_recess = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4153, .gauge = &smes,
               .next = smes_recess_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* smes_root = &smes_recess.header;
constinit MouseRect smes_mouse[] = {
    parent_area(),
    child_area({0, 0, 45, 91}, cursor::up_arrow, click_and_hold, mixture_up),
    child_area({46, 0, 45, 91}, cursor::down_arrow, click_and_hold, mixture_down),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader smes = gauge_header("Smes", 100, &smes_root, smes_mouse);

// Vetrani: the ventilation slider, kept in the module alone. Opening the vent moves the
// knob down, toward the lower area that opens it: 0.55 pixels per step of 0 to 100.
namespace {
constexpr std::int32_t ventilation_full = 100;
constexpr std::int32_t ventilation_step = 2;
constinit std::int32_t ventilation_position = 0;

double GAUGE_CALL ventilation_knob(ElementHeader*) {
    return ventilation_position * 0.55;
}

std::uint32_t GAUGE_CALL ventilation_up(const void*, std::uint32_t) {
    ventilation_position += ventilation_step;
    if (ventilation_position > ventilation_full) ventilation_position = ventilation_full;
    return 1;
}

std::uint32_t GAUGE_CALL ventilation_down(const void*, std::uint32_t) {
    ventilation_position -= ventilation_step;
    if (ventilation_position < 0) ventilation_position = 0;
    return 1;
}

alignas(8) constinit SliderElement vetrani_knob = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4208, .gauge = &vetrani,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,
    .y_scale = 1,
    .y_callback = ventilation_knob,
};
constinit ElementList vetrani_rod_children = {&vetrani_knob.header, nullptr};
alignas(8) constinit StaticImageElement vetrani_rod = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4201, .gauge = &vetrani,
               .next = vetrani_rod_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* vetrani_root = &vetrani_rod.header;
constinit MouseRect vetrani_mouse[] = {
    parent_area(),
    child_area({0, 57, 55, 55}, cursor::up_arrow, click_and_hold, ventilation_up),
    child_area({0, 0, 55, 55}, cursor::down_arrow, click_and_hold, ventilation_down),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader vetrani = gauge_header("Vetrani", 20, &vetrani_root, vetrani_mouse);

// Kompresor: the compressor push-pull knob, in its lower (4199) or upper (4200) position.
// The flag raises the boost gauge's reading and is one of the starter's conditions.
namespace {
double GAUGE_CALL compressor_knob(ElementHeader*) {
    return compressor_on;
}

std::uint32_t GAUGE_CALL compressor_toggle(const void*, std::uint32_t) {
    compressor_on = compressor_on == 1 ? 0 : 1;
    return 1;
}

alignas(8) constinit IconElement kompresor_knob = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4199, .gauge = &kompresor,
               .image_flags = image_flag::part_on_black},
    .switch_type = 3,
    .icon_count = 2,
    .callback = compressor_knob,
};
constinit ElementList kompresor_rod_children = {&kompresor_knob.header, nullptr};
alignas(8) constinit StaticImageElement kompresor_rod = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4198, .gauge = &kompresor,
               .next = kompresor_rod_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* kompresor_root = &kompresor_rod.header;
constinit MouseRect kompresor_mouse[] = {
    parent_area(),
    child_area({2, 0, 60, 120}, cursor::hand, mouse_flag::left_click, compressor_toggle),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader kompresor = gauge_header("Kompresor", 40, &kompresor_root, kompresor_mouse);

// Magneta: the magneto switch, marked 0, 1, 2 and 1+2 (both); the key shows position n
// as bitmap 4160 + n. The host knows a fifth position, 4, that the plate does not mark:
// there the key stays at the last marked position. The clicks step the host's switch
// from the position the key last showed, and never toward 4.
namespace {
constexpr std::int32_t magneto_both = 3;
constexpr std::int32_t magneto_unmarked = 4;
alignas(8) constinit TokenVar magneto_switch_var = {.token = token::magnetos};
constinit std::int32_t magneto_position = 0;

double GAUGE_CALL magneto_key(ElementHeader*) {
    lookup_token_var(magneto_switch_var);
    const std::int32_t position = magneto_switch_var.value.integer;
    if (position >= 0 && position <= magneto_both) {
        magneto_position = position;
        return magneto_position;
    }
    if (position == magneto_unmarked) return magneto_position;
    return 0;
}

std::uint32_t GAUGE_CALL magneto_up(const void*, std::uint32_t) {
    if (magneto_position < magneto_both) trigger_key_event(key_event::magnetos_up);
    return 1;
}

std::uint32_t GAUGE_CALL magneto_down(const void*, std::uint32_t) {
    if (magneto_position > 0) trigger_key_event(key_event::magnetos_down);
    return 1;
}

alignas(8) constinit IconElement magneta_key = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4160, .gauge = &magneta,
               .image_flags = image_flag::part_on_black},
    .switch_type = 0,
    .icon_count = 4,
    .callback = magneto_key,
};
constinit ElementList magneta_plate_children = {&magneta_key.header, nullptr};
alignas(8) constinit StaticImageElement magneta_plate = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4157, .gauge = &magneta,
               .next = magneta_plate_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* magneta_root = &magneta_plate.header;
// Clicking either half turns the key's handle toward that side.
constinit MouseRect magneta_mouse[] = {
    parent_area(),
    child_area({37, 22, 30, 60}, cursor::up_arrow, mouse_flag::left_click, magneto_up),
    child_area({6, 22, 30, 60}, cursor::down_arrow, mouse_flag::left_click, magneto_down),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader magneta = gauge_header("Magneta", 100, &magneta_root, magneta_mouse);

// Starter: the starter push button. Every press, and every repeat while it is held,
// engages the starter as long as the starter switch, the master switch and the
// compressor are on and both magnetos are selected.
namespace {
constinit std::int32_t starter_button_countdown = 0;

double GAUGE_CALL starter_button(ElementHeader*) {
    return pressed_while_counting(starter_button_countdown);
}

std::uint32_t GAUGE_CALL starter_press(const void*, std::uint32_t) {
    starter_button_countdown = button_press_updates;
    if (starter_switch_on == 1 && master_switch_on == 1 && compressor_on == 1 && magneto_position == magneto_both)
        trigger_key_event(key_event::starter);
    return 1;
}

alignas(8) constinit IconElement starter_cap = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4165, .gauge = &starter,
               .image_flags = image_flag::part_on_black},
    .switch_type = 0,
    .icon_count = 2,
    .callback = starter_button,
};
constinit ElementList starter_released_children = {&starter_cap.header, nullptr};
alignas(8) constinit StaticImageElement starter_released = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4164, .gauge = &starter,
               .next = starter_released_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* starter_root = &starter_released.header;
constinit MouseRect starter_mouse[] = {
    parent_area(),
    child_area({11, 14, 25, 28}, cursor::hand, click_and_hold, starter_press),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader starter = gauge_header("Starter", 100, &starter_root, starter_mouse);

// Nastrik: the primer, an invisible hot spot (its bitmap is all black). One prime per
// click; holding the button does not repeat.
namespace {
alignas(8) constinit StaticImageElement nastrik_spot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4209, .gauge = &nastrik,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* nastrik_root = &nastrik_spot.header;
constinit MouseRect nastrik_mouse[] = {
    parent_area({}, help_id::primer),
    child_area({0, 0, 50, 30}, cursor::hand, mouse_flag::left_click, send_on_click<key_event::primer>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader nastrik = gauge_header("Nastrik", 50, &nastrik_root, nastrik_mouse);

// Pumpa: the hand fuel pump. Each stroke (and each repeat while held) pushes the T-handle
// 32 pixels down and adds to the fuel pressure the oil and fuel pressure gauge shows; the
// handle comes back 2 pixels per update, drawn at 30, 28, ... 0.
namespace {
constinit std::int32_t pump_handle_offset = 0;

double GAUGE_CALL pump_handle(ElementHeader*) {
    if (pump_handle_offset > 0) pump_handle_offset -= 2;
    else pump_handle_offset = 0;
    return pump_handle_offset;
}

std::uint32_t GAUGE_CALL pump_stroke(const void*, std::uint32_t) {
    pump_handle_offset = 32;
    pump_pressure_boost += 1.0;
    return 1;
}

alignas(8) constinit SliderElement pumpa_handle = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4213, .gauge = &pumpa,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,
    .y_scale = 1,
    .y_callback = pump_handle,
};
constinit ElementList pumpa_body_children = {&pumpa_handle.header, nullptr};
alignas(8) constinit StaticImageElement pumpa_body = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4212, .gauge = &pumpa,
               .next = pumpa_body_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* pumpa_root = &pumpa_body.header;
constinit MouseRect pumpa_mouse[] = {
    parent_area(),
    child_area({0, 0, 60, 60}, cursor::hand, click_and_hold, pump_stroke),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader pumpa = gauge_header("Pumpa", 50, &pumpa_root, pumpa_mouse);

// Kontrola pitot: the pitot heat test button. While it shows pressed the pitot heat lamp
// can light, whatever the pitot heat does.
namespace {
double GAUGE_CALL test_button(ElementHeader*) {
    return pressed_while_counting(pitot_test_countdown);
}

std::uint32_t GAUGE_CALL test_press(const void*, std::uint32_t) {
    pitot_test_countdown = button_press_updates;
    return 1;
}

alignas(8) constinit IconElement kontrola_pitot_cap = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4194, .gauge = &kontrola_pitot,
               .image_flags = image_flag::part_on_black},
    .switch_type = 0,
    .icon_count = 2,
    .callback = test_button,
};
constinit ElementList kontrola_pitot_released_children = {&kontrola_pitot_cap.header, nullptr};
alignas(8) constinit StaticImageElement kontrola_pitot_released = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4193, .gauge = &kontrola_pitot,
               .next = kontrola_pitot_released_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* kontrola_pitot_root = &kontrola_pitot_released.header;
constinit MouseRect kontrola_pitot_mouse[] = {
    parent_area(),
    child_area({0, 0, 47, 47}, cursor::hand, click_and_hold, test_press),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader kontrola_pitot = gauge_header("Kontrola pitot", 20, &kontrola_pitot_root, kontrola_pitot_mouse);
