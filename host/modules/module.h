#pragma once
// A loaded gauge module: the real .gau (a PE32 DLL, runnable where pointers are 4 bytes)
// or, in the native build, a shared object built from the same sources. Every load maps
// a fresh copy, so its state starts as at load.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/modules/declarations.h"

namespace host {

class Module {
public:
    // Loads, calls the entry point, hands in the services table (the host's, passed through
    // untouched), calls the start routine and reads the declarations.
    static std::unique_ptr<Module> load(const std::string& path, const void* services_table);
    virtual ~Module() = default;

    const std::string& path() const { return path_; }
    const ModuleDecl& declarations() const { return declarations_; }
    const GaugeDecl& gauge(std::string_view name) const;  // HostError when absent
    LinkageHead* linkage() const { return linkage_; }
    ImportTableRecord* import_table() const { return import_table_; }

    virtual bool contains(const void* address, std::size_t size) const = 0;
    // Inside a part of the image the module declares writable / executable.
    virtual bool writable(const void* address, std::size_t size) const = 0;
    virtual bool runs_code(const void* address) const = 0;
    ImageBounds bounds() const;
    // An 8-bit palettised bitmap resource (a packed DIB) by id, or nothing.
    virtual std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const = 0;

protected:
    explicit Module(std::string path) : path_(std::move(path)) {}
    virtual void* find_export(const char* name) const = 0;
    void link(const void* services_table);
    void unlink();  // the stop routine, before the image goes

private:
    std::string path_;
    LinkageHead* linkage_ = nullptr;
    ImportTableRecord* import_table_ = nullptr;
    ModuleDecl declarations_;
};

}  // namespace host
