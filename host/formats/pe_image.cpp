/*
 * Loads a 32-bit Windows DLL into anonymous memory below 4 GiB so that its code can be called in
 * place. PeImage::load checks the signature, reads the whole file and hands it to Loader, which
 * runs a fixed sequence: headers and section table, mapping and copying, base relocations,
 * refusing any import, export names, RT_BITMAP resources, the entry point and page protections.
 * Every offset taken from the file is checked with fits or at before it is read, and any fault
 * throws a HostError prefixed with the module's name. The finished PeImage owns the mapping, which
 * is unmapped by release. It answers export, bitmap and address queries by relative virtual
 * address (RVA) against base_.
 */
#include "host/formats/pe_image.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"

namespace host {
namespace {

// The file-header machine value and optional-header magic numbers from the PE format; only i386
// with PE32 is accepted.
constexpr std::uint16_t kMachineI386 = 0x14c;
constexpr std::uint16_t kMagicPe32 = 0x10b;
constexpr std::uint16_t kMagicPe32Plus = 0x20b;
// IMAGE_FILE flags: a DLL is required, and a module whose relocations were stripped is refused
// because it may not load at its preferred base.
constexpr std::uint16_t kFileRelocsStripped = 0x0001;
constexpr std::uint16_t kFileDll = 0x2000;
// Section characteristics bits that decide the execute and write access set by protect_pages.
constexpr std::uint32_t kSectionExecute = 0x20000000;
constexpr std::uint32_t kSectionWrite = 0x80000000;
// Base relocation types held in an entry's top four bits: type 0 is padding, type 3 adds the load
// delta to a 32-bit word.
constexpr unsigned kRelocAbsolute = 0;
constexpr unsigned kRelocHighLow = 3;
// The resource type id for bitmaps, and the bit that marks a resource entry as a subdirectory
// offset or a named entry.
constexpr std::uint32_t kResourceBitmap = 2;
constexpr std::uint32_t kResourceHighBit = 0x80000000;

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kOptionalHeaderFixedSize = 96;  // PE32 fields before the data directories
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kExportDirectorySize = 40;
constexpr std::size_t kDirectoryCount = 16;
constexpr std::uint32_t kMaxImageSize = 64u << 20;    // far beyond any gauge; refuses garbage sizes
constexpr std::size_t kMaxFileSize = 64u << 20;  // as large as the largest image
// Bound the work a garbage export table can cause: ordinals are 16-bit anyway.
constexpr std::uint32_t kMaxExportNames = 65536;
constexpr std::size_t kMaxNameLength = 4096;

// Indices into the optional header's data directory array, each an RVA and size pair.
enum DataDirectory { kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2, kRelocDirectory = 5 };

// Little-endian reads from the file or image, independent of the host's byte order; the top byte
// is cast first so that the shift by 24 stays unsigned.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Little-endian write, the counterpart of get32, used to store relocated words.
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Names come straight from the file; keep the error a single readable line whatever they hold.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// [offset, offset+length) lies within [0, total), with no wrap-around for any inputs.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t total) {
    // Checking length against total minus offset, never offset plus length, is what keeps 64-bit
    // sums of 32-bit file values from wrapping.
    return offset <= total && length <= total - offset;
}

// A section header as read from the file, kept during loading; only its extent and access flags
// are passed on to PeImage.
struct Section {
    std::string name;
    std::uint32_t virtual_address;
    std::uint32_t extent;  // bytes it occupies in the image
    std::uint32_t raw_size;
    std::uint32_t raw_pointer;
    std::uint32_t characteristics;
};

}  // namespace

// Holds the parsing state for one load and writes its results straight into the PeImage it was
// given; if it throws, that image is destroyed by load_bytes, which unmaps anything already
// mapped.
class PeImage::Loader {
public:
    Loader(PeImage& image, std::span<const std::uint8_t> file) : image_(image), file_(file) {}

