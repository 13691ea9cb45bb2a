#pragma once
// The records a gauge module hands to the host, laid out byte for byte as the host
// reads them. A module build defines GAUGE_HEADER_VERSION (800 for the newer host,
// 700 for the older one); the host includes this header without it and sees the
// fields that both versions share.
#include <cstddef>
#include <cstdint>

#if defined(__i386__)
// Every function that crosses the host boundary removes its own arguments.
#define GAUGE_CALL __attribute__((stdcall))
#else
#define GAUGE_CALL
#endif

// The two records a module exports by name; declared inside extern "C" { }.
#if defined(_WIN32)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

// Packed at 4 bytes as the host reads them. The native build of the same sources, whose
// host and modules share this header, keeps natural alignment instead.
#if defined(__i386__)
#pragma pack(push, 4)
#endif

struct GaugeHeader;
struct ElementHeader;

struct TokenVar {
    std::uint32_t token = 0;  // 0: the value comes from a callback alone
    std::uint32_t reserved_04[2] = {};
    union {
        double number;         // most tokens
        std::int32_t integer;  // tokens 23, 38 (packed decimal digits), 132 and 307
    } value = {};
    std::uint32_t reserved_14[2] = {};
};

enum class ElementKind : std::uint32_t {
    static_image = 0,
    needle = 1,
    string = 2,
    slider = 3,
    icon = 4,
    moving_image = 5,
    sprite = 6,
};

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct FailureRecord {
    std::uint32_t key = 0;  // 0 ends the list
    std::uint32_t action = 0;
};

// Image flags. The modules rely on two bits: pure black is see-through, and hidden. The
// others they only declare, where the aircraft's own panel had them; this host reads 0x4
// and 0x4000 as lighting.
namespace image_flag {
inline constexpr std::uint32_t black_is_transparent = 0x1;
inline constexpr std::uint32_t moving_part = 0x2;  // needles, sliders, icons, moving images, texts
inline constexpr std::uint32_t self_lit = 0x4;     // texts and warning lamps
inline constexpr std::uint32_t classic_moving_part = 0x80;
inline constexpr std::uint32_t panel_lit = 0x4000;  // the main panel's round dials and window buttons
inline constexpr std::uint32_t hidden = 0x40000000;

// The combinations as the modules declare them.
inline constexpr std::uint32_t none = 0x0;
inline constexpr std::uint32_t on_black = black_is_transparent;  // plates, bodies, cases, hot spots
inline constexpr std::uint32_t part = moving_part;               // the master switch's lever: no black round it
inline constexpr std::uint32_t part_on_black = moving_part | black_is_transparent;
inline constexpr std::uint32_t text = moving_part | self_lit;
inline constexpr std::uint32_t warning_lamp = part_on_black | self_lit;
inline constexpr std::uint32_t window_button = panel_lit;
inline constexpr std::uint32_t dial_face = panel_lit | on_black;
inline constexpr std::uint32_t dial_needle = panel_lit | part_on_black;  // and the dials' other moving parts
inline constexpr std::uint32_t classic_needle = classic_moving_part | part_on_black;  // and sliders, sprites
}  // namespace image_flag

// The children of an element: element addresses ended by a null word.
using ElementList = ElementHeader* const[];

struct ElementHeader {
    ElementKind kind = ElementKind::static_image;
    std::int32_t bitmap_id = 0;  // -1 for text elements
    PixelPoint position;         // top-left of the bitmap, or a needle's pivot on the gauge
    std::uint32_t reserved_10[2] = {};
    PixelPoint offset;  // a needle's pivot in its bitmap, a sprite's texture centre
    GaugeHeader* gauge = nullptr;
    std::uint32_t reserved_24 = 0;
    ElementHeader* const* next = nullptr;
    const FailureRecord* failures = nullptr;
    std::uint32_t image_flags = 0;
    std::uint32_t reserved_34[2] = {};
};

using ElementCallback = double(GAUGE_CALL*)(ElementHeader* element);

struct StaticImageElement {
    ElementHeader header;
    TokenVar token_var;
    std::uint32_t reserved_58[2] = {};
};

