#pragma once
// Synthesises PE32 DLL images in memory, so tests can feed the loader both good modules
// and deliberately broken ones. DllBuilder lays out sections and the export, import,
// resource and relocation tables; the PeFile it returns holds every header field and
// section byte as plain data, to be tweaked freely before serialise().
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pe_test {

constexpr std::uint32_t kCodeSection = 0x60000020;      // code, execute, read
constexpr std::uint32_t kDataSection = 0xc0000040;      // initialised data, read, write
constexpr std::uint32_t kReadOnlySection = 0x40000040;  // initialised data, read
constexpr unsigned kRelocAbsolute = 0;
constexpr unsigned kRelocHighLow = 3;
constexpr std::uint32_t kRtBitmap = 2;

enum DirectoryIndex { kExportDir = 0, kImportDir = 1, kResourceDir = 2, kRelocDir = 5 };

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

struct Section {
    std::string name;  // at most 8 bytes are written
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t size_of_raw_data = 0;
    std::uint32_t pointer_to_raw_data = 0;
    std::uint32_t pointer_to_relocations = 0;
    std::uint32_t pointer_to_linenumbers = 0;
    std::uint16_t number_of_relocations = 0;
    std::uint16_t number_of_linenumbers = 0;
    std::uint32_t characteristics = 0;
    std::vector<std::uint8_t> raw;  // written at pointer_to_raw_data, whatever size_of_raw_data says
};

struct PeFile {
    // DOS header (only the fields a loader reads)
    std::uint16_t e_magic = 0x5a4d;
    std::uint32_t e_lfanew = 0x80;
    std::uint32_t signature = 0x00004550;
    // COFF file header
    std::uint16_t machine = 0x14c;
    std::uint16_t number_of_sections = 0;
    std::uint32_t time_date_stamp = 0;
    std::uint32_t pointer_to_symbol_table = 0;
    std::uint32_t number_of_symbols = 0;
    std::uint16_t size_of_optional_header = 224;
    std::uint16_t characteristics = 0x2102;  // DLL, 32-bit, executable
    // PE32 optional header
    std::uint16_t magic = 0x10b;
    std::uint8_t major_linker_version = 2;
    std::uint8_t minor_linker_version = 0;
    std::uint32_t size_of_code = 0;
    std::uint32_t size_of_initialized_data = 0;
    std::uint32_t size_of_uninitialized_data = 0;
    std::uint32_t address_of_entry_point = 0;
    std::uint32_t base_of_code = 0;
    std::uint32_t base_of_data = 0;
    std::uint32_t image_base = 0;
    std::uint32_t section_alignment = 0x1000;
    std::uint32_t file_alignment = 0x200;
    std::uint16_t major_os_version = 4;
    std::uint16_t minor_os_version = 0;
    std::uint16_t major_image_version = 0;
    std::uint16_t minor_image_version = 0;
    std::uint16_t major_subsystem_version = 4;
    std::uint16_t minor_subsystem_version = 0;
    std::uint32_t win32_version_value = 0;
    std::uint32_t size_of_image = 0;
    std::uint32_t size_of_headers = 0;
    std::uint32_t checksum = 0;
    std::uint16_t subsystem = 3;
    std::uint16_t dll_characteristics = 0x140;  // dynamic base, NX compatible
    std::uint32_t size_of_stack_reserve = 0x200000;
    std::uint32_t size_of_stack_commit = 0x1000;
    std::uint32_t size_of_heap_reserve = 0x100000;
    std::uint32_t size_of_heap_commit = 0x1000;
    std::uint32_t loader_flags = 0;
    std::uint32_t number_of_rva_and_sizes = 16;
    std::array<DataDirectory, 16> directories{};
    std::vector<Section> sections;

    // The file: headers, section table and raw data. It is as long as the last byte
    // written and at least size_of_headers.
    std::vector<std::uint8_t> serialise() const;

    Section& section(std::string_view name);
    // Little-endian access by RVA to the raw data of whichever section holds it.
    std::uint32_t read32(std::uint32_t rva) const;
    void write32(std::uint32_t rva, std::uint32_t value);
    void write16(std::uint32_t rva, std::uint16_t value);
};

void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

class DllBuilder {
public:
    std::uint32_t image_base = 0x10000000;
    // GNU ld writes an import directory holding only the terminator when nothing is imported.
    bool emit_import_directory = false;

    // Appends a section at the next free 4 KiB-aligned RVA and returns that RVA. A
    // virtual_size larger than the bytes leaves a zero-filled tail (or a .bss when empty).
    std::uint32_t add_section(std::string name, std::uint32_t characteristics, std::vector<std::uint8_t> bytes,
                              std::uint32_t virtual_size = 0);
    void set_entry_point(std::uint32_t rva) { entry_point_ = rva; }
    void add_reloc(std::uint32_t rva, unsigned type = kRelocHighLow);
    void add_export(std::string name, std::uint32_t rva);
    void add_forwarder(std::string name, std::string target);
    void add_import(std::string dll);
    void add_resource(std::uint32_t type, std::uint32_t id, std::vector<std::uint8_t> bytes);

    PeFile build() const;

private:
    struct Export {
        std::string name;
        std::uint32_t rva;
        std::string forward_to;
    };
    struct Resource {
        std::uint32_t type;
        std::uint32_t id;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<std::uint8_t> export_table(std::uint32_t rva) const;
    std::vector<std::uint8_t> import_table(std::uint32_t rva) const;
    std::vector<std::uint8_t> resource_table(std::uint32_t rva) const;
    std::vector<std::uint8_t> reloc_table() const;

    std::vector<Section> sections_;
    std::uint32_t next_rva_ = 0x1000;
    std::uint32_t entry_point_ = 0;
    std::vector<std::pair<std::uint32_t, unsigned>> relocs_;
    std::vector<Export> exports_;
    std::vector<std::string> imports_;
    std::vector<Resource> resources_;
};

}  // namespace pe_test
