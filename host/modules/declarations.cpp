#include "host/modules/declarations.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "host/formats/host_error.h"

namespace host {

namespace {

constexpr std::size_t max_gauges = 1000;
constexpr std::size_t max_elements = 1000;
constexpr std::size_t max_children = 64;
constexpr std::size_t max_mouse_records = 1000;
constexpr std::size_t max_table_points = 4096;
constexpr std::size_t max_failures = 256;
constexpr std::size_t max_tooltip_args = 16;
constexpr std::size_t max_name = 256;
constexpr std::size_t max_tooltip_text = 1024;

std::string hex(const void* address) {
    std::ostringstream out;
    out << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(address);
    return out.str();
}

class Reader {
public:
    Reader(const ImageBounds& bounds, std::string context) : bounds_(bounds), context_(std::move(context)) {}

    bool fits(const void* address, std::size_t size) const { return bounds_.inside(address, size); }

    [[noreturn]] void fail(const std::string& what) const { throw HostError(context_ + ": " + what); }

    template <typename T>
    T* record(T* address, const char* what) const {
        if (address == nullptr || !bounds_.inside(address, sizeof(T)))
            fail(std::string(what) + " at " + hex(address) + " lies outside the module");
        aligned(address, alignof(T), what);
        return address;
    }

    // The module's records lie where the compiler puts them: at whole multiples of their
    // alignment. Reading one anywhere else is undefined.
    void aligned(const void* address, std::size_t alignment, const std::string& what) const {
        if (reinterpret_cast<std::uintptr_t>(address) % alignment != 0)
            fail(what + " at " + hex(address) + " is not aligned to " + std::to_string(alignment) + " bytes");
    }

    // A record the host writes into (token values, a text buffer's address).
    void written(const void* address, std::size_t size, const std::string& what) const {
        if (!bounds_.writable(address, size))
            fail(what + " at " + hex(address) + " lies outside the module's writable sections");
    }

    template <typename Function>
    Function code(Function address, const char* what) const {
        if (address == nullptr) return address;
        const auto* start = reinterpret_cast<const void*>(address);
        if (!bounds_.inside(start, 1)) fail(std::string(what) + " at " + hex(start) + " lies outside the module");
        if (!bounds_.runs_code(start))
            fail(std::string(what) + " at " + hex(start) + " lies outside the module's executable sections");
        return address;
    }

    std::string text(const char* address, std::size_t max_length, const char* what) const {
        return read_module_string(address, bounds_, max_length, context_ + ": " + what);
    }

private:
    const ImageBounds& bounds_;
    std::string context_;
};

// The element's value callbacks, so that each is checked to lie in the module's code.
void check_callbacks(const Reader& reader, const ElementDecl& element) {
    ElementHeader* h = element.header;
    switch (element.kind) {
    case ElementKind::static_image: break;
    case ElementKind::needle: reader.code(reader.record(&element_as<NeedleElement>(h), "needle")->callback, "needle callback"); break;
    case ElementKind::string: reader.code(reader.record(&element_as<StringElement>(h), "text element")->callback, "text callback"); break;
    case ElementKind::slider: {
        auto* slider = reader.record(&element_as<SliderElement>(h), "slider");
        reader.code(slider->x_callback, "slider callback");
        reader.code(slider->y_callback, "slider callback");
        break;
    }
    case ElementKind::icon: reader.code(reader.record(&element_as<IconElement>(h), "icon")->callback, "icon callback"); break;
    case ElementKind::moving_image: {
        auto* image = reader.record(&element_as<MovingImageElement>(h), "moving image");
        reader.code(image->x_callback, "moving image callback");
        reader.code(image->y_callback, "moving image callback");
        break;
    }
    case ElementKind::sprite: {
        auto* sprite = reader.record(&element_as<SpriteElement>(h), "sprite");
        reader.code(sprite->x_callback, "sprite callback");
        reader.code(sprite->y_callback, "sprite callback");
        reader.code(sprite->rotation_callback, "sprite callback");
        break;
    }
    }
}

bool runs_one_way(const std::vector<NonlinearityPoint>& table) {
    bool rising = false, falling = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!std::isfinite(table[i].value)) return false;
        if (i == 0) continue;
        rising = rising || table[i].value > table[i - 1].value;
        falling = falling || table[i].value < table[i - 1].value;
    }
    return !(rising && falling);
}

