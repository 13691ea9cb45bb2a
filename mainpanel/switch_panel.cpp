// The electrical switch panel: the master switch, eleven toggle switches and the two
// buttons that call up panel windows. Host switches follow a host token and send a
// host command; module switches keep a flag that other gauges read.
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

// Module switches: the lever shows the flag, a click flips it, nothing goes to the host.
template <std::int32_t& Flag>
double GAUGE_CALL flag_lever(ElementHeader*) {
    return Flag;
}

template <std::int32_t& Flag>
std::uint32_t GAUGE_CALL flip_on_click(const void*, std::uint32_t) {
    Flag = Flag == 1 ? 0 : 1;
    return 1;
}

// Host switches: the lever shows the host's 0 or 1 as it stands, a click sends the
// host's toggle.
double GAUGE_CALL host_lever(ElementHeader* lever) {
    return element_as<IconElement>(lever).token_var.value.number;
}

// The landing light shows the lever up for exactly 1.0 only.
double GAUGE_CALL landing_light_lever(ElementHeader* lever) {
    return element_as<IconElement>(lever).token_var.value.number == 1.0 ? 1 : 0;
}

// Pitot heat: the lever refreshes the module's copy of the host's state on every update.
double GAUGE_CALL pitot_lever(ElementHeader* lever) {
    pitot_switch_on = element_as<IconElement>(lever).token_var.value.number == 1.0 ? 1 : 0;
    return pitot_switch_on;
}

std::uint32_t GAUGE_CALL pitot_click(const void*, std::uint32_t) {
    trigger_key_event(pitot_switch_on == 1 ? key_event::pitot_heat_off : key_event::pitot_heat_on);
    return 1;
}

// The lights switch keeps the host's navigation and panel lights in step with its flag,
// one toggle per update while a light disagrees. A light that reads neither exactly 0
// nor exactly 1.0 is left alone.
alignas(8) constinit TokenVar lights_token_10 = {.token = token::navigation_lights};
alignas(8) constinit TokenVar lights_token_619 = {.token = token::panel_lights};

double GAUGE_CALL lights_lever(ElementHeader*) {
    lookup_token_var(lights_token_10);
    lookup_token_var(lights_token_619);
    const double light_off_reads = lights_switch_on == 1 ? 0.0 : 1.0;
    if (lights_token_10.value.number == light_off_reads) trigger_key_event(key_event::toggle_navigation_lights);
    if (lights_token_619.value.number == light_off_reads) trigger_key_event(key_event::toggle_panel_lights);
    return lights_switch_on;
}

// A toggle switch gauge: its mounting nut on black (4098) and over it the lever, down
// (4099, off) or up (4100, on); one click area over the whole switch. The parent area
// carries either a host help id or a plain tooltip.
struct ToggleSwitch {
    const char* name;
    std::uint32_t help_id = 0;
    const char* tooltip = nullptr;
    std::uint32_t token = 0;
    ElementCallback lever;
    MouseHandler click;
};

// Elements that hold an f64 sit on 8 bytes.
struct ToggleSwitchParts {
    alignas(8) StaticImageElement nut;
    alignas(8) IconElement lever;
    ElementHeader* const nut_children[2];
    ElementHeader* root;
    MouseRect mouse[5];
};

constexpr ToggleSwitchParts toggle_switch(ToggleSwitchParts* self, GaugeHeader* gauge, ToggleSwitch s) {
    constexpr PixelBox lever_box = {0, 0, 33, 49};
    const MouseRect click_area = child_area(lever_box, cursor::hand, mouse_flag::left_click, s.click);
    return {
        .nut = {.header = {.kind = ElementKind::static_image, .bitmap_id = 4098, .gauge = gauge,
                           .next = self->nut_children, .image_flags = image_flag::on_black}},
        .lever = {.header = {.kind = ElementKind::icon, .bitmap_id = 4099, .gauge = gauge,
                             .image_flags = image_flag::part_on_black},
                  .token_var = {.token = s.token},
                  .switch_type = 3,
                  .icon_count = 2,
                  .callback = s.lever},
        .nut_children = {&self->lever.header, nullptr},
        .root = &self->nut.header,
        .mouse = {parent_area({}, s.help_id),
                  s.tooltip != nullptr ? tooltip(s.tooltip) : click_area,
                  s.tooltip != nullptr ? click_area : end_of_parent(),
                  s.tooltip != nullptr ? end_of_parent() : end_of_list(),
                  end_of_list()},
    };
}

