// Broken copies of the real main panel module: each fault gives its own clear, one-line
// error from the loader, never a crash or a hang.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "host/formats/host_error.h"
#include "host/formats/pe_image.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector rather than an
// error.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes in host byte order; memcpy allows unaligned offsets, but nothing checks that
// at+4 lies within b.
std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The module's file, and where in it the records of its first gauge lie.
struct ModuleFile {
    // Members initialise in declaration order, so bytes must stay first, because pe, image_base
    // and image_size are read from it. pe is the PE header offset stored at 0x3C; the other two
    // come from the optional header after the 24-byte file header.
    std::vector<std::uint8_t> bytes = read_file(test::module_path("mainpanel"));
    std::uint32_t pe = get32(bytes, 0x3C);
    std::uint32_t image_base = get32(bytes, pe + 24 + 28);
    std::uint32_t image_size = get32(bytes, pe + 24 + 56);

    // File offset of an address in the mapped image.
    std::size_t offset_of(const host::PeImage& image, const void* address) const {
        // Turns a mapped address back into a file offset by finding the section whose raw data
        // covers its RVA. A section at RVA 0x2000 with raw data at 0x600 puts RVA 0x2010 at file
        // offset 0x610. Only the raw-data size is used, so an address in a section's zero-filled
        // tail fails.
        const auto rva = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(address) - image.base());
        const std::uint16_t sections = static_cast<std::uint16_t>(bytes[pe + 6] | bytes[pe + 7] << 8);
        const std::uint16_t optional_size = static_cast<std::uint16_t>(bytes[pe + 20] | bytes[pe + 21] << 8);
        for (std::size_t s = 0, at = pe + 24 + optional_size; s < sections; ++s, at += 40) {
            const std::uint32_t va = get32(bytes, at + 12), raw_size = get32(bytes, at + 16), raw = get32(bytes, at + 20);
            if (rva >= va && rva < va + raw_size) return raw + (rva - va);
        }
        // FAIL ends the test case; the return only satisfies the signature.
        FAIL("no section holds RVA " << rva);
        return 0;
    }
    // An address the loader will relocate to somewhere past the end of the image.
    std::uint32_t outside() const { return image_base + image_size + 0x10000; }

    // File offset of a section's header, by name.
    std::size_t section_header(const std::string& name) const {
        const std::uint16_t sections = static_cast<std::uint16_t>(bytes[pe + 6] | bytes[pe + 7] << 8);
        const std::uint16_t optional_size = static_cast<std::uint16_t>(bytes[pe + 20] | bytes[pe + 21] << 8);
        // A section name that uses all eight bytes has no terminator, so strnlen caps the length
        // at 8.
        for (std::size_t s = 0, at = pe + 24 + optional_size; s < sections; ++s, at += 40)
            if (std::string(reinterpret_cast<const char*>(&bytes[at]), strnlen(reinterpret_cast<const char*>(&bytes[at]), 8)) == name)
                return at;
        FAIL("no section " << name);
        return 0;
    }
    // An address the loader will relocate into the named section.
    std::uint32_t inside(const std::string& name) const { return image_base + get32(bytes, section_header(name) + 12) + 16; }
};

// Writes the damaged bytes to a fresh temporary file and loads it. Returns the HostError's text,
// or an empty string if the load succeeds, which no expected message matches.
std::string load_error(const std::vector<std::uint8_t>& bytes) {
    char path[] = "/tmp/malformed-XXXXXX";
    const int fd = mkstemp(path);
    REQUIRE(fd >= 0);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string message;
    try {
        host::HostServices services;
        host::Module::load(path, services.services_table());
    } catch (const host::HostError& e) {
        message = e.what();
    }
    // The file is removed whether or not the load threw a HostError.
    std::remove(path);
    return message;
}

}  // namespace

