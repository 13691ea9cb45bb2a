#include "host/modules/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "host/formats/host_error.h"
#include "host/formats/pe_image.h"

namespace host {

namespace {

class PeModule : public Module {
public:
    PeModule(const std::string& path, PeImage image) : Module(path), image_(std::move(image)) {}
    ~PeModule() override { unlink(); }
    bool contains(const void* address, std::size_t size) const override { return image_.contains(address, size); }
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const override {
        return image_.bitmap_resource(id);
    }
    void start(const void* services_table) {
        if (image_.call_entry_point() == 0) throw HostError(path() + ": the entry point reported failure");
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
        close(fd);
        {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::remove(copy);
                throw HostError(path + ": cannot open the module");
            }
            std::ofstream out(copy, std::ios::binary);
            out << in.rdbuf();
        }
        handle_ = dlopen(copy, RTLD_NOW | RTLD_LOCAL);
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
        unlink();
        dlclose(handle_);
    }

    bool contains(const void* address, std::size_t size) const override {
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        return start >= low_ && start <= high_ && size <= high_ - start;
    }
    // A shared object carries no resources: its bitmaps are the files the DLL is built
    // from, art/<module>/<id>.bmp, handed out as the packed DIB (the file without its
    // 14-byte file header) like a resource.
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const override {
        auto [entry, added] = bitmaps_.try_emplace(id);
        if (added) {
            const std::string file = std::string(PANEL_ART_DIR) + "/" + std::filesystem::path(path()).stem().string() +
                                     "/" + std::to_string(id) + ".bmp";
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    // The image spans the object's loaded segments.
    void find_bounds() {
        link_map* map = nullptr;
        if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            throw HostError(path() + ": cannot find where the module was loaded");
        struct Search {
            ElfW(Addr) base;
            std::uintptr_t low = UINTPTR_MAX, high = 0;
        } search{map->l_addr};
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                if (info->dlpi_addr != s->base) return 0;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const auto& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_LOAD) continue;
                    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                    s->low = std::min(s->low, start);
                    s->high = std::max(s->high, static_cast<std::uintptr_t>(start + segment.p_memsz));
                }
                return 1;
            },
            &search);
        if (search.high <= search.low) throw HostError(path() + ": the module has no loaded segments");
        low_ = search.low;
        high_ = search.high;
    }

    void* handle_ = nullptr;
    std::uintptr_t low_ = 0, high_ = 0;
    mutable std::map<std::uint32_t, std::optional<std::vector<std::uint8_t>>> bitmaps_;
};

// Where pointers are 4 bytes the host runs the real DLLs; natively it runs shared objects.
bool is_shared_object(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError(path + ": cannot open the module");
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

}  // namespace

std::string module_file_name(const std::string& name) { return name + (sizeof(void*) == 4 ? ".gau" : ".so"); }

std::unique_ptr<Module> Module::load(const std::string& path, const void* services_table) {
    if (sizeof(void*) == 4 || !is_shared_object(path)) {
        auto module = std::make_unique<PeModule>(path, PeImage::load(path));
        module->start(services_table);
        return module;
    }
    auto module = std::make_unique<NativeModule>(path);
    module->start(services_table);
    return module;
}

void Module::link(const void* services_table) {
    linkage_ = static_cast<LinkageHead*>(find_export("Linkage"));
    import_table_ = static_cast<ImportTableRecord*>(find_export("ImportTable"));
    if (linkage_ == nullptr) throw HostError(path_ + ": export 'Linkage' not found");
    if (import_table_ == nullptr) throw HostError(path_ + ": export 'ImportTable' not found");
    if (!contains(linkage_, sizeof(LinkageHead))) throw HostError(path_ + ": 'Linkage' lies outside the module");
    if (!contains(import_table_, sizeof(ImportTableRecord)))
        throw HostError(path_ + ": 'ImportTable' lies outside the module");
    if (import_table_->table_id != 0x0F)
        throw HostError(path_ + ": 'ImportTable' asks for services table " + std::to_string(import_table_->table_id) +
                        ", not 15");
    // The services go in before any other call.
    import_table_->services = static_cast<HostPanelServices*>(const_cast<void*>(services_table));
    const ImageBounds inside = [this](const void* a, std::size_t n) { return contains(a, n); };
    declarations_ = read_declarations(linkage_, inside, path_);
    if (linkage_->module_init != nullptr) {
        if (!inside(reinterpret_cast<const void*>(linkage_->module_init), 1))
            throw HostError(path_ + ": start routine lies outside the module");
        linkage_->module_init();
    }
}

void Module::unlink() {
    if (linkage_ != nullptr && linkage_->module_deinit != nullptr) linkage_->module_deinit();
    linkage_ = nullptr;
}

const GaugeDecl& Module::gauge(std::string_view name) const {
    if (const GaugeDecl* found = declarations_.find_gauge(name)) return *found;
    throw HostError(path_ + ": no gauge named '" + std::string(name) + "'");
}

namespace {
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}
}  // namespace

// Every file system question here answers through an error code: a name too long or a
// folder that cannot be read is simply no module.
std::optional<std::string> find_module_file(const std::string& word, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (word.find('/') != std::string::npos || lower(word).ends_with(module_file_name(""))) {
        if (fs::is_regular_file(word, error)) return word;
        return std::nullopt;
    }
    const std::string exact = dir + "/" + module_file_name(word);
    if (fs::is_regular_file(exact, error)) return exact;
    const std::string wanted = lower(module_file_name(word));
    for (fs::directory_iterator entry(dir, error); !error && entry != fs::directory_iterator(); entry.increment(error))
        if (entry->is_regular_file(error) && lower(entry->path().filename().string()) == wanted)
            return entry->path().string();
    return std::nullopt;
}

std::string module_file(const std::string& word, const std::string& dir) {
    if (auto found = find_module_file(word, dir)) return *found;
    // A bare name is looked up in the modules folder only, whatever the current folder holds.
    const bool is_file = word.find('/') != std::string::npos || lower(word).ends_with(module_file_name(""));
    if (!is_file) throw HostError(dir + ": there is no module " + module_file_name(word) + " here");
    std::error_code error;
    if (std::filesystem::is_directory(word, error))
        throw HostError(word + ": a folder, not a module; name a module (mainpanel) or its file");
    throw HostError(word + ": there is no such module file");
}

}  // namespace host