struct NonlinearityPoint {
    std::int32_t x = 0;  // a pixel on the gauge
    std::int32_t y = 0;
    double value = 0;
    std::uint32_t reserved_10[2] = {};
};

struct NeedleElement {
    ElementHeader header;
    TokenVar token_var;
    std::uint32_t reserved_58[6] = {};
    const NonlinearityPoint* nonlinearity = nullptr;
    std::uint32_t nonlinearity_count = 0;
    std::int32_t max_degrees_per_update = 0;  // 0: no limit
    std::uint32_t reserved_7c[25] = {};
    ElementCallback callback = nullptr;
    std::uint32_t reserved_e4[2] = {};
};

struct StringElement {
    ElementHeader header;
    TokenVar token_vars[3];  // only the first is used
    std::uint32_t reserved_90[10] = {};
    char* text = nullptr;  // supplied by the host before the first callback
    std::uint32_t reserved_bc = 0;
    std::int32_t box_width = 0;
    std::int32_t box_height = 0;
    std::uint32_t reserved_c8[2] = {};
    std::uint32_t text_colour = 0;  // 0x00BBGGRR
    std::uint32_t background_colour = 0;
    std::uint32_t highlight_colour = 0;
    std::uint32_t reserved_dc[7] = {};
    char font_name[32] = {};
    std::uint32_t font_weight = 0;
    std::uint32_t font_charset = 0;
    std::uint32_t text_format = 0;
    std::uint32_t char_count = 0;
    std::uint32_t reserved_128[4] = {};
    ElementCallback callback = nullptr;
    std::uint32_t reserved_13c[2] = {};
};

struct SliderElement {
    ElementHeader header;
    TokenVar x_token_var;
    std::uint32_t reserved_58 = 0;
    double x_scale = 0;
    std::uint32_t reserved_64 = 0;
    TokenVar y_token_var;
    std::uint32_t reserved_84 = 0;
    double y_scale = 0;
    std::uint32_t reserved_90[6] = {};
    ElementCallback x_callback = nullptr;
    ElementCallback y_callback = nullptr;
    std::uint32_t reserved_b0[4] = {};
};

struct IconElement {
    ElementHeader header;
    TokenVar token_var;
    std::uint32_t reserved_58 = 0;
    std::uint32_t switch_type = 0;  // 3 for two-image switches and lamps, 0 otherwise
    std::uint32_t reserved_60[4] = {};
    std::uint32_t icon_count = 0;
    std::uint32_t reserved_74[4] = {};
    ElementCallback callback = nullptr;
#if GAUGE_HEADER_VERSION == 800
    std::uint32_t reserved_88 = 0;
#endif
};

struct MovingImageElement {
    ElementHeader header;
    TokenVar x_token_var;
    std::uint32_t reserved_58 = 0;
    double x_min = 0;
    double x_max = 0;
    std::uint32_t reserved_6c = 0;
    TokenVar y_token_var;
    std::uint32_t reserved_8c = 0;
    double y_min = 0;
    double y_max = 0;
    std::uint32_t reserved_a0[21] = {};
    ElementCallback x_callback = nullptr;
    ElementCallback y_callback = nullptr;
    std::uint32_t reserved_fc[4] = {};
};

struct SpriteElement {
    ElementHeader header;
    TokenVar x_token_var;
    std::uint32_t reserved_58 = 0;
    double x_scale = 0;
    TokenVar y_token_var;
    std::uint32_t reserved_80 = 0;
    double y_scale = 0;
    TokenVar rotation_token_var;
    std::uint32_t reserved_a8 = 0;
    double rotation_scale = 0;
    float texture_scale_x = 1.0f;
    float texture_scale_y = 1.0f;
    std::uint32_t reserved_bc[32] = {};
    ElementCallback x_callback = nullptr;
    ElementCallback y_callback = nullptr;
    ElementCallback rotation_callback = nullptr;
    std::uint32_t reserved_148[6] = {};
};

