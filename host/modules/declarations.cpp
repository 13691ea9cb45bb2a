/*
 * Copies a module's gauge declarations out of its mapped image, checking every address before it
 * is read. read_declarations walks the null-ended gauge list. For each gauge it builds a Reader
 * whose error prefix names the gauge, lets an ElementTreeReader walk the element tree depth-first,
 * then reads the mouse area list. Each list and table has a cap, so a missing terminator stops
 * with a HostError. Reader holds its ImageBounds by reference, so the bounds must outlive the
 * read.
 */
#include "host/modules/declarations.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/modules/element_kinds.h"

namespace host {

namespace {

// Several failure messages below spell these numbers out, so changing a cap means changing its
// message too.
constexpr std::size_t max_gauges = 1000;
constexpr std::size_t max_elements = 1000;
constexpr std::size_t max_children = 64;
constexpr std::size_t max_mouse_records = 1000;
constexpr std::size_t max_table_points = 4096;
constexpr std::size_t max_failures = 256;
constexpr std::size_t max_tooltip_args = 16;
constexpr std::size_t max_name = 256;
constexpr std::size_t max_tooltip_text = 1024;

std::string hex(const void* address) { return host::hex(reinterpret_cast<std::uintptr_t>(address)); }

class Reader {
public:
    Reader(const ImageBounds& bounds, std::string context) : bounds_(bounds), context_(std::move(context)) {}

    bool fits(const void* address, std::size_t size) const { return bounds_.inside(address, size); }

    [[noreturn]] void fail(const std::string& what) const { throw HostError(context_ + ": " + what); }

