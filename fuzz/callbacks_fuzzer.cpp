// Every gauge of both modules driven through the host contract by the fuzzer's bytes:
// token values of any bit pattern (NaN, infinities, subnormals, huge values; any 32-bit
// integer for the integer tokens), gauge callbacks with any service id, updates, clicks
// on any child area with any mouse flags, handlers called with any flags, tooltips and
// header routines. Every update is checked against what the gauges promise
// (test_support/panel_invariants.h), and one input in eight ends with the host sane
// again, after which every dial must read normally; the sanitizers watch the rest.
//
// The modules are loaded once and never unloaded, since their coverage counters must stay
// mapped. Their writable data is put back as it stood after loading before each input,
// so every input starts from the modules as loaded and a crash replays from its input.
#include <dlfcn.h>
#include <elf.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <link.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/aircraft/aircraft.h"
#include "host/formats/host_error.h"
#include "host/modules/module.h"
#include "host/modules/module_names.h"
#include "test_support/panel_invariants.h"

namespace {

// The data and bss sections of a loaded shared object, saved right after loading. They
// hold every static of the module; the sanitizers' redzones among them are copied too,
// by a copy the address sanitizer does not check.
class SavedModuleData {
public:
    SavedModuleData(const std::string& file, const void* inside_module) {
        const std::uintptr_t base = load_base(inside_module);
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.size() < sizeof(Elf64_Ehdr)) fail(file, "not an ELF file");
        Elf64_Ehdr header;
        std::copy_n(bytes.data(), sizeof header, reinterpret_cast<char*>(&header));
        if (header.e_shoff + std::size_t{header.e_shnum} * sizeof(Elf64_Shdr) > bytes.size())
            fail(file, "section table out of the file");
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        std::copy_n(bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr),
                    reinterpret_cast<char*>(sections.data()));
        const Elf64_Shdr& names = sections.at(header.e_shstrndx);
        for (const Elf64_Shdr& section : sections) {
            const std::string_view name = bytes.data() + names.sh_offset + section.sh_name;
            if (name != ".data" && name != ".bss") continue;
            Area area{reinterpret_cast<unsigned char*>(base + section.sh_addr), {}};
            area.saved.resize(section.sh_size);
            copy_unchecked(area.saved.data(), area.start, area.saved.size());
            areas_.push_back(std::move(area));
        }
        if (areas_.empty()) fail(file, "no data section");
    }

    void restore() {
        for (Area& area : areas_) copy_unchecked(area.start, area.saved.data(), area.saved.size());
    }

private:
    struct Area {
        unsigned char* start;
        std::vector<unsigned char> saved;
    };

    [[noreturn]] static void fail(const std::string& file, const char* why) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), why);
        std::abort();
    }

    static std::uintptr_t load_base(const void* inside_module) {
        struct Search {
            std::uintptr_t address;
            std::uintptr_t base = 0;
            bool found = false;
        } search{reinterpret_cast<std::uintptr_t>(inside_module)};
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                    if (segment.p_type == PT_LOAD && s->address >= start && s->address < start + segment.p_memsz) {
                        s->base = info->dlpi_addr;
                        s->found = true;
                        return 1;
                    }
                }
                return 0;
            },
            &search);
        if (!search.found) fail("module", "not among the loaded objects");
        return search.base;
    }

    // Volatile, so that the compiler makes no memcpy of it (which the sanitizer checks);
    // without coverage, since it is no part of what is fuzzed.
    __attribute__((no_sanitize("address", "coverage"))) static void copy_unchecked(
        volatile unsigned char* to, const volatile unsigned char* from, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }

    std::vector<Area> areas_;
};

// Every token either module reads.
constexpr std::uint32_t tokens_read[] = {
    3,   4,   5,   10,  13,  14,  23,  38,  61,  65,  69,  70,  74,  75,  78,  80,  83,  84,  128, 129,
    132, 136, 146, 147, 148, 152, 154, 291, 292, 297, 298, 303, 304, 307, 323, 328, 335, 351, 363, 364,
    368, 369, 390, 415, 416, 418, 425, 557, 612, 619, 740, 750, 753, 754, 755, 783, 787, 855,
};

