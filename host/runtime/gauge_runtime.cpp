/*
 * Runs one gauge that a loaded module declares. It calls the module's gauge callback and its
 * element, mouse and tooltip callbacks through Module::call, each with a call site that names it,
 * and turns the returned values into a drawn ElementState per element. The constructor hands each
 * text element its buffer first. start sends the two start services, and update calls the gauge
 * callback and then every element in declaration order. While an element updates,
 * element_in_update_ and at_rest_ hold its index and failure action, which value_of reads. Mouse
 * input goes to child areas by index or by point, and tooltips come from parent areas and their
 * tooltip records.
 */
#include "host/runtime/gauge_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/formats/host_error.h"

namespace host {

// A NaN keeps the previous drawn position, and anything else is clamped to plus or minus
// far_shift.
double drawn_shift(double shift, double previous) {
    if (std::isnan(shift)) return previous;
    return std::clamp(shift, -far_shift, far_shift);
}

// Bearings are degrees from the pivot to each table point, measured with y as drawn. The table's
// values may rise or fall.
double table_angle(const std::vector<NonlinearityPoint>& table, PixelPoint pivot, double value) {
    if (table.empty()) return 0;
    auto bearing = [&](const NonlinearityPoint& p) {
        return std::atan2(double(p.y) - pivot.y, double(p.x) - pivot.x) * 180.0 / M_PI;
    };
    // Unwrapped bearings: each step takes the shorter arc from its neighbour.
    std::vector<double> angles{bearing(table[0])};
    // Unwrapping keeps steps continuous: bearings 170 and then -170 give a step of -340, which
    // becomes +20. The second angle is then 190, so the needle passes through 180 rather than
    // swinging back through 0.
    for (std::size_t i = 1; i < table.size(); ++i) {
        double step = bearing(table[i]) - bearing(table[i - 1]);
        while (step > 180.0) step -= 360.0;
        while (step <= -180.0) step += 360.0;
        angles.push_back(angles.back() + step);
    }
    const bool descending = table.back().value < table.front().value;
    const double low = descending ? table.back().value : table.front().value;
    const double high = descending ? table.front().value : table.back().value;
    // A NaN shows the first entry, and values past either end hold at that end.
    if (std::isnan(value)) value = table.front().value;
    value = std::clamp(value, low, high);
    // Interpolates linearly in the first segment that holds the value. With values 0 and 100 at
    // angles 0 and 90, a value of 25 gives 22.5. A segment whose two values are equal gives its
    // first angle.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        const double a = table[i].value, b = table[i + 1].value;
        if (value < std::min(a, b) || value > std::max(a, b)) continue;
        const double t = a == b ? 0.0 : (value - a) / (b - a);
        return angles[i] + t * (angles[i + 1] - angles[i]);
    }
    return angles.back();
}

// "%%" gives a percent sign, and "%N" inserts argument N as text. "%N!d!" or "%N!i!" inserts its
// number instead, so "%1!d! ft" with 250 gives "250 ft".
std::string format_message_inserts(const std::string& format, const std::vector<InsertArgument>& arguments) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t number = 0;
        // Digits stop being read once the number reaches 100, so "%1234" reads argument 123 and
        // leaves "4" as plain text. This bounds the number.
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && number < 100)
            number = number * 10 + static_cast<std::size_t>(format[j++] - '0');
        // A "%" with no digits after it, "%0", or an argument past the end all throw.
        if (j == i + 1 || number == 0 || number > arguments.size())
            throw HostError("tooltip format \"" + format + "\" has an insert without its argument");
        std::string kind = "s";
        if (j < format.size() && format[j] == '!') {
            const std::size_t end = format.find('!', j + 1);
            if (end == std::string::npos) throw HostError("tooltip format \"" + format + "\" has an unclosed insert");
            kind = format.substr(j + 1, end - j - 1);
            j = end + 1;
        }
        const InsertArgument& argument = arguments[number - 1];
        if (kind == "d" || kind == "i") out += std::to_string(argument.number);
        else if (kind == "s") out += argument.text;
        else throw HostError("tooltip format \"" + format + "\" has an unknown insert !" + kind + "!");
        // Steps back one, since the loop's ++i then lands on the first character after the insert.
        i = j - 1;
    }
    return out;
}

// One state and one buffer slot per element, by index. String elements get their buffer now,
// before any module callback runs.
Gauge::Gauge(Module& module, const GaugeDecl& declaration, HostServices& services)
    : module_(&module),
      decl_(&declaration),
      services_(&services),
      states_(declaration.elements.size()),
      text_buffers_(declaration.elements.size()) {
    for (std::size_t i = 0; i < declaration.elements.size(); ++i)
        if (declaration.elements[i].kind == ElementKind::string) hand_text_buffer(i);
}