    template <typename T>
    T* record(T* address, const char* what) const {
        // Null is tested before the bounds call, and only sizeof(T) bytes are checked. Returning
        // the pointer lets a caller check and dereference in one expression, as *record(...) does
        // for the root slot.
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
    Function code(Function address, std::string_view what) const {
        // A null callback passes unchanged. Otherwise only its first byte must lie inside the
        // image and in an executable section.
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

// Equal neighbours break no run, so 0, 5, 5, 9 passes and 0, 5, 3 fails. An empty or one-point
// table passes unless its value is NaN or infinite.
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

// The element tree, depth-first in tree order: each element, then its children in list
// order. Every element is read once: one met again among its own ancestors means the
// tree runs in a cycle, one met again elsewhere is listed under two parents (the host
// keeps one state per element).
class ElementTreeReader {
public:
    ElementTreeReader(const Reader& reader, GaugeDecl& gauge) : reader_(reader), gauge_(gauge) {}

    // The index is taken before the children are read, so a parent precedes its subtree. The
    // element is reached again by index because each push_back may move the vector. path_ holds
    // the element only while its children are visited, so the cycle test sees ancestors alone.
    std::size_t visit(ElementHeader* address, int depth) {
        const std::size_t index = read_element(address, depth);
        path_.push_back(address);
        for (ElementHeader* child : children_of(address)) {
            const std::size_t child_index = visit(child, depth + 1);
            gauge_.elements[index].children.push_back(child_index);
        }
        path_.pop_back();
        return index;
    }

private:
    // The record itself: inside the module, met once, of a known kind, whole, aligned and
    // writable (the host writes its token values); its callbacks in the module's code.
    std::size_t read_element(ElementHeader* address, int depth) {
        reader_.record(address, "element");
        // The ancestor test runs before the seen_ insert. An ancestor is also in seen_, so the
        // other order would report a cycle as two parents.
        if (std::find(path_.begin(), path_.end(), address) != path_.end())
            reader_.fail("the element tree runs in a cycle at " + hex(address));
        if (!seen_.insert(address).second) reader_.fail("element at " + hex(address) + " is listed under two parents");
        // The count is checked after the insert, so a gauge's 1001st element fails.
        if (seen_.size() > max_elements) reader_.fail("more than 1000 elements");
        const auto kind_number = static_cast<std::uint32_t>(address->kind);
        if (!is_element_kind(kind_number))
            reader_.fail("element at " + hex(address) + " has unknown kind " + std::to_string(kind_number));
        const ElementKindRow& kind = element_kind(address->kind);
        // record checked only the common header. The kind's full size, alignment and writability
        // are checked here, before any kind-specific field is read.
        if (!reader_.fits(address, kind.record_size))
            reader_.fail("element at " + hex(address) + " runs past the end of the module");
        reader_.aligned(address, kind.record_alignment, "element");
        reader_.written(address, kind.record_size, "element");
        for (const Channel& channel : kind.channels(address))
            reader_.code(channel.callback, std::string(kind.name) + " callback");

        ElementDecl element{.header = address, .kind = address->kind, .depth = depth};
        if (address->kind == ElementKind::needle) element.nonlinearity = needle_table(element_as<NeedleElement>(address));
        element.failures = failures_of(address);
        gauge_.elements.push_back(std::move(element));
        return gauge_.elements.size() - 1;
    }

    // A table's values run one way; a count larger than the table reads points that
    // break the run.
    std::vector<NonlinearityPoint> needle_table(const NeedleElement& needle) const {
        // The count is capped before any point is read, and each point is then checked for bounds
        // and alignment on its own.
        if (needle.nonlinearity_count > max_table_points) reader_.fail("needle table of more than 4096 points");
        std::vector<NonlinearityPoint> table;
        for (std::uint32_t i = 0; i < needle.nonlinearity_count; ++i)
            table.push_back(*reader_.record(needle.nonlinearity + i, "needle table point"));
        if (!runs_one_way(table))
            reader_.fail("needle table at " + hex(needle.nonlinearity) + " of " +
                         std::to_string(needle.nonlinearity_count) + " points does not run one way");
        return table;
    }

    // Up to the record with key 0.
    std::vector<FailureRecord> failures_of(const ElementHeader* address) const {
        std::vector<FailureRecord> failures;
        if (address->failures == nullptr) return failures;
        for (const FailureRecord* failure = address->failures;; ++failure) {
            // A null list means no failures. Each record is checked before its key is read. The
            // cap is tested after the zero key, so 256 records plus the zero one pass, and a 257th
            // non-zero record fails.
            reader_.record(failure, "failure record");
            if (failure->key == 0) return failures;
            if (failures.size() == max_failures) reader_.fail("failure list without its zero key");
            failures.push_back(*failure);
        }
    }

    // Up to the null word.
    std::vector<ElementHeader*> children_of(const ElementHeader* address) const {
        std::vector<ElementHeader*> children;
        // A null next pointer marks a leaf. As with failures, 64 children plus the null word pass,
        // and a 65th child fails.
        if (address->next == nullptr) return children;
        for (ElementHeader* const* entry = address->next;; ++entry) {
            reader_.record(entry, "element list");
            if (*entry == nullptr) return children;
            if (children.size() == max_children) reader_.fail("element list without its null end");
            children.push_back(*entry);
        }
    }

    const Reader& reader_;
    GaugeDecl& gauge_;
    std::set<const ElementHeader*> seen_;
    std::vector<const ElementHeader*> path_;  // the ancestors of the element being read
};

// A tooltip record counts its arguments in its event id word.
std::vector<TooltipArg*> tooltip_arguments(const Reader& reader, const MouseRect& rect) {
    if (rect.event_id > max_tooltip_args) reader.fail("tooltip with more than 16 arguments");
    std::vector<TooltipArg*> arguments;
    for (std::uint32_t i = 0; i < rect.event_id; ++i) {
        // The host writes into arguments, which written checks lie in a writable section. Either
        // callback may be null.
        auto* arg = reader.record(const_cast<TooltipArg*>(rect.tooltip_args) + i, "tooltip argument");
        reader.written(arg, sizeof(TooltipArg), "tooltip argument");
        reader.code(arg->numeric_callback, "tooltip callback");
        reader.code(arg->string_callback, "tooltip callback");
        arguments.push_back(arg);
    }
    return arguments;
}

// The end of the list closes any parent still open: several gauges declare a lone
// parent area and nothing else.
void read_mouse_areas(const Reader& reader, const MouseRect* list, GaugeDecl& gauge) {
    // Indices into gauge.mouse_areas of parents opened and not yet closed, innermost last.
    std::vector<int> open_parents;
    for (const MouseRect* rect = list;; ++rect) {
        reader.record(rect, "mouse area");
        // Tested at the top of each pass, before the end record is recognised, so the walk reads
        // at most 1000 records.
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
            // A close without an open parent fails rather than popping an empty stack.
            if (open_parents.empty()) reader.fail("mouse area list closes a parent that is not open");
            open_parents.pop_back();
            break;
        case MouseRectKind::child:
            area.handler = reader.code(rect->action.handler, "mouse handler");
            break;
        case MouseRectKind::tooltip:
            area.tooltip_text = reader.text(rect->action.tooltip_text, max_tooltip_text, "tooltip text");
            area.tooltip_args = tooltip_arguments(reader, *rect);
            break;
        case MouseRectKind::end_of_list: break;
        }
        gauge.mouse_areas.push_back(std::move(area));
    }
}

}  // namespace

// Linear search in which the first gauge with the name wins. The pointer stays valid only while
// gauges is unchanged.
const GaugeDecl* ModuleDecl::find_gauge(std::string_view name) const {
    for (const GaugeDecl& gauge : gauges)
        if (gauge.name == name) return &gauge;
    return nullptr;
}

std::string read_module_string(const char* text, const ImageBounds& bounds, std::size_t max_length,
                               const std::string& what) {
    std::string result;
    for (const char* c = text;; ++c) {
        // Each character, a null text included, is checked inside the image before it is read. The
        // length test follows the NUL test, so with max_length 256 a 256-character string passes
        // and a 257th character throws.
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
        // The name is read with the module-level reader, since the gauge's own prefix needs it.
        const std::string name = module_reader.text(header->name, max_name, "gauge name");
        Reader reader(bounds, file + ": gauge '" + name + "'");
        GaugeDecl gauge{.header = header,
                        .name = name,
                        .version = header->version,
                        .nominal_width = header->nominal_width,
                        .nominal_height = header->nominal_height,
                        .callback = reader.code(header->callback, "gauge callback")};
        // The slot is checked before it is read. The root it holds is checked by visit, so a null
        // root fails there.
        ElementHeader* root = *reader.record(header->root_element_slot, "root element slot");
        // A fresh ElementTreeReader per gauge, so the two-parent check does not span gauges.
        ElementTreeReader(reader, gauge).visit(root, 0);
        // A null mouse list fails at the first record check, since the list must hold at least its
        // end record.
        read_mouse_areas(reader, header->mouse_rects, gauge);
        module.gauges.push_back(std::move(gauge));
    }
    return module;
}

}  // namespace host