// Values where the gauges' arithmetic and limits change their mind.
const double telling_values[] = {
    0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3, 4, 7, 15, 30000, 30001, 16383, 16384, 8388607, 491.67, 32, 625, 6250,
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e308, -1e308,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), 2147483647.0,
    2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0, 4294967296.0, 9.2e18, -9.2e18, 86400, 86399, 43200,
    1800, 359.7, 360, 360.5, -0.5};

double token_value(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return telling_values[in.ConsumeIntegralInRange<std::size_t>(0, std::size(telling_values) - 1)];
    case 1: return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
    case 2: return in.ConsumeIntegralInRange(-100000, 100000);
    default: return in.ConsumeIntegralInRange(-100000, 100000) / 16.0;
    }
}

std::uint32_t mouse_flags(FuzzedDataProvider& in) {
    constexpr std::uint32_t usual[] = {
        mouse_flag::left_click, mouse_flag::right_click, mouse_flag::left_click | mouse_flag::right_click,
        mouse_flag::repeat, mouse_flag::left_drag, mouse_flag::left_click | mouse_flag::repeat,
        mouse_flag::left_click | mouse_flag::left_drag | mouse_flag::repeat, 0, 0xFFFFFFFF};
    if (in.ConsumeBool()) return usual[in.ConsumeIntegralInRange<std::size_t>(0, std::size(usual) - 1)];
    return in.ConsumeIntegral<std::uint32_t>();
}

std::int32_t service_id_from(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange(0, 8);
    return in.ConsumeIntegral<std::int32_t>();
}

struct Panel {
    host::HostServices services;
    std::unique_ptr<host::Aircraft> aircraft;  // answers the key events the clicks send
    std::unique_ptr<host::Module> mainpanel;
    std::unique_ptr<host::Module> classicgauges;
    std::unique_ptr<SavedModuleData> mainpanel_data;
    std::unique_ptr<SavedModuleData> classicgauges_data;
    panel_invariants::PanelChecker checker;
    std::vector<host::Gauge> gauges;
};

Panel* panel = nullptr;

std::unique_ptr<host::Module> load(const std::string& name, std::unique_ptr<SavedModuleData>& data) {
    const std::string path = std::string(PANEL_MODULE_DIR) + "/" + host::module_file_name(name);
    auto module = host::Module::load(path, panel->services.services_table());
    data = std::make_unique<SavedModuleData>(path, module->linkage());
    return module;
}

// Updates in one input, so that no input runs for long.
constexpr int update_budget = 4096;

class Run {
public:
    explicit Run(Panel& p) : p_(p) {}

    void step(FuzzedDataProvider& in) {
        host::Gauge& gauge = p_.gauges[in.ConsumeIntegralInRange<std::size_t>(0, p_.gauges.size() - 1)];
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: set_token(in); break;
        case 1: update(gauge); break;
        case 2: {
            const int cycles = in.ConsumeIntegralInRange(1, 64);
            for (int i = 0; i < cycles; ++i) {
                tick_host_clock();
                update(gauge);
            }
            break;
        }
        case 3:
            for (host::Gauge& each : p_.gauges) update(each);
            break;
        case 4:
            gauge.start();
            p_.checker.after_gauge_service(gauge, service_id::gauge_start_2, tokens());
            p_.checker.after_gauge_service(gauge, service_id::gauge_start_4, tokens());
            break;
        case 5: {
            const host::GaugeDecl& decl = gauge.declaration();
            const std::int32_t service = service_id_from(in);
            if (decl.callback != nullptr) decl.callback(decl.header, service, in.ConsumeIntegral<std::uint32_t>());
            p_.checker.after_gauge_service(gauge, service, tokens());
            break;
        }
        case 6: click(gauge, in); break;
        case 7: call_handler(gauge, in); break;
        case 8: gauge.tooltip_at({in.ConsumeIntegralInRange(-16, 520), in.ConsumeIntegralInRange(-16, 400)}); break;
        default: gauge.call_header_routine(in.ConsumeIntegralInRange(1, 7), in.ConsumeIntegral<std::uint32_t>()); break;
        }
    }