Gauge::Gauge(Module& module, std::string_view name, HostServices& services)
    : Gauge(module, module.gauge(name), services) {}

ModuleCallSite Gauge::site(const char* callback, const char* numbered, std::uint32_t number) const {
    return {.gauge = &decl_->name, .callback = callback, .numbered = numbered, .number = number};
}

// Every gauge service is sent as the header, the service id and 0.
void Gauge::call_gauge_callback(std::int32_t service) {
    module_->call(site("gauge callback", "service", static_cast<std::uint32_t>(service)),
                  [&] { decl_->callback(decl_->header, service, 0); });
}

// Sends gauge_start_2 and then gauge_start_4, and does nothing for a gauge without a callback or
// one that has stopped.
void Gauge::start() {
    if (decl_->callback == nullptr || stopped()) return;
    call_gauge_callback(service_id::gauge_start_2);
    call_gauge_callback(service_id::gauge_start_4);
}

void Gauge::update() {
    if (stopped()) return;
    // The gauge callback runs before the elements, so they see whatever it changed on this update.
    if (decl_->callback != nullptr) call_gauge_callback(service_id::update);
    for (std::size_t i = 0; i < states_.size(); ++i) update_element(i);
}

void Gauge::refresh(TokenVar& var) {
    // Token 0 stands for no token, which is left unfilled.
    if (var.token != 0) services_->tokens.fill(var);
}

namespace {
double token_value(const TokenVar& var) {
    // Integer tokens are read from the integer member of the value.
    return TokenStore::is_integer_token(var.token) ? var.value.integer : var.value.number;
}
}  // namespace

// A channel's value: its callback's, or without one its token's, or 0. An element at rest
// shows 0, its callback still called as ever.
double Gauge::value_of(const Channel& channel, ElementHeader* header) {
    double value = 0;
    // element_in_update_ names the element in the call site if the callback fails.
    if (channel.callback != nullptr)
        value = module_->call(site("element callback", "element", element_in_update_),
                              [&] { return channel.callback(header); });
    else if (channel.token_var->token != 0)
        value = token_value(*channel.token_var);
    // The callback runs even at rest, so whatever else it does still happens. Only the value shown
    // is forced to 0.
    return at_rest_ ? 0 : value;
}

// The action of the element's first failure record whose failure is in effect on this
// gauge, among the actions this host knows.
std::optional<std::uint32_t> Gauge::failure_action(const ElementDecl& element) const {
    // Skips the scan when the element has no records or nothing is in effect anywhere.
    if (element.failures.empty() || !services_->failures.any_in_effect()) return std::nullopt;
    for (const FailureRecord& record : element.failures) {
        // An unknown action is passed over, so a later record with a known action can still
        // decide.
        const bool known = record.action == failure_action::blank || record.action == failure_action::held ||
                           record.action == failure_action::at_rest;
        if (known && services_->failures.in_effect(decl_->name, record.key)) return record.action;
    }
    return std::nullopt;
}

// Every token of the element first, then its callbacks channel by channel, then the
// drawn state its kind makes of the values, as a failure in effect leaves it.
void Gauge::update_element(std::size_t index) {
    const ElementDecl& element = decl_->elements[index];
    element_in_update_ = static_cast<std::uint32_t>(index);
    const Channels channels = element_kind(element.kind).channels(element.header);
    // All of the element's tokens are refreshed before any of its callbacks run.
    for (const Channel& channel : channels) refresh(*channel.token_var);
    ElementState& state = states_[index];
    const std::optional<std::uint32_t> action = failure_action(element);
    // A held element's module is called as ever; what it shows stays.
    std::optional<ElementState> held;
    // The state is taken before this update and put back after it, so the module still runs but
    // the picture stays. An element not yet updated has nothing to keep, so it shows this update,
    // and that update is what it keeps afterwards.
    if (action == failure_action::held && state.updated) held = state;
    // Blank and at rest both make value_of give 0. Both also clear the text below, so a blank text
    // shows nothing and other kinds come to rest.
    at_rest_ = action == failure_action::at_rest || action == failure_action::blank;
    switch (element.kind) {
    case ElementKind::static_image: break;
    case ElementKind::needle: update_needle(element, channels, state); break;
    case ElementKind::icon: update_icon(element, channels, state); break;
    case ElementKind::string: update_text(index, channels, state); break;
    case ElementKind::slider: update_slider(element, channels, state); break;
    case ElementKind::moving_image: update_moving_image(element, channels, state); break;
    case ElementKind::sprite: update_sprite(element, channels, state); break;
    }
    if (at_rest_) state.text.clear();
    // Cleared here so the next element does not inherit this element's action.
    at_rest_ = false;
    if (held) state = *held;
    // Set even when held, so a held element counts as updated from then on.
    state.updated = true;
}

