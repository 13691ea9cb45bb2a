// The soak: both whole modules updated cycle after cycle, as the host runs a panel at 18
// updates a second, while the host's tokens wander (now and then to NaN, an infinity or a
// huge value, and back), random clicks land on random areas with mostly ordinary and now
// and then any mouse flags, tooltips are asked for, and gauge callbacks now and then get
// any service id. Every update is checked against what the gauges promise
// (panel_invariants.h); every 20 000 cycles and at the end the host turns sane for a
// stretch, after which every dial must read normally again. The same seed gives the same run.
//
//   panel_soak [--cycles N] [--seed S]      default: 1000000 cycles, seed 1
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/runtime/gauge_runtime.h"
#include "host/modules/module.h"
#include "host/modules/module_names.h"
#include "test_support/panel_invariants.h"

namespace {

// Every random choice in the soak comes from one instance, so a given seed replays the same run
// step for step. Adding or removing any draw shifts every later value and changes the whole run.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // Each call moves the state on by a fixed odd constant and then mixes it, so the state alone
    // fixes the sequence.
    std::uint64_t bits() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, the mantissa width of a double, so every result is exactly
    // representable and 1.0 is never produced.
    double uniform() { return static_cast<double>(bits() >> 11) * 0x1p-53; }  // [0, 1)
    // The result lies in [low, high). For example, with low 0, high 360 and a uniform of 0.25, the
    // result is 90.
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // The remainder of a 64-bit draw, so n must be nonzero. Each caller here ensures that by
    // checking a count first or by using a fixed array size.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(bits() % n); }
    // True with a chance of about 1 in n; one_in(3) fires in roughly a third of cycles.
    bool one_in(std::uint64_t n) { return bits() % n == 0; }

private:
    std::uint64_t state_;
};

// Values no sane host sends, which the gauges must still take.
const double wild_values[] = {
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), 1e308, -1e308, std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(), 2147483648.0, -2147483649.0, 4294967296.0, 1e19, -1e19};

// A token the host moves, with the range it usually keeps to. Switches read 0 or 1.
struct WalkedToken {
    std::uint32_t token;
    double low;
    double high;
    // A switch only flips between low and high instead of drifting in small steps.
    bool is_switch = false;
};

// walk() may move any of these tokens, and each cycle picks four of them at random. Switches start
// at 0; the other tokens start at a random point in their range.
constexpr WalkedToken walked_tokens[] = {
    {10, 0, 1, true},   {13, 0, 1, true},   {14, 0, 1, true},   {363, 0, 1, true},  {364, 0, 1, true},
    {368, 0, 1, true},  {369, 0, 1, true},  {619, 0, 1, true},  {740, 0, 1, true},  {755, 0, 1, true},
    {335, 0, 2, true},  {61, 0, 250},       {65, -8000, 8000},  {69, -127, 127},    {70, -2000, 2000},
    {74, -500, 12000},  {75, 950, 1050},    {78, -90, 90},      {80, -180, 180},    {83, 0, 360},
    {84, 0, 360},       {855, 0, 360},      {128, 0, 16383},    {129, 0, 16383},    {136, 0, 16384},
    {154, 0, 40000},    {146, 0, 700},      {147, 0, 18000},    {148, 0, 20000},    {152, 0, 50000},
    {291, 0, 8388607},  {292, 0, 30},       {297, 0, 8388607},  {298, 0, 30},       {303, 0, 30},
    {304, 0, 30},       {323, 0, 32767},    {328, 0, 16383},    {351, -4000, 7000}, {390, 0, 4000},
    {415, 400, 1200},   {416, 400, 1000},   {418, 0, 30000},    {425, -5000, 5000}, {612, -40, 40},
    {750, 0, 80},       {753, 0, 30},       {754, 0, 80},       {783, -0.5, 0.5},   {787, -0.5, 0.5},
};

struct Figures {
    std::uint64_t cycles = 0;
    std::uint64_t gauge_updates = 0;
    std::uint64_t clicks = 0;
    std::uint64_t handler_calls = 0;
    std::uint64_t tooltips = 0;
    std::uint64_t gauge_services = 0;
    std::uint64_t wild_tokens = 0;
    // Goes up only after check_recovered has returned for every gauge.
    std::uint64_t recoveries = 0;
};