std::size_t element_record_alignment(ElementKind kind) {
    switch (kind) {
    case ElementKind::static_image: return alignof(StaticImageElement);
    case ElementKind::needle: return alignof(NeedleElement);
    case ElementKind::string: return alignof(StringElement);
    case ElementKind::slider: return alignof(SliderElement);
    case ElementKind::icon: return alignof(IconElement);
    case ElementKind::moving_image: return alignof(MovingImageElement);
    case ElementKind::sprite: return alignof(SpriteElement);
    }
    return alignof(ElementHeader);
}

std::size_t element_record_size(ElementKind kind) {
    switch (kind) {
    case ElementKind::static_image: return sizeof(StaticImageElement);
    case ElementKind::needle: return sizeof(NeedleElement);
    case ElementKind::string: return sizeof(StringElement);
    case ElementKind::slider: return sizeof(SliderElement);
    case ElementKind::icon: return offsetof(IconElement, callback) + sizeof(ElementCallback);
    case ElementKind::moving_image: return sizeof(MovingImageElement);
    case ElementKind::sprite: return sizeof(SpriteElement);
    }
    return sizeof(ElementHeader);
}

void read_elements(const Reader& reader, ElementHeader* root, GaugeDecl& gauge) {
    std::set<const ElementHeader*> seen;
    std::vector<const ElementHeader*> path;  // the element being read and its ancestors
    // Depth-first in tree order: each element, then its children in list order.
    std::function<std::size_t(ElementHeader*, int)> visit = [&](ElementHeader* address, int depth) {
        reader.record(address, "element");
        if (std::find(path.begin(), path.end(), address) != path.end())
            reader.fail("the element tree runs in a cycle at " + hex(address));
        // An element has one place in the tree: the host keeps one state per element.
        if (!seen.insert(address).second) reader.fail("element at " + hex(address) + " is listed under two parents");
        path.push_back(address);
        if (seen.size() > max_elements) reader.fail("more than 1000 elements");
        const auto kind_number = static_cast<std::uint32_t>(address->kind);
        if (kind_number > static_cast<std::uint32_t>(ElementKind::sprite))
            reader.fail("element at " + hex(address) + " has unknown kind " + std::to_string(kind_number));
        if (!reader.fits(address, element_record_size(address->kind)))
            reader.fail("element at " + hex(address) + " runs past the end of the module");
        reader.aligned(address, element_record_alignment(address->kind), "element");
        reader.written(address, element_record_size(address->kind), "element");

        const std::size_t index = gauge.elements.size();
        gauge.elements.push_back({.header = address, .kind = address->kind, .depth = depth});
        ElementDecl& element = gauge.elements.back();
        check_callbacks(reader, element);

        if (address->kind == ElementKind::needle) {
            auto& needle = element_as<NeedleElement>(address);
            if (needle.nonlinearity_count > max_table_points) reader.fail("needle table of more than 4096 points");
            for (std::uint32_t i = 0; i < needle.nonlinearity_count; ++i)
                element.nonlinearity.push_back(*reader.record(needle.nonlinearity + i, "needle table point"));
            // A table's values run one way; a count larger than the table reads points
            // that break the run.
            if (!runs_one_way(element.nonlinearity))
                reader.fail("needle table at " + hex(needle.nonlinearity) + " of " +
                            std::to_string(needle.nonlinearity_count) + " points does not run one way");
        }
        if (address->failures != nullptr) {
            for (const FailureRecord* failure = address->failures;; ++failure) {
                reader.record(failure, "failure record");
                if (failure->key == 0) break;
                if (element.failures.size() == max_failures) reader.fail("failure list without its zero key");
                element.failures.push_back(*failure);
            }
        }

        std::vector<ElementHeader*> children;
        if (address->next != nullptr) {
            for (ElementHeader* const* entry = address->next;; ++entry) {
                reader.record(entry, "element list");
                if (*entry == nullptr) break;
                if (children.size() == max_children) reader.fail("element list without its null end");
                children.push_back(*entry);
            }
        }
        for (ElementHeader* child : children) {
            const std::size_t child_index = visit(child, depth + 1);
            gauge.elements[index].children.push_back(child_index);
        }
        path.pop_back();
        return index;
    };
    visit(root, 0);
}

