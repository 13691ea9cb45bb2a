#pragma once
// A module made in test memory, run through the host exactly as a loaded one: its
// records live in one block and its callbacks are test functions.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/module.h"

namespace test {

class FakeModule : public host::Module {
public:
    // The block holds every record; linkage and imports are within it.
    FakeModule(const void* block, std::size_t size, LinkageHead* linkage, ImportTableRecord* imports)
        : Module("fake.gau"), linkage_(linkage), imports_(imports) {
        allow(block, size);
    }

    // Code the records point at: each callback is one allowed byte.
    template <typename Function>
    FakeModule& allow_code(Function f) {
        return allow(reinterpret_cast<const void*>(f), 1);
    }

    FakeModule& allow(const void* start, std::size_t size) {
        ranges_.emplace_back(static_cast<const char*>(start), size);
        return *this;
    }

    void link_to(host::Simulation& simulation) { link(simulation); }

    bool contains(const void* address, std::size_t size) const override {
        const auto* p = static_cast<const char*>(address);
        for (const auto& [start, length] : ranges_)
            if (p >= start && p <= start + length && size <= std::size_t(start + length - p)) return true;
        return false;
    }
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t) const override { return std::nullopt; }

protected:
    void* find_export(const char* name) const override {
        if (std::string_view(name) == "Linkage") return linkage_;
        if (std::string_view(name) == "ImportTable") return imports_;
        return nullptr;
    }

private:
    LinkageHead* linkage_;
    ImportTableRecord* imports_;
    std::vector<std::pair<const char*, std::size_t>> ranges_;
};

}  // namespace test