class Soak {
public:
    // Order matters here. The modules load against the services table, and the checker learns each
    // module's limits. The tokens then get starting values and the clock is set. Only after that
    // are the gauges built and started, so their first start and update already find a filled
    // token store.
    explicit Soak(std::uint64_t seed) : random_(seed) {
        for (const char* name : {"mainpanel", "classicgauges"})
            modules_.push_back(host::Module::load(std::string(PANEL_MODULE_DIR) + "/" + host::module_file_name(name),
                                                  services_.services_table()));
        // modules_[0] is mainpanel and modules_[1] is classicgauges, following the load order of
        // the loop above.
        checker_.add_module(*modules_[0], panel_invariants::mainpanel_limits,
                            panel_invariants::mainpanel_icons_showing_token, 1, panel_invariants::mainpanel_recovered);
        checker_.add_module(*modules_[1], panel_invariants::classicgauges_limits, {}, 0,
                            panel_invariants::classicgauges_recovered);
        for (const WalkedToken& walked : walked_tokens)
            services_.tokens.set(walked.token, walked.is_switch ? 0 : random_.between(walked.low, walked.high));
        // Integer tokens start as fixed packed-digit patterns, which walk_integer_tokens replaces
        // later.
        services_.tokens.set_integer(23, 0x2140);
        services_.tokens.set_integer(38, 0x7000);
        set_host_clock(0);
        for (auto& module : modules_)
            for (const host::GaugeDecl& decl : module->declarations().gauges) gauges_.emplace_back(*module, decl, services_);
        for (host::Gauge& gauge : gauges_) start(gauge);
    }

    void cycle() {
        set_host_clock(figures_.cycles);
        // The same token may be picked more than once in a cycle, and any one token moves only now
        // and then.
        for (int i = 0; i < 4; ++i) walk(walked_tokens[random_.below(std::size(walked_tokens))]);
        walk_integer_tokens();
        if (random_.one_in(3)) click();
        if (random_.one_in(40)) call_handler();
        if (random_.one_in(20)) tooltip();
        if (random_.one_in(200)) gauge_service();
        // A rare restart of a running gauge, so gauges must accept start again in mid-run.
        if (random_.one_in(5000)) start(gauges_[random_.below(gauges_.size())]);
        // before_update and after_update surround each update, so the checker sees each gauge's
        // state on both sides of it, in declaration order.
        for (host::Gauge& gauge : gauges_) {
            checker_.before_update(gauge);
            gauge.update();
            checker_.after_update(gauge, services_.tokens);
        }
        figures_.gauge_updates += gauges_.size();
        ++figures_.cycles;
        // The records of key events, token lookups and service calls are emptied, so the next
        // cycle's records hold only what that cycle did.
        services_.key_events.clear();
        services_.token_lookups.clear();
        services_.service_calls.clear();
    }

    // The host sane again: normal tokens, no clicks, a stretch of updates; then every dial
    // must be back in its normal reading, whatever wild values came before.
    void recover() {
        // The tokens are reset before the first update, so every update in the stretch reads sane
        // values.
        panel_invariants::set_normal_tokens(services_.tokens);
        for (int i = 0; i < panel_invariants::recovery_updates; ++i) {
            // The clock keeps running and cycles keeps counting through recovery, so these updates
            // count toward the requested total.
            set_host_clock(figures_.cycles++);
            for (host::Gauge& gauge : gauges_) {
                checker_.before_update(gauge);
                gauge.update();
                checker_.after_update(gauge, services_.tokens);
            }
            figures_.gauge_updates += gauges_.size();
        }
        // Checked only after the whole stretch, so a dial may take several updates to settle back.
        for (const host::Gauge& gauge : gauges_) checker_.check_recovered(gauge);
        ++figures_.recoveries;
    }

    const Figures& figures() const { return figures_; }
    std::size_t gauge_count() const { return gauges_.size(); }

private:
    // 18 updates a second from 10:20 in the morning.
    void set_host_clock(std::uint64_t cycle) {
        // Example: cycle 36 gives 37200 + 2 = 37202 s, which reads as hour 10, minute 20, second
        // 2. Token 557 keeps the fractional seconds of the day and wraps at 86400, which is
        // reached after 885600 cycles.
        const double seconds = 10 * 3600 + 20 * 60 + static_cast<double>(cycle) / 18;
        const double whole = std::floor(seconds);
        services_.tokens.set(3, std::fmod(std::floor(whole / 3600), 24));
        services_.tokens.set(4, std::fmod(std::floor(whole / 60), 60));
        services_.tokens.set(5, std::fmod(whole, 60));
        services_.tokens.set(557, std::fmod(seconds, 86400));
    }

    // After start, the checker is run for both start service ids, just as gauge_service() checks a
    // single id.
    void start(host::Gauge& gauge) {
        gauge.start();
        checker_.after_gauge_service(gauge, service_id::gauge_start_2, services_.tokens);
        checker_.after_gauge_service(gauge, service_id::gauge_start_4, services_.tokens);
    }