// The angle from the table, or the value itself without one; after the first update
// the needle turns at most its limit per update.
void Gauge::update_needle(const ElementDecl& element, const Channels& channels, ElementState& state) {
    state.value = value_of(channels[0], element.header);
    // Without a table, the value is used as degrees.
    double target = element.nonlinearity.empty() ? state.value
                                                 : table_angle(element.nonlinearity, element.header->position, state.value);
    if (!std::isfinite(target)) target = 0;
    const double limit = element_as<NeedleElement>(element.header).max_degrees_per_update;
    // The first update jumps straight to the target. After that, with a previous angle of 10 and a
    // limit of 5, a target of 30 gives 15.
    if (state.updated && limit > 0) target = std::clamp(target, state.angle - limit, state.angle + limit);
    state.angle = target;
}

void Gauge::update_icon(const ElementDecl& element, const Channels& channels, ElementState& state) {
    state.value = value_of(channels[0], element.header);
    // A sum beyond 32 bits names no bitmap; it holds at the end of the range.
    state.shown_bitmap = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{element.header->bitmap_id} + truncate_to_int32(state.value), INT32_MIN, INT32_MAX));
}

// The host hands a text element its buffer before the first callback. It hands it again
// before every update, so that two objects of one gauge each have the text they asked for
// and neither writes into a buffer the other has freed.
char* Gauge::hand_text_buffer(std::size_t index) {
    // The buffer is allocated once and reused, and the element's text pointer is set again on
    // every call.
    std::unique_ptr<TextBuffer>& buffer = text_buffers_[index];
    if (!buffer) buffer = std::make_unique<TextBuffer>();
    element_as<StringElement>(decl_->elements[index].header).text = buffer->data();
    return buffer->data();
}

// The callback fills the buffer the host handed in; a text without its NUL, or a text
// pointer turned elsewhere, is the module's fault, not something to read.
void Gauge::update_text(std::size_t index, const Channels& channels, ElementState& state) {
    ElementHeader* header = decl_->elements[index].header;
    // The buffer is handed over before the callback, which is expected to write into it.
    const char* buffer = hand_text_buffer(index);
    state.value = value_of(channels[0], header);
    auto fault = [&](const char* what) {
        return HostError(module_->path() + ": gauge '" + decl_->name + "': text element " + std::to_string(index) + " " +
                         what);
    };
    if (element_as<StringElement>(header).text != buffer) throw fault("turned its text pointer away from the host's buffer");
    // A length equal to the buffer's size means no NUL was found in it.
    const std::size_t length = strnlen(buffer, TextBuffer{}.size());
    if (length == TextBuffer{}.size()) throw fault("wrote no NUL within its buffer");
    state.text.assign(buffer, length);
}

void Gauge::update_slider(const ElementDecl& element, const Channels& channels, ElementState& state) {
    const auto& slider = element_as<SliderElement>(element.header);
    state.value = value_of(channels[0], element.header);
    state.y_value = value_of(channels[1], element.header);
    // The position is the value times its scale, held through drawn_shift for NaN and range.
    state.x_shift = drawn_shift(state.value * slider.x_scale, state.x_shift);
    state.y_shift = drawn_shift(state.y_value * slider.y_scale, state.y_shift);
}

void Gauge::update_moving_image(const ElementDecl& element, const Channels& channels, ElementState& state) {
    const auto& image = element_as<MovingImageElement>(element.header);
    state.value = value_of(channels[0], element.header);
    state.y_value = value_of(channels[1], element.header);
    // How far the image has moved behind its window, from 0 at min to 1 at max.
    auto travel = [](double v, double min, double max) {
        if (min == max || std::isnan(v)) return 0.0;
        return std::clamp((v - min) / (max - min), 0.0, 1.0);
    };
    state.x_shift = travel(state.value, image.x_min, image.x_max);
    state.y_shift = travel(state.y_value, image.y_min, image.y_max);
}

void Gauge::update_sprite(const ElementDecl& element, const Channels& channels, ElementState& state) {
    const auto& sprite = element_as<SpriteElement>(element.header);
    state.value = value_of(channels[0], element.header);
    state.y_value = value_of(channels[1], element.header);
    state.rotation_value = value_of(channels[2], element.header);
    state.x_shift = drawn_shift(state.value * sprite.x_scale, state.x_shift);
    state.y_shift = drawn_shift(state.y_value * sprite.y_scale, state.y_shift);
    // The rotation also goes through drawn_shift, so a NaN keeps the last angle.
    state.angle = drawn_shift(state.rotation_value * sprite.rotation_scale, state.angle);
}

