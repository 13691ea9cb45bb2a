#pragma once
// A module's declarations as the host reads them from the module's memory: every walk
// is bounded and every address checked against the image, so a broken module is a
// clear error rather than a hang or a crash.
#include <cstdint>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "framework/description_model.h"

namespace host {

// What the module's image holds where: whether [address, address + size) lies inside
// it, inside a part the module declares writable (where the host may write), and
// whether an address lies in its code. A broken module can point its callbacks at data
// and keep its records where nothing may be written; the host refuses it rather than
// fault on the first call or write.
struct ImageBounds {
    using Range = std::function<bool(const void* address, std::size_t size)>;
    Range inside;
    Range writable;
    std::function<bool(const void* address)> runs_code;

    ImageBounds(Range inside, Range writable, std::function<bool(const void*)> runs_code)
        : inside(std::move(inside)), writable(std::move(writable)), runs_code(std::move(runs_code)) {}
    // Records in ordinary memory, all of it writable and none of it code (a test's
    // hand-made records): callbacks are then only checked to lie inside.
    template <typename Inside>
        requires std::is_invocable_r_v<bool, Inside, const void*, std::size_t>
    ImageBounds(Inside in) : ImageBounds(in, in, [in](const void* a) { return in(a, 1); }) {}
};

struct ElementDecl {
    ElementHeader* header;
    ElementKind kind;
    int depth;                     // 0 for the root
    std::vector<std::size_t> children;  // indices into the gauge's element list
    std::vector<NonlinearityPoint> nonlinearity;  // needles only
    std::vector<FailureRecord> failures;         // up to the zero key
};

struct MouseAreaDecl {
    const MouseRect* record;
    MouseRectKind kind;
    PixelBox box;
    std::int32_t cursor;
    std::uint32_t help_id;
    std::uint32_t mouse_flags;
    std::uint32_t event_id;
    MouseHandler handler;      // child areas
    std::string tooltip_text;  // tooltip records
    std::vector<TooltipArg*> tooltip_args;
    int parent;  // index of the enclosing parent area, -1 at the top
    int depth;   // nesting depth of parents
};

struct GaugeDecl {
    GaugeHeader* header;
    std::string name;
    std::uint32_t version;
    std::uint32_t nominal_width;
    std::uint32_t nominal_height;
    GaugeCallback callback;
    std::vector<ElementDecl> elements;  // tree order: root first, each element before its children
    std::vector<MouseAreaDecl> mouse_areas;  // list order, without the end-of-list record
};

struct ModuleDecl {
    std::uint32_t module_id;
    std::uint32_t link_version;
    std::vector<GaugeDecl> gauges;

    const GaugeDecl* find_gauge(std::string_view name) const;
};

// Reads everything the linkage leads to; errors name the file and the gauge.
ModuleDecl read_declarations(const LinkageHead* linkage, const ImageBounds& bounds, const std::string& file);

// A NUL-terminated string inside the image, at most max_length characters.
std::string read_module_string(const char* text, const ImageBounds& bounds, std::size_t max_length,
                               const std::string& what);

}  // namespace host
