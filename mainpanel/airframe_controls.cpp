// The airframe controls: brake handle, flap lever, the elevator and rudder trim
// indicators with the invisible hot spots that work the trims, and the exit hot spot.
// The indicators turn host tokens into offsets; the controls send host key events.
// Nothing here keeps state.
#include "framework/help_ids.h"
#include "framework/host_services.h"
#include "framework/key_events.h"
#include "framework/module_linkage.h"
#include "framework/mouse_areas.h"
#include "framework/tokens.h"
#include "mainpanel/gauges.h"
#include "mainpanel/key_event_handler.h"

namespace {

// The channel of a slider or moving image that never moves.
double GAUGE_CALL stays_put(ElementHeader*) {
    return 0;
}

}  // namespace

// Brzda: the brake handle, drawn pulled 35 pixels down while the brake is applied beyond
// 30000 and at rest otherwise; nothing in between. Clicked or held, it applies the brakes.
namespace {
double GAUGE_CALL brake_handle(ElementHeader* handle) {
    const double brake = element_as<SliderElement>(handle).y_token_var.value.number;
    return brake > 30000 ? 35 : 0;
}

alignas(8) constinit SliderElement brzda_handle = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4211, .gauge = &brzda,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,
    .y_token_var = {.token = token::brakes},
    .y_scale = 1,
    .y_callback = brake_handle,
};
constinit ElementList brzda_rod_children = {&brzda_handle.header, nullptr};
alignas(8) constinit StaticImageElement brzda_rod = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4210, .gauge = &brzda,
               .next = brzda_rod_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* brzda_root = &brzda_rod.header;
