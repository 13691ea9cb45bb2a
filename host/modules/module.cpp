/*
 * Loads a gauge module and links it to the host, through a PE image or, for an ELF file where
 * pointers are not 4 bytes, by opening a private copy of the shared object. Module::load picks the
 * subclass, which supplies bounds checks, export lookup and bitmaps; start then runs link, which
 * checks the 'Linkage' and 'ImportTable' exports, writes the services table, reads the
 * declarations and calls the start routine. Every call into module code goes through call, and a
 * fault reaches stop, which keeps a one-line report and throws ModuleFault. Destructors run unlink
 * before the image goes.
 */
#include "host/modules/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/formats/pe_image.h"

namespace host {

namespace {

// Forwards every image question to PeImage; the load address is the image base, so a fault's
// offset counts from it.
class PeModule : public Module {
public:
    PeModule(const std::string& path, PeImage image) : Module(path), image_(std::move(image)) {
        load_address_ = reinterpret_cast<std::uintptr_t>(image_.base());
    }
    // Runs in the destructor body, before image_ is destroyed, so the stop routine still has its
    // code in place.
    ~PeModule() override { unlink(); }
    bool contains(const void* address, std::size_t size) const override { return image_.contains(address, size); }
    bool writable(const void* address, std::size_t size) const override { return image_.writable(address, size); }
    bool runs_code(const void* address) const override { return image_.runs_code(address); }
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const override {
        return image_.bitmap_resource(id);
    }
    void start(const void* services_table) {
        // An entry point that returns 0 refuses the load; it runs behind the barrier like any
        // module call, and linking happens only after it succeeds.
        if (call({.callback = "entry point"}, [&] { return image_.call_entry_point(); }) == 0)
            throw HostError(path() + ": the entry point reported failure");
        link(services_table);
    }

protected:
    void* find_export(const char* name) const override { return image_.find_export(name); }

private:
    PeImage image_;
};

// A shared object opened from a private copy of its file: dlopen of the same file
// would hand back the instance already in use, with its state.
class NativeModule : public Module {
public:
    explicit NativeModule(const std::string& path) : Module(path) {
        char copy[] = "/tmp/panelhost-module-XXXXXX";
        const int fd = mkstemp(copy);
        if (fd < 0) throw HostError(path + ": cannot make a private copy to load");
        // Only the name is needed: mkstemp has filled in the X's and made the file, which the
        // ofstream below reopens and fills.
        close(fd);
        {
            // The block's end closes both streams, so the copy is complete on disk before dlopen
            // reads it.
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::remove(copy);
                throw HostError(path + ": cannot open the module");
            }
            std::ofstream out(copy, std::ios::binary);
            out << in.rdbuf();
        }
        // RTLD_NOW resolves every symbol here, so a missing one fails the load rather than a later
        // call; RTLD_LOCAL keeps its symbols from serving other objects.
        handle_ = dlopen(copy, RTLD_NOW | RTLD_LOCAL);
        // The name goes at once, on success or failure; an open mapping outlives the removal of
        // its file.
        std::remove(copy);
        if (handle_ == nullptr) {
            // dlerror names the private copy; name the module the user gave instead.
            std::string reason = dlerror();
            for (std::size_t at; (at = reason.find(copy)) != std::string::npos;) reason.replace(at, sizeof copy - 1, path);
            throw HostError(reason.starts_with(path) ? reason : path + ": " + reason);
        }
        find_bounds();
    }
    ~NativeModule() override {
        // Before dlclose, so the stop routine runs while the object is still mapped.
        unlink();
        dlclose(handle_);
    }

