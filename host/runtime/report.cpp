#include "host/runtime/report.h"

#include <iomanip>
#include <ostream>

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

struct Hex {
    std::uint32_t value;
};
std::ostream& operator<<(std::ostream& out, Hex h) {
    return out << "0x" << std::uppercase << std::hex << h.value << std::dec << std::nouppercase;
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

}  // namespace

void print_declarations(const Module& module, std::ostream& out) {
    const ModuleDecl& decl = module.declarations();
    out << module.path() << ": module id " << Hex{decl.module_id} << ", link version " << Hex{decl.link_version}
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
            out << " flags " << Hex{h.image_flags} << " token " << tokens_of(e);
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
        out << "  mouse areas:\n";
        for (std::size_t i = 0; i < gauge.mouse_areas.size(); ++i) {
            const MouseAreaDecl& a = gauge.mouse_areas[i];
            out << "    " << std::string(2 * a.depth, ' ') << i << " " << area_name(a.kind);
            if (a.kind == MouseRectKind::parent || a.kind == MouseRectKind::child)
                out << " (" << a.box.x << ", " << a.box.y << ", " << a.box.width << ", " << a.box.height << ")";
            if (a.kind == MouseRectKind::parent && a.help_id != 0) out << " help " << Hex{a.help_id};
            if (a.kind == MouseRectKind::child) {
                out << " cursor " << a.cursor << " flags " << Hex{a.mouse_flags};
                if (a.handler != nullptr) out << " handler";
                else out << " sends " << Hex{a.event_id};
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