    // A small step within the usual range; now and then a wild value, which the host
    // holds for a while before it comes back.
    void walk(const WalkedToken& walked) {
        host::TokenStore& tokens = services_.tokens;
        const double v = tokens.get(walked.token);
        // A value counts as wild when it lies more than one range width outside [low, high], or
        // when it is NaN, which fails both comparisons. For a 0..360 token, anything below -360 or
        // above 720 is wild.
        const bool wild = !(v >= walked.low - (walked.high - walked.low) && v <= walked.high + (walked.high - walked.low));
        if (wild) {
            // A wild value is held for about twenty walks of this token and is then replaced by a
            // fresh value inside the range.
            if (random_.one_in(20)) tokens.set(walked.token, random_.between(walked.low, walked.high));
        } else if (random_.one_in(500)) {
            tokens.set(walked.token, wild_values[random_.below(std::size(wild_values))]);
            ++figures_.wild_tokens;
        } else if (walked.is_switch) {
            // Only the two ends are produced here, so a 0..2 switch alternates between 0 and 2.
            if (random_.one_in(20)) tokens.set(walked.token, v == walked.high ? walked.low : walked.high);
        } else {
            // The step is at most a fortieth of the range, up to ±9 for 0..360. Drift is not
            // clamped, so a value can wander past its range until it crosses the wild limit.
            const double step = (walked.high - walked.low) / 40 * random_.between(-1, 1);
            tokens.set(walked.token, random_.one_in(50) ? random_.between(walked.low, walked.high) : v + step);
        }
    }

    // Packed decimal frequency and code, small switch positions; now and then any pattern.
    void walk_integer_tokens() {
        host::TokenStore& tokens = services_.tokens;
        // Packs count random digits from 0 to 9, one per nibble. For example, the digits 1, 2, 3
        // pack to 0x123, and four digits give values from 0x0000 to 0x9999.
        auto digits = [this](int count) {
            std::int32_t packed = 0;
            for (int i = 0; i < count; ++i) packed = packed << 4 | static_cast<std::int32_t>(random_.below(10));
            return packed;
        };
        // Usually four valid digits are written; one time in 50 an arbitrary 32-bit pattern is
        // written instead.
        if (random_.one_in(30)) tokens.set_integer(23, random_.one_in(50) ? static_cast<std::int32_t>(random_.bits()) : digits(4));
        if (random_.one_in(30)) tokens.set_integer(38, random_.one_in(50) ? static_cast<std::int32_t>(random_.bits()) : digits(4));
        // Small positions, 0..4 here and 0..3 below; one time in 30 an arbitrary pattern is
        // written instead.
        if (random_.one_in(40))
            tokens.set_integer(132, random_.one_in(30) ? static_cast<std::int32_t>(random_.bits()) : static_cast<std::int32_t>(random_.below(5)));
        if (random_.one_in(40))
            tokens.set_integer(307, random_.one_in(30) ? static_cast<std::int32_t>(random_.bits()) : static_cast<std::int32_t>(random_.below(4)));
    }

    // Out of 20 draws, 14 give a left click, 3 a right click, 2 the area's own declared flags and
    // 1 arbitrary bits.
    std::uint32_t mouse_flags(std::uint32_t area_flags) {
        const std::size_t pick = random_.below(20);
        if (pick < 14) return mouse_flag::left_click;
        if (pick < 17) return mouse_flag::right_click;
        if (pick < 19) return area_flags;
        return static_cast<std::uint32_t>(random_.bits());
    }

    // Returns the n-th area of child kind, in declaration order, which is the index gauge.click
    // takes. It aborts if n is out of range; the callers avoid that by drawing n below
    // child_area_count.
    static const host::MouseAreaDecl& child_area(const host::Gauge& gauge, std::size_t n) {
        for (const host::MouseAreaDecl& area : gauge.declaration().mouse_areas)
            if (area.kind == MouseRectKind::child && n-- == 0) return area;
        std::abort();
    }

    void click() {
        host::Gauge& gauge = gauges_[random_.below(gauges_.size())];
        const std::size_t count = gauge.child_area_count();
        if (count == 0) return;
        const std::size_t n = random_.below(count);
        const host::MouseAreaDecl& area = child_area(gauge, n);
        const auto result = gauge.click(n, mouse_flags(area.mouse_flags), static_cast<int>(random_.below(4)));
        // The result is checked only when click returned one and the area has a handler.
        if (result.has_value() && area.handler != nullptr) checker_.after_handler(gauge, *result);
        ++figures_.clicks;
    }