// Mouse areas.
enum class MouseRectKind : std::uint32_t {
    end_of_list = 0,
    parent = 1,
    child = 2,
    end_of_parent = 3,
    tooltip = 4,
};

namespace cursor {
inline constexpr std::int32_t none = -1;
inline constexpr std::int32_t up_arrow = 1;
inline constexpr std::int32_t down_arrow = 2;
inline constexpr std::int32_t hand = 5;
}  // namespace cursor

namespace mouse_flag {
inline constexpr std::uint32_t left_click = 0x20000000;
inline constexpr std::uint32_t right_click = 0x80000000;
inline constexpr std::uint32_t repeat = 0x00200000;
inline constexpr std::uint32_t left_drag = 0x00800000;
}  // namespace mouse_flag

struct PixelBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

using MouseHandler = std::uint32_t(GAUGE_CALL*)(const void* point, std::uint32_t mouse_flags);

// Only the TokenVar is read; the other arguments are the host's.
using NumericTooltipCallback = double(GAUGE_CALL*)(double, std::uint32_t, const char*,
                                                   TokenVar* token_var, std::uintptr_t);
using StringTooltipCallback = const char*(GAUGE_CALL*)(double, std::uint32_t, const char*,
                                                       TokenVar* token_var, std::uintptr_t);

struct TooltipArg {
    TokenVar token_var;
    std::uint32_t reserved_1c[8] = {};
    NumericTooltipCallback numeric_callback = nullptr;
    const void* reserved_40 = nullptr;
    StringTooltipCallback string_callback = nullptr;
};

struct MouseRect {
    MouseRectKind kind = MouseRectKind::end_of_list;
    PixelBox box;
    std::int32_t cursor = cursor::none;
    std::uint32_t help_id = 0;      // parent areas
    std::uint32_t mouse_flags = 0;  // child areas
    std::uint32_t event_id = 0;     // child areas: key event sent by the host; tooltips: argument count
    union {
        MouseHandler handler;      // child areas
        const char* tooltip_text;  // tooltip records
    } action = {};
    const TooltipArg* tooltip_args = nullptr;
};

// Gauge headers.
using GaugeCallback = void(GAUGE_CALL*)(GaugeHeader* gauge, std::int32_t service_id,
                                        std::uint32_t extra);

namespace service_id {
inline constexpr std::int32_t gauge_start_2 = 2;
inline constexpr std::int32_t gauge_start_4 = 4;
inline constexpr std::int32_t update = 6;
}  // namespace service_id

// The seven routines that every header of a module shares, in their order.
struct HeaderRoutines {
    std::uint32_t(GAUGE_CALL* service_60)();
    std::uint32_t(GAUGE_CALL* service_64)(std::uint32_t);
    std::uint32_t(GAUGE_CALL* service_68)();
    std::uint32_t(GAUGE_CALL* service_6c)();
    std::uint32_t(GAUGE_CALL* service_70)(std::uint32_t);
    std::uint32_t(GAUGE_CALL* service_74)();
    std::uint32_t(GAUGE_CALL* service_7c)();
};

#if defined(GAUGE_HEADER_VERSION)
std::uint32_t GAUGE_CALL header_routine_60();
std::uint32_t GAUGE_CALL header_routine_64(std::uint32_t a);
std::uint32_t GAUGE_CALL header_routine_68();
std::uint32_t GAUGE_CALL header_routine_6c();
std::uint32_t GAUGE_CALL header_routine_70(std::uint32_t a);
std::uint32_t GAUGE_CALL header_routine_74();
std::uint32_t GAUGE_CALL header_routine_7c();

inline constexpr HeaderRoutines module_header_routines = {
    .service_60 = header_routine_60,
    .service_64 = header_routine_64,
    .service_68 = header_routine_68,
    .service_6c = header_routine_6c,
    .service_70 = header_routine_70,
    .service_74 = header_routine_74,
    .service_7c = header_routine_7c,
};
#endif

