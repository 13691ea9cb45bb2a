#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A 32-bit Windows DLL (PE32, i386) mapped into this process, relocated to wherever it
// landed, with its exports and bitmap resources checked and indexed. Gauge modules are
// freestanding, so an image that imports anything is refused rather than half-loaded.
// Every failure is a HostError "<file>: <reason>".
class PeImage {
public:
    static PeImage load(const std::string& path);
    static PeImage load_bytes(std::span<const std::uint8_t> file, const std::string& name_for_errors);

    PeImage(PeImage&& other) noexcept;
    PeImage& operator=(PeImage&& other) noexcept;
    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;
    ~PeImage();

    std::uint8_t* base() const { return base_; }
    std::size_t size() const { return size_; }
    // True when [p, p+n) lies inside the mapped image.
    bool contains(const void* p, std::size_t n) const;
    // True when [p, p+n) lies inside one section the module declares writable.
    bool writable(const void* p, std::size_t n) const;
    // True when p lies inside a section the module declares executable.
    bool runs_code(const void* p) const;

    // Address of the named export, or nullptr when the module does not export it.
    void* find_export(std::string_view name) const;
    std::vector<std::string> export_names() const;

    // Runs the DLL entry point with DLL_PROCESS_ATTACH and returns its BOOL; an image
    // without an entry point counts as attached (1). Needs 4-byte pointers.
    int call_entry_point();

    // The packed DIB (BITMAPINFOHEADER, palette, pixels) of RT_BITMAP resource `id`
    // in the first language listed, or nullopt when the module has no such bitmap.
    std::optional<std::span<const std::uint8_t>> bitmap_resource(std::uint32_t id) const;
    std::vector<std::uint32_t> bitmap_ids() const;

private:
    struct Extent {
        std::uint32_t rva;
        std::uint32_t size;
    };
    struct SectionExtent {
        std::uint32_t rva;
        std::uint32_t size;
        bool writable;
        bool executable;
    };
    const SectionExtent* section_at(const void* p) const;
    class Loader;

    PeImage() = default;
    void release();

    std::string name_;
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    std::uint32_t entry_rva_ = 0;
    std::map<std::string, std::uint32_t, std::less<>> exports_;
    std::map<std::uint32_t, Extent> bitmaps_;
    std::vector<SectionExtent> sections_;
};

}  // namespace host