    // The order is required: relocations, exports and resources are read through the mapped copy,
    // so mapping comes first, and the protections come last because relocation writes to pages
    // that may end up read-only.
    void run() {
        read_headers();
        map_image();
        apply_relocations();
        refuse_imports();
        read_exports();
        read_bitmaps();
        check_entry_point();
        protect_pages();
        // Section extents are published only after every check has passed.
        for (const Section& s : sections_)
            image_.sections_.push_back({s.virtual_address, s.extent, (s.characteristics & kSectionWrite) != 0,
                                        (s.characteristics & kSectionExecute) != 0});
    }

private:
    [[noreturn]] void fail(const std::string& reason) const { throw HostError(image_.name_ + ": " + reason); }

    void read_headers() {
        // The signature is checked whenever there are two bytes to look at, so a short non-PE file
        // is reported as such rather than as truncated.
        if (file_.size() >= 2 && (file_[0] != 'M' || file_[1] != 'Z')) fail("not a PE file (no MZ signature)");
        if (file_.size() < kDosHeaderSize)
            fail("truncated (file has " + std::to_string(file_.size()) + " bytes; the DOS header needs 64)");
        // e_lfanew sits at offset 0x3c of the 64-byte DOS header, whose size was just checked.
        std::uint32_t pe = get32(&file_[0x3c]);
        if (pe >= file_.size()) fail("e_lfanew " + hex(pe) + " points past end of file");
        // Covers the four-byte signature and the 20-byte file header together.
        if (!fits(pe, 4 + kFileHeaderSize, file_.size())) fail("truncated (PE file header)");
        if (std::memcmp(&file_[pe], "PE\0\0", 4) != 0) fail("no PE signature at e_lfanew " + hex(pe));

        // Machine at 0, section count at 2, optional-header size at 16 and characteristics at 18.
        const std::uint8_t* header = &file_[pe + 4];
        std::uint16_t machine = get16(header);
        std::uint16_t section_count = get16(header + 2);
        std::uint16_t optional_size = get16(header + 16);
        std::uint16_t characteristics = get16(header + 18);
        if (machine != kMachineI386) fail("machine " + hex(machine) + " is not i386");
        if (!(characteristics & kFileDll)) fail("not a DLL (IMAGE_FILE_DLL flag clear)");
        if (characteristics & kFileRelocsStripped) fail("relocations stripped, so the module cannot be moved");

        // The optional header follows the file header directly; its declared size also fixes where
        // the section table starts.
        std::size_t optional_offset = pe + 4 + kFileHeaderSize;
        if (optional_size < kOptionalHeaderFixedSize)
            fail("optional header is " + std::to_string(optional_size) + " bytes; PE32 needs at least 96");
        if (!fits(optional_offset, optional_size, file_.size())) fail("truncated (optional header)");
        const std::uint8_t* optional = &file_[optional_offset];
        std::uint16_t magic = get16(optional);
        if (magic == kMagicPe32Plus) fail("PE32+ (64-bit) image; expected PE32");
        if (magic != kMagicPe32) fail("optional header magic " + hex(magic) + " is not PE32");

        // PE32 optional-header offsets: AddressOfEntryPoint 16, ImageBase 28, SizeOfImage 56,
        // SizeOfHeaders 60, NumberOfRvaAndSizes 92.
        image_.entry_rva_ = get32(optional + 16);
        image_base_ = get32(optional + 28);
        image_.size_ = get32(optional + 56);
        headers_size_ = get32(optional + 60);
        std::uint32_t directory_count = get32(optional + 92);
        if (image_.size_ > kMaxImageSize) fail("SizeOfImage " + hex(image_.size_) + " exceeds the 64 MiB limit");
        // A larger count is treated as 16, so only directories_ entries that exist are filled; the
        // others stay zero and read as absent.
        if (directory_count > kDirectoryCount) directory_count = kDirectoryCount;
        // Each directory entry is 8 bytes: a count of 16 needs 96 + 128 = 224 bytes of optional
        // header.
        if (kOptionalHeaderFixedSize + 8 * directory_count > optional_size)
            fail("NumberOfRvaAndSizes " + std::to_string(directory_count) + " overruns the optional header");
        for (std::size_t i = 0; i < directory_count; ++i) {
            const std::uint8_t* entry = optional + kOptionalHeaderFixedSize + 8 * i;
            directories_[i] = {get32(entry), get32(entry + 4)};
        }

        // The count is 16-bit and each header 40 bytes, so table_end is at most 65535 × 40 past
        // the table in 64-bit arithmetic.
        std::size_t table = optional_offset + optional_size;
        std::uint64_t table_end = table + std::uint64_t{kSectionHeaderSize} * section_count;
        if (table_end > file_.size()) fail("truncated (section table)");
        // map_image copies headers_size_ bytes from the file into the image, so these three checks
        // keep that copy within both.
        if (headers_size_ < table_end) fail("SizeOfHeaders " + hex(headers_size_) + " does not cover the section table");
        if (headers_size_ > file_.size()) fail("truncated (SizeOfHeaders " + hex(headers_size_) + " runs past end of file)");
        if (headers_size_ > image_.size_)
            fail("SizeOfHeaders " + hex(headers_size_) + " exceeds SizeOfImage " + hex(image_.size_));
        // Each section header lies inside table_end, which was checked against the file size
        // above.
        for (std::size_t i = 0; i < section_count; ++i) read_section(&file_[table + kSectionHeaderSize * i]);
        refuse_overlaps();
    }

