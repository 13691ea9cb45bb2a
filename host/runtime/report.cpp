/*
 * Turns a loaded module's declarations and a gauge's live element state into readable text, and
 * maps help ids to the names of the simulator's help texts. print_declarations walks each declared
 * gauge's elements through print_element, which appends channels and kind-specific fields. It then
 * walks the gauge's mouse areas through print_mouse_area, numbering child areas the way click
 * counts them. print_gauge_state pairs each element's state with its declaration by index.
 * Floating values go through exact, so listings compare byte for byte.
 */
#include "host/runtime/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <ostream>

#include "framework/help_ids.h"
#include "host/formats/numbers.h"

namespace host {

namespace {

const char* area_name(MouseRectKind kind) {
    switch (kind) {
    case MouseRectKind::parent: return "parent";
    case MouseRectKind::child: return "child";
    case MouseRectKind::end_of_parent: return "end of parent";
    case MouseRectKind::tooltip: return "tooltip";
    case MouseRectKind::end_of_list: return "end";
    }
    // Reached only for a kind value outside the enumerators, since every case above returns.
    return "?";
}

// The shortest text that reads back as the same number, so that the listing shows every
// bit of a scale or a table value and stays the same in every build.
template <typename Number>
std::string exact(Number value) {
    // 32 characters hold the shortest round-trip form of a float or double. to_chars writes no
    // terminator, so the string ends at result.ptr.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::ostream& operator<<(std::ostream& out, PixelPoint p) { return out << "(" << p.x << ", " << p.y << ")"; }

std::ostream& operator<<(std::ostream& out, const PixelBox& b) {
    return out << "(" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

// A channel that has a token or a callback: "value token 61 callback", "x callback".
void print_channels(const ElementDecl& element, std::ostream& out) {
    for (const Channel& channel : element_kind(element.kind).channels(element.header)) {
        // A channel with token 0 and no callback is left out entirely. One with either gets its
        // name, then whichever of the two it has.
        if (channel.token_var->token == 0 && channel.callback == nullptr) continue;
        out << ", " << channel.name;
        if (channel.token_var->token != 0) out << " token " << channel.token_var->token;
        if (channel.callback != nullptr) out << " callback";
    }
}

// What the kind's record adds to the header; needle tables follow on a line of their own.
void print_kind_fields(const ElementDecl& element, std::ostream& out) {
    ElementHeader* h = element.header;
    switch (element.kind) {
    case ElementKind::static_image: break;
    case ElementKind::needle: {
        // Zero means no per-update limit, so the clause appears only for a nonzero limit.
        const std::int32_t limit = element_as<NeedleElement>(h).max_degrees_per_update;
        if (limit != 0) out << ", at most " << limit << " deg/update";
        break;
    }
    case ElementKind::icon: {
        const auto& icon = element_as<IconElement>(h);
        out << ", " << icon.icon_count << (icon.icon_count == 1 ? " image" : " images") << ", switch type "
            << icon.switch_type;
        break;
    }
    case ElementKind::string: {
        const auto& text = element_as<StringElement>(h);
        // font_name is a fixed array that need not hold a terminator. strnlen stops at the array's
        // size, so the quoted name never runs past the field.
        const std::size_t name_length = strnlen(text.font_name, sizeof text.font_name);
        out << ", box " << text.box_width << " x " << text.box_height << ", colours " << hex(text.text_colour) << " on "
            << hex(text.background_colour) << " highlight " << hex(text.highlight_colour) << ", font "
            << std::quoted(std::string(text.font_name, name_length));
        // Nonzero bytes after the first NUL are reported but not printed, so leftover data in the
        // fixed field shows up without dumping raw bytes.
        if (std::any_of(text.font_name + name_length, std::end(text.font_name), [](char c) { return c != '\0'; }))
            out << " with bytes after its end";
        out << " weight " << text.font_weight << " charset " << text.font_charset << ", format "
            << hex(text.text_format) << ", " << text.char_count << " characters";
        break;
    }
    case ElementKind::slider: {
        const auto& slider = element_as<SliderElement>(h);
        out << ", scale " << exact(slider.x_scale) << " x " << exact(slider.y_scale);
        break;
    }
    case ElementKind::moving_image: {
        const auto& image = element_as<MovingImageElement>(h);
        out << ", x from " << exact(image.x_min) << " to " << exact(image.x_max) << ", y from " << exact(image.y_min)
            << " to " << exact(image.y_max);
        break;
    }
    case ElementKind::sprite: {
        const auto& sprite = element_as<SpriteElement>(h);
        out << ", scale " << exact(sprite.x_scale) << " x " << exact(sprite.y_scale) << ", turning "
            << exact(sprite.rotation_scale) << ", texture scale " << exact(sprite.texture_scale_x) << " x "
            << exact(sprite.texture_scale_y);
        break;
    }
    }
}

void print_element(const ElementDecl& element, std::size_t index, std::ostream& out) {
    const ElementHeader& h = *element.header;
    // Four spaces, plus two more for each level of depth, so nested elements sit under their
    // parent.
    const std::string indent = "    " + std::string(2 * element.depth, ' ');
    out << indent << index << " " << element_kind(element.kind).name << " bitmap " << h.bitmap_id << " at "
        << h.position;
    // A zero offset is left out to keep the common line short; the image flags are always printed.
    if (h.offset.x != 0 || h.offset.y != 0) out << " offset " << h.offset;
    out << " flags " << hex(h.image_flags);
    print_channels(element, out);
    print_kind_fields(element, out);
    for (const FailureRecord& f : element.failures) out << ", failure " << f.key << "/" << f.action;
    out << "\n";
    // Only a needle with a nonlinearity table gets this second line, indented two more than the
    // element. Two points print as "table 0 at (10, 20), 90 at (30, 40)", because the first
    // separator is a space and later ones are commas.
    if (element.kind == ElementKind::needle && !element.nonlinearity.empty()) {
        out << indent << "  table";
        const char* separator = " ";
        for (const NonlinearityPoint& p : element.nonlinearity) {
            out << separator << exact(p.value) << " at (" << p.x << ", " << p.y << ")";
            separator = ", ";
        }
        out << "\n";
    }
}

// Every field that differs from an empty record of its kind, after the area's number (a
// dash for the records that take no clicks).
void print_mouse_area(const MouseAreaDecl& area, const std::string& number, std::ostream& out) {
    out << "    " << std::string(2 * area.depth, ' ') << number << " " << area_name(area.kind);
    // Parent and child areas always show their box, even an all-zero one. Other kinds show it only
    // when some field of the box is nonzero.
    const bool placed = area.kind == MouseRectKind::parent || area.kind == MouseRectKind::child;
    if (placed || area.box.x != 0 || area.box.y != 0 || area.box.width != 0 || area.box.height != 0)
        out << " " << area.box;
    if (area.cursor != cursor::none) out << " cursor " << area.cursor;
    if (area.help_id != 0) out << " help " << hex(area.help_id);
    if (area.mouse_flags != 0) out << " flags " << hex(area.mouse_flags);
    switch (area.kind) {
    case MouseRectKind::child:
        // A child with a handler prints "handler", and its event only if nonzero. A child without
        // a handler always prints what it sends, even zero.
        if (area.handler != nullptr) out << " handler";
        if (area.handler == nullptr || area.event_id != 0) out << " sends " << hex(area.event_id);
        break;
    case MouseRectKind::tooltip:
        // The argument count comes before the arguments, each of which lists its token and which
        // callbacks it has.
        out << " " << std::quoted(area.tooltip_text) << " (" << area.tooltip_args.size() << " arguments)";
        for (const TooltipArg* arg : area.tooltip_args) {
            out << " [token " << arg->token_var.token;
            if (arg->numeric_callback != nullptr) out << " number callback";
            if (arg->string_callback != nullptr) out << " text callback";
            out << "]";
        }
        break;
    default:
        if (area.event_id != 0) out << " event " << hex(area.event_id);
        break;
    }
    out << "\n";
}

// What the simulator's built-in help texts over the gauges speak of.
struct HelpName {
    std::uint32_t help_id;
    const char* name;
};
// Searched linearly. Two ids here, radio and classic_radio, share the name "radio".
constexpr HelpName help_names[] = {
    {help_id::master_switch, "master switch"},
    {help_id::landing_light_switch, "landing light switch"},
    {help_id::strobe_light_switch, "strobe light switch"},
    {help_id::taxi_light_switch, "taxi light switch"},
    {help_id::battery_switch, "battery switch"},
    {help_id::generator_switch, "generator switch"},
    {help_id::instrument_switch, "instrument switch"},
    {help_id::pitot_heat_switch, "pitot heat switch"},
    {help_id::throttle, "throttle"},
    {help_id::propeller, "propeller"},
    {help_id::primer, "primer"},
    {help_id::fuel_selector, "fuel selector"},
    {help_id::brakes, "brakes"},
    {help_id::flaps, "flaps"},
    {help_id::elevator_trim_indicator, "elevator trim indicator"},
    {help_id::elevator_trim, "elevator trim"},
    {help_id::rudder_trim_indicator, "rudder trim indicator"},
    {help_id::rudder_trim, "rudder trim"},
    {help_id::engine_rpm, "engine rpm"},
    {help_id::manifold_pressure, "manifold pressure"},
    {help_id::cylinder_head_temperature, "cylinder head temperature"},
    {help_id::engine_gauge, "engine gauge"},
    {help_id::fuel_quantity, "fuel quantity"},
    {help_id::left_fuel_quantity, "left fuel quantity"},
    {help_id::right_fuel_quantity, "right fuel quantity"},
    {help_id::airspeed, "airspeed"},
    {help_id::vertical_speed, "vertical speed"},
    {help_id::altimeter, "altimeter"},
    {help_id::attitude, "attitude"},
    {help_id::heading_indicator, "heading indicator"},
    {help_id::turn_indicator, "turn indicator"},
    {help_id::magnetic_compass, "magnetic compass"},
    {help_id::g_meter, "G-meter"},
    {help_id::clock, "clock"},
    {help_id::radio, "radio"},
    {help_id::classic_radio, "radio"},
    {help_id::transponder, "transponder"},
};

}  // namespace

std::optional<std::string_view> help_name(std::uint32_t help_id) {
    // The first matching entry wins.
    for (const HelpName& known : help_names)
        if (known.help_id == help_id) return known.name;
    return std::nullopt;
}

std::string help_text(std::uint32_t help_id) {
    const auto name = help_name(help_id);
    // A known id gives hex(id) followed by the name in parentheses, for example " (battery
    // switch)"; an unknown id gives hex(id) alone.
    return name ? hex(help_id) + " (" + std::string(*name) + ")" : hex(help_id);
}

void print_declarations(const Module& module, std::ostream& out) {
    const ModuleDecl& decl = module.declarations();
    out << module.path() << ": module id " << hex(decl.module_id) << ", link version " << hex(decl.link_version)
        << ", " << decl.gauges.size() << " gauges\n";
    // Gauges are numbered by their position in the module's declarations, from 0.
    for (std::size_t g = 0; g < decl.gauges.size(); ++g) {
        const GaugeDecl& gauge = decl.gauges[g];
        out << "\n" << g << " " << std::quoted(gauge.name) << "  version " << gauge.version << ", " << gauge.nominal_width
            << " x " << gauge.nominal_height << " mm, gauge callback " << (gauge.callback ? "yes" : "none") << "\n";
        out << "  elements:\n";
        for (std::size_t i = 0; i < gauge.elements.size(); ++i) print_element(gauge.elements[i], i, out);
        // Child areas are numbered as 'click GAUGE N' counts them.
        out << "  mouse areas (child areas numbered for click):\n";
        // Only child areas take a number, counted from 0 across the gauge's whole area list. For
        // example, the areas parent, child, child, tooltip print as "-", "0", "1", "-".
        std::size_t child = 0;
        for (const MouseAreaDecl& area : gauge.mouse_areas)
            print_mouse_area(area, area.kind == MouseRectKind::child ? std::to_string(child++) : "-", out);
    }
}

void print_gauge_state(const Gauge& gauge, std::ostream& out) {
    const GaugeDecl& decl = gauge.declaration();
    out << decl.name << ":";
    // State and declaration are paired by the same index i, so element_count() and decl.elements
    // must agree.
    for (std::size_t i = 0; i < gauge.element_count(); ++i) {
        const ElementState& s = gauge.element(i);
        const ElementDecl& e = decl.elements[i];
        // Static images have no state worth listing and are skipped. The others keep their own
        // index, so [i] names the same element that the expect commands take.
        if (e.kind == ElementKind::static_image) continue;
        out << " [" << i << "] " << element_kind(e.kind).name << " ";
        switch (e.kind) {
        case ElementKind::static_image: break;
        case ElementKind::needle: out << s.value << " -> " << s.angle << " deg"; break;
        case ElementKind::icon: out << s.value << " -> bitmap " << s.shown_bitmap; break;
        case ElementKind::string: out << std::quoted(s.text); break;
        case ElementKind::slider: out << s.x_shift << ", " << s.y_shift << " px"; break;
        case ElementKind::moving_image: out << s.value << ", " << s.y_value; break;
        case ElementKind::sprite: out << s.value << ", " << s.y_value << " turned " << s.angle << " deg"; break;
        }
    }
    out << "\n";
}

}  // namespace host