    bool contains(const void* address, std::size_t size) const override {
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        // The size is compared against the room left rather than added to start, so a huge size
        // cannot wrap; with low_ 0x1000 and high_ 0x3000, 0x2ff0 with 16 bytes fits and 17 bytes
        // does not.
        return start >= low_ && start <= high_ && size <= high_ - start;
    }
    bool writable(const void* address, std::size_t size) const override {
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        for (const Segment& s : writable_)
            if (start >= s.low && start < s.high && size <= s.high - start) return true;
        return false;
    }
    bool runs_code(const void* address) const override {
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        for (const Segment& s : code_)
            if (start >= s.low && start < s.high) return true;
        return false;
    }
    // A shared object carries no resources: its bitmaps are the files the DLL is built
    // from, art/<module>/<id>.bmp, handed out as the packed DIB (the file without its
    // 14-byte file header) like a resource.
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const override {
        // The first lookup of an id caches its result, a missing or malformed file as an empty
        // entry, so each file is read at most once; the map never erases, so returned spans stay
        // valid while the module lives.
        auto [entry, added] = bitmaps_.try_emplace(id);
        if (added) {
            const std::string file = std::string(PANEL_ART_DIR) + "/" + std::filesystem::path(path()).stem().string() +
                                     "/" + std::to_string(id) + ".bmp";
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // A file that is absent, 14 bytes or shorter, or not starting with 'BM' leaves the
            // entry empty.
            if (bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M')
                entry->second.emplace(bytes.begin() + 14, bytes.end());
        }
        if (!entry->second) return std::nullopt;
        return std::span<const std::uint8_t>(*entry->second);
    }
    void start(const void* services_table) { link(services_table); }

protected:
    void* find_export(const char* name) const override { return dlsym(handle_, name); }

private:
    struct Segment {
        std::uintptr_t low, high;
    };

    // The image spans the object's loaded segments; its writable parts are the writable
    // segments less what is made read-only after relocation.
    void find_bounds() {
        link_map* map = nullptr;
        // The link map's l_addr, the object's load bias, is what picks this object out among those
        // dl_iterate_phdr visits.
        if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            throw HostError(path() + ": cannot find where the module was loaded");
        struct Search {
            ElfW(Addr) base;
            NativeModule* module;
            std::vector<Segment> read_only_after_relocation;
        } search{map->l_addr, this, {}};
        low_ = UINTPTR_MAX;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                // Returning 1 after the matching object stops the walk; 0 moves on to the next
                // object.
                if (info->dlpi_addr != s->base) return 0;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const auto& segment = info->dlpi_phdr[i];
                    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                    // p_memsz rather than the file size, so the extent takes in zero-filled memory
                    // past the file's bytes.
                    const Segment extent{start, static_cast<std::uintptr_t>(start + segment.p_memsz)};
                    if (segment.p_type == PT_GNU_RELRO) s->read_only_after_relocation.push_back(extent);
                    if (segment.p_type != PT_LOAD) continue;
                    s->module->low_ = std::min(s->module->low_, extent.low);
                    s->module->high_ = std::max(s->module->high_, extent.high);
                    if (segment.p_flags & PF_W) s->module->writable_.push_back(extent);
                    if (segment.p_flags & PF_X) s->module->code_.push_back(extent);
                }
                return 1;
            },
            &search);
        // Also catches a walk that never matched this object, since low_ then stays at UINTPTR_MAX
        // and high_ at 0.
        if (high_ <= low_) throw HostError(path() + ": the module has no loaded segments");
        load_address_ = low_;
        // Each RELRO range is cut out of every writable segment, keeping the pieces below and
        // above it: writable 0x5000 to 0x9000 less RELRO 0x5000 to 0x6000 leaves 0x6000 to 0x9000,
        // and a segment the range misses survives whole.
        for (const Segment& relro : search.read_only_after_relocation) {
            std::vector<Segment> remaining;
            for (const Segment& w : writable_) {
                if (relro.low > w.low) remaining.push_back({w.low, std::min(w.high, relro.low)});
                if (relro.high < w.high) remaining.push_back({std::max(w.low, relro.high), w.high});
            }
            writable_ = std::move(remaining);
        }
    }

    void* handle_ = nullptr;
    std::uintptr_t low_ = 0, high_ = 0;
    std::vector<Segment> writable_, code_;
    mutable std::map<std::uint32_t, std::optional<std::vector<std::uint8_t>>> bitmaps_;
};

// Where pointers are 4 bytes the host runs the real DLLs; natively it runs shared objects.
// Only a regular file is opened: a FIFO or a device would never end.
bool is_shared_object(const std::string& path) {
    const std::vector<std::uint8_t> magic = read_file_start(path, "gauge module", 4);
    // A file shorter than four bytes, or not starting with the ELF magic, is taken as a PE image.
    return magic.size() == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

}  // namespace

std::unique_ptr<Module> Module::load(const std::string& path, const void* services_table) {
    // Where pointers are 4 bytes every file goes to PeImage, an ELF file included.
    if (!is_shared_object(path) || sizeof(void*) == 4) {
        auto module = std::make_unique<PeModule>(path, PeImage::load(path));
        // If start throws, the unique_ptr destroys the module; linkage_ is still null, so unlink
        // calls no stop routine.
        module->start(services_table);
        return module;
    }
    auto module = std::make_unique<NativeModule>(path);
    module->start(services_table);
    return module;
}

