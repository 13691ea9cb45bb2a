// Any bytes as a module, the whole way: the loader loads them or refuses them with one
// line, and what it loads is read as the host reads it, to the last bitmap.
//
// Bytes that start with 'M' are a module file: mapped and relocated, every bitmap it lists
// decoded, its sections asked what may be written and what runs.
// Any other bytes are a module's records as they lie in memory once loaded
// (this build's pointers cannot read a 32-bit image's records): words smaller than the
// block are offsets into it, relocated as a loader would; the import table stands at
// its start and Linkage right after. The declarations are read, every gauge updated and
// drawn, with a small bitmap for every id.
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/drawing/renderer.h"
#include "host/formats/bitmap.h"
#include "host/formats/host_error.h"
#include "host/formats/pe_image.h"
#include "host/modules/module.h"
#include "host/runtime/gauge_runtime.h"
#include "host/runtime/host_services.h"

namespace {

void check_one_line(const host::HostError& e, std::string_view file) {
    const std::string message = e.what();
    if (message.find('\n') != std::string::npos || !message.starts_with(file)) std::abort();
}

void load_file(std::span<const std::uint8_t> bytes) {
    try {
        host::PeImage image = host::PeImage::load_bytes(bytes, "fuzz.gau");
        for (const std::string& name : image.export_names()) {
            const void* address = image.find_export(name);
            image.writable(address, 16);
            image.runs_code(address);
        }
        for (std::uint32_t id : image.bitmap_ids()) {
            try {
                host::decode_dib(*image.bitmap_resource(id), "fuzz.gau: bitmap " + std::to_string(id));
            } catch (const host::HostError& e) {
                check_one_line(e, "fuzz.gau: bitmap ");
            }
        }
    } catch (const host::HostError& e) {
        check_one_line(e, "fuzz.gau");
    }
}

// A 6 x 4 picture in four colours, black among them, with its mask's next id the same.
std::vector<std::uint8_t> small_dib() {
    std::vector<std::uint8_t> dib(40 + 4 * 4 + 8 * 4, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    put32(0, 40);
    put32(4, 6);
    put32(8, 4);
    dib[12] = 1;
    dib[14] = 8;
    put32(32, 4);
    const std::uint32_t palette[] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
    for (int i = 0; i < 4; ++i) put32(40 + 4 * i, palette[i]);
    for (std::size_t p = 0; p < 32; ++p) dib[56 + p] = static_cast<std::uint8_t>(p % 4);
    return dib;
}

// Records in a block of this process's memory: writable, and without code, so any
// callback a record names is refused and every gauge runs on its tokens alone.
class RecordModule : public host::Module {
public:
    RecordModule(std::span<std::uint64_t> block, const void* services)
        : Module("fuzz.gau"), block_(block), dib_(small_dib()) {
        link(services);
    }
    ~RecordModule() override { unlink(); }

    bool contains(const void* address, std::size_t size) const override {
        const auto* p = static_cast<const std::uint8_t*>(address);
        const auto* start = reinterpret_cast<const std::uint8_t*>(block_.data());
        return p >= start && p <= start + block_.size_bytes() && size <= block_.size_bytes() - std::size_t(p - start);
    }
    bool writable(const void* address, std::size_t size) const override { return contains(address, size); }
    bool runs_code(const void*) const override { return false; }
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t) const override {
        return std::span<const std::uint8_t>(dib_);
    }

protected:
    void* find_export(const char* name) const override {
        if (std::strcmp(name, "ImportTable") == 0) return block_.data();
        if (std::strcmp(name, "Linkage") == 0) return block_.data() + sizeof(ImportTableRecord) / 8;
        return nullptr;
    }

private:
    std::span<std::uint64_t> block_;
    std::vector<std::uint8_t> dib_;
};

void read_records(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint64_t> block((bytes.size() + 7) / 8 + 1, 0);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    const auto base = reinterpret_cast<std::uintptr_t>(block.data());
    for (std::uint64_t& word : block)
        if (word != 0 && word < block.size() * 8) word += base;
    host::HostServices services;
    try {
        RecordModule module(block, services.services_table());
        host::BitmapLibrary bitmaps(module);
        host::Picture picture(64, 64);
        const host::ContextHandle context = picture.context();
        for (const host::GaugeDecl& decl : module.declarations().gauges) {
            host::Gauge gauge(module, decl, services);
            gauge.start();
            gauge.update();
            gauge.update();
            gauge.tooltip_at({3, 3});
            host::draw_gauge_at(context.get(), gauge, bitmaps, 0, 0);
            host::draw_gauge_at(context.get(), gauge, bitmaps, 10, 10, host::PixelSize{40, 30});
        }
    } catch (const host::HostError& e) {
        check_one_line(e, "fuzz.gau");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (size > 0 && data[0] == 'M') load_file(bytes);
    else read_records(bytes);
    return 0;
}
