/*
 * Builds PE32 DLL images in memory and turns them into file bytes. DllBuilder collects user
 * sections, relocations, exports, forwarders, imports and resources. build() copies the sections,
 * then appends generated .edata, .idata, .rsrc and .reloc sections at successive page-aligned
 * RVAs, fills the matching data directories and hands out file offsets. The resulting PeFile can
 * be edited field by field before serialise() writes the headers, the section table and each
 * section's raw bytes. Writer is the little-endian cursor that every table builder and serialise()
 * write through.
 */
#include "test_support/pe_builder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace pe_test {
namespace {

// Section alignment for RVAs, and also the page size that relocation blocks are grouped by.
constexpr std::uint32_t kPage = 0x1000;
// Each section's raw data is zero-padded to a multiple of this, and size_of_headers is rounded to
// it.
constexpr std::uint32_t kFileAlignment = 0x200;

// Rounds n up to the next multiple of alignment, e.g. 0x201 with 0x200 gives 0x400; 0 stays 0. The
// result is narrowed to 32 bits.
std::uint32_t align_up(std::size_t n, std::uint32_t alignment) {
    return static_cast<std::uint32_t>((n + alignment - 1) / alignment * alignment);
}

// Writes little-endian fields one after another, growing the buffer as needed.
struct Writer {
    // The buffer being written; it is referenced, not owned, so it must outlive the Writer.
    std::vector<std::uint8_t>& out;
    // Offset of the next byte. It may be set past the end, and the gap is zero-filled by the
    // resize in bytes().
    std::size_t at;

    // Grows the buffer only when the write runs past its end. Writing inside existing data
    // overwrites in place and leaves the later bytes as they were.
    void bytes(const void* data, std::size_t n) {
        if (out.size() < at + n) out.resize(at + n);
        std::copy_n(static_cast<const std::uint8_t*>(data), n, out.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    }
    void u8(std::uint8_t v) { bytes(&v, 1); }
    // Low byte first, so 0x1234 is stored as 34 12; u32 builds on this the same way.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // Writes the characters plus the terminating NUL, so "ab" takes 3 bytes.
    void text(const std::string& s) { bytes(s.c_str(), s.size() + 1); }
};

// Builds a section at a given RVA. Its virtual size is at least the byte count, and its raw data
// is padded to file alignment, e.g. 0x30 bytes become 0x200. Empty bytes give no raw data and keep
// only the requested virtual size.
Section make_section(std::string name, std::uint32_t characteristics, std::vector<std::uint8_t> bytes,
                     std::uint32_t rva, std::uint32_t virtual_size) {
    Section s;
    s.name = std::move(name);
    s.characteristics = characteristics;
    s.virtual_address = rva;
    // Must run before bytes is moved into raw on the next line, or the size read here would be
    // that of a moved-from vector.
    s.virtual_size = std::max<std::uint32_t>(virtual_size, static_cast<std::uint32_t>(bytes.size()));
    s.raw = std::move(bytes);
    s.raw.resize(align_up(s.raw.size(), kFileAlignment));
    s.size_of_raw_data = static_cast<std::uint32_t>(s.raw.size());
    return s;
}

// Raw bytes of whichever section holds [rva, rva+size), for const and mutable files alike.
template <typename File>
auto raw_at(File& file, std::uint32_t rva, std::size_t size) {
    // Returns a pointer into the first section whose padded raw data covers the whole range, or
    // throws out_of_range. A virtual-only tail beyond raw is never reachable, so write32 there
    // throws instead of growing the section.
    for (auto& s : file.sections)
        if (rva >= s.virtual_address && rva - s.virtual_address + size <= s.raw.size())
            return s.raw.data() + (rva - s.virtual_address);
    throw std::out_of_range("no section data at RVA " + std::to_string(rva));
}

}  // namespace

// Writes at any offset, growing the vector with zeros if the offset lies past its end.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    Writer{bytes, offset}.u16(value);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    Writer{bytes, offset}.u32(value);
}