TEST_CASE("malformed modules are refused with their own clear error") {
    if (sizeof(void*) != 4) {
        MESSAGE("the real module runs only where pointers are 4 bytes");
        return;
    }
    ModuleFile file;
    host::PeImage image = host::PeImage::load(test::module_path("mainpanel"));
    const auto* linkage = static_cast<const LinkageHead*>(image.find_export("Linkage"));
    // The declarations are read from the undamaged image only to learn where each record lies in
    // the file; every case below damages a copy at those offsets.
    const host::ModuleDecl decl = host::read_declarations(
        linkage, [&](const void* a, std::size_t n) { return image.contains(a, n); }, "mainpanel");
    const host::GaugeDecl& first = decl.gauges.at(0);
    const std::size_t header = file.offset_of(image, first.header);
    const std::size_t root = file.offset_of(image, first.elements.at(0).header);
    const std::size_t children = file.offset_of(image, first.elements.at(0).header->next);
    // The root's RVA, so that a pointer to the root can be written as image_base plus RVA, the
    // value the loader relocates.
    const auto root_rva = reinterpret_cast<const std::uint8_t*>(first.elements.at(0).header) - image.base();
    const std::size_t first_area = file.offset_of(image, first.mouse_areas.front().record);
    const std::size_t linkage_at = file.offset_of(image, linkage);
    // The first mouse area with a handler, across all gauges, gives the file offset of its handler
    // slot.
    std::size_t first_handler = 0;
    for (const host::GaugeDecl& gauge : decl.gauges)
        for (const host::MouseAreaDecl& area : gauge.mouse_areas)
            if (first_handler == 0 && area.handler != nullptr) first_handler = file.offset_of(image, area.record) + 0x24;
    REQUIRE(first_handler != 0);
    // Builds a damage step that clears one bit in a section's characteristics word, 36 bytes into
    // its header. section and flag are copied into the returned lambda because it runs after this
    // call has returned.
    const auto clear_flag = [&](const char* section, std::uint32_t flag) {
        return [&file, section, flag](std::vector<std::uint8_t>& b) {
            const std::size_t at = file.section_header(section) + 36;
            put32(b, at, get32(b, at) & ~flag);
        };
    };

    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Each case's message only has to appear somewhere in the error; the damage always works on a
    // fresh copy of the file.
    const Case cases[] = {
        {"truncated", [](auto& b) { b.resize(b.size() / 2); }, "truncated"},
        {"wrong machine", [&](auto& b) { b[file.pe + 4] = 0x64; b[file.pe + 5] = 0x86; }, "not i386"},
        {"bad relocation block",
         [&](auto& b) {
             // Entry 5 of the optional header's data directories is the base relocation table; its
             // first block's size is set to 4, smaller than the block's own header.
             const std::uint32_t reloc_rva = get32(b, file.pe + 24 + 96 + 5 * 8);
             put32(b, file.offset_of(image, image.base() + reloc_rva) + 4, 4);
         },
         "relocation"},
        {"export missing",
         [](auto& b) {
             const char name[] = "Linkage";
             // The search includes the terminating zero (sizeof name is 8), so it finds the name
             // itself and not a longer string starting with it; at[6] then changes its last
             // letter.
             auto at = std::search(b.begin(), b.end(), name, name + sizeof name);
             REQUIRE(at != b.end());
             at[6] = 'f';
         },
         "export 'Linkage' not found"},
        {"root slot outside", [&](auto& b) { put32(b, header + 0x08, file.outside()); }, "root element slot"},
        {"element list outside", [&](auto& b) { put32(b, root + 0x28, file.outside()); }, "element list"},
        {"cycle in the element tree",
         [&](auto& b) { put32(b, children, file.image_base + static_cast<std::uint32_t>(root_rva)); }, "cycle"},
        {"mouse list closing a parent it never opened", [&](auto& b) { put32(b, first_area, 3); },
         "closes a parent that is not open"},
        // Each of these ran into a fault in the host or the module before.
        {"records in a section that is not writable", clear_flag(".data", 0x80000000), "writable sections"},
        {"code section not executable", clear_flag(".text", 0x20000000), "is not in an executable section"},
        {"gauge callback in data", [&](auto& b) { put32(b, header + 0x54, file.inside(".data")); },
         "gauge callback at"},
        {"gauge callback in read-only data", [&](auto& b) { put32(b, header + 0x54, file.inside(".rdata")); },
         "gauge callback at"},
        {"start routine in data", [&](auto& b) { put32(b, linkage_at + 4, file.inside(".data")); },
         "start routine lies outside the module's executable sections"},
        {"start routine in resources", [&](auto& b) { put32(b, linkage_at + 4, file.inside(".rsrc")); },
         "start routine lies outside the module's executable sections"},
        {"mouse handler in data", [&](auto& b) { put32(b, first_handler, file.inside(".data")); }, "mouse handler at"},
        {"overlapping sections",
         [&](auto& b) { put32(b, file.section_header(".rdata") + 12, get32(b, file.section_header(".data") + 12)); },
         "overlap"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        std::vector<std::uint8_t> bytes = file.bytes;
        c.damage(bytes);
        const std::string message = load_error(bytes);
        CAPTURE(message);
        CHECK(message.find(c.message) != std::string::npos);
        CHECK(message.find('\n') == std::string::npos);
        CHECK(message.starts_with("/tmp/malformed-"));  // names the file
    }
}

TEST_CASE("a needle table whose count runs past its points is refused") {
    if (sizeof(void*) != 4) return;
    ModuleFile file;
    host::PeImage image = host::PeImage::load(test::module_path("mainpanel"));
    const auto* linkage = static_cast<const LinkageHead*>(image.find_export("Linkage"));
    const host::ModuleDecl decl = host::read_declarations(
        linkage, [&](const void* a, std::size_t n) { return image.contains(a, n); }, "mainpanel");
    for (const host::GaugeDecl& gauge : decl.gauges)
        for (const host::ElementDecl& element : gauge.elements) {
            // Only a needle with at least three points is damaged; the first one found is used and
            // the test returns.
            if (element.nonlinearity.size() < 3) continue;
            std::vector<std::uint8_t> bytes = file.bytes;
            put32(bytes, file.offset_of(image, element.header) + 0x74, 0x10000);
            CHECK(load_error(bytes).find("needle table") != std::string::npos);
            return;
        }
    MESSAGE("no needle with a table in the module yet");
}

// The image checksum Windows computes: 16-bit words of the file (the checksum field taken
// as zero) summed with the carry folded back in, plus the file's length.
TEST_CASE("each shipped module's checksum field is right for its bytes") {
    if (sizeof(void*) != 4) return;
    for (const char* name : {"mainpanel", "classicgauges"}) {
        CAPTURE(name);
        const std::vector<std::uint8_t> bytes = read_file(test::module_path(name));
        REQUIRE(bytes.size() > 0x200);
        // The checksum field lies 64 bytes into the optional header.
        const std::size_t field = get32(bytes, 0x3C) + 24 + 64;
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            // Both halves of the field are skipped, so the field counts as zero.
            if (i == field || i == field + 2) continue;
            // An odd final byte counts as a word with a zero high byte.
            sum += bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
            // Folding after each add keeps sum within 17 bits: 0xFFFF plus 0xFFFF gives 0x1FFFE,
            // which folds to 0xFFFE + 1 = 0xFFFF.
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        CHECK(get32(bytes, field) == sum + bytes.size());
    }
}