// The master switch, on its own plate (4096 off, 4097 on): the plate's images have no
// black surround, so its lever carries 0x2 alone.
extern ElementHeader* spinac_hlavni_root;
alignas(8) constinit IconElement spinac_hlavni_lever = {
    .header = {.kind = ElementKind::icon, .bitmap_id = 4096, .gauge = &spinac_hlavni, .image_flags = image_flag::part},
    .switch_type = 3,
    .icon_count = 2,
    .callback = flag_lever<master_switch_on>,
};
constinit ElementList spinac_hlavni_plate_children = {&spinac_hlavni_lever.header, nullptr};
alignas(8) constinit StaticImageElement spinac_hlavni_plate = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4096, .gauge = &spinac_hlavni,
               .next = spinac_hlavni_plate_children, .image_flags = image_flag::on_black},
};
constinit ElementHeader* spinac_hlavni_root = &spinac_hlavni_plate.header;
constinit MouseRect spinac_hlavni_mouse[] = {
    parent_area({}, help_id::master_switch),
    child_area({9, 11, 20, 55}, cursor::hand, mouse_flag::left_click, flip_on_click<master_switch_on>),
    end_of_parent(),
    end_of_list(),
};

}  // namespace

constinit GaugeHeader spinac_hlavni = gauge_header("Spinac_hlavni", 100, &spinac_hlavni_root, spinac_hlavni_mouse);

// The toggle switches, as their table reads: parent area, icon token, icon value, left click.
// clang-format off
alignas(8) constinit ToggleSwitchParts spinac_landlight_parts = toggle_switch(&spinac_landlight_parts, &spinac_landlight, {
    .help_id = help_id::landing_light_switch, .token = token::landing_light,
    .lever = landing_light_lever, .click = send_on_click<key_event::toggle_landing_light>});