    // Two sections on the same bytes would give those bytes two meanings (and two page
    // protections), so such an image is refused.
    void refuse_overlaps() const {
        // Sections with no extent take up no bytes and cannot overlap anything.
        std::vector<const Section*> by_address;
        for (const Section& s : sections_)
            if (s.extent != 0) by_address.push_back(&s);
        std::sort(by_address.begin(), by_address.end(),
                  [](const Section* a, const Section* b) { return a->virtual_address < b->virtual_address; });
        for (std::size_t i = 1; i < by_address.size(); ++i) {
            const Section& before = *by_address[i - 1];
            const Section& after = *by_address[i];
            // Sorted by address, only neighbours need comparing; with sections at 0x1000 (0x1200
            // bytes) and 0x2000, 0x2200 > 0x2000 is refused.
            if (std::uint64_t{before.virtual_address} + before.extent > after.virtual_address)
                fail("sections " + before.name + " and " + after.name + " overlap at RVA " + hex(after.virtual_address));
        }
    }

    // A name uses all 8 bytes when it has no NUL, hence strnlen.
    void read_section(const std::uint8_t* header) {
        Section s;
        const char* name = reinterpret_cast<const char*>(header);
        s.name = printable(std::string_view(name, strnlen(name, 8)));
        std::uint32_t virtual_size = get32(header + 8);
        s.virtual_address = get32(header + 12);
        s.raw_size = get32(header + 16);
        s.raw_pointer = get32(header + 20);
        s.characteristics = get32(header + 36);
        // A virtual size of 0 falls back to the raw size.
        s.extent = virtual_size != 0 ? virtual_size : s.raw_size;
        // A section with no raw data is left zero-filled by the anonymous mapping, so only
        // sections with raw bytes need to fit the file.
        if (s.raw_size != 0 && !fits(s.raw_pointer, s.raw_size, file_.size()))
            fail("truncated (section " + s.name + " runs past end of file)");
        if (!fits(s.virtual_address, s.extent, image_.size_))
            fail("section " + s.name + " at RVA " + hex(s.virtual_address) + " (" + hex(s.extent) +
                 " bytes) lies outside SizeOfImage " + hex(image_.size_));
        sections_.push_back(s);
    }

    // At the module's preferred base when that is free, as the simulator loads it, so that
    // a module is run at the addresses it was linked for; anywhere below 4 GiB otherwise,
    // and relocated.
    void map_image() {
        // length rounds SizeOfImage up to whole pages: with 4096-byte pages, 0x12345 becomes
        // 0x13000.
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::size_t length = (image_.size_ + page_ - 1) / page_ * page_;
        void* p = map_at_preferred_base(length);
        // The fallback address is the kernel's choice; on x86-64, MAP_32BIT asks for it in the low
        // 2 GiB.
        if (p == MAP_FAILED) {
            int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(__x86_64__)
            flags |= MAP_32BIT;  // relocated addresses are stored as 32-bit words
#endif
            p = mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, -1, 0);
        }
        if (p == MAP_FAILED) fail("cannot map " + hex(length) + " bytes (" + std::strerror(errno) + ")");
        // Stored before the 4 GiB check so that a failure from here on is unmapped when the image
        // is destroyed.
        image_.base_ = static_cast<std::uint8_t*>(p);
        image_.mapped_ = length;
        if (std::uint64_t{reinterpret_cast<std::uintptr_t>(p)} + length - 1 > 0xffffffffu)
            fail("image mapped above 4 GiB, out of reach of 32-bit addresses");