std::vector<std::uint8_t> PeFile::serialise() const {
    // Starts with at least 64 zero bytes so the DOS header region exists even when size_of_headers
    // is smaller.
    std::vector<std::uint8_t> out(std::max<std::size_t>(64, size_of_headers));
    Writer w{out, 0};
    w.u16(e_magic);
    // Offset 0x3c of the DOS header holds the file offset of the PE signature.
    w.at = 0x3c;
    w.u32(e_lfanew);

    w.at = e_lfanew;
    w.u32(signature);
    w.u16(machine);
    w.u16(number_of_sections);
    w.u32(time_date_stamp);
    w.u32(pointer_to_symbol_table);
    w.u32(number_of_symbols);
    w.u16(size_of_optional_header);
    w.u16(characteristics);

    // Remembered so the section table is placed by size_of_optional_header, not by how many bytes
    // were actually written.
    std::size_t optional_start = w.at;
    w.u16(magic);
    w.u8(major_linker_version);
    w.u8(minor_linker_version);
    // Nine dwords in PE32 order. base_of_data and a 32-bit image_base exist only in the PE32
    // layout.
    for (std::uint32_t v : {size_of_code, size_of_initialized_data, size_of_uninitialized_data,
                            address_of_entry_point, base_of_code, base_of_data, image_base, section_alignment,
                            file_alignment})
        w.u32(v);
    for (std::uint16_t v : {major_os_version, minor_os_version, major_image_version, minor_image_version,
                            major_subsystem_version, minor_subsystem_version})
        w.u16(v);
    w.u32(win32_version_value);
    w.u32(size_of_image);
    w.u32(size_of_headers);
    w.u32(checksum);
    w.u16(subsystem);
    w.u16(dll_characteristics);
    for (std::uint32_t v : {size_of_stack_reserve, size_of_stack_commit, size_of_heap_reserve, size_of_heap_commit,
                            loader_flags, number_of_rva_and_sizes})
        w.u32(v);
    // The fixed fields above take 96 bytes and 16 directories take 128, giving the default
    // size_of_optional_header of 224.
    for (const DataDirectory& d : directories) {
        w.u32(d.rva);
        w.u32(d.size);
    }

    // A shrunken size_of_optional_header makes the section table overwrite the header's tail.
    w.at = optional_start + size_of_optional_header;
    // Each section header takes 40 bytes. A name longer than 8 bytes is cut, and a shorter one is
    // padded with zeros.
    for (const Section& s : sections) {
        char name[8] = {};
        std::copy_n(s.name.begin(), std::min<std::size_t>(8, s.name.size()), name);
        w.bytes(name, 8);
        for (std::uint32_t v : {s.virtual_size, s.virtual_address, s.size_of_raw_data, s.pointer_to_raw_data,
                                s.pointer_to_relocations, s.pointer_to_linenumbers})
            w.u32(v);
        w.u16(s.number_of_relocations);
        w.u16(s.number_of_linenumbers);
        w.u32(s.characteristics);
    }
    // Raw data goes at pointer_to_raw_data, growing out as needed. Sections with empty raw add
    // nothing, so the file ends at the last raw byte written or at the headers.
    for (const Section& s : sections) {
        w.at = s.pointer_to_raw_data;
        w.bytes(s.raw.data(), s.raw.size());
    }
    return out;
}

// Returns the first section whose name matches exactly, or throws out_of_range.
Section& PeFile::section(std::string_view name) {
    for (Section& s : sections)
        if (s.name == name) return s;
    throw std::out_of_range("no section " + std::string(name));
}