struct GaugeHeader {
#if defined(GAUGE_HEADER_VERSION)
    std::uint32_t version = GAUGE_HEADER_VERSION;
#else
    std::uint32_t version = 0;
#endif
    const char* name = nullptr;
    ElementHeader** root_element_slot = nullptr;  // one word holding the root element
#if defined(GAUGE_HEADER_VERSION)
    HeaderRoutines header_routines = module_header_routines;
#else
    HeaderRoutines header_routines = {};
#endif
    std::uint32_t reserved_28 = 0;
    std::uint32_t nominal_width = 0;  // millimetres
    std::uint32_t nominal_height = 0;
    std::uint32_t reserved_34[7] = {};
    const MouseRect* mouse_rects = nullptr;
    GaugeCallback callback = nullptr;
    std::uint32_t user_data = 0;
#if GAUGE_HEADER_VERSION == 800
    std::uint32_t reserved_5c[28] = {};
#elif GAUGE_HEADER_VERSION == 700
    std::uint32_t reserved_5c[7] = {};
#endif
};

// Module linkage.
using ModuleRoutine = void(GAUGE_CALL*)();

template <std::size_t GaugeCount>
struct ModuleLinkage {
    std::uint32_t module_id = 0x13;
    ModuleRoutine module_init = nullptr;
    ModuleRoutine module_deinit = nullptr;
    std::uint32_t reserved_0c = 0;
    std::uint32_t reserved_10 = 0;
    std::uint32_t link_version = 0;
    GaugeHeader* gauges[GaugeCount + 1] = {};  // ended by a null word
};

// What the host reads of any module's linkage: the gauge list follows at 0x18.
using LinkageHead = ModuleLinkage<0>;

struct HostPanelServices;

struct ImportTableRecord {
    std::uint32_t table_id = 0x0F;  // the panel-services table
    HostPanelServices* services = nullptr;  // written by the host before any other call
    std::uint32_t end_id = 0;
    const void* end_address = nullptr;
};

#if defined(__i386__)
#pragma pack(pop)
#endif

// Pinned to the bytes the host reads, where addresses are 4 bytes.
#if defined(__i386__)
#define PIN(record, field, at) static_assert(offsetof(record, field) == (at))
static_assert(sizeof(TokenVar) == 28);
PIN(TokenVar, token, 0x00);
PIN(TokenVar, value, 0x0C);

static_assert(sizeof(ElementHeader) == 60);
PIN(ElementHeader, kind, 0x00);
PIN(ElementHeader, bitmap_id, 0x04);
PIN(ElementHeader, position, 0x08);
PIN(ElementHeader, offset, 0x18);
PIN(ElementHeader, gauge, 0x20);
PIN(ElementHeader, next, 0x28);
PIN(ElementHeader, failures, 0x2C);
PIN(ElementHeader, image_flags, 0x30);

static_assert(sizeof(StaticImageElement) == 96);
PIN(StaticImageElement, token_var, 0x3C);

static_assert(sizeof(NonlinearityPoint) == 24);
PIN(NonlinearityPoint, value, 0x08);

static_assert(sizeof(NeedleElement) == 236);
PIN(NeedleElement, token_var, 0x3C);
PIN(NeedleElement, nonlinearity, 0x70);
PIN(NeedleElement, nonlinearity_count, 0x74);
PIN(NeedleElement, max_degrees_per_update, 0x78);
PIN(NeedleElement, callback, 0xE0);

static_assert(sizeof(StringElement) == 324);
PIN(StringElement, token_vars, 0x3C);
PIN(StringElement, text, 0xB8);
PIN(StringElement, box_width, 0xC0);
PIN(StringElement, box_height, 0xC4);
PIN(StringElement, text_colour, 0xD0);
PIN(StringElement, background_colour, 0xD4);
PIN(StringElement, highlight_colour, 0xD8);
PIN(StringElement, font_name, 0xF8);
PIN(StringElement, font_weight, 0x118);
PIN(StringElement, font_charset, 0x11C);
PIN(StringElement, text_format, 0x120);
PIN(StringElement, char_count, 0x124);
PIN(StringElement, callback, 0x138);