constinit GaugeHeader spinac_landlight = gauge_header("Spinac_landlight", 100, &spinac_landlight_parts.root, spinac_landlight_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_strobelight_parts = toggle_switch(&spinac_strobelight_parts, &spinac_strobelight, {
    .help_id = help_id::strobe_light_switch, .token = token::strobe_light,
    .lever = host_lever, .click = send_on_click<key_event::toggle_strobe_light>});
constinit GaugeHeader spinac_strobelight = gauge_header("Spinac_strobelight", 100, &spinac_strobelight_parts.root, spinac_strobelight_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_taxilight_parts = toggle_switch(&spinac_taxilight_parts, &spinac_taxilight, {
    .help_id = help_id::taxi_light_switch, .token = token::taxi_light,
    .lever = host_lever, .click = send_on_click<key_event::toggle_taxi_light>});
constinit GaugeHeader spinac_taxilight = gauge_header("Spinac_taxilight", 100, &spinac_taxilight_parts.root, spinac_taxilight_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_baterie_parts = toggle_switch(&spinac_baterie_parts, &spinac_baterie, {
    .help_id = help_id::battery_switch, .token = token::battery_switch,
    .lever = host_lever, .click = send_on_click<key_event::toggle_battery>});
constinit GaugeHeader spinac_baterie = gauge_header("Spinac_baterie", 100, &spinac_baterie_parts.root, spinac_baterie_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_generator_parts = toggle_switch(&spinac_generator_parts, &spinac_generator, {
    .help_id = help_id::generator_switch, .token = token::generator_switch,
    .lever = host_lever, .click = send_on_click<key_event::toggle_generator>});
constinit GaugeHeader spinac_generator = gauge_header("Spinac_generator", 100, &spinac_generator_parts.root, spinac_generator_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_pristroje_parts = toggle_switch(&spinac_pristroje_parts, &spinac_pristroje, {
    .help_id = help_id::instrument_switch, .token = token::instrument_switch,
    .lever = host_lever, .click = send_on_click<key_event::toggle_instrument_power>});
constinit GaugeHeader spinac_pristroje = gauge_header("Spinac_pristroje", 100, &spinac_pristroje_parts.root, spinac_pristroje_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_pitot_parts = toggle_switch(&spinac_pitot_parts, &spinac_pitot, {
    .help_id = help_id::pitot_heat_switch, .token = token::pitot_heat,
    .lever = pitot_lever, .click = pitot_click});
constinit GaugeHeader spinac_pitot = gauge_header("Spinac_pitot", 100, &spinac_pitot_parts.root, spinac_pitot_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_osvetleni_parts = toggle_switch(&spinac_osvetleni_parts, &spinac_osvetleni, {
    .tooltip = "Lights switch", .lever = lights_lever, .click = flip_on_click<lights_switch_on>});
constinit GaugeHeader spinac_osvetleni = gauge_header("Spinac_osvetleni", 100, &spinac_osvetleni_parts.root, spinac_osvetleni_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_menic_parts = toggle_switch(&spinac_menic_parts, &spinac_menic, {
    .tooltip = "Converter switch", .lever = flag_lever<converter_switch_on>, .click = flip_on_click<converter_switch_on>});
constinit GaugeHeader spinac_menic = gauge_header("Spinac_menic", 100, &spinac_menic_parts.root, spinac_menic_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_radio_parts = toggle_switch(&spinac_radio_parts, &spinac_radio, {
    .tooltip = "Radio switch", .lever = flag_lever<radio_switch_on>, .click = flip_on_click<radio_switch_on>});
constinit GaugeHeader spinac_radio = gauge_header("Spinac_radio", 100, &spinac_radio_parts.root, spinac_radio_parts.mouse);
alignas(8) constinit ToggleSwitchParts spinac_starter_parts = toggle_switch(&spinac_starter_parts, &spinac_starter, {
    .tooltip = "Starter switch", .lever = flag_lever<starter_switch_on>, .click = flip_on_click<starter_switch_on>});
constinit GaugeHeader spinac_starter = gauge_header("Spinac_starter", 100, &spinac_starter_parts.root, spinac_starter_parts.mouse);
// clang-format on

// Panel_spinace and Panel_stred: the buttons that call up the switch panel window and
// the centre panel window; each is a single image with one click area.
namespace {
constexpr PixelBox button_box = {0, 0, 18, 16};
extern ElementHeader* panel_spinace_root;
alignas(8) constinit StaticImageElement panel_spinace_button = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4134, .gauge = &panel_spinace,
               .image_flags = image_flag::window_button},
};
constinit ElementHeader* panel_spinace_root = &panel_spinace_button.header;
constinit MouseRect panel_spinace_mouse[] = {
    parent_area(),
    child_area(button_box, cursor::hand, mouse_flag::left_click, send_on_click<key_event::toggle_switch_panel_window>),
    end_of_parent(),
    end_of_list(),
};

extern ElementHeader* panel_stred_root;
alignas(8) constinit StaticImageElement panel_stred_button = {
    .header = {.kind = ElementKind::static_image, .bitmap_id = 4135, .gauge = &panel_stred,
               .image_flags = image_flag::window_button},
};
constinit ElementHeader* panel_stred_root = &panel_stred_button.header;
constinit MouseRect panel_stred_mouse[] = {
    parent_area(),
    child_area(button_box, cursor::hand, mouse_flag::left_click, send_on_click<key_event::toggle_centre_panel_window>),
    end_of_parent(),
    end_of_list(),
};
}  // namespace

constinit GaugeHeader panel_spinace = gauge_header("Panel_spinace", 100, &panel_spinace_root, panel_spinace_mouse);
constinit GaugeHeader panel_stred = gauge_header("Panel_stred", 100, &panel_stred_root, panel_stred_mouse);