constinit MouseRect brzda_mouse[] = {
    parent_area({}, help_id::brakes),
    child_area({0, 0, 29, 98}, cursor::hand, mouse_flag::left_click | mouse_flag::repeat,
               send_on_click<key_event::brakes>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader brzda = gauge_header("Brzda", 50, &brzda_root, brzda_mouse);

// Klapky: the flap lever, 175 pixels of travel over the flap range. Its areas send their
// key events themselves, one step per click.
namespace {
double GAUGE_CALL flap_lever(ElementHeader* lever) {
    const double flaps = element_as<SliderElement>(lever).y_token_var.value.number;
    return flaps * 0.0106818;
}

alignas(8) constinit SliderElement klapky_lever = {
    .header = {.kind = ElementKind::slider, .bitmap_id = 4192, .gauge = &klapky,
               .image_flags = image_flag::part_on_black},
    .x_scale = 1,
    .y_token_var = {.token = token::flaps},
    .y_scale = 1,
    .x_callback = stays_put,
    .y_callback = flap_lever,
};
constinit ElementList klapky_slot_children = {&klapky_lever.header, nullptr};
alignas(8) constinit StaticImageElement klapky_slot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4191, .gauge = &klapky,
               .next = klapky_slot_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* klapky_root = &klapky_slot.header;
constinit MouseRect klapky_mouse[] = {
    parent_area({}, help_id::flaps),
    child_area_sending({8, 180, 59, 109}, cursor::down_arrow, mouse_flag::left_click, key_event::flaps_down),
    child_area_sending({8, 338, 59, 109}, cursor::up_arrow, mouse_flag::left_click, key_event::flaps_up),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader klapky = gauge_header("Klapky", 100, &klapky_root, klapky_mouse);

// The trim indicators: the red bar moves 50 units per unit of trim, held within ±10, so
// it never reaches either end of its window's range (±16 elevator, ±15 rudder). A trim
// that is not a number leaves the bar in the middle rather than off its window.
namespace {
double trim_bar(double trim) {
    double bar = trim * 50;
    if (bar > 10) bar = 10;
    if (bar < -10) bar = -10;
    if (bar != bar) bar = 0;
    return bar;
}
}  // namespace

// Vyvazeni: the elevator trim indicator, the bar moving up and down its window.
namespace {
double GAUGE_CALL elevator_trim_bar(ElementHeader* bar) {
    return trim_bar(element_as<MovingImageElement>(bar).y_token_var.value.number);
}

alignas(8) constinit MovingImageElement vyvazeni_bar = {
    .header = {.kind = ElementKind::moving_image, .bitmap_id = 4177, .gauge = &vyvazeni,
               .image_flags = image_flag::part_on_black},
    .y_token_var = {.token = token::elevator_trim},
    .y_min = -16,
    .y_max = 16,
    .x_callback = stays_put,
    .y_callback = elevator_trim_bar,
};
constinit ElementList vyvazeni_plate_children = {&vyvazeni_bar.header, nullptr};
alignas(8) constinit StaticImageElement vyvazeni_plate = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4176, .gauge = &vyvazeni,
               .next = vyvazeni_plate_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* vyvazeni_root = &vyvazeni_plate.header;
constinit MouseRect vyvazeni_mouse[] = {
    parent_area({}, help_id::elevator_trim_indicator),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader vyvazeni = gauge_header("Vyvazeni", 100, &vyvazeni_root, vyvazeni_mouse);

// Vyvazeni_ovl: the elevator trim control, an invisible hot spot over the trim wheel.
// Its areas answer drags as well, so the trim steps once for every drag report too.
// The 14 pixels between them belong to neither.
namespace {
constexpr std::uint32_t click_drag_and_hold = mouse_flag::left_click | mouse_flag::left_drag | mouse_flag::repeat;

alignas(8) constinit StaticImageElement vyvazeni_ovl_spot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4179, .gauge = &vyvazeni_ovl,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* vyvazeni_ovl_root = &vyvazeni_ovl_spot.header;
constinit MouseRect vyvazeni_ovl_mouse[] = {
    parent_area({}, help_id::elevator_trim),
    // The lower half trims down (tail heavy), the upper half up.
    child_area({0, 114, 35, 100}, cursor::down_arrow, click_drag_and_hold,
               send_on_click<key_event::elevator_trim_tail_heavy>),
    child_area({0, 0, 35, 100}, cursor::up_arrow, click_drag_and_hold,
               send_on_click<key_event::elevator_trim_nose_heavy>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader vyvazeni_ovl = gauge_header("Vyvazeni_ovl", 100, &vyvazeni_ovl_root, vyvazeni_ovl_mouse);

// Smerove_vyvazeni: the rudder trim indicator, the bar moving across its window.
namespace {
double GAUGE_CALL rudder_trim_bar(ElementHeader* bar) {
    return trim_bar(element_as<MovingImageElement>(bar).x_token_var.value.number);
}

alignas(8) constinit MovingImageElement smerove_vyvazeni_bar = {
    .header = {.kind = ElementKind::moving_image, .bitmap_id = 4168, .gauge = &smerove_vyvazeni,
               .image_flags = image_flag::part_on_black},
    .x_token_var = {.token = token::rudder_trim},
    .x_min = -15,
    .x_max = 15,
    .x_callback = rudder_trim_bar,
    .y_callback = stays_put,
};
constinit ElementList smerove_vyvazeni_plate_children = {&smerove_vyvazeni_bar.header, nullptr};
alignas(8) constinit StaticImageElement smerove_vyvazeni_plate = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4167, .gauge = &smerove_vyvazeni,
               .next = smerove_vyvazeni_plate_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* smerove_vyvazeni_root = &smerove_vyvazeni_plate.header;
constinit MouseRect smerove_vyvazeni_mouse[] = {
    parent_area({}, help_id::rudder_trim_indicator),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader smerove_vyvazeni = gauge_header("Smerove_vyvazeni", 100, &smerove_vyvazeni_root, smerove_vyvazeni_mouse);

// Smerove_vyvazeni_ovl: the rudder trim control, an invisible hot spot whose halves send
// their key events themselves while held.
namespace {
alignas(8) constinit StaticImageElement smerove_vyvazeni_ovl_spot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4170, .gauge = &smerove_vyvazeni_ovl,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* smerove_vyvazeni_ovl_root = &smerove_vyvazeni_ovl_spot.header;
constinit MouseRect smerove_vyvazeni_ovl_mouse[] = {
    parent_area({}, help_id::rudder_trim),
    child_area_sending({0, 0, 10, 20}, cursor::down_arrow, mouse_flag::left_click | mouse_flag::repeat,
                       key_event::rudder_trim_left),
    child_area_sending({10, 0, 10, 20}, cursor::up_arrow, mouse_flag::left_click | mouse_flag::repeat,
                       key_event::rudder_trim_right),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader smerove_vyvazeni_ovl = gauge_header("Smerove_vyvazeni_ovl", 100, &smerove_vyvazeni_ovl_root, smerove_vyvazeni_ovl_mouse);

// ExitOpen: an invisible hot spot that operates the aircraft's exit.
namespace {
alignas(8) constinit StaticImageElement exit_open_spot = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4240, .gauge = &exit_open,
               .image_flags = image_flag::on_black},
};
constinit ElementHeader* exit_open_root = &exit_open_spot.header;
constinit MouseRect exit_open_mouse[] = {
    parent_area(),
    child_area({0, 0, 50, 50}, cursor::hand, mouse_flag::left_click, send_on_click<key_event::toggle_exit>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader exit_open = gauge_header("ExitOpen", 50, &exit_open_root, exit_open_mouse);