private:
    host::TokenStore& tokens() { return p_.services.tokens; }

    void set_token(FuzzedDataProvider& in) {
        const std::uint32_t token = tokens_read[in.ConsumeIntegralInRange<std::size_t>(0, std::size(tokens_read) - 1)];
        if (host::TokenStore::is_integer_token(token)) tokens().set_integer(token, in.ConsumeIntegral<std::int32_t>());
        else tokens().set(token, token_value(in));
    }

    // The host's seconds move on by one, as between two updates a second apart.
    void tick_host_clock() {
        const double second = tokens().get(5);
        tokens().set(5, second >= 0 && second < 59 ? std::trunc(second) + 1 : 0);
        tokens().set(557, tokens().get(557) + 1);
    }

    void update(host::Gauge& gauge) {
        if (updates_ >= update_budget) return;
        ++updates_;
        p_.checker.before_update(gauge);
        gauge.update();
        p_.checker.after_update(gauge, tokens());
    }

    static const host::MouseAreaDecl* child_area(const host::Gauge& gauge, std::size_t n) {
        for (const host::MouseAreaDecl& area : gauge.declaration().mouse_areas)
            if (area.kind == MouseRectKind::child && n-- == 0) return &area;
        return nullptr;
    }

    // As the host delivers it: the area answers only the events its flags name.
    void click(host::Gauge& gauge, FuzzedDataProvider& in) {
        const std::size_t count = gauge.child_area_count();
        if (count == 0) return;
        const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, count - 1);
        const std::uint32_t flags = mouse_flags(in);
        const auto result = gauge.click(n, flags, in.ConsumeIntegralInRange(0, 3));
        if (result.has_value() && child_area(gauge, n)->handler != nullptr) p_.checker.after_handler(gauge, *result);
    }

    // Straight to the handler, whatever flags its area names.
    void call_handler(host::Gauge& gauge, FuzzedDataProvider& in) {
        const std::size_t count = gauge.child_area_count();
        if (count == 0) return;
        const host::MouseAreaDecl* area = child_area(gauge, in.ConsumeIntegralInRange<std::size_t>(0, count - 1));
        if (area->handler == nullptr) return;
        const PixelPoint point{in.ConsumeIntegral<std::int32_t>(), in.ConsumeIntegral<std::int32_t>()};
        p_.checker.after_handler(gauge, area->handler(&point, mouse_flags(in)));
    }

public:
    // The host sane again: normal tokens and a stretch of updates of every gauge; then
    // every dial must read normally, whatever the input did before.
    void recover() {
        panel_invariants::set_normal_tokens(tokens());
        for (int i = 0; i < panel_invariants::recovery_updates; ++i)
            for (host::Gauge& gauge : p_.gauges) {
                p_.checker.before_update(gauge);
                gauge.update();
                p_.checker.after_update(gauge, tokens());
            }
        for (const host::Gauge& gauge : p_.gauges) p_.checker.check_recovered(gauge);
    }

private:
    Panel& p_;
    int updates_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    panel = new Panel;  // kept for the life of the process, as are the modules
    panel->mainpanel = load("mainpanel", panel->mainpanel_data);
    panel->classicgauges = load("classicgauges", panel->classicgauges_data);
    panel->checker.add_module(*panel->mainpanel, panel_invariants::mainpanel_limits,
                              panel_invariants::mainpanel_icons_showing_token, 1, panel_invariants::mainpanel_recovered);
    panel->checker.add_module(*panel->classicgauges, panel_invariants::classicgauges_limits, {}, 0,
                              panel_invariants::classicgauges_recovered);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Panel& p = *panel;
    p.gauges.clear();
    p.mainpanel_data->restore();
    p.classicgauges_data->restore();
    p.checker.forget_state();
    p.services.tokens = host::TokenStore();
    p.services.key_events.clear();
    p.services.service_calls.clear();
    p.services.token_lookups.clear();
    p.aircraft.reset();
    p.aircraft = std::make_unique<host::Aircraft>(p.services);
    for (host::Module* module : {p.mainpanel.get(), p.classicgauges.get()})
        for (const host::GaugeDecl& gauge : module->declarations().gauges) p.gauges.emplace_back(*module, gauge, p.services);

    FuzzedDataProvider in(data, size);
    Run run(p);
    try {
        while (in.remaining_bytes() > 0) run.step(in);
        // The stretch costs some 20 000 gauge updates: one input in eight ends with it.
        if (size > 0 && data[0] % 8 == 0) run.recover();
    } catch (const host::HostError& e) {
        std::fprintf(stderr, "host error: %s\n", e.what());
        std::abort();
    }
    return 0;
}
