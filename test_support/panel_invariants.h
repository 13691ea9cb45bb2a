#pragma once
// What the gauges of both modules promise whatever the host hands them, checked after
// every update: each dial's reading within its limits, icons on an image they have, texts
// within their windows, needles and moving parts drawn at finite places, and handlers
// answering as their module does. And what they promise once the host is sane again:
// after any sequence of wild values, a stretch of normal ones brings every dial back
// into its normal reading. The callback fuzzer and the soak both stand on these checks;
// a broken promise prints what broke and aborts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/runtime/gauge_runtime.h"
#include "host/modules/module.h"

namespace panel_invariants {

enum class Channel { value, y_value, rotation };  // the first (or horizontal), the vertical, a sprite's turn

enum class Reading {
    number,         // never NaN
    whole,          // a whole number, never NaN
    number_or_nan,  // the gauge limits with plain comparisons, which NaN passes unchanged
};

// When a limit holds. The main panel clock takes its time of day from the host's hours
// and minutes at start (service id 4); its hands stay on the dial when those were a time
// of day: whole hours 0 to 23 and whole minutes 0 to 59.
enum class Condition { always, clock_set_to_a_time_of_day };

// One channel of one element (tree order, root 0) and the range its reading stays in.
struct Limit {
    std::string_view gauge;
    std::size_t element;
    Channel channel;
    double low;
    double high;
    Reading reading = Reading::number;
    Condition condition = Condition::always;
};

inline constexpr double unbounded = std::numeric_limits<double>::infinity();
inline constexpr double int32_low = -2147483648.0;
inline constexpr double int32_high = 2147483647.0;

// The main panel. Readings that no limit holds (the throttle, propeller and flap levers'
// travel, the engine speed needle, the altimeter hands, the attitude card) are left out.
inline constexpr Limit mainpanel_limits[] = {
    // Engine controls: the module's own knob positions.
    {"Smes", 1, Channel::value, -31, 30, Reading::whole},        // mixture 0 ... 16383
    {"Vetrani", 1, Channel::y_value, 0, 100 * 0.55},             // ventilation 0 ... 100
    {"Pumpa", 1, Channel::y_value, 0, 30, Reading::whole},       // handle drawn from 30 back to 0
    // Airframe controls.
    {"Brzda", 1, Channel::y_value, 0, 35, Reading::whole},
    {"Klapky", 1, Channel::value, 0, 0},
    {"Vyvazeni", 1, Channel::value, 0, 0},
    {"Vyvazeni", 1, Channel::y_value, -10, 10},
    {"Smerove_vyvazeni", 1, Channel::value, -10, 10},
    {"Smerove_vyvazeni", 1, Channel::y_value, 0, 0},
    // Engine and fuel instruments; the electric ones read 0 without power.
    {"Boost", 1, Channel::value, 0, 160, Reading::number_or_nan},
    {"Teplota_hlav", 1, Channel::value, -30, 300, Reading::number_or_nan},
    {"Teplota_Tlak", 1, Channel::value, 0, 10, Reading::number_or_nan},   // oil pressure
    {"Teplota_Tlak", 2, Channel::value, 0, 50, Reading::number_or_nan},   // fuel pressure, the hand pump's share in it
    {"Teplota_Tlak", 3, Channel::value, 0, 150, Reading::number_or_nan},  // oil temperature
    {"Palivomer", 1, Channel::value, 0, 50, Reading::number_or_nan},      // lower scales: the first 50 litres
    {"Palivomer", 2, Channel::value, 0, 50, Reading::number_or_nan},
    {"Palivomer", 3, Channel::value, 0, 60, Reading::number_or_nan},      // upper scales: above 60 litres
    {"Palivomer", 4, Channel::value, 0, 60, Reading::number_or_nan},
    {"Nadrze", 1, Channel::value, -55, 55, Reading::whole},               // the four marks
    {"VAmetr", 1, Channel::value, -60, 20, Reading::number_or_nan},       // ammeter
    {"VAmetr", 2, Channel::value, 0, 40, Reading::number_or_nan},         // voltmeter
    // Pressure instruments.
    {"Rychlomer", 1, Channel::value, 0, 400, Reading::number_or_nan},
    {"Vario", 1, Channel::value, -30, 30, Reading::number_or_nan},
    // G-meter: the peaks follow the limited reading, so a NaN reaches neither.
    {"Gmetr", 2, Channel::value, -5, 10},
    {"Gmetr", 3, Channel::value, -5, 10},
    {"Gmetr", 4, Channel::value, -5, 10, Reading::number_or_nan},
    // Clock: time of day 0 ... 86400, timer 0 ... 43200, chronometer 0 ... 1800 seconds.
    {"Hodiny", 3, Channel::value, -90, 270},  // chronometer minutes
    {"Hodiny", 4, Channel::value, -90, 270},  // timer hours
    {"Hodiny", 5, Channel::value, -90, 264},  // timer minutes
    {"Hodiny", 6, Channel::value, -90, 630, Reading::number, Condition::clock_set_to_a_time_of_day},  // hour hand
    {"Hodiny", 7, Channel::value, -90, 264, Reading::whole, Condition::clock_set_to_a_time_of_day},  // minute hand
    {"Hodiny", 7, Channel::value, -444, 264, Reading::whole},  // whatever time the host gave
    {"Hodiny", 8, Channel::value, -90, 264},  // chronometer sweep seconds
    // Gyros: the course index only ever steps by one degree; the heading pointer follows
    // whatever whole headings the host gives.
    {"Gyrokompas", 2, Channel::value, 0, 359, Reading::whole},
    {"Gyrokompas", 3, Channel::value, int32_low, int32_high, Reading::whole},
    {"Horizont", 3, Channel::value, -43, 43, Reading::number_or_nan},          // ball across
    {"Horizont", 3, Channel::y_value, -unbounded, 0, Reading::number_or_nan},  // ball only rises
    {"Horizont", 4, Channel::y_value, -40, 40, Reading::whole},                // miniature aircraft
    {"Zatackomer", 1, Channel::y_value, -unbounded, 0, Reading::number_or_nan},
    {"Zatackomer", 2, Channel::value, -35, 35, Reading::number_or_nan},
    {"Kompas", 1, Channel::value, 0, 360, Reading::number_or_nan},
    {"Kompas", 1, Channel::y_value, 1, 1},
    // Radio knobs turn 18 degrees a click for good; the texts return the frequency's integer.
    {"Radio", 1, Channel::value, int32_low, int32_high, Reading::whole},
    {"Radio", 2, Channel::value, int32_low, int32_high, Reading::whole},
    {"Radio", 4, Channel::value, 0, 4294967295.0, Reading::whole},
    {"Radio", 5, Channel::value, 0, 4294967295.0, Reading::whole},
    {"Odpovidac", 1, Channel::value, 1, 1},
    {"Odpovidac", 2, Channel::value, 1, 1},
    {"Odpovidac", 3, Channel::value, 1, 1},
    {"Odpovidac", 4, Channel::value, 1, 1},
};

// A host gone sane again: every token either module reads at a value of a cruise with
// the engine at 2400 rev/min, power on and the radio tuned.
struct NormalToken {
    std::uint32_t token;
    double value;
};
inline constexpr NormalToken normal_tokens[] = {
    {3, 10},      {4, 25},      {5, 30},      {10, 1},      {13, 1},      {14, 1},      {23, 0x2250},
    {38, 0x7000}, {61, 97},     {65, 512},    {69, 10},     {70, 300},    {74, 4000},   {75, 1013},
    {78, -3},     {80, 12},     {83, 250},    {84, 250},    {128, 12000}, {129, 14000}, {132, 1},
    {136, 9375},  {146, 356},   {147, 9362},  {148, 14000}, {152, 30488}, {154, 16384}, {291, 6000000},
    {292, 20},    {297, 5000000}, {298, 20},  {303, 12},    {304, 14},    {307, 1},     {323, 100},
    {328, 4000},  {335, 1},     {351, 100},   {363, 1},     {364, 1},     {368, 1},     {369, 1},
    {390, 2400},  {415, 816},   {416, 617},   {418, 10443}, {425, 1000},  {557, 37530}, {612, 10},
    {619, 1},     {740, 1},     {750, 4},     {753, 28},    {754, 22},    {755, 1},     {783, 3},
    {787, -4},    {855, 270},
};
inline void set_normal_tokens(host::TokenStore& tokens) {
    for (const NormalToken& normal : normal_tokens) tokens.set(normal.token, normal.value);
}

// Updates enough for the slowest needle to come back: the voltmeter, 0.3 V an update,
// from the farthest it holds (100 V) to the bus's 28 V.
inline constexpr int recovery_updates = 300;

// Once the tokens are normal again and recovery_updates have passed, these hold too,
// besides every limit above, now without NaN.
// Each caught a dial that once stayed wrong for good after a single wild value.
inline constexpr Limit mainpanel_recovered[] = {
    {"VAmetr", 2, Channel::value, 0, 30},                  // the bus reads 28 V, not full scale
    {"Gyrokompas", 3, Channel::value, 0, 359, Reading::whole},
    {"Horizont", 1, Channel::y_value, -1e6, 1e6},           // the card: pitch and bank held or followed
    {"Horizont", 1, Channel::rotation, -1e6, 1e6},
    {"Plyn", 1, Channel::y_value, 0, 95},                   // the levers within their travel
    {"Vrtule", 1, Channel::y_value, 0, 44},
    {"Klapky", 1, Channel::y_value, 0, 16383 * 0.0106818},
};
inline constexpr Limit classicgauges_recovered[] = {
    {"att", 1, Channel::rotation, -1e6, 1e6},
};

// The host switches' levers show the host's token as it stands.
inline constexpr std::string_view mainpanel_icons_showing_token[] = {
    "Spinac_strobelight", "Spinac_taxilight", "Spinac_baterie", "Spinac_generator", "Spinac_pristroje",
};

// The classic module: every needle of its clamped conversions rests on the low stop for
// NaN. The altimeter, the gyro pointers and the attitude card's bank are not limited.
inline constexpr Limit classicgauges_limits[] = {
    {"rpm", 1, Channel::value, 0, 3700},
    {"asilark", 1, Channel::value, 0, 400},
    {"asikite", 1, Channel::value, 0, 400},
    {"vsi", 1, Channel::value, -30, 30},
    {"boost", 1, Channel::value, 0.3, 1.5},
    {"cht", 1, Channel::value, -30, 300},
    {"tri", 1, Channel::value, -0.5, 0},  // fuel pressure, negated
    {"tri", 2, Channel::value, 0, 10},
    {"tri", 3, Channel::value, 0, 150},
    {"fuel", 1, Channel::value, 0, 50},
    {"fuel", 2, Channel::value, 0, 50},
    {"fuel", 3, Channel::value, -50, 0},
    {"fuel", 4, Channel::value, -50, 0},
    {"vai", 1, Channel::value, -60, 20},
    {"vai", 2, Channel::value, 0, 40},
    {"att", 1, Channel::y_value, -45, 45},
    {"att", 2, Channel::value, -45, 45},
    {"att", 3, Channel::y_value, -unbounded, 0, Reading::number_or_nan},
    // Clock: the stopwatch reading is never negative; the time of day's minutes and
    // seconds keep the sign of the host's time. The hands turn by fractions of a turn, so
    // their angles are whole only up to rounding.
    {"clock", 3, Channel::value, 0, 17895690},  // stopwatch hours, 30 per hour
    {"clock", 4, Channel::value, 0, 354},
    {"clock", 5, Channel::value, 0, 708},
    {"clock", 6, Channel::value, -17895690, 17895690},
    {"clock", 7, Channel::value, -354, 354},
    {"clock", 8, Channel::value, -354, 354},
    // Radio: from four packed digits of 0 to 15 each.
    {"radio", 1, Channel::value, 0, 540},
    {"radio", 2, Channel::value, 0, 540},
    {"radio", 3, Channel::y_value, -18, 147, Reading::whole},
    {"radio", 4, Channel::y_value, 0, 15, Reading::whole},
    {"radio", 5, Channel::y_value, 0, 6, Reading::whole},
};

// A text callback must end its text within char_count characters and write nothing past
// that NUL; the bytes after it are filled with this before each update and checked after.
inline constexpr char text_canary = '\xA5';
inline constexpr std::size_t text_guard_bytes = 16;

[[noreturn]] inline void broken(const host::Gauge& gauge, const std::string& what) {
    std::fprintf(stderr, "invariant broken: gauge '%s': %s\n", gauge.declaration().name.c_str(), what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline std::string number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

class PanelChecker {
public:
    // The rules of every gauge of a module; a limit that names no such element is a
    // mistake in the table.
    void add_module(const host::Module& module, std::span<const Limit> limits,
                    std::span<const std::string_view> icons_showing_token, std::uint32_t handler_result,
                    std::span<const Limit> recovered = {}) {
        for (const host::GaugeDecl& gauge : module.declarations().gauges)
            rules_[&gauge] = {.handler_result = handler_result};
        for (const Limit& limit : limits) {
            rules_[checked_gauge(module, limit)].limits.push_back(limit);
            if (limit.condition == Condition::clock_set_to_a_time_of_day)
                rules_[checked_gauge(module, limit)].takes_host_time = true;
        }
        for (const Limit& limit : recovered) rules_[checked_gauge(module, limit)].recovered.push_back(limit);
        for (std::string_view name : icons_showing_token) {
            const host::GaugeDecl* gauge = module.declarations().find_gauge(name);
            if (gauge == nullptr) {
                std::fprintf(stderr, "icon table: no gauge %s\n", std::string(name).c_str());
                std::abort();
            }
            rules_[gauge].icons_show_token = true;
        }
    }

    // Call after each call of a gauge callback (Gauge::start makes two): the clock that
    // takes the host's time at service id 4 keeps to its dial if that was a time of day.
    void after_gauge_service(const host::Gauge& gauge, std::int32_t service, const host::TokenStore& tokens) {
        Rules& rules = rules_.at(&gauge.declaration());
        if (!rules.takes_host_time || service != service_id::gauge_start_4) return;
        auto whole_within = [](double v, double high) { return v >= 0 && v <= high && v == std::trunc(v); };
        rules.clock_on_a_time_of_day = whole_within(tokens.get(3), 23) && whole_within(tokens.get(4), 59);
    }

    // The modules are as loaded again.
    void forget_state() {
        for (auto& [gauge, rules] : rules_) rules.clock_on_a_time_of_day = true;
    }

    void before_update(const host::Gauge& gauge) const {
        for (const host::ElementDecl& element : gauge.declaration().elements) {
            if (element.kind != ElementKind::string) continue;
            const StringElement& text = element_as<StringElement>(element.header);
            for (std::size_t i = 0; i < text.char_count + 1 + text_guard_bytes; ++i) text.text[i] = text_canary;
        }
    }

    void after_update(const host::Gauge& gauge, const host::TokenStore& tokens) const {
        const Rules& rules = rules_for(gauge);
        const host::GaugeDecl& decl = gauge.declaration();
        for (std::size_t i = 0; i < decl.elements.size(); ++i) {
            const host::ElementDecl& element = decl.elements[i];
            const host::ElementState& state = gauge.element(i);
            switch (element.kind) {
            case ElementKind::needle:
                if (!std::isfinite(state.angle))
                    broken(gauge, "needle " + std::to_string(i) + " drawn at " + number_text(state.angle));
                break;
            case ElementKind::icon: check_icon(gauge, i, rules.icons_show_token, tokens); break;
            case ElementKind::string: check_text(gauge, i); break;
            case ElementKind::slider: {
                const auto& slider = element_as<SliderElement>(element.header);
                check_shift(gauge, i, "x", state.value * slider.x_scale, state.x_shift);
                check_shift(gauge, i, "y", state.y_value * slider.y_scale, state.y_shift);
                break;
            }
            case ElementKind::sprite: {
                const auto& sprite = element_as<SpriteElement>(element.header);
                check_shift(gauge, i, "x", state.value * sprite.x_scale, state.x_shift);
                check_shift(gauge, i, "y", state.y_value * sprite.y_scale, state.y_shift);
                check_shift(gauge, i, "turn", state.rotation_value * sprite.rotation_scale, state.angle);
                break;
            }
            default: break;
            }
        }
        for (const Limit& limit : rules.limits)
            if (limit.condition == Condition::always || rules.clock_on_a_time_of_day) check_limit(gauge, limit);
    }

    // After a stretch of normal tokens and updates: every limit holds, with no NaN left,
    // and so do the limits of the dials' normal readings.
    void check_recovered(const host::Gauge& gauge) const {
        const Rules& rules = rules_for(gauge);
        for (Limit limit : rules.limits) {
            if (limit.condition != Condition::always && !rules.clock_on_a_time_of_day) continue;
            if (limit.reading == Reading::number_or_nan) limit.reading = Reading::number;
            check_limit(gauge, limit, " after a stretch of normal values");
        }
        for (const Limit& limit : rules.recovered) check_limit(gauge, limit, " after a stretch of normal values");
    }

    // A handler's answer to a click: 1 from every main panel handler, 0 from the classic ones.
    void after_handler(const host::Gauge& gauge, std::uint32_t result) const {
        const std::uint32_t expected = rules_for(gauge).handler_result;
        if (result != expected)
            broken(gauge, "a mouse handler returned " + std::to_string(result) + ", not " + std::to_string(expected));
    }

private:
    struct Rules {
        std::uint32_t handler_result = 0;
        bool icons_show_token = false;
        bool takes_host_time = false;
        bool clock_on_a_time_of_day = true;  // at load the clock reads 0
        std::vector<Limit> limits;
        std::vector<Limit> recovered;
    };

    // A limit that names no such element is a mistake in the table.
    static const host::GaugeDecl* checked_gauge(const host::Module& module, const Limit& limit) {
        const host::GaugeDecl* gauge = module.declarations().find_gauge(limit.gauge);
        if (gauge == nullptr || limit.element >= gauge->elements.size() ||
            !has_channel(gauge->elements[limit.element].kind, limit.channel)) {
            std::fprintf(stderr, "limit table: %s has no element %zu with that channel\n",
                         std::string(limit.gauge).c_str(), limit.element);
            std::abort();
        }
        return gauge;
    }

    // Where the host draws a moving part: finite, within host::far_shift, and just the
    // module's number times the scale wherever that is a number within reach.
    static void check_shift(const host::Gauge& gauge, std::size_t index, const char* axis, double scaled,
                            double shift) {
        const bool sound = std::isfinite(shift) && std::fabs(shift) <= host::far_shift &&
                           (std::isnan(scaled) || shift == std::clamp(scaled, -host::far_shift, host::far_shift));
        if (!sound)
            broken(gauge, "element " + std::to_string(index) + " " + axis + " drawn at " + number_text(shift) +
                              " for " + number_text(scaled));
    }

    const Rules& rules_for(const host::Gauge& gauge) const {
        auto found = rules_.find(&gauge.declaration());
        if (found == rules_.end()) broken(gauge, "not of a module the checker knows");
        return found->second;
    }

    static bool has_channel(ElementKind kind, Channel channel) {
        switch (channel) {
        case Channel::value: return kind != ElementKind::static_image;
        case Channel::y_value:
            return kind == ElementKind::slider || kind == ElementKind::moving_image || kind == ElementKind::sprite;
        case Channel::rotation: return kind == ElementKind::sprite;
        }
        return false;
    }

    static double reading(const host::ElementState& state, Channel channel) {
        switch (channel) {
        case Channel::value: return state.value;
        case Channel::y_value: return state.y_value;
        case Channel::rotation: return state.rotation_value;
        }
        return 0;
    }

    static void check_limit(const host::Gauge& gauge, const Limit& limit, const std::string& when = "") {
        const double v = reading(gauge.element(limit.element), limit.channel);
        if (std::isnan(v) && limit.reading == Reading::number_or_nan) return;
        const bool inside = v >= limit.low && v <= limit.high;
        const bool whole_enough = limit.reading != Reading::whole || v == std::trunc(v);
        if (!inside || !whole_enough)
            broken(gauge, "element " + std::to_string(limit.element) + " reads " + number_text(v) + ", outside [" +
                              number_text(limit.low) + ", " + number_text(limit.high) + "]" +
                              (limit.reading == Reading::whole ? " or not whole" : "") + when);
    }

    // An icon shows one of its images, or for a host switch the host's own token value.
    static void check_icon(const host::Gauge& gauge, std::size_t index, bool shows_token,
                           const host::TokenStore& tokens) {
        const IconElement& icon = element_as<IconElement>(gauge.declaration().elements[index].header);
        const double v = gauge.element(index).value;
        if (shows_token && icon.callback != nullptr) {
            const double token = tokens.get(icon.token_var.token);
            if (!(v == token || (std::isnan(v) && std::isnan(token))))
                broken(gauge, "icon " + std::to_string(index) + " shows " + number_text(v) + " for token value " +
                                  number_text(token));
            return;
        }
        if (!(v >= 0 && v < icon.icon_count && v == std::trunc(v)))
            broken(gauge, "icon " + std::to_string(index) + " shows image " + number_text(v) + " of " +
                              std::to_string(icon.icon_count));
    }

    static void check_text(const host::Gauge& gauge, std::size_t index) {
        const StringElement& element = element_as<StringElement>(gauge.declaration().elements[index].header);
        const std::size_t count = element.char_count;
        std::size_t length = 0;
        while (length <= count && element.text[length] != '\0') ++length;
        if (length > count) broken(gauge, "text " + std::to_string(index) + " has no NUL within its characters");
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(element.text[i]);
            if (c < 0x20 || c > 0x7E) broken(gauge, "text " + std::to_string(index) + " holds byte " + std::to_string(c));
        }
        for (std::size_t i = count + 1; i < count + 1 + text_guard_bytes; ++i)
            if (element.text[i] != text_canary)
                broken(gauge, "text " + std::to_string(index) + " was written past its NUL, at byte " +
                                  std::to_string(i));
    }

    std::map<const host::GaugeDecl*, Rules> rules_;
};

}  // namespace panel_invariants