// The linkage is kept only once the module is linked, so a module refused on the way
// has no stop routine called for it.
void Module::link(const void* services_table) {
    auto* linkage = static_cast<LinkageHead*>(find_export("Linkage"));
    import_table_ = static_cast<ImportTableRecord*>(find_export("ImportTable"));
    if (linkage == nullptr) throw HostError(path_ + ": export 'Linkage' not found");
    if (import_table_ == nullptr) throw HostError(path_ + ": export 'ImportTable' not found");
    // Checked before anything in Linkage is read, as ImportTable is below before its fields are.
    if (!contains(linkage, sizeof(LinkageHead))) throw HostError(path_ + ": 'Linkage' lies outside the module");
    for (auto [address, alignment, what] : {std::tuple{static_cast<const void*>(linkage), alignof(LinkageHead), "Linkage"},
                                            std::tuple{static_cast<const void*>(import_table_), alignof(ImportTableRecord),
                                                       "ImportTable"}})
        if (reinterpret_cast<std::uintptr_t>(address) % alignment != 0)
            throw HostError(path_ + ": '" + what + "' is not aligned to " + std::to_string(alignment) + " bytes");
    if (!contains(import_table_, sizeof(ImportTableRecord)))
        throw HostError(path_ + ": 'ImportTable' lies outside the module");
    // The host stores the services pointer into this record, so it must lie in a writable part of
    // the image.
    if (!writable(import_table_, sizeof(ImportTableRecord)))
        throw HostError(path_ + ": 'ImportTable', where the host writes its services, lies outside the module's "
                                "writable sections");
    // The only table id accepted is 0x0F; any other refuses the module.
    if (import_table_->table_id != 0x0F)
        throw HostError(path_ + ": 'ImportTable' asks for services table " + std::to_string(import_table_->table_id) +
                        ", not 15");
    // Each routine the host will call must point into executable sections; a null routine is
    // allowed and simply never called.
    for (auto [routine, what] : {std::pair{linkage->module_init, "start"}, std::pair{linkage->module_deinit, "stop"}})
        if (routine != nullptr && !runs_code(reinterpret_cast<const void*>(routine)))
            throw HostError(path_ + ": " + what + " routine lies outside the module's executable sections");
    // The services go in before any other call.
    import_table_->services = static_cast<HostPanelServices*>(const_cast<void*>(services_table));
    // The reader gets the image's bounds checks and the path for its messages.
    declarations_ = read_declarations(linkage, bounds(), path_);
    if (linkage->module_init != nullptr) call({.callback = "start routine"}, [&] { linkage->module_init(); });
    linkage_ = linkage;
}

// Builds the report, for example "path: gauge 'g': gauge callback (service 6): a division by zero
// (SIGFPE)", adds where the instruction was, then keeps it in fault_, which makes stopped() true
// and every later call throw the same text.
void Module::stop(const ModuleCallSite& site, const ModuleCallFault& fault) {
    std::string line = path_ + ": ";
    if (site.gauge != nullptr) line += "gauge '" + *site.gauge + "': ";
    line += site.callback;
    if (site.numbered != nullptr) line += std::string(" (") + site.numbered + " " + std::to_string(site.number) + ")";
    line += ": " + describe(fault);
    const void* instruction = reinterpret_cast<const void*>(fault.instruction);
    // An instruction inside the image is given as its offset from load_address_, one outside as a
    // full address; an instruction of 0 adds nothing.
    if (contains(instruction, 1)) line += ", in its code at +" + hex(fault.instruction - load_address_);
    else if (fault.instruction != 0) line += ", in code at " + hex(fault.instruction) + " outside the module";
    line += "; the module is stopped";
    fault_ = line;
    throw ModuleFault(fault_);
}

ImageBounds Module::bounds() const {
    return {[this](const void* a, std::size_t n) { return contains(a, n); },
            [this](const void* a, std::size_t n) { return writable(a, n); },
            [this](const void* a) { return runs_code(a); }};
}

// A stopped module's stop routine is not called. One that faults is reported here, as
// the module goes, since a module goes where nobody is left to hear it.
void Module::unlink() {
    // Skipped when no linkage was kept or the module is stopped; the fault is caught because this
    // runs from destructors, which must not throw.
    if (linkage_ != nullptr && linkage_->module_deinit != nullptr && !stopped()) {
        try {
            call({.callback = "stop routine"}, [&] { linkage_->module_deinit(); });
        } catch (const ModuleFault& fault) {
            std::cerr << "panelhost: " << fault.what() << "\n";
        }
    }
    linkage_ = nullptr;
}

const GaugeDecl& Module::gauge(std::string_view name) const {
    if (const GaugeDecl* found = declarations_.find_gauge(name)) return *found;
    throw HostError(path_ + ": no gauge named '" + std::string(name) + "'");
}

}  // namespace host
