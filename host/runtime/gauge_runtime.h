#pragma once
// One gauge as the host runs it: started once, then updated cycle by cycle (the gauge
// callback with service id 6, then every element in tree order: tokens refreshed,
// value callbacks called, the drawn state worked out), and answering mouse events
// and tooltips.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/whole_numbers.h"
#include "host/modules/element_kinds.h"
#include "host/modules/module.h"
#include "host/runtime/host_services.h"

namespace host {

struct ElementState {
    double value = 0;           // the first (or only, or horizontal) channel
    double y_value = 0;         // sliders, moving images, sprites
    double rotation_value = 0;  // sprites
    double angle = 0;           // needles: degrees clockwise from the bitmap as stored
    std::int32_t shown_bitmap = 0;  // icons: bitmap_id + value
    double x_shift = 0, y_shift = 0;  // sliders, sprites: pixels; moving images: 0 at min to 1 at max
    std::string text;                 // text elements
    bool updated = false;             // has been through an update
};

struct Tooltip {
    std::uint32_t help_id = 0;  // the host's built-in text, when no module text applies
    std::optional<std::string> text;
};

class Gauge {
public:
    Gauge(Module& module, const GaugeDecl& declaration, HostServices& services);
    Gauge(Module& module, std::string_view name, HostServices& services);

    const GaugeDecl& declaration() const { return *decl_; }
    const ElementState& element(std::size_t index) const { return states_.at(index); }
    std::size_t element_count() const { return states_.size(); }

    // A call into the module that faults, or does not return, stops the module and throws
    // its ModuleFault; a gauge of a stopped module does nothing more: it keeps its last
    // state, takes no mouse events and shows no tooltips.
    void start();   // service ids 2 and 4
    void update();  // service id 6, then the elements
    bool stopped() const { return module_->stopped(); }
    const Module& module() const { return *module_; }

    // A mouse event on the n-th child area (list order), at the area's centre. The area
    // answers when its flags contain the event; with the repeat flag it answers again for
    // each held repeat. Returns the handler's last result, 0 when the host sent the event
    // itself, nothing when the area does not answer.
    std::optional<std::uint32_t> click(std::size_t child_area, std::uint32_t mouse_flags, int held_repeats = 0);
    // The same at a point: the first child area in list order that holds it and answers.
    std::optional<std::uint32_t> click_at(PixelPoint point, std::uint32_t mouse_flags, int held_repeats = 0);
    std::size_t child_area_count() const;
    // The child area a mouse event at that point goes to: the first in list order that
    // holds the point and answers the flags; nullptr when none does.
    const MouseAreaDecl* child_area_at(PixelPoint point, std::uint32_t mouse_flags) const;

    Tooltip tooltip_at(PixelPoint point);
    // What each parent area shows, in list order: its tooltip record's text, else its help
    // id (0 for none).
    std::vector<Tooltip> parent_tooltips();

    // Header routine 1 to 7 of this gauge's header, with its argument where it takes one.
    std::uint32_t call_header_routine(int order, std::uint32_t argument = 0);

private:
    ModuleCallSite site(const char* callback, const char* numbered, std::uint32_t number) const;
    void call_gauge_callback(std::int32_t service);
    void update_element(std::size_t index);
    std::optional<std::uint32_t> failure_action(const ElementDecl& element) const;
    void update_needle(const ElementDecl& element, const Channels& channels, ElementState& state);
    void update_icon(const ElementDecl& element, const Channels& channels, ElementState& state);
    void update_text(std::size_t index, const Channels& channels, ElementState& state);
    char* hand_text_buffer(std::size_t index);
    void update_slider(const ElementDecl& element, const Channels& channels, ElementState& state);
    void update_moving_image(const ElementDecl& element, const Channels& channels, ElementState& state);
    void update_sprite(const ElementDecl& element, const Channels& channels, ElementState& state);
    double value_of(const Channel& channel, ElementHeader* header);
    void refresh(TokenVar& var);
    std::uint32_t dispatch(const MouseAreaDecl& area, std::uint32_t mouse_flags, int held_repeats);
    std::string format_tooltip(const MouseAreaDecl& area);

    Module* module_;
    const GaugeDecl* decl_;
    HostServices* services_;
    std::vector<ElementState> states_;
    std::uint32_t element_in_update_ = 0;  // names the element whose callback faults
    bool at_rest_ = false;                 // the element in update shows the value 0 (a failure)
    // The buffer the host hands each text element (by element index), with room to spare
    // so that an overlong text is caught rather than written past the end. The elements
    // keep the buffers' addresses, so a buffer never moves while its gauge lives.
    using TextBuffer = std::array<char, 256>;
    std::vector<std::unique_ptr<TextBuffer>> text_buffers_;
};

// The needle angle for a value on a table (bearings from the pivot to each point, joined
// along the shorter arc, so a table may sweep more than a turn); values beyond either
// end hold at that end.
double table_angle(const std::vector<NonlinearityPoint>& table, PixelPoint pivot, double value);

// Where the host puts a moving part for the module's number (pixels, or degrees of a
// sprite's turn): a number that is no number leaves the part where it last stood (at
// rest before its first update); the rest hold within far_shift, finite and far past any
// gauge, so drawing need not meet an infinity. The module's number itself stays as it is.
inline constexpr double far_shift = 1e6;
double drawn_shift(double shift, double previous);

// The message-insert syntax: %N!d!, %N!s!, %N (a string), %% (a percent sign).
struct InsertArgument {
    std::int64_t number = 0;
    std::string text;
};
std::string format_message_inserts(const std::string& format, const std::vector<InsertArgument>& arguments);

}  // namespace host