std::size_t Gauge::child_area_count() const {
    return static_cast<std::size_t>(std::count_if(decl_->mouse_areas.begin(), decl_->mouse_areas.end(),
                                                  [](const MouseAreaDecl& a) { return a.kind == MouseRectKind::child; }));
}

std::uint32_t Gauge::dispatch(const MouseAreaDecl& area, std::uint32_t mouse_flags, int held_repeats) {
    // The handler is given the centre of the box: x 10 with width 20 gives 20.
    const PixelPoint point{area.box.x + area.box.width / 2, area.box.y + area.box.height / 2};
    // Only areas with the repeat flag run again for held repeats, 1 + held_repeats times in all. A
    // negative count counts as 0.
    const int times = (area.mouse_flags & mouse_flag::repeat) != 0 ? 1 + std::max(0, held_repeats) : 1;
    std::uint32_t child = 0;
    // Counts the child areas before this one, so the call site names the same index that click()
    // takes.
    for (const MouseAreaDecl& a : decl_->mouse_areas) {
        if (&a == &area) break;
        if (a.kind == MouseRectKind::child) ++child;
    }
    std::uint32_t result = 0;
    for (int i = 0; i < times; ++i) {
        if (area.handler != nullptr)
            result = module_->call(site("mouse handler", "child area", child),
                                   [&] { return area.handler(&point, mouse_flags); });
        else services_->trigger_key_event(area.event_id, 0);
    }
    return result;
}

std::optional<std::uint32_t> Gauge::click(std::size_t child_area, std::uint32_t mouse_flags, int held_repeats) {
    if (stopped()) return std::nullopt;
    std::size_t n = 0;
    for (const MouseAreaDecl& area : decl_->mouse_areas) {
        if (area.kind != MouseRectKind::child) continue;
        if (n++ != child_area) continue;
        // Flags that share no bit with the area's flags do nothing, which is not an error. An
        // index past the last child area throws.
        if ((area.mouse_flags & mouse_flags) == 0) return std::nullopt;
        return dispatch(area, mouse_flags, held_repeats);
    }
    throw HostError("gauge '" + decl_->name + "' has no child area " + std::to_string(child_area));
}

namespace {
bool holds(const PixelBox& box, PixelPoint p) {
    // Edges on the right and bottom are exclusive. The sums are taken in 64 bits so that x + width
    // cannot overflow.
    if (box.width == 0 && box.height == 0 && box.x == 0 && box.y == 0) return true;  // the whole gauge
    return p.x >= box.x && p.y >= box.y && std::int64_t(p.x) < std::int64_t(box.x) + box.width &&
           std::int64_t(p.y) < std::int64_t(box.y) + box.height;
}
}  // namespace

const MouseAreaDecl* Gauge::child_area_at(PixelPoint point, std::uint32_t mouse_flags) const {
    // The first matching child area in declaration order takes the point.
    for (const MouseAreaDecl& area : decl_->mouse_areas)
        if (area.kind == MouseRectKind::child && (area.mouse_flags & mouse_flags) != 0 && holds(area.box, point))
            return &area;
    return nullptr;
}

std::optional<std::uint32_t> Gauge::click_at(PixelPoint point, std::uint32_t mouse_flags, int held_repeats) {
    if (stopped()) return std::nullopt;
    const MouseAreaDecl* area = child_area_at(point, mouse_flags);
    if (area == nullptr) return std::nullopt;
    return dispatch(*area, mouse_flags, held_repeats);
}

Tooltip Gauge::tooltip_at(PixelPoint point) {
    if (stopped()) return {};
    // The innermost parent area that holds the point speaks: its tooltip record if it has
    // one, else its help id.
    std::vector<bool> holding(decl_->mouse_areas.size(), false);
    int innermost = -1;
    for (std::size_t i = 0; i < decl_->mouse_areas.size(); ++i) {
        const MouseAreaDecl& area = decl_->mouse_areas[i];
        if (area.kind != MouseRectKind::parent) continue;
        // holding is filled in declaration order, so an area whose parent comes later in the list
        // counts as not holding the point.
        holding[i] = holds(area.box, point) && (area.parent == -1 || holding[area.parent]);
        // The greatest depth wins. Among areas of equal depth, the first one holding the point is
        // kept.
        if (holding[i] && (innermost == -1 || area.depth > decl_->mouse_areas[innermost].depth))
            innermost = static_cast<int>(i);
    }
    if (innermost == -1) return {};
    for (const MouseAreaDecl& area : decl_->mouse_areas)
        if (area.kind == MouseRectKind::tooltip && area.parent == innermost)
            return {.help_id = 0, .text = format_tooltip(area)};
    return {.help_id = decl_->mouse_areas[innermost].help_id, .text = std::nullopt};
}