std::uint32_t PeFile::read32(std::uint32_t rva) const {
    const std::uint8_t* p = raw_at(*this, rva, 4);
    // p[3] is widened before the shift by 24, because a uint8_t alone promotes to int and a high
    // bit would land in the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PeFile::write32(std::uint32_t rva, std::uint32_t value) {
    std::uint8_t* p = raw_at(*this, rva, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PeFile::write16(std::uint32_t rva, std::uint16_t value) {
    std::uint8_t* p = raw_at(*this, rva, 2);
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Places the section at next_rva_ (0x1000 at first), then advances by its virtual size rounded up
// to a page. For example, 0x1800 bytes at 0x1000 move the next section to 0x3000. An empty section
// still takes one page, so every section gets a distinct RVA.
std::uint32_t DllBuilder::add_section(std::string name, std::uint32_t characteristics,
                                      std::vector<std::uint8_t> bytes, std::uint32_t virtual_size) {
    std::uint32_t rva = next_rva_;
    sections_.push_back(make_section(std::move(name), characteristics, std::move(bytes), rva, virtual_size));
    next_rva_ += align_up(std::max<std::uint32_t>(sections_.back().virtual_size, 1), kPage);
    return rva;
}

// Kept as (rva, type) pairs; reloc_table groups them into page blocks.
void DllBuilder::add_reloc(std::uint32_t rva, unsigned type) { relocs_.emplace_back(rva, type); }

// An empty forward_to marks an ordinary export; export_table uses it to tell forwarders apart.
void DllBuilder::add_export(std::string name, std::uint32_t rva) { exports_.push_back({std::move(name), rva, {}}); }

void DllBuilder::add_forwarder(std::string name, std::string target) {
    // The RVA of a forwarder is left 0 here; export_table replaces it with the RVA of the target
    // string.
    exports_.push_back({std::move(name), 0, std::move(target)});
}

void DllBuilder::add_import(std::string dll) { imports_.push_back(std::move(dll)); }

void DllBuilder::add_resource(std::uint32_t type, std::uint32_t id, std::vector<std::uint8_t> bytes) {
    resources_.push_back({type, id, std::move(bytes)});
}

// Directory, address table, name pointers (sorted, as loaders binary-search them),
// ordinals, then the strings.
std::vector<std::uint8_t> DllBuilder::export_table(std::uint32_t rva) const {
    auto n = static_cast<std::uint32_t>(exports_.size());
    std::vector<std::uint32_t> by_name(n);
    for (std::uint32_t i = 0; i < n; ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::uint32_t a, std::uint32_t b) { return exports_[a].name < exports_[b].name; });

    // Offsets inside the table, following the 40-byte directory. For n = 2: functions 40, names
    // 48, ordinals 56, strings 60.
    std::uint32_t functions = 40, names = functions + 4 * n, ordinals = names + 4 * n, strings = ordinals + 2 * n;
    std::vector<std::uint8_t> out(strings);
    Writer text{out, strings};
    std::uint32_t dll_name = rva + static_cast<std::uint32_t>(text.at);
    text.text("test.dll");
    Writer dir{out, 0};
    // Directory fields: characteristics, timestamp, the two version halves as one zero dword, name
    // RVA, ordinal base 1, function count, name count, then the three table RVAs.
    for (std::uint32_t v : {0u, 0u, 0u, dll_name, 1u, n, n, rva + functions, rva + names, rva + ordinals}) dir.u32(v);

    for (std::uint32_t i = 0; i < n; ++i) {
        const Export& e = exports_[by_name[i]];
        put32(out, names + 4 * i, rva + static_cast<std::uint32_t>(text.at));
        text.text(e.name);
        // The ordinal is the export's position in exports_, which is its index in the address
        // table, so each sorted name still reaches its own address.
        put16(out, ordinals + 2 * i, static_cast<std::uint16_t>(by_name[i]));
    }
    // The address table keeps insertion order. Forwarder strings are written only after all names,
    // so each address points at a string inside this table's own range.
    for (std::uint32_t i = 0; i < n; ++i) {
        const Export& e = exports_[i];
        std::uint32_t address = e.rva;
        if (!e.forward_to.empty()) {
            address = rva + static_cast<std::uint32_t>(text.at);
            text.text(e.forward_to);
        }
        put32(out, functions + 4 * i, address);
    }
    return out;
}

// One descriptor per DLL plus the all-zero terminator, then each DLL's name and an
// empty thunk list.
std::vector<std::uint8_t> DllBuilder::import_table(std::uint32_t rva) const {
    // One 20-byte descriptor per DLL plus a zero-filled terminator. With no imports, only the 20
    // zero bytes are emitted.
    std::vector<std::uint8_t> out(20 * (imports_.size() + 1));
    Writer tail{out, out.size()};
    for (std::size_t i = 0; i < imports_.size(); ++i) {
        auto thunk = rva + static_cast<std::uint32_t>(tail.at);
        tail.u32(0);
        auto name = rva + static_cast<std::uint32_t>(tail.at);
        tail.text(imports_[i]);
        Writer descriptor{out, 20 * i};
        // Both thunk fields point at the same single zero dword. With one import, the thunk sits
        // at rva+40 and the name at rva+44.
        for (std::uint32_t v : {thunk, 0u, 0u, name, thunk}) descriptor.u32(v);
    }
    return out;
}

// The usual three levels: type, id, language (0x409), then data entries and the data.
std::vector<std::uint8_t> DllBuilder::resource_table(std::uint32_t rva) const {
    // Maps sort by type, then id, so directory entries come out in ascending order. A repeated
    // (type, id) keeps only the last bytes added.
    std::map<std::uint32_t, std::map<std::uint32_t, const std::vector<std::uint8_t>*>> tree;
    for (const Resource& r : resources_) tree[r.type][r.id] = &r.bytes;
    constexpr std::uint32_t kSubdirectory = 0x80000000;

    std::vector<std::uint8_t> out;
    // Writes only the id-entry count at +14; the rest of the 16-byte header stays zero. Returns
    // the offset of the first entry.
    auto directory = [&](std::size_t at, std::size_t ids) {
        put16(out, at + 14, static_cast<std::uint16_t>(ids));
        return at + 16;
    };
    // Entry offsets are relative to the table start. Only a data entry holds an absolute RVA.
    auto entry = [&](std::size_t at, std::uint32_t name, std::size_t target) {
        put32(out, at, name);
        put32(out, at + 4, static_cast<std::uint32_t>(target));
        return at + 8;
    };

    std::size_t leaves = 0;
    // Sizes the regions before writing. For one type with two ids: lang_dirs = 24 + 32 = 56,
    // data_entries = 56 + 48 = 104, data = 104 + 32 = 136.
    std::size_t lang_dirs = 16 + 8 * tree.size();
    for (const auto& [type, ids] : tree) {
        lang_dirs += 16 + 8 * ids.size();
        leaves += ids.size();
    }
    std::size_t data_entries = lang_dirs + 24 * leaves;
    std::size_t data = data_entries + 16 * leaves;

    std::size_t root_entry = directory(0, tree.size());
    std::size_t type_dir = root_entry + 8 * tree.size();
    std::size_t leaf = 0;
    for (const auto& [type, ids] : tree) {
        root_entry = entry(root_entry, type, kSubdirectory | type_dir);
        std::size_t id_entry = directory(type_dir, ids.size());
        for (const auto& [id, bytes] : ids) {
            std::size_t lang_dir = lang_dirs + 24 * leaf, data_entry = data_entries + 16 * leaf;
            id_entry = entry(id_entry, id, kSubdirectory | lang_dir);
            // A one-entry language directory whose entry lacks kSubdirectory, so it points at a
            // data entry, not another directory.
            entry(directory(lang_dir, 1), 0x409, data_entry);
            put32(out, data_entry, rva + static_cast<std::uint32_t>(data));
            put32(out, data_entry + 4, static_cast<std::uint32_t>(bytes->size()));
            Writer{out, data}.bytes(bytes->data(), bytes->size());
            // Each blob starts 4-aligned; the padding of the last one is kept by the resize below.
            data = align_up(data + bytes->size(), 4);
            ++leaf;
        }
        type_dir = id_entry;
    }
    out.resize(data);
    return out;
}

// One block per 4 KiB page, padded with an ABSOLUTE entry to a 4-byte multiple as linkers do.
std::vector<std::uint8_t> DllBuilder::reloc_table() const {
    std::map<std::uint32_t, std::vector<std::uint16_t>> pages;
    for (const auto& [rva, type] : relocs_)
        pages[rva & ~(kPage - 1)].push_back(static_cast<std::uint16_t>(type << 12 | (rva & (kPage - 1))));
    std::vector<std::uint8_t> out;
    Writer w{out, 0};
    for (auto& [page, entries] : pages) {
        // An odd count gets one padding entry, so 3 entries become 4 and the block size is 8 + 8 =
        // 16.
        if (entries.size() % 2) entries.push_back(kRelocAbsolute << 12);
        w.u32(page);
        w.u32(static_cast<std::uint32_t>(8 + 2 * entries.size()));
        for (std::uint16_t e : entries) w.u16(e);
    }
    return out;
}

PeFile DllBuilder::build() const {
    PeFile f;
    f.image_base = image_base;
    f.address_of_entry_point = entry_point_;
    f.sections = sections_;
    // Generated sections follow the user sections. Each table builder is given the RVA it will
    // live at, so its internal pointers are final.
    std::uint32_t rva = next_rva_;
    auto append = [&](const char* name, std::uint32_t characteristics, std::vector<std::uint8_t> bytes,
                      DirectoryIndex index) {
        // The directory size is the unpadded table size, not the padded raw size.
        f.directories[index] = {rva, static_cast<std::uint32_t>(bytes.size())};
        f.sections.push_back(make_section(name, characteristics, std::move(bytes), rva, 0));
        rva += align_up(std::max<std::size_t>(f.sections.back().virtual_size, 1), kPage);
    };
    // The table argument is evaluated before append runs, with the same rva that append then
    // records and advances.
    if (!exports_.empty()) append(".edata", kReadOnlySection, export_table(rva), kExportDir);
    if (emit_import_directory || !imports_.empty()) append(".idata", kDataSection, import_table(rva), kImportDir);
    if (!resources_.empty()) append(".rsrc", kReadOnlySection, resource_table(rva), kResourceDir);
    // The relocation table holds no pointers into itself, so it needs no RVA.
    if (!relocs_.empty()) append(".reloc", kReadOnlySection, reloc_table(), kRelocDir);

    f.number_of_sections = static_cast<std::uint16_t>(f.sections.size());
    f.size_of_image = rva;
    // 24 is the signature plus the COFF header. Three sections give 128 + 24 + 224 + 120 = 496,
    // rounded up to 0x200.
    f.size_of_headers = align_up(f.e_lfanew + 24 + f.size_of_optional_header + 40 * f.sections.size(), kFileAlignment);
    std::uint32_t pointer = f.size_of_headers;
    for (Section& s : f.sections) {
        // Sections without raw data keep pointer_to_raw_data 0, and the file offsets of the others
        // stay contiguous.
        if (s.raw.empty()) continue;
        s.pointer_to_raw_data = pointer;
        pointer += s.size_of_raw_data;
    }
    return f;
}

}  // namespace pe_test