        // Anonymous memory starts zeroed, so any part of a section beyond its raw bytes reads as
        // zero.
        std::memcpy(image_.base_, file_.data(), headers_size_);
        for (const Section& s : sections_)
            if (s.raw_size != 0)
                std::memcpy(image_.base_ + s.virtual_address, file_.data() + s.raw_pointer,
                            std::min(s.raw_size, s.extent));
    }

    void* map_at_preferred_base(std::size_t length) const {
        // A preferred base of 0, not on a page boundary, or one whose image would end past 4 GiB
        // is not tried.
        if (image_base_ == 0 || image_base_ % page_ != 0 || std::uint64_t{image_base_} + length > 0x100000000u)
            return MAP_FAILED;
        void* wanted = reinterpret_cast<void*>(std::uintptr_t{image_base_});
        void* p = mmap(wanted, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        // A kernel that does not know the flag takes the address as a hint only.
        if (p != MAP_FAILED && p != wanted) {
            munmap(p, length);
            return MAP_FAILED;
        }
        return p;
    }

    // Each relocated word lies wholly within one section: a fixup in the headers or between
    // sections changes what the loader has read, or memory no section declares. A word is
    // relocated once: listed twice (or overlapping another) it would be moved twice, and
    // point nowhere. Two blocks for one page are legal, as are padding (absolute) entries
    // and blocks of nothing else: they change nothing.
    void check_relocation_targets(std::vector<std::uint32_t>& targets) const {
        // A target fits a section when all four bytes lie within its extent; a word straddling two
        // sections fails here.
        for (std::uint32_t target : targets) {
            const bool in_section = std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) {
                return target >= s.virtual_address && fits(target - s.virtual_address, 4, s.extent);
            });
            if (in_section) continue;
            // The message says "headers" when the target lies below every non-empty section.
            const bool in_headers = std::all_of(sections_.begin(), sections_.end(), [&](const Section& s) {
                return s.extent == 0 || target < s.virtual_address;
            });
            fail("relocation at RVA " + hex(target) + (in_headers ? " lies in the headers" : " lies outside every section"));
        }
        std::sort(targets.begin(), targets.end());
        // After sorting, adjacent targets must differ by at least 4: 0x1000 and 0x1002 share bytes
        // and are refused.
        for (std::size_t i = 1; i < targets.size(); ++i) {
            if (targets[i] == targets[i - 1]) fail("relocation at RVA " + hex(targets[i]) + " is listed twice");
            if (targets[i] - targets[i - 1] < 4)
                fail("relocations at RVA " + hex(targets[i - 1]) + " and " + hex(targets[i]) + " overlap");
        }
    }

    void apply_relocations() {
        Extent directory = directories_[kRelocDirectory];
        if (directory.size == 0) return;
        const std::uint8_t* start = at(directory.rva, directory.size, "relocation directory");
        // A copy, because fixups may land on the table itself.
        std::vector<std::uint8_t> table(start, start + directory.size);
        // The subtraction wraps modulo 2^32: preferred 0x10000000 mapped at 0x08000000 gives delta
        // 0xF8000000, and a word 0x10000010 becomes 0x08000010. At the preferred base the delta is
        // 0 and adding it changes nothing.
        std::uint32_t delta = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image_.base_)) - image_base_;
        std::vector<std::uint32_t> targets;
        // Each block is an 8-byte header (page RVA and block size including the header) followed
        // by 16-bit entries.
        for (std::size_t offset = 0; offset < table.size();) {
            auto block = [&] { return "relocation block at RVA " + hex(std::uint64_t{directory.rva} + offset); };
            if (table.size() - offset < 8) fail(block() + " runs past the relocation directory");
            std::uint32_t page = get32(&table[offset]);
            std::uint32_t block_size = get32(&table[offset + 4]);
            if (block_size < 8) fail(block() + " has size " + std::to_string(block_size) + ", less than its header");
            if (block_size > table.size() - offset) fail(block() + " runs past the relocation directory");
            // An odd trailing byte in a block is ignored.
            for (std::size_t e = offset + 8; e + 2 <= offset + block_size; e += 2) {
                std::uint16_t entry = get16(&table[e]);
                // Entry 0x3A24 in the block for page 0x1000 is type 3 at RVA 0x1A24.
                unsigned type = entry >> 12;
                std::uint64_t target = std::uint64_t{page} + (entry & 0xfff);
                if (type == kRelocAbsolute) continue;
                if (type != kRelocHighLow)
                    fail("relocation type " + std::to_string(type) + " at RVA " + hex(target) + " is not supported");
                // The word must also lie within SizeOfImage before check_relocation_targets
                // narrows it to a section.
                if (!fits(target, 4, image_.size_)) fail("relocation at RVA " + hex(target) + " lies outside the image");
                targets.push_back(static_cast<std::uint32_t>(target));
            }
            offset += block_size;
        }
        check_relocation_targets(targets);
        // Every target is checked before any word is changed, so a refused table leaves the image
        // as copied.
        for (std::uint32_t target : targets) {
            std::uint8_t* word = image_.base_ + target;
            put32(word, get32(word) + delta);
        }
    }

    // Only the first descriptor is looked at: if it is not the all-zero terminator, the module
    // imports something and is refused.
    void refuse_imports() {
        Extent directory = directories_[kImportDirectory];
        if (directory.size == 0) return;
        const std::uint8_t* descriptor = at(directory.rva, kImportDescriptorSize, "import directory");
        // The linker emits a lone all-zero terminator even when nothing is imported.
        if (std::all_of(descriptor, descriptor + kImportDescriptorSize, [](std::uint8_t b) { return b == 0; }))
            return;
        // Offset 12 of an import descriptor is the RVA of the DLL's name; the message falls back
        // to a plain one when the name cannot be read.
        std::optional<std::string_view> dll = c_string(get32(descriptor + 12));
        fail((dll ? "imports from " + printable(*dll) : std::string("has an import descriptor")) +
             "; gauge modules must not import anything");
    }

    void read_exports() {
        Extent directory = directories_[kExportDirectory];
        if (directory.size == 0) return;
        // at checks the whole directory against the image before the header-size check below reads
        // any field.
        const std::uint8_t* d = at(directory.rva, directory.size, "export directory");
        if (directory.size < kExportDirectorySize)
            fail("export directory is " + std::to_string(directory.size) + " bytes, smaller than its header");
        // Export directory offsets: 20 function count, 24 name count, 28, 32 and 36 the RVAs of
        // the address, name and ordinal tables.
        std::uint32_t function_count = get32(d + 20);
        std::uint32_t name_count = get32(d + 24);
        if (name_count > kMaxExportNames)
            fail("export directory lists " + std::to_string(name_count) + " names, more than 65536");
        // Sizes are computed in 64 bits, so a huge function count fails the bounds check instead
        // of wrapping.
        const std::uint8_t* functions = at(get32(d + 28), 4ull * function_count, "export address table");
        const std::uint8_t* names = at(get32(d + 32), 4ull * name_count, "export name table");
        const std::uint8_t* ordinals = at(get32(d + 36), 2ull * name_count, "export ordinal table");
        for (std::size_t i = 0; i < name_count; ++i) {
            std::uint32_t name_rva = get32(names + 4 * i);
            std::optional<std::string_view> name = c_string(name_rva);
            if (!name) fail("export name at RVA " + hex(name_rva) + " is outside the image, unterminated or too long");
            std::string quoted = "export '" + printable(*name) + "'";
            // The ordinal table holds indices into the address table, not biased ordinals.
            std::uint16_t index = get16(ordinals + 2 * i);
            if (index >= function_count)
                fail(quoted + " has ordinal index " + std::to_string(index) + " past the address table");
            std::uint32_t rva = get32(functions + 4 * index);
            // An RVA that lies inside the export directory names a forwarder string rather than
            // code, which would require another module.
            if (rva >= directory.rva && rva - directory.rva < directory.size) {
                std::optional<std::string_view> target = c_string(rva);
                fail(quoted + " is forwarded to '" + printable(target.value_or("?")) +
                     "'; gauge modules must not import anything");
            }
            if (rva >= image_.size_) fail(quoted + " at RVA " + hex(rva) + " lies outside the image");
            // The key is a view into the mapped image, so it stays readable only while the image
            // is mapped.
            image_.exports_.emplace(*name, rva);
        }
    }

    // Only the RT_BITMAP branch is walked, and always exactly three levels deep
    // (type, id, language), so a directory that points back at an ancestor is
    // refused where the walk expects data rather than followed forever.
    void read_bitmaps() {
        Extent directory = directories_[kResourceDirectory];
        if (directory.size == 0) return;
        resources_ = {at(directory.rva, directory.size, "resource directory"), directory.size};
        // Offsets within the resource walk are relative to the start of the resource directory,
        // not RVAs.
        std::uint32_t types = 0;
        std::uint32_t type_count = resource_directory(types);
        for (std::uint32_t i = 0; i < type_count; ++i) {
            auto [type, target] = resource_entry(types, i);
            // Only the first type-2 entry is read; any others are passed over.
            if (type == kResourceBitmap) {
                read_bitmap_ids(subdirectory(target, "resource type 2"));
                return;
            }
        }
    }

    void read_bitmap_ids(std::uint32_t ids) {
        std::uint32_t id_count = resource_directory(ids);
        for (std::uint32_t i = 0; i < id_count; ++i) {
            auto [id, target] = resource_entry(ids, i);
            // Entries with the high bit set are named rather than numbered, and are skipped.
            if (id & kResourceHighBit) continue;  // named bitmaps are never looked up
            std::string what = "bitmap " + std::to_string(id);
            std::uint32_t languages = subdirectory(target, what);
            // Only the first language entry is used; other languages of the same id are ignored.
            if (resource_directory(languages) == 0) fail(what + " has no language entry");
            std::uint32_t data = resource_entry(languages, 0).second;
            // At the third level the high bit would mean yet another directory, which the
            // fixed-depth walk refuses.
            if (data & kResourceHighBit) fail(what + " nests resource directories deeper than three levels");
            if (!fits(data, 16, resources_.size()))
                fail(what + " data entry at offset " + hex(data) + " runs past the resource directory");
            // A data entry holds the data's image RVA at 0 and its size at 4; the RVA is checked
            // against the image by at, not against the resource section.
            std::uint32_t rva = get32(&resources_[data]);
            std::uint32_t size = get32(&resources_[data + 4]);
            at(rva, size, what + " data");
            image_.bitmaps_.emplace(id, Extent{rva, size});
        }
    }

    // Checks the directory at `offset` and its entry array fit, and returns its entry count.
    std::uint32_t resource_directory(std::uint32_t offset) const {
        if (!fits(offset, 16, resources_.size()))
            fail("resource directory at offset " + hex(offset) + " runs past the resource section");
        // Named entries are counted at offset 12 and id entries at 14; both sets follow the
        // 16-byte header, 8 bytes each.
        std::uint32_t count = get16(&resources_[offset + 12]) + get16(&resources_[offset + 14]);
        if (!fits(offset + 16, 8ull * count, resources_.size()))
            fail("resource directory at offset " + hex(offset) + " has entries past the resource section");
        return count;
    }

    std::pair<std::uint32_t, std::uint32_t> resource_entry(std::uint32_t directory, std::uint32_t i) const {
        // Callers first pass the directory through resource_directory, which has checked that
        // every entry index lies in range.
        const std::uint8_t* entry = &resources_[directory + 16 + 8 * i];
        return {get32(entry), get32(entry + 4)};
    }

    std::uint32_t subdirectory(std::uint32_t target, const std::string& what) const {
        // In a directory slot the high bit must be set; clearing it leaves the offset of the
        // subdirectory.
        if (!(target & kResourceHighBit)) fail(what + " entry is data where a directory belongs");
        return target & ~kResourceHighBit;
    }

    void check_entry_point() const {
        std::uint32_t rva = image_.entry_rva_;
        // An entry point of 0 means the module has none, and call_entry_point then skips the call.
        if (rva == 0) return;
        for (const Section& s : sections_)
            if (rva >= s.virtual_address && rva - s.virtual_address < s.extent && (s.characteristics & kSectionExecute))
                return;
        fail("entry point RVA " + hex(rva) + " is not in an executable section");
    }

    // Pages shared by two sections get the access of both.
    void protect_pages() const {
        // Pages no section covers, the headers included, end up read-only.
        std::vector<int> access(image_.mapped_ / page_, PROT_READ);
        for (const Section& s : sections_) {
            if (s.extent == 0) continue;
            int section_access = PROT_READ | (s.characteristics & kSectionWrite ? PROT_WRITE : 0) |
                                 (s.characteristics & kSectionExecute ? PROT_EXEC : 0);
            // With 4096-byte pages, a section at 0x1000 of 0x1800 bytes covers pages 1 through 2.
            std::size_t last = (std::size_t{s.virtual_address} + s.extent - 1) / page_;
            for (std::size_t p = s.virtual_address / page_; p <= last; ++p) access[p] |= section_access;
        }
        // Runs of neighbouring pages with equal access are merged so that each run takes one
        // mprotect call.
        for (std::size_t first = 0; first < access.size();) {
            std::size_t end = first;
            while (end < access.size() && access[end] == access[first]) ++end;
            if (mprotect(image_.base_ + first * page_, (end - first) * page_, access[first]) != 0)
                fail(std::string("cannot set page protection (") + std::strerror(errno) + ")");
            first = end;
        }
    }

    // Checked against SizeOfImage, which map_image has covered with the mapping, so the returned
    // pointer can be read for size bytes.
    const std::uint8_t* at(std::uint64_t rva, std::uint64_t size, const std::string& what) const {
        if (!fits(rva, size, image_.size_))
            fail(what + " (RVA " + hex(rva) + ", " + hex(size) + " bytes) lies outside the image");
        return image_.base_ + rva;
    }

    // The NUL-terminated string at `rva`, or nullopt when it is not wholly inside the image
    // or longer than any name a module would use.
    std::optional<std::string_view> c_string(std::uint32_t rva) const {
        if (rva >= image_.size_) return std::nullopt;
        const char* start = reinterpret_cast<const char*>(image_.base_ + rva);
        // Searching at most kMaxNameLength + 1 bytes accepts a 4096-character name with its
        // terminator and nothing longer, and never reads past the image.
        const void* end = std::memchr(start, 0, std::min<std::size_t>(image_.size_ - rva, kMaxNameLength + 1));
        if (!end) return std::nullopt;
        return std::string_view(start, static_cast<const char*>(end) - start);
    }

    PeImage& image_;
    std::span<const std::uint8_t> file_;
    // ImageBase from the optional header, the address the module was linked for.
    std::uint32_t image_base_ = 0;
    std::uint32_t headers_size_ = 0;
    // Zero entries mean absent directories, including any beyond the count the header gives.
    std::array<Extent, kDirectoryCount> directories_{};
    std::vector<Section> sections_;
    std::size_t page_ = 0;
    // The resource directory within the mapped image, set by read_bitmaps and used by the resource
    // helpers.
    std::span<const std::uint8_t> resources_;
};

