#include "host/runtime/report.h"

#include <iomanip>
#include <ostream>

#include "host/formats/numbers.h"

namespace host {

namespace {

const char* kind_name(ElementKind kind) {
    switch (kind) {
    case ElementKind::static_image: return "static image";
    case ElementKind::needle: return "needle";
    case ElementKind::string: return "text";
    case ElementKind::slider: return "slider";
    case ElementKind::icon: return "icon";
    case ElementKind::moving_image: return "moving image";
    case ElementKind::sprite: return "sprite";
    }
    return "?";
}

const char* area_name(MouseRectKind kind) {
    switch (kind) {
    case MouseRectKind::parent: return "parent";
    case MouseRectKind::child: return "child";
    case MouseRectKind::end_of_parent: return "end of parent";
    case MouseRectKind::tooltip: return "tooltip";
    case MouseRectKind::end_of_list: return "end";
    }
    return "?";
}

std::string tokens_of(const ElementDecl& element) {
    auto token = [](const TokenVar& var) { return std::to_string(var.token); };
    ElementHeader* h = element.header;
    switch (element.kind) {
    case ElementKind::needle: return token(element_as<NeedleElement>(h).token_var);
    case ElementKind::icon: return token(element_as<IconElement>(h).token_var);
    case ElementKind::string: return token(element_as<StringElement>(h).token_vars[0]);
    case ElementKind::slider:
        return token(element_as<SliderElement>(h).x_token_var) + "," + token(element_as<SliderElement>(h).y_token_var);
    case ElementKind::moving_image:
        return token(element_as<MovingImageElement>(h).x_token_var) + "," +
               token(element_as<MovingImageElement>(h).y_token_var);
    case ElementKind::sprite:
        return token(element_as<SpriteElement>(h).x_token_var) + "," + token(element_as<SpriteElement>(h).y_token_var) +
               "," + token(element_as<SpriteElement>(h).rotation_token_var);
    case ElementKind::static_image: return token(element_as<StaticImageElement>(h).token_var);
    }
    return "";
}

// What the simulator's built-in help texts over the gauges speak of.
struct HelpName {
    std::uint32_t help_id;
    const char* name;
};
constexpr HelpName help_names[] = {
    {0xAB4A, "master switch"}, {0xAB3E, "landing light switch"}, {0xAB3D, "strobe light switch"},
    {0xAB43, "taxi light switch"}, {0xAB13, "battery switch"}, {0xAB04, "generator switch"},
    {0xAB0F, "instrument switch"}, {0xAB57, "pitot heat switch"}, {0xAB6C, "throttle"}, {0xAB6A, "propeller"},
    {0xA03D, "primer"}, {0xAB2D, "fuel selector"}, {0xAB51, "brakes"}, {0xAB7D, "flaps"},
    {0xAB54, "elevator trim indicator"}, {0xAB55, "elevator trim"}, {0xAB79, "rudder trim indicator"},
    {0xAB7A, "rudder trim"}, {0xAB58, "engine rpm"}, {0xAB46, "manifold pressure"},
    {0xAB15, "cylinder head temperature"}, {0xAB4F, "engine gauge"}, {0xAB26, "fuel quantity"},
    {0xAB29, "left fuel quantity"}, {0xAB2A, "right fuel quantity"}, {0xAB02, "airspeed"},
    {0xAB76, "vertical speed"}, {0xAB07, "altimeter"}, {0xAB0D, "attitude"}, {0xAB34, "heading indicator"},
    {0xAB71, "turn indicator"}, {0xAB77, "magnetic compass"}, {0xA51C, "G-meter"}, {0xAB16, "clock"},
    {0xA701, "radio"}, {0xA70E, "radio"}, {0xA70A, "transponder"},
};

}  // namespace

std::string help_text(std::uint32_t help_id) {
    for (const HelpName& known : help_names)
        if (known.help_id == help_id) return hex(help_id) + " (" + known.name + ")";
    return hex(help_id);
}

void print_declarations(const Module& module, std::ostream& out) {
    const ModuleDecl& decl = module.declarations();
    out << module.path() << ": module id " << hex(decl.module_id) << ", link version " << hex(decl.link_version)
        << ", " << decl.gauges.size() << " gauges\n";
    for (std::size_t g = 0; g < decl.gauges.size(); ++g) {
        const GaugeDecl& gauge = decl.gauges[g];
        out << "\n" << g << " " << std::quoted(gauge.name) << "  version " << gauge.version << ", " << gauge.nominal_width
            << " x " << gauge.nominal_height << " mm, gauge callback " << (gauge.callback ? "yes" : "none") << "\n";
        out << "  elements:\n";
        for (std::size_t i = 0; i < gauge.elements.size(); ++i) {
            const ElementDecl& e = gauge.elements[i];
            const ElementHeader& h = *e.header;
            out << "    " << std::string(2 * e.depth, ' ') << i << " " << kind_name(e.kind) << " bitmap " << h.bitmap_id
                << " at (" << h.position.x << ", " << h.position.y << ")";
            if (h.offset.x != 0 || h.offset.y != 0) out << " offset (" << h.offset.x << ", " << h.offset.y << ")";
            out << " flags " << hex(h.image_flags) << " token " << tokens_of(e);
            if (e.kind == ElementKind::needle) {
                const auto& needle = element_as<NeedleElement>(e.header);
                out << " table " << e.nonlinearity.size() << " points, " << needle.max_degrees_per_update
                    << " deg/update";
            }
            if (e.kind == ElementKind::icon) {
                const auto& icon = element_as<IconElement>(e.header);
                out << " images " << icon.icon_count << " switch type " << icon.switch_type;
            }
            for (const FailureRecord& f : e.failures) out << " failure " << f.key << "/" << f.action;
            out << "\n";
        }
        // Child areas are numbered as 'click GAUGE N' counts them; the other records are not
        // clickable and get a dash.
        out << "  mouse areas (child areas numbered for click):\n";
        std::size_t child = 0;
        for (const MouseAreaDecl& a : gauge.mouse_areas) {
            out << "    " << std::string(2 * a.depth, ' ')
                << (a.kind == MouseRectKind::child ? std::to_string(child++) : std::string("-")) << " " << area_name(a.kind);
            if (a.kind == MouseRectKind::parent || a.kind == MouseRectKind::child)
                out << " (" << a.box.x << ", " << a.box.y << ", " << a.box.width << ", " << a.box.height << ")";
            if (a.kind == MouseRectKind::parent && a.help_id != 0) out << " help " << help_text(a.help_id);
            if (a.kind == MouseRectKind::child) {
                out << " cursor " << a.cursor << " flags " << hex(a.mouse_flags);
                if (a.handler != nullptr) out << " handler";
                else out << " sends " << hex(a.event_id);
            }
            if (a.kind == MouseRectKind::tooltip)
                out << " " << std::quoted(a.tooltip_text) << " (" << a.tooltip_args.size() << " arguments)";
            out << "\n";
        }
    }
}

void print_gauge_state(const Gauge& gauge, std::ostream& out) {
    const GaugeDecl& decl = gauge.declaration();
    out << decl.name << ":";
    for (std::size_t i = 0; i < gauge.element_count(); ++i) {
        const ElementState& s = gauge.element(i);
        const ElementDecl& e = decl.elements[i];
        switch (e.kind) {
        case ElementKind::static_image: continue;
        case ElementKind::needle: out << " [" << i << "] needle " << s.value << " -> " << s.angle << " deg"; break;
        case ElementKind::icon: out << " [" << i << "] icon " << s.value << " -> bitmap " << s.shown_bitmap; break;
        case ElementKind::string: out << " [" << i << "] text " << std::quoted(s.text); break;
        case ElementKind::slider: out << " [" << i << "] slider " << s.x_shift << ", " << s.y_shift << " px"; break;
        case ElementKind::moving_image:
            out << " [" << i << "] moving image " << s.value << ", " << s.y_value;
            break;
        case ElementKind::sprite:
            out << " [" << i << "] sprite " << s.value << ", " << s.y_value << " turned " << s.angle << " deg";
            break;
        }
    }
    out << "\n";
}

}  // namespace host
