#pragma once
// A loaded gauge module: the real .gau (a PE32 DLL, runnable where pointers are 4 bytes)
// or, in the native build, a shared object built from the same sources. Every load maps
// a fresh copy, so its state starts as at load.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "host/formats/host_error.h"
#include "host/modules/declarations.h"
#include "host/modules/fault_barrier.h"

namespace host {

// A module that faulted, or whose call did not return: one line naming the module, the
// gauge and the callback. The module is stopped; the host goes on without it.
struct ModuleFault : HostError {
    using HostError::HostError;
};

// Which call into a module, for the line that reports its fault: "gauge callback
// (service 6)", "mouse handler (child area 2)".
struct ModuleCallSite {
    const std::string* gauge = nullptr;  // none for the module's own routines
    const char* callback = "";
    const char* numbered = nullptr;  // what `number` counts, when it counts anything
    std::uint32_t number = 0;
};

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

    // Every call into the module's code goes through here, behind the fault barrier. A
    // fault in it, or a call that does not return, stops the module and throws a
    // ModuleFault; a stopped module is called no more (calling it throws the same fault).
    template <typename Call>
    auto call(const ModuleCallSite& site, Call&& function) -> decltype(function());
    bool stopped() const { return !fault_.empty(); }
    // The line that stopped it, or "".
    const std::string& fault() const { return fault_; }

protected:
    explicit Module(std::string path) : path_(std::move(path)) {}
    virtual void* find_export(const char* name) const = 0;
    void link(const void* services_table);
    void unlink();  // the stop routine, before the image goes
    // Where the module's image starts, so that a fault names its place in the image.
    std::uintptr_t load_address_ = 0;

private:
    [[noreturn]] void stop(const ModuleCallSite& site, const ModuleCallFault& fault);

    std::string path_;
    std::string fault_;
    LinkageHead* linkage_ = nullptr;
    ImportTableRecord* import_table_ = nullptr;
    ModuleDecl declarations_;
};

template <typename Call>
auto Module::call(const ModuleCallSite& site, Call&& function) -> decltype(function()) {
    using Function = std::remove_reference_t<Call>;
    using Result = decltype(function());
    if (stopped()) throw ModuleFault(fault_);
    if constexpr (std::is_void_v<Result>) {
        auto run = [](void* context) { (*static_cast<Function*>(context))(); };
        if (auto fault = run_module_code(run, &function)) stop(site, *fault);
    } else {
        struct Context {
            Function* function;
            Result result;
        } context{&function, Result{}};
        auto run = [](void* c) {
            auto* context = static_cast<Context*>(c);
            context->result = (*context->function)();
        };
        if (auto fault = run_module_code(run, &context)) stop(site, *fault);
        return context.result;
    }
}

}  // namespace host