    // Straight to a handler with any flags, as no host would.
    void call_handler() {
        host::Gauge& gauge = gauges_[random_.below(gauges_.size())];
        const std::size_t count = gauge.child_area_count();
        if (count == 0) return;
        // If the chosen area has no handler, nothing is called or counted.
        const host::MouseAreaDecl& area = child_area(gauge, random_.below(count));
        if (area.handler == nullptr) return;
        // The coordinates come from full random bits, so they usually lie far outside any area.
        const PixelPoint point{static_cast<std::int32_t>(random_.bits()), static_cast<std::int32_t>(random_.bits())};
        checker_.after_handler(gauge, area.handler(&point, static_cast<std::uint32_t>(random_.bits())));
        ++figures_.handler_calls;
    }

    void tooltip() {
        host::Gauge& gauge = gauges_[random_.below(gauges_.size())];
        // The point is drawn within 500 by 380, whatever the gauge's size.
        gauge.tooltip_at({static_cast<std::int32_t>(random_.below(500)), static_cast<std::int32_t>(random_.below(380))});
        ++figures_.tooltips;
    }

    void gauge_service() {
        host::Gauge& gauge = gauges_[random_.below(gauges_.size())];
        const host::GaugeDecl& decl = gauge.declaration();
        // Half the time the id is a small value from 0 to 8; otherwise it is any 32-bit value,
        // negatives included.
        const auto service = random_.one_in(2) ? static_cast<std::int32_t>(random_.below(9))
                                               : static_cast<std::int32_t>(random_.bits());
        if (decl.callback != nullptr) decl.callback(decl.header, service, static_cast<std::uint32_t>(random_.bits()));
        // The checker runs even when the gauge has no callback.
        checker_.after_gauge_service(gauge, service, services_.tokens);
        ++figures_.gauge_services;
    }

    Random random_;
    host::HostServices services_;
    // Declared after services_, because members are built in declaration order, so services_
    // already exists when this one is constructed.
    host::Aircraft aircraft_{services_};  // answers the key events the clicks send
    std::vector<std::unique_ptr<host::Module>> modules_;
    // Declared after modules_, so the gauges are destroyed before the modules that provide their
    // code.
    std::vector<host::Gauge> gauges_;
    panel_invariants::PanelChecker checker_;
    Figures figures_;
};

// Accepts only input that strtoull fully consumes: "500" passes, while "" and "5x" fail.
bool read_count(const char* text, std::uint64_t& count) {
    char* end = nullptr;
    count = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t cycles = 1000000;
    std::uint64_t seed = 1;
    // Each option needs a valid value after it; anything else prints the usage line and exits with
    // status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--cycles" && has_value && read_count(argv[i + 1], cycles)) ++i;
        else if (option == "--seed" && has_value && read_count(argv[i + 1], seed)) ++i;
        else {
            std::fprintf(stderr, "usage: panel_soak [--cycles N] [--seed S]\n");
            return 2;
        }
    }
    try {
        const auto began = std::chrono::steady_clock::now();
        Soak soak(seed);
        // Back to normal every 20 000 cycles, and at the end.
        while (soak.figures().cycles < cycles) {
            soak.cycle();
            // The one condition covers both cases, so when N is a multiple of 20 000 the end of
            // the run gets only one recovery.
            if (soak.figures().cycles % 20000 == 0 || soak.figures().cycles >= cycles) soak.recover();
        }
        // The measured time includes module loading and gauge startup.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const Figures& f = soak.figures();
        std::printf("soak, seed %llu: %llu update cycles of %zu gauges (%llu gauge updates) in %.1f s, %.0f cycles/s\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(f.cycles),
                    soak.gauge_count(), static_cast<unsigned long long>(f.gauge_updates), seconds,
                    static_cast<double>(f.cycles) / seconds);
        std::printf("  %llu clicks, %llu handler calls with any flags, %llu tooltips, %llu gauge callbacks with any "
                    "service id, %llu wild token values, %llu recoveries checked\n",
                    static_cast<unsigned long long>(f.clicks), static_cast<unsigned long long>(f.handler_calls),
                    static_cast<unsigned long long>(f.tooltips), static_cast<unsigned long long>(f.gauge_services),
                    static_cast<unsigned long long>(f.wild_tokens), static_cast<unsigned long long>(f.recoveries));
    } catch (const std::exception& e) {
        // Any exception, whether from loading or from a failed check, ends the run with its
        // message and status 1.
        std::fprintf(stderr, "panel_soak: %s\n", e.what());
        return 1;
    }
    return 0;
}