std::vector<Tooltip> Gauge::parent_tooltips() {
    std::vector<Tooltip> shown;
    if (stopped()) return shown;
    // Gives one tooltip per parent area in declaration order, whatever the mouse is over.
    for (std::size_t i = 0; i < decl_->mouse_areas.size(); ++i) {
        const MouseAreaDecl& parent = decl_->mouse_areas[i];
        if (parent.kind != MouseRectKind::parent) continue;
        Tooltip tooltip{.help_id = parent.help_id, .text = std::nullopt};
        for (const MouseAreaDecl& area : decl_->mouse_areas)
            if (area.kind == MouseRectKind::tooltip && area.parent == static_cast<int>(i)) {
                tooltip = {.help_id = 0, .text = format_tooltip(area)};
                break;
            }
        shown.push_back(std::move(tooltip));
    }
    return shown;
}

std::string Gauge::format_tooltip(const MouseAreaDecl& area) {
    std::vector<InsertArgument> arguments;
    // Arguments are numbered from 1 in record order, which matches %1, %2 and so on in the format.
    for (TooltipArg* arg : area.tooltip_args) {
        refresh(arg->token_var);
        const double value = token_value(arg->token_var);
        const auto argument = static_cast<std::uint32_t>(arguments.size() + 1);
        InsertArgument inserted;
        if (arg->numeric_callback != nullptr) {
            inserted.number = truncate_to_int32(module_->call(site("tooltip callback", "argument", argument), [&] {
                return arg->numeric_callback(value, 0, area.record->action.tooltip_text, &arg->token_var, 0);
            }));
        } else {
            // Without a numeric callback, the token's value is truncated to an integer.
            inserted.number = truncate_to_int32(value);
        }
        if (arg->string_callback != nullptr) {
            const char* text = module_->call(site("tooltip text callback", "argument", argument), [&] {
                return arg->string_callback(value, 0, area.record->action.tooltip_text, &arg->token_var, 0);
            });
            // The returned pointer is read within the module's bounds, up to 1024 characters.
            inserted.text = read_module_string(
                text, module_->bounds(), 1024,
                module_->path() + ": gauge '" + decl_->name + "': tooltip text");
        } else {
            // Without a text callback, %N shows the number in decimal.
            inserted.text = std::to_string(inserted.number);
        }
        arguments.push_back(std::move(inserted));
    }
    try {
        return format_message_inserts(area.tooltip_text, arguments);
    } catch (const HostError& e) {
        // Formatting errors are thrown again with the module path and gauge name added.
        throw HostError(module_->path() + ": gauge '" + decl_->name + "': " + e.what());
    }
}

std::uint32_t Gauge::call_header_routine(int order, std::uint32_t argument) {
    const HeaderRoutines& r = decl_->header->header_routines;
    // Each routine must be non-null and lie inside the module's code. The check runs when the
    // lambda below is built, so it happens before Module::call.
    auto checked = [&](auto routine) {
        if (routine == nullptr || !module_->runs_code(reinterpret_cast<const void*>(routine)))
            throw HostError(module_->path() + ": gauge '" + decl_->name + "': header routine " + std::to_string(order) +
                            " lies outside the module's code");
        return routine;
    };
    const ModuleCallSite called = site("header routine", "number", static_cast<std::uint32_t>(order));
    switch (order) {
    // Orders 1 to 7 map to the header's routines in turn. Only orders 2 and 5 pass the argument
    // on.
    case 1: return module_->call(called, [&, f = checked(r.service_60)] { return f(); });
    case 2: return module_->call(called, [&, f = checked(r.service_64)] { return f(argument); });
    case 3: return module_->call(called, [&, f = checked(r.service_68)] { return f(); });
    case 4: return module_->call(called, [&, f = checked(r.service_6c)] { return f(); });
    case 5: return module_->call(called, [&, f = checked(r.service_70)] { return f(argument); });
    case 6: return module_->call(called, [&, f = checked(r.service_74)] { return f(); });
    case 7: return module_->call(called, [&, f = checked(r.service_7c)] { return f(); });
    default: throw HostError("there is no header routine " + std::to_string(order));
    }
}

}  // namespace host