// The end of the list closes any parent still open: several gauges declare a lone
// parent area and nothing else.
void read_mouse_areas(const Reader& reader, const MouseRect* list, GaugeDecl& gauge) {
    std::vector<int> open_parents;
    for (const MouseRect* rect = list;; ++rect) {
        reader.record(rect, "mouse area");
        if (gauge.mouse_areas.size() == max_mouse_records) reader.fail("mouse area list without its end record");
        const auto kind_number = static_cast<std::uint32_t>(rect->kind);
        if (kind_number > static_cast<std::uint32_t>(MouseRectKind::tooltip))
            reader.fail("mouse area " + std::to_string(gauge.mouse_areas.size()) + " has unknown kind " +
                        std::to_string(kind_number));
        if (rect->kind == MouseRectKind::end_of_list) break;
        MouseAreaDecl area{.record = rect,
                           .kind = rect->kind,
                           .box = rect->box,
                           .cursor = rect->cursor,
                           .help_id = rect->help_id,
                           .mouse_flags = rect->mouse_flags,
                           .event_id = rect->event_id,
                           .handler = nullptr,
                           .parent = open_parents.empty() ? -1 : open_parents.back(),
                           .depth = static_cast<int>(open_parents.size())};
        switch (rect->kind) {
        case MouseRectKind::parent:
            open_parents.push_back(static_cast<int>(gauge.mouse_areas.size()));
            break;
        case MouseRectKind::end_of_parent:
            if (open_parents.empty()) reader.fail("mouse area list closes a parent that is not open");
            open_parents.pop_back();
            break;
        case MouseRectKind::child:
            area.handler = reader.code(rect->action.handler, "mouse handler");
            break;
        case MouseRectKind::tooltip:
            area.tooltip_text = reader.text(rect->action.tooltip_text, max_tooltip_text, "tooltip text");
            if (rect->event_id > max_tooltip_args) reader.fail("tooltip with more than 16 arguments");
            for (std::uint32_t i = 0; i < rect->event_id; ++i) {
                auto* arg = reader.record(const_cast<TooltipArg*>(rect->tooltip_args) + i, "tooltip argument");
                reader.written(arg, sizeof(TooltipArg), "tooltip argument");
                reader.code(arg->numeric_callback, "tooltip callback");
                reader.code(arg->string_callback, "tooltip callback");
                area.tooltip_args.push_back(arg);
            }
            break;
        case MouseRectKind::end_of_list: break;
        }
        gauge.mouse_areas.push_back(std::move(area));
    }
}

}  // namespace

const GaugeDecl* ModuleDecl::find_gauge(std::string_view name) const {
    for (const GaugeDecl& gauge : gauges)
        if (gauge.name == name) return &gauge;
    return nullptr;
}

std::string read_module_string(const char* text, const ImageBounds& bounds, std::size_t max_length,
                               const std::string& what) {
    std::string result;
    for (const char* c = text;; ++c) {
        if (c == nullptr || !bounds.inside(c, 1)) throw HostError(what + " at " + hex(c) + " lies outside the module");
        if (*c == '\0') return result;
        if (result.size() == max_length)
            throw HostError(what + " is not ended within " + std::to_string(max_length) + " characters");
        result.push_back(*c);
    }
}

ModuleDecl read_declarations(const LinkageHead* linkage, const ImageBounds& bounds, const std::string& file) {
    Reader module_reader(bounds, file);
    module_reader.record(linkage, "Linkage");
    ModuleDecl module{.module_id = linkage->module_id, .link_version = linkage->link_version, .gauges = {}};
    for (GaugeHeader* const* slot = linkage->gauges;; ++slot) {
        module_reader.record(slot, "gauge list");
        if (*slot == nullptr) break;
        if (module.gauges.size() == max_gauges) module_reader.fail("gauge list without its null end");
        GaugeHeader* header = module_reader.record(*slot, "gauge header");
        const std::string name = module_reader.text(header->name, max_name, "gauge name");
        Reader reader(bounds, file + ": gauge '" + name + "'");
        GaugeDecl gauge{.header = header,
                        .name = name,
                        .version = header->version,
                        .nominal_width = header->nominal_width,
                        .nominal_height = header->nominal_height,
                        .callback = reader.code(header->callback, "gauge callback")};
        ElementHeader* root = *reader.record(header->root_element_slot, "root element slot");
        read_elements(reader, root, gauge);
        read_mouse_areas(reader, header->mouse_rects, gauge);
        module.gauges.push_back(std::move(gauge));
    }
    return module;
}

}  // namespace host
