#pragma once
// A module made in test memory, run through the host exactly as a loaded one: its
// records live in one block, its callbacks are test functions in the test program's own
// code, and its bitmaps are packed DIBs the test builds.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/modules/module.h"
#include "host/runtime/host_services.h"

// The test program's own code, where the test callbacks lie (from the linker).
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace test {

using Bytes = std::vector<std::uint8_t>;

class FakeModule : public host::Module {
public:
    // The block holds every record, the linkage and import table among them.
    FakeModule(const void* block, std::size_t size, LinkageHead* linkage, ImportTableRecord* imports,
               host::HostServices& services, std::map<std::uint32_t, Bytes> bitmaps = {})
        : Module("fake.gau"), linkage_(linkage), imports_(imports), bitmaps_(std::move(bitmaps)) {
        allow(block, size);
        code_ = {__executable_start, static_cast<std::size_t>(etext - __executable_start)};
        link(services.services_table());
    }
    ~FakeModule() override { unlink(); }

    // Further memory the records point at, such as a text a callback returns.
    FakeModule& allow(const void* start, std::size_t size) {
        ranges_.emplace_back(static_cast<const char*>(start), size);
        return *this;
    }

    // The records' memory is writable, the test program's code is the module's code.
    bool contains(const void* address, std::size_t size) const override {
        return writable(address, size) || within(code_, address, size);
    }
    bool writable(const void* address, std::size_t size) const override {
        for (const auto& range : ranges_)
            if (within(range, address, size)) return true;
        return false;
    }
    bool runs_code(const void* address) const override { return within(code_, address, 1); }
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const override {
        const auto found = bitmaps_.find(id);
        if (found == bitmaps_.end()) return std::nullopt;
        return std::span<const std::uint8_t>(found->second);
    }

protected:
    void* find_export(const char* name) const override {
        if (std::strcmp(name, "Linkage") == 0) return linkage_;
        if (std::strcmp(name, "ImportTable") == 0) return imports_;
        return nullptr;
    }

private:
    LinkageHead* linkage_;
    ImportTableRecord* imports_;
    std::map<std::uint32_t, Bytes> bitmaps_;
    using Range = std::pair<const char*, std::size_t>;
    static bool within(const Range& range, const void* address, std::size_t size) {
        const auto* p = static_cast<const char*>(address);
        const auto& [start, length] = range;
        return p >= start && p <= start + length && size <= std::size_t(start + length - p);
    }

    std::vector<Range> ranges_;
    Range code_;
};

}  // namespace test