PeImage PeImage::load(const std::string& path) {
    // The signature first: what is not a PE file is not read further.
    const std::vector<std::uint8_t> start = read_file_start(path, "gauge module", 2);
    // A file shorter than two bytes passes this check and is refused as truncated by the loader.
    if (start.size() == 2 && (start[0] != 'M' || start[1] != 'Z')) throw HostError(path + ": not a PE file (no MZ signature)");
    return load_bytes(read_input_file(path, "gauge module", kMaxFileSize), path);
}

// The span need only live for this call, since loading copies what it needs into the new mapping.
PeImage PeImage::load_bytes(std::span<const std::uint8_t> file, const std::string& name_for_errors) {
    PeImage image;
    image.name_ = name_for_errors;
    Loader(image, file).run();
    return image;
}

// Nulling the source's base and sizes keeps its destructor from unmapping the memory now owned
// here.
PeImage::PeImage(PeImage&& other) noexcept
    : name_(std::move(other.name_)),
      base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      entry_rva_(other.entry_rva_),
      exports_(std::move(other.exports_)),
      bitmaps_(std::move(other.bitmaps_)),
      sections_(std::move(other.sections_)) {}

// The current mapping is released before the other's is taken, so none is leaked; self-assignment
// is a no-op.
PeImage& PeImage::operator=(PeImage&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        entry_rva_ = other.entry_rva_;
        exports_ = std::move(other.exports_);
        bitmaps_ = std::move(other.bitmaps_);
        sections_ = std::move(other.sections_);
    }
    return *this;
}