static_assert(sizeof(SliderElement) == 192);
PIN(SliderElement, x_token_var, 0x3C);
PIN(SliderElement, x_scale, 0x5C);
PIN(SliderElement, y_token_var, 0x68);
PIN(SliderElement, y_scale, 0x88);
PIN(SliderElement, x_callback, 0xA8);
PIN(SliderElement, y_callback, 0xAC);

#if GAUGE_HEADER_VERSION == 800
static_assert(sizeof(IconElement) == 140);
#elif GAUGE_HEADER_VERSION == 700
static_assert(sizeof(IconElement) == 136);
#endif
PIN(IconElement, token_var, 0x3C);
PIN(IconElement, switch_type, 0x5C);
PIN(IconElement, icon_count, 0x70);
PIN(IconElement, callback, 0x84);

static_assert(sizeof(MovingImageElement) == 268);
PIN(MovingImageElement, x_token_var, 0x3C);
PIN(MovingImageElement, x_min, 0x5C);
PIN(MovingImageElement, x_max, 0x64);
PIN(MovingImageElement, y_token_var, 0x70);
PIN(MovingImageElement, y_min, 0x90);
PIN(MovingImageElement, y_max, 0x98);
PIN(MovingImageElement, x_callback, 0xF4);
PIN(MovingImageElement, y_callback, 0xF8);

static_assert(sizeof(SpriteElement) == 352);
PIN(SpriteElement, x_token_var, 0x3C);
PIN(SpriteElement, x_scale, 0x5C);
PIN(SpriteElement, y_token_var, 0x64);
PIN(SpriteElement, y_scale, 0x84);
PIN(SpriteElement, rotation_token_var, 0x8C);
PIN(SpriteElement, rotation_scale, 0xAC);
PIN(SpriteElement, texture_scale_x, 0xB4);
PIN(SpriteElement, texture_scale_y, 0xB8);
PIN(SpriteElement, x_callback, 0x13C);
PIN(SpriteElement, y_callback, 0x140);
PIN(SpriteElement, rotation_callback, 0x144);

static_assert(sizeof(FailureRecord) == 8);

static_assert(sizeof(MouseRect) == 44);
PIN(MouseRect, box, 0x04);
PIN(MouseRect, cursor, 0x14);
PIN(MouseRect, help_id, 0x18);
PIN(MouseRect, mouse_flags, 0x1C);
PIN(MouseRect, event_id, 0x20);
PIN(MouseRect, action, 0x24);
PIN(MouseRect, tooltip_args, 0x28);

static_assert(sizeof(TooltipArg) == 72);
PIN(TooltipArg, numeric_callback, 0x3C);
PIN(TooltipArg, reserved_40, 0x40);
PIN(TooltipArg, string_callback, 0x44);

static_assert(sizeof(HeaderRoutines) == 28);
#if GAUGE_HEADER_VERSION == 800
static_assert(sizeof(GaugeHeader) == 204);
#elif GAUGE_HEADER_VERSION == 700
static_assert(sizeof(GaugeHeader) == 120);
#endif
PIN(GaugeHeader, version, 0x00);
PIN(GaugeHeader, name, 0x04);
PIN(GaugeHeader, root_element_slot, 0x08);
PIN(GaugeHeader, header_routines, 0x0C);
PIN(GaugeHeader, nominal_width, 0x2C);
PIN(GaugeHeader, nominal_height, 0x30);
PIN(GaugeHeader, mouse_rects, 0x50);
PIN(GaugeHeader, callback, 0x54);
PIN(GaugeHeader, user_data, 0x58);

PIN(LinkageHead, module_id, 0x00);
PIN(LinkageHead, module_init, 0x04);
PIN(LinkageHead, module_deinit, 0x08);
PIN(LinkageHead, link_version, 0x14);
PIN(LinkageHead, gauges, 0x18);

static_assert(sizeof(ImportTableRecord) == 16);
PIN(ImportTableRecord, services, 0x04);
#undef PIN
#endif

// A value callback receives its element's header, with which the element record begins.
template <typename Element>
Element& element_as(ElementHeader* header) {
    return *reinterpret_cast<Element*>(header);
}