PeImage::~PeImage() { release(); }

// Also resets the fields, so repeated calls, and calls on a moved-from image, do nothing.
void PeImage::release() {
    if (base_) munmap(base_, mapped_);
    base_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

bool PeImage::contains(const void* p, std::size_t n) const {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto start = reinterpret_cast<std::uintptr_t>(base_);
    // Compares without forming address + n, so no sum can wrap: with size 0x100, an n of 0x10 at
    // offset 0xF0 fits and an n of 0x11 does not.
    return base_ && address >= start && n <= size_ && address - start <= size_ - n;
}

// Bytes in the headers or in gaps between sections give nullptr.
const PeImage::SectionExtent* PeImage::section_at(const void* p) const {
    if (!contains(p, 1)) return nullptr;
    const auto rva = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - base_);
    for (const SectionExtent& s : sections_)
        if (rva >= s.rva && rva - s.rva < s.size) return &s;
    return nullptr;
}

bool PeImage::writable(const void* p, std::size_t n) const {
    const SectionExtent* s = section_at(p);
    if (s == nullptr || !s->writable) return false;
    // The n bytes must all lie within the single section that holds p; a span that runs into the
    // next section is not writable, even if that section is.
    const auto rva = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - base_);
    return n <= s->size - (rva - s->rva);
}

bool PeImage::runs_code(const void* p) const {
    const SectionExtent* s = section_at(p);
    return s != nullptr && s->executable;
}

// Returns an address in the mapped image, or nullptr when the name is not exported.
void* PeImage::find_export(std::string_view name) const {
    auto it = exports_.find(name);
    return it == exports_.end() ? nullptr : base_ + it->second;
}

std::vector<std::string> PeImage::export_names() const {
    std::vector<std::string> names;
    for (const auto& [name, rva] : exports_) names.push_back(name);
    return names;
}

// Calls the entry point with the stdcall convention and arguments (module base, 1 for process
// attach, null), returning its result. Only an i386 build can run the 32-bit code.
int PeImage::call_entry_point() {
#if defined(__i386__)
    // A module without an entry point reports success as 1, without a call.
    if (entry_rva_ == 0) return 1;
    using EntryPoint = int(__attribute__((stdcall)) *)(void*, std::uint32_t, void*);
    constexpr std::uint32_t kProcessAttach = 1;
    return reinterpret_cast<EntryPoint>(base_ + entry_rva_)(base_, kProcessAttach, nullptr);
#else
    throw HostError(name_ + ": a 32-bit module cannot run in this build");
#endif
}

// The span points into the mapped image and is valid only while this PeImage keeps its mapping.
std::optional<std::span<const std::uint8_t>> PeImage::bitmap_resource(std::uint32_t id) const {
    auto it = bitmaps_.find(id);
    if (it == bitmaps_.end()) return std::nullopt;
    return std::span<const std::uint8_t>(base_ + it->second.rva, it->second.size);
}

std::vector<std::uint32_t> PeImage::bitmap_ids() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, extent] : bitmaps_) ids.push_back(id);
    return ids;
}

}  // namespace host
