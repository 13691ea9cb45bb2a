/*
 * Tests for PeImage, which maps an i386 PE32 DLL into this process, applies its base relocations,
 * gives pages the access their sections ask for, and indexes its exports and bitmap resources,
 * refusing a bad file with a HostError prefixed by the file's name. Most tests build one sample
 * module with pe_test::DllBuilder, optionally change the builder, the built PeFile or the
 * serialised bytes, and then either inspect the mapped image or compare the exact error text. A
 * mapping kept at the preferred base forces later loads of the same file elsewhere, which is how
 * the relocation checks get a nonzero delta. Running code is only tried on i386 builds.
 */
#include "host/formats/pe_image.h"

#include <doctest/doctest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "host/formats/host_error.h"
#include "test_support/pe_builder.h"

using host::HostError;
using host::PeImage;
using pe_test::PeFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Preferred base written into the sample's optional header; the first load of a file lands here,
// and copies loaded while it is held must be relocated.
constexpr std::uint32_t kImageBase = 0x10000000;
// Magic stored at offset 0 of the sample's record and expected in the mingw fixture's exported
// record.
constexpr std::uint32_t kRecordMagic = 0x47415547;
// Resource type id given to the sample's non-bitmap resource; it sorts after RT_BITMAP in the type
// directory.
constexpr std::uint32_t kRtRcdata = 10;

// A small module laid out like a linker would: read-only strings, a data record holding
// a pointer into them, code whose entry point writes into the record through an absolute
// address, exports, bitmaps and the relocations for both absolute addresses.
struct Sample {
    pe_test::DllBuilder dll;
    std::uint32_t rdata = 0;
    std::uint32_t data = 0;
    std::uint32_t text = 0;
    // RVA of the second routine in .text, 0x14 bytes in: 4 + 5 + 5 + 3 + 3 bytes of entry code and
    // padding precede it.
    std::uint32_t add = 0;  // stdcall int add(int, int)
    // Sizes differ so a mix-up between ids 7 and 9 shows in the size checks.
    Bytes bitmap7 = Bytes(44, 7);
    Bytes bitmap9 = Bytes(48, 9);
};

// Section RVAs come back from add_section in the order added; the tests' constants and error texts
// assume .rdata 0x1000, .data 0x2000, .text 0x3000 and .bss 0x4000, with the builder's generated
// export, resource and relocation sections following.
Sample sample() {
    Sample s;
    s.dll.image_base = kImageBase;
    s.rdata = s.dll.add_section(".rdata", pe_test::kReadOnlySection, {'h', 'e', 'l', 'l', 'o', 0});

    // Record layout: magic at 0, absolute pointer to the "hello" string at 4, and a zero word at 8
    // that the entry point overwrites with its reason argument.
    Bytes record(12);
    pe_test::put32(record, 0, kRecordMagic);
    pe_test::put32(record, 4, kImageBase + s.rdata);
    s.data = s.dll.add_section(".data", pe_test::kDataSection, record);

    // The entry point takes the DllMain-style three stdcall arguments, so the reason is at [esp+8]
    // and ret 12 pops all three; add pops its two with ret 8.
    Bytes code = {
        0x8b, 0x44, 0x24, 0x08,        // mov eax, [esp+8]      ; reason
        0xa3, 0, 0, 0, 0,              // mov [record+8], eax
        0xb8, 0x01, 0, 0, 0,           // mov eax, 1
        0xc2, 0x0c, 0x00,              // ret 12
        0x90, 0x90, 0x90,              //
        0x8b, 0x44, 0x24, 0x04,        // add: mov eax, [esp+4]
        0x03, 0x44, 0x24, 0x08,        //      add eax, [esp+8]
        0xc2, 0x08, 0x00,              //      ret 8
    };
    // Offset 5 is the imm32 operand of the 0xa3 store (opcode at 4), so this absolute address
    // needs the relocation added for text + 5 below.
    pe_test::put32(code, 5, kImageBase + s.data + 8);
    s.text = s.dll.add_section(".text", pe_test::kCodeSection, code);
    s.add = s.text + 0x14;
    // Empty contents with a virtual size of 0x20 give an uninitialised section the tests expect to
    // find zero-filled at base + 0x4000.
    s.dll.add_section(".bss", pe_test::kDataSection, {}, 0x20);

    s.dll.set_entry_point(s.text);
    s.dll.add_reloc(s.text + 5);
    // The two relocations cover exactly the two absolute addresses in the module: the store's
    // operand and the record's string pointer.
    s.dll.add_reloc(s.data + 4);
    s.dll.add_export("record", s.data);
    s.dll.add_export("add@8", s.add);
    // Bitmap 9 is added before 7 while bitmap_ids is expected to return {7, 9}, so the listing
    // does not follow insertion order.
    s.dll.add_resource(pe_test::kRtBitmap, 9, s.bitmap9);
    s.dll.add_resource(pe_test::kRtBitmap, 7, s.bitmap7);
    s.dll.add_resource(kRtRcdata, 8, Bytes(4, 8));
    return s;
}

// Every load in these tests is named "x.gau", which is why each expected error starts with "x.gau:
// ".
PeImage load(const PeFile& file) { return PeImage::load_bytes(file.serialise(), "x.gau"); }

// Returns the HostError text, or the sentinel "(loaded)" when the bytes load; any other exception
// escapes to the test.
std::string load_error(const Bytes& bytes) {
    try {
        PeImage::load_bytes(bytes, "x.gau");
    } catch (const HostError& e) {
        return e.what();
    }
    return "(loaded)";
}

// memcpy reads a possibly unaligned 32-bit word without breaking aliasing rules.
std::uint32_t word_at(const void* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Page access of the mapping holding p, as /proc/self/maps spells it ("r-x").
std::string access_of(const void* p) {
    // Each maps line starts "low-high perms"; %4s takes the four permission letters into a
    // five-byte buffer, and only the first three (r, w, x) are returned, dropping the private or
    // shared flag.
    std::ifstream maps("/proc/self/maps");
    auto address = reinterpret_cast<std::uintptr_t>(p);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t low, high;
        char access[5];
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &low, &high, access) == 3 && address >= low &&
            address < high)
            return std::string(access, 3);
    }
    // Reached when no mapping contains p.
    return "unmapped";
}

// RVAs of the parts of the sample's resource tree that tests break.
struct ResourceTree {
    std::uint32_t root;
    std::uint32_t bitmaps;           // the RT_BITMAP id directory
    std::uint32_t first_languages;   // language directory of the first bitmap
    std::uint32_t first_data_entry;  // its data entry
};

// A resource directory has a 16-byte header, so its first entry's id is at +16 and its offset at
// +20; the high bit of that offset marks a subdirectory and is masked off, leaving an offset from
// the root. The language directory's entry has no high bit because it points at a data entry.
ResourceTree resource_tree(const PeFile& f) {
    ResourceTree t;
    t.root = f.directories[pe_test::kResourceDir].rva;
    // Type ids sort ascending, and RT_BITMAP is 2 while the sample's other type is 10, so the
    // root's first entry is the bitmap directory.
    t.bitmaps = t.root + (f.read32(t.root + 20) & 0x7fffffff);  // RT_BITMAP sorts first
    t.first_languages = t.root + (f.read32(t.bitmaps + 20) & 0x7fffffff);
    t.first_data_entry = t.root + f.read32(t.first_languages + 20);
    return t;
}

}  // namespace

// Two loads of the same file are held at once: the first takes the preferred base, so the second
// must map elsewhere and exercise relocation.
TEST_CASE("a well-formed module is mapped at its preferred base; a second copy elsewhere, relocated and indexed") {
    Sample s = sample();
    PeFile file = s.dll.build();
    PeImage at_home = load(file);
    REQUIRE(reinterpret_cast<std::uintptr_t>(at_home.base()) == kImageBase);
    // At the preferred base the delta is zero, so the pointer keeps its linked value.
    CHECK(word_at(at_home.base() + s.data + 4) == kImageBase + s.rdata);
    PeImage image = load(file);
    std::uint8_t* base = image.base();
    // With a delta of zero the relocation checks below would pass even if nothing were applied.
    REQUIRE(reinterpret_cast<std::uintptr_t>(base) != kImageBase);  // otherwise nothing was relocated

    CHECK(image.size() == file.size_of_image);
    CHECK(std::memcmp(base, "MZ", 2) == 0);
    CHECK(std::memcmp(base + s.rdata, "hello", 6) == 0);
    // 0x4000 to 0x4020 is .bss, whose 0x20 bytes have no file contents and must read as zero.
    CHECK(std::all_of(base + 0x4000, base + 0x4020, [](std::uint8_t b) { return b == 0; }));

    SUBCASE("absolute addresses point into the mapped image") {
        std::uint32_t label = word_at(base + s.data + 4);
        // Pointers are compared as 32-bit values, the width the module stores.
        CHECK(label == static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base + s.rdata)));
        CHECK(image.contains(reinterpret_cast<const void*>(std::uintptr_t{label}), 6));
        CHECK(word_at(base + s.text + 5) ==
              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base + s.data + 8)));
    }
    SUBCASE("exports by name") {
        // Names come back sorted, so "add@8" precedes "record" although it was exported second.
        CHECK(image.export_names() == std::vector<std::string>{"add@8", "record"});
        CHECK(image.find_export("record") == base + s.data);
        CHECK(image.find_export("add@8") == base + s.add);
        // Lookup is by the exact stored name; the undecorated form of a stdcall name does not
        // match.
        CHECK(image.find_export("add") == nullptr);
        CHECK(image.find_export("") == nullptr);
    }
    SUBCASE("bitmaps by id; other resource types are not bitmaps") {
        CHECK(image.bitmap_ids() == std::vector<std::uint32_t>{7, 9});
        auto bitmap = image.bitmap_resource(7);
        REQUIRE(bitmap);
        CHECK(Bytes(bitmap->begin(), bitmap->end()) == s.bitmap7);
        CHECK(image.contains(bitmap->data(), bitmap->size()));
        CHECK(image.bitmap_resource(9)->size() == s.bitmap9.size());
        // Id 8 exists only as an RT_RCDATA resource, so a bitmap lookup must not reach other
        // types.
        CHECK_FALSE(image.bitmap_resource(8));
        CHECK_FALSE(image.bitmap_resource(2));
    }
    SUBCASE("what may be written and what runs, by the sections' own flags") {
        CHECK(image.writable(base + s.data, 12));
        CHECK_FALSE(image.writable(base + s.data, 0x1001));  // past the section's end
        CHECK_FALSE(image.writable(base + s.rdata, 1));
        CHECK_FALSE(image.writable(base + s.text, 1));
        CHECK_FALSE(image.writable(base, 1));  // the headers belong to no section
        CHECK(image.runs_code(base + s.add));
        CHECK_FALSE(image.runs_code(base + s.data));
        CHECK_FALSE(image.runs_code(base + s.rdata));
        CHECK_FALSE(image.runs_code(base - 1));
    }
    // Headers and .rdata are read-only, .data and .bss read-write, .text read-execute; only the
    // headers have no section flags to follow.
    SUBCASE("pages get the access their sections ask for") {
        CHECK(access_of(base) == "r--");
        CHECK(access_of(base + s.rdata) == "r--");
        CHECK(access_of(base + s.data) == "rw-");
        CHECK(access_of(base + s.text) == "r-x");
        CHECK(access_of(base + 0x4000) == "rw-");
    }
}

TEST_CASE("a page shared by two sections gets the access of both") {
    Sample s = sample();
    PeFile file = s.dll.build();
    // Moving .data to 0x800 into .text's page makes one page serve a code section and a writable
    // one.
    file.section(".data").virtual_address = s.text + 0x800;
    file.directories[pe_test::kRelocDir] = {};  // they were made for .data where it was
    PeImage image = load(file);
    // The shared page gets the union of both sections' access, read, write and execute, rather
    // than either one's alone.
    CHECK(access_of(image.base() + s.text) == "rwx");
}

TEST_CASE("named bitmaps are not listed by id") {
    PeFile file = sample().dll.build();
    // The second entry of the bitmap id directory starts 16 + 8 bytes in; setting its high bit
    // turns it from id 9 into a named entry whose name lies at offset 0x10.
    std::uint32_t second_bitmap = resource_tree(file).bitmaps + 24;
    file.write32(second_bitmap, 0x80000000 | 0x10);
    CHECK(load(file).bitmap_ids() == std::vector<std::uint32_t>{7});
}

TEST_CASE("contains() bounds") {
    PeImage image = load(sample().dll.build());
    const std::uint8_t* base = image.base();
    std::size_t size = image.size();
    CHECK(image.contains(base, size));
    CHECK(image.contains(base + size - 4, 4));
    // A zero-length range ending at the image's end still counts as contained.
    CHECK(image.contains(base + size, 0));
    CHECK_FALSE(image.contains(base, size + 1));
    CHECK_FALSE(image.contains(base + size - 3, 4));
    CHECK_FALSE(image.contains(base - 1, 1));
    // A length of SIZE_MAX must not wrap the end pointer round into range.
    CHECK_FALSE(image.contains(base + 8, SIZE_MAX));
}

TEST_CASE("images move without unmapping twice") {
    PeImage a = load(sample().dll.build());
    std::uint8_t* base = a.base();
    // The moved-from image keeps no base, so it reports nothing as contained and leaves the
    // mapping to b alone.
    PeImage b = std::move(a);
    CHECK(a.base() == nullptr);
    CHECK_FALSE(a.contains(base, 1));
    CHECK(b.base() == base);
    // .data is at RVA 0x2000 in the sample, so this reads through the mapping b now owns.
    CHECK(b.find_export("record") == base + 0x2000);

    PeImage c = load(sample().dll.build());
    // Move assignment hands b's mapping to c; the checks after it read through base, so the
    // mapping must still be in place.
    c = std::move(b);
    CHECK(c.base() == base);
    CHECK(c.bitmap_ids().size() == 2);
}

TEST_CASE("load() reads the file it is given") {
    // mkstemp replaces the six X characters in place, so path then names the created file.
    char path[] = "/tmp/pe_image_test_XXXXXX";
    int fd = mkstemp(path);
    REQUIRE(fd >= 0);
    Bytes bytes = sample().dll.build().serialise();
    REQUIRE(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    close(fd);
    CHECK(PeImage::load(path).find_export("record") != nullptr);
    // Once unlinked, the same path must fail with the errno text appended to the message.
    unlink(path);

    CHECK_THROWS_WITH_AS(PeImage::load(path),
                         (std::string(path) + ": cannot open the gauge module (No such file or directory)").c_str(),
                         HostError);
    CHECK_THROWS_WITH_AS(PeImage::load("/tmp"), "/tmp: is a folder, not a gauge module", HostError);
    // Endless inputs are refused before a byte is read.
    CHECK_THROWS_WITH_AS(PeImage::load("/dev/zero"), "/dev/zero: is not a regular file, so not a gauge module", HostError);
}

TEST_CASE("GNU ld's lone import terminator is not an import") {
    Sample s = sample();
    // The import directory holds only the null terminating descriptor, which must be accepted as
    // no imports at all.
    s.dll.emit_import_directory = true;
    CHECK_NOTHROW(load(s.dll.build()));
}

TEST_CASE("the entry point runs only where pointers are 32-bit") {
    Sample s = sample();
    PeImage image = load(s.dll.build());
#if defined(__i386__)
    // The entry code returns 1 in eax.
    CHECK(image.call_entry_point() == 1);
    CHECK(word_at(image.base() + s.data + 8) == 1);  // DLL_PROCESS_ATTACH, stored through a relocated address
    using Add = int(__attribute__((stdcall)) *)(int, int);
    // add reads both arguments from the stack and pops them itself, so it is called through a
    // stdcall pointer.
    CHECK(reinterpret_cast<Add>(image.find_export("add@8"))(40, 2) == 42);
#else
    CHECK_THROWS_WITH_AS(image.call_entry_point(), "x.gau: a 32-bit module cannot run in this build", HostError);
#endif
}

TEST_CASE("a file cut short says where") {
    Bytes whole = sample().dll.build().serialise();
    struct Cut {
        std::size_t size;
        const char* error;
    };
    // Each cut lands in a different part: e_lfanew is 0x80, the PE signature and file header take
    // 24 bytes, the optional header 224, then the section table; SizeOfHeaders is 0x400, and 0x500
    // falls inside .rdata's raw data. A cut exactly at 0x80 already counts as e_lfanew pointing
    // past the end.
    const Cut cuts[] = {
        {0, "x.gau: truncated (file has 0 bytes; the DOS header needs 64)"},
        {1, "x.gau: truncated (file has 1 bytes; the DOS header needs 64)"},
        {63, "x.gau: truncated (file has 63 bytes; the DOS header needs 64)"},
        {0x80, "x.gau: e_lfanew 0x80 points past end of file"},
        {0x80 + 10, "x.gau: truncated (PE file header)"},
        {0x80 + 24 + 100, "x.gau: truncated (optional header)"},
        {0x80 + 24 + 224 + 40, "x.gau: truncated (section table)"},
        {0x3ff, "x.gau: truncated (SizeOfHeaders 0x400 runs past end of file)"},
        {0x500, "x.gau: truncated (section .rdata runs past end of file)"},
        {whole.size() - 1, "x.gau: truncated (section .reloc runs past end of file)"},
    };
    for (const Cut& cut : cuts) {
        // CAPTURE names the failing cut size in any failure report from the loop.
        CAPTURE(cut.size);
        CHECK(load_error(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.size))) == cut.error);
    }
}

namespace {

// The three hooks run in order: dll changes the builder before build, file changes the built
// PeFile, bytes edits the serialised file. Unset hooks are skipped.
struct BrokenCase {
    std::string what;
    std::function<void(Sample&)> dll = {};
    std::function<void(PeFile&)> file = {};
    std::function<void(Bytes&)> bytes = {};
    std::string error;
};

Bytes make(const BrokenCase& c) {
    Sample s = sample();
    if (c.dll) c.dll(s);
    PeFile f = s.dll.build();
    if (c.file) c.file(f);
    Bytes bytes = f.serialise();
    if (c.bytes) c.bytes(bytes);
    return bytes;
}

// 0x80 + 24 + 224 = 0x158; section headers are 40 bytes and PointerToRawData is at +20 in each.
constexpr std::size_t kSectionTable = 0x80 + 24 + 224;  // .data is its second entry
// The builder's sections after .bss; the export, resource and relocation offsets below are taken
// from these RVAs.
constexpr std::uint32_t kEdata = 0x5000;                 // the sample's generated sections
constexpr std::uint32_t kRsrc = 0x6000;
constexpr std::uint32_t kReloc = 0x7000;

const BrokenCase broken_cases[] = {
    {.what = "no MZ", .file = [](PeFile& f) { f.e_magic = 0x4d5a; }, .error = "x.gau: not a PE file (no MZ signature)"},
    {.what = "e_lfanew past the end",
     .bytes = [](Bytes& b) { pe_test::put32(b, 0x3c, 0xfffffff0); },
     .error = "x.gau: e_lfanew 0xFFFFFFF0 points past end of file"},
    {.what = "no PE signature",
     .file = [](PeFile& f) { f.signature = 0x4551; },
     .error = "x.gau: no PE signature at e_lfanew 0x80"},
    {.what = "x86-64 machine", .file = [](PeFile& f) { f.machine = 0x8664; }, .error = "x.gau: machine 0x8664 is not i386"},
    {.what = "PE32+", .file = [](PeFile& f) { f.magic = 0x20b; }, .error = "x.gau: PE32+ (64-bit) image; expected PE32"},
    {.what = "ROM image", .file = [](PeFile& f) { f.magic = 0x107; }, .error = "x.gau: optional header magic 0x107 is not PE32"},
    {.what = "an EXE",
     .file = [](PeFile& f) { f.characteristics = 0x0102; },
     .error = "x.gau: not a DLL (IMAGE_FILE_DLL flag clear)"},
    {.what = "relocations stripped",
     .file = [](PeFile& f) { f.characteristics |= 0x0001; },
     .error = "x.gau: relocations stripped, so the module cannot be moved"},
    {.what = "optional header too small",
     .file = [](PeFile& f) { f.size_of_optional_header = 64; },
     .error = "x.gau: optional header is 64 bytes; PE32 needs at least 96"},
    {.what = "more data directories than the optional header holds",
     .file = [](PeFile& f) { f.size_of_optional_header = 96 + 8 * 4; },
     .error = "x.gau: NumberOfRvaAndSizes 16 overruns the optional header"},
    {.what = "SizeOfHeaders short of the section table",
     .file = [](PeFile& f) { f.size_of_headers = 0x100; },
     .error = "x.gau: SizeOfHeaders 0x100 does not cover the section table"},
    {.what = "SizeOfHeaders beyond SizeOfImage",
     .file = [](PeFile& f) { f.size_of_image = 0x200; },
     .error = "x.gau: SizeOfHeaders 0x400 exceeds SizeOfImage 0x200"},
    {.what = "SizeOfImage huge",
     .file = [](PeFile& f) { f.size_of_image = 0x10000000; },
     .error = "x.gau: SizeOfImage 0x10000000 exceeds the 64 MiB limit"},
    {.what = "section raw data past the end",
     .file = [](PeFile& f) { f.section(".data").size_of_raw_data = 0x100000; },
     .error = "x.gau: truncated (section .data runs past end of file)"},
    {.what = "section raw pointer wraps",
     .bytes = [](Bytes& b) { pe_test::put32(b, kSectionTable + 40 * 1 + 20, 0xffffff00); },
     .error = "x.gau: truncated (section .data runs past end of file)"},
    {.what = "section past SizeOfImage",
     .file = [](PeFile& f) { f.section(".data").virtual_address = 0x7ffc; },
     .error = "x.gau: section .data at RVA 0x7FFC (0xC bytes) lies outside SizeOfImage 0x8000"},
    {.what = "section address wraps",
     .file =
         [](PeFile& f) {
             // 0xfffff000 + 0x2000 wraps past 32 bits, so a bounds test that adds the two would be
             // fooled; the error must still report the section as outside SizeOfImage.
             f.section(".data").virtual_address = 0xfffff000;
             f.section(".data").virtual_size = 0x2000;
         },
     .error = "x.gau: section .data at RVA 0xFFFFF000 (0x2000 bytes) lies outside SizeOfImage 0x8000"},
    {.what = "section name of control bytes",
     .file =
         [](PeFile& f) {
             // Control bytes in a section name are printed as '?', so the error stays one line and
             // writes no terminal escape.
             pe_test::Section& data = f.section(".data");
             data.name = "\n\x1b[2J";
             // The oversized raw data forces an error that prints the section's name.
             data.size_of_raw_data = 0x100000;
         },
     .error = "x.gau: truncated (section ??[2J runs past end of file)"},
    {.what = "relocation directory outside the image",
     .file = [](PeFile& f) { f.directories[pe_test::kRelocDir].size = 0x2000; },
     .error = "x.gau: relocation directory (RVA 0x7000, 0x2000 bytes) lies outside the image"},
    {.what = "relocation block shorter than its header",
     .file = [](PeFile& f) { f.write32(kReloc + 4, 4); },
     .error = "x.gau: relocation block at RVA 0x7000 has size 4, less than its header"},
    {.what = "relocation block past the directory",
     .file = [](PeFile& f) { f.write32(kReloc + 4, 0x1000); },
     .error = "x.gau: relocation block at RVA 0x7000 runs past the relocation directory"},
    {.what = "relocation directory ends inside a block header",
     .file = [](PeFile& f) { f.directories[pe_test::kRelocDir].size += 4; },
     .error = "x.gau: relocation block at RVA 0x7018 runs past the relocation directory"},
    {.what = "relocation target outside the image",
     .dll = [](Sample& s) { s.dll.add_reloc(0x7ffe); },
     .error = "x.gau: relocation at RVA 0x7FFE lies outside the image"},
    // A relocated word lies wholly in one section, and is relocated once.
    {.what = "relocation in the headers",
     .dll = [](Sample& s) { s.dll.add_reloc(0x3c); },
     .error = "x.gau: relocation at RVA 0x3C lies in the headers"},
    {.what = "relocation between sections",
     .dll = [](Sample& s) { s.dll.add_reloc(s.rdata + 0x100); },
     .error = "x.gau: relocation at RVA 0x1100 lies outside every section"},
    {.what = "relocation across a section's end",
     .dll = [](Sample& s) { s.dll.add_reloc(s.rdata + 4); },
     .error = "x.gau: relocation at RVA 0x1004 lies outside every section"},
    {.what = "a word relocated twice in one block",
     .dll = [](Sample& s) { s.dll.add_reloc(s.data + 4); },
     .error = "x.gau: relocation at RVA 0x2004 is listed twice"},
    {.what = "a word relocated again by a second block for its page",
     .file = [](PeFile& f) { f.write32(kReloc + 12, 0x2000), f.write16(kReloc + 20, 0x3004); },
     .error = "x.gau: relocation at RVA 0x2004 is listed twice"},
    {.what = "overlapping relocated words",
     .dll = [](Sample& s) { s.dll.add_reloc(s.data + 6); },
     .error = "x.gau: relocations at RVA 0x2004 and 0x2006 overlap"},
    {.what = "64-bit relocation",
     .dll = [](Sample& s) { s.dll.add_reloc(s.data + 8, 10); },
     .error = "x.gau: relocation type 10 at RVA 0x2008 is not supported"},
    {.what = "an import",
     .dll = [](Sample& s) { s.dll.add_import("KERNEL32.dll"); },
     .error = "x.gau: imports from KERNEL32.dll; gauge modules must not import anything"},
    {.what = "an import whose name lies outside the image",
     .dll = [](Sample& s) { s.dll.add_import("KERNEL32.dll"); },
     .file = [](PeFile& f) { f.write32(f.directories[pe_test::kImportDir].rva + 12, 0xffffff00); },
     .error = "x.gau: has an import descriptor; gauge modules must not import anything"},
    {.what = "import directory outside the image",
     .file = [](PeFile& f) { f.directories[pe_test::kImportDir] = {0xfffffff0, 20}; },
     .error = "x.gau: import directory (RVA 0xFFFFFFF0, 0x14 bytes) lies outside the image"},
    {.what = "forwarded export",
     .dll = [](Sample& s) { s.dll.add_forwarder("Sleep", "KERNEL32.Sleep"); },
     .error = "x.gau: export 'Sleep' is forwarded to 'KERNEL32.Sleep'; gauge modules must not import anything"},
    {.what = "export directory outside the image",
     .file = [](PeFile& f) { f.directories[pe_test::kExportDir].rva = 0x7ff0; },
     .error = "x.gau: export directory (RVA 0x7FF0, 0x52 bytes) lies outside the image"},
    {.what = "export directory smaller than its header",
     .file = [](PeFile& f) { f.directories[pe_test::kExportDir].size = 20; },
     .error = "x.gau: export directory is 20 bytes, smaller than its header"},
    {.what = "export address table outside the image",
     .file = [](PeFile& f) { f.write32(kEdata + 28, 0xfffffff0); },
     .error = "x.gau: export address table (RVA 0xFFFFFFF0, 0x8 bytes) lies outside the image"},
    {.what = "export name table overflowing 32 bits",
     .file = [](PeFile& f) { f.write32(kEdata + 24, 0x40000000); },
     .error = "x.gau: export directory lists 1073741824 names, more than 65536"},
    {.what = "export name outside the image",
     .file = [](PeFile& f) { f.write32(kEdata + 40 + 8, 0x100000); },
     .error = "x.gau: export name at RVA 0x100000 is outside the image, unterminated or too long"},
    {.what = "export ordinal past the address table",
     .file = [](PeFile& f) { f.write16(kEdata + 40 + 16, 2); },
     .error = "x.gau: export 'add@8' has ordinal index 2 past the address table"},
    {.what = "export address outside the image",
     .file = [](PeFile& f) { f.write32(kEdata + 40, 0x900000); },
     .error = "x.gau: export 'record' at RVA 0x900000 lies outside the image"},
    {.what = "entry point in data",
     .file = [](PeFile& f) { f.address_of_entry_point = 0x2000; },
     .error = "x.gau: entry point RVA 0x2000 is not in an executable section"},
    {.what = "entry point outside the image",
     .file = [](PeFile& f) { f.address_of_entry_point = 0xffffffff; },
     .error = "x.gau: entry point RVA 0xFFFFFFFF is not in an executable section"},
    {.what = "resource directory outside the image",
     .file = [](PeFile& f) { f.directories[pe_test::kResourceDir].size = 0x100000; },
     .error = "x.gau: resource directory (RVA 0x6000, 0x100000 bytes) lies outside the image"},
    {.what = "resource root with more entries than fit",
     .file = [](PeFile& f) { f.write16(kRsrc + 14, 0x4000); },
     .error = "x.gau: resource directory at offset 0x0 has entries past the resource section"},
    {.what = "bitmap directory past the resource section",
     .file = [](PeFile& f) { f.write32(kRsrc + 20, 0xfffffff0); },
     .error = "x.gau: resource directory at offset 0x7FFFFFF0 runs past the resource section"},
    {.what = "bitmap type entry that is data",
     .file = [](PeFile& f) { f.write32(kRsrc + 20, 0x10); },
     .error = "x.gau: resource type 2 entry is data where a directory belongs"},
    {.what = "bitmap id entry that is data",
     .file = [](PeFile& f) { f.write32(resource_tree(f).bitmaps + 20, 0x10); },
     .error = "x.gau: bitmap 7 entry is data where a directory belongs"},
    {.what = "language directory looping back to the root",
     .file = [](PeFile& f) { f.write32(resource_tree(f).first_languages + 20, 0x80000000); },
     .error = "x.gau: bitmap 7 nests resource directories deeper than three levels"},
    {.what = "bitmap id looping back to the root",
     .file = [](PeFile& f) { f.write32(resource_tree(f).bitmaps + 20, 0x80000000); },
     .error = "x.gau: bitmap 7 nests resource directories deeper than three levels"},
    {.what = "bitmap type looping back to the root",
     .file = [](PeFile& f) { f.write32(kRsrc + 20, 0x80000000); },
     .error = "x.gau: bitmap 2 nests resource directories deeper than three levels"},
    {.what = "bitmap without a language",
     .file = [](PeFile& f) { f.write16(resource_tree(f).first_languages + 14, 0); },
     .error = "x.gau: bitmap 7 has no language entry"},
    {.what = "bitmap data entry past the resource section",
     .file = [](PeFile& f) { f.write32(resource_tree(f).first_languages + 20, 0x7ffffff0); },
     .error = "x.gau: bitmap 7 data entry at offset 0x7FFFFFF0 runs past the resource directory"},
    {.what = "overlapping sections",
     .file = [](PeFile& f) { f.section(".data").virtual_address = f.section(".rdata").virtual_address + 4; },
     .error = "x.gau: sections .rdata and .data overlap at RVA 0x1004"},
    {.what = "bitmap data outside the image",
     .file = [](PeFile& f) { f.write32(resource_tree(f).first_data_entry, 0xfffffff0); },
     .error = "x.gau: bitmap 7 data (RVA 0xFFFFFFF0, 0x2C bytes) lies outside the image"},
};

}  // namespace

// What the format allows though a linker never writes it: a second block for a page that
// relocates other words, and blocks of padding alone, which relocate nothing. A module
// whose pointers a padding block leaves unrelocated runs as linked at its preferred base;
// elsewhere those pointers are wild, which the fault barrier stops when they are used.
TEST_CASE("relocation blocks the format allows load and relocate exactly what they list") {
    // Each case copies the built file, changes its relocation blocks, and checks which words moved
    // by the load's delta. The relocation section holds the .data block at kReloc and the .text
    // block at kReloc + 12, each a page RVA, a SizeOfBlock and then 16-bit entries, with the .text
    // block's first entry at kReloc + 20.
    Sample s = sample();
    PeFile file = s.dll.build();
    // While this mapping holds the preferred base, every load below lands elsewhere.
    const PeImage at_home = load(file);  // so that the copies below are relocated
    struct Case {
        const char* what;
        std::function<void(PeFile&)> change;
        // Zero means no extra word to check.
        std::uint32_t relocated_word;  // a word the change moves into the block for .data's page
    } cases[] = {
        {"a second block for a page", [](PeFile& f) { f.write32(kReloc + 12, 0x2000), f.write16(kReloc + 20, 0x3008); }, 8},
        {"a block of padding alone", [](PeFile& f) { f.write16(kReloc + 20, 0); }, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        PeFile changed = file;
        c.change(changed);
        const PeImage image = load(changed);
        const std::uint8_t* base = image.base();
        // The delta is taken modulo 2^32, as the loader adds it to 32-bit words.
        const auto delta = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base)) - kImageBase;
        REQUIRE(delta != 0);
        CHECK(word_at(base + s.data + 4) == kImageBase + s.rdata + delta);
        CHECK(word_at(base + s.text + 5) == kImageBase + s.data + 8);  // its block now relocates other words, or none
        // record + 8 holds zero in the file, so once relocated it equals the delta.
        if (c.relocated_word) CHECK(word_at(base + s.data + c.relocated_word) == 0 + delta);
    }
}

TEST_CASE("each malformed module is refused with its own reason") {
    // Each case must give exactly its own message, which shows the checks stop at the first
    // problem in a fixed order.
    for (const BrokenCase& c : broken_cases) {
        CAPTURE(c.what);
        CHECK(load_error(make(c)) == c.error);
    }
}

// What a loaded image offers the host, to tell two loads apart: its exports and bitmaps.
std::string offered(const Bytes& bytes) {
    const PeImage image = PeImage::load_bytes(bytes, "x.gau");
    std::string text;
    for (const std::string& name : image.export_names()) text += name + ";";
    for (std::uint32_t id : image.bitmap_ids()) {
        // Every id bitmap_ids lists is expected to resolve, so the result is dereferenced
        // unchecked.
        const auto bitmap = image.bitmap_resource(id);
        text += std::to_string(id) + ":" + std::string(bitmap->begin(), bitmap->end()) + ";";
    }
    return text;
}

// Every byte of the file set to a few telling values must give an image or a one-line
// HostError naming the file; under the sanitizers this also proves no out-of-bounds access.
// The slack after each section's contents, up to the file alignment, is neither mapped nor
// read: each value written over all of it at once must change nothing, which stands for
// trying its bytes one by one (two thirds of the file, and of the time).
TEST_CASE("corrupting any single byte never escapes the loader") {
    // The slack of a section runs from the end of the shorter of its virtual size and raw size to
    // the end of its raw data, clipped to the file's length.
    const PeFile file = sample().dll.build();
    const Bytes good = file.serialise();
    std::vector<bool> slack(good.size(), false);
    for (const pe_test::Section& s : file.sections)
        for (std::size_t i = s.pointer_to_raw_data + std::min(s.virtual_size, s.size_of_raw_data);
             i < std::size_t{s.pointer_to_raw_data} + s.size_of_raw_data && i < good.size(); ++i)
            slack[i] = true;
    // Zero, the signed byte limits and all-ones: values that probe sign, range and high-bit
    // handling in any field.
    const std::uint8_t values[] = {0x00, 0x7f, 0x80, 0xff};
    const std::string offered_by_good = offered(good);
    for (std::uint8_t value : values) {
        Bytes bytes = good;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (slack[i]) bytes[i] = value;
        // Overwriting all slack at once with each value must leave exports and bitmaps unchanged,
        // standing in for corrupting those bytes one by one.
        CHECK(offered(bytes) == offered_by_good);
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        if (slack[i]) continue;
        for (std::uint8_t value : values) {
            // Writing a byte's own value would only reload the good file.
            if (good[i] == value) continue;  // the good file itself
            Bytes bytes = good;
            bytes[i] = value;
            std::string error = load_error(bytes);
            if (error == "(loaded)") continue;
            CAPTURE(i);
            CAPTURE(error);
            // Any refusal must be a HostError whose text starts with the file name and fits on one
            // line; anything else thrown fails the test by escaping load_error.
            REQUIRE(error.rfind("x.gau: ", 0) == 0);
            REQUIRE(error.find('\n') == std::string::npos);
        }
    }
}

// PE_TEST_DLL names a module built by i686-w64-mingw32-g++ from the fixture source: it
// exports `sample_record` {magic, label "sample", &scale} and stdcall `scale@8` returning
// a * b plus the reason its entry point saw, and holds a 2x2 24-bit bitmap with id 7.
TEST_CASE("a module built by mingw loads, runs and shows its bitmap") {
    // Without the variable the test returns early, passing, with a message.
    const char* path = std::getenv("PE_TEST_DLL");
    if (!path) {
        MESSAGE("PE_TEST_DLL not set; skipped");
        return;
    }
    PeImage image = PeImage::load(path);

    struct Record {
        std::uint32_t magic;
        std::uint32_t label;
        std::uint32_t scale;
    };
    // The fixture's record is three 32-bit words: magic, pointer to the label, and the address of
    // scale@8.
    auto* record = static_cast<const Record*>(image.find_export("sample_record"));
    REQUIRE(record);
    CHECK(record->magic == kRecordMagic);
    auto* label = reinterpret_cast<const char*>(std::uintptr_t{record->label});
    // Seven bytes is "sample" and its terminator, checked in range before the string is read.
    REQUIRE(image.contains(label, 7));
    CHECK(std::string(label) == "sample");
    void* scale = image.find_export("scale@8");
    REQUIRE(scale);
    // The stored function address equals the export's mapped address only if the record's
    // relocation was applied.
    CHECK(record->scale == static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(scale)));

    auto bitmap = image.bitmap_resource(7);
    REQUIRE(bitmap);
    // Forty bytes is the size of a BITMAPINFOHEADER, read field by field below.
    REQUIRE(bitmap->size() >= 40);
    CHECK(word_at(bitmap->data()) == 40);      // biSize
    CHECK(word_at(bitmap->data() + 4) == 2);   // biWidth
    CHECK(word_at(bitmap->data() + 8) == 2);   // biHeight
    // biBitCount is a 16-bit field at offset 14; its low byte carries 24.
    CHECK(bitmap->data()[14] == 24);           // biBitCount

#if defined(__i386__)
    // Called before scale, so that scale returns a * b plus reason 1: 6 * 7 + 1 = 43.
    CHECK(image.call_entry_point() == 1);
    using Scale = int(__attribute__((stdcall)) *)(int, int);
    CHECK(reinterpret_cast<Scale>(scale)(6, 7) == 43);
#else
    CHECK_THROWS_WITH_AS(image.call_entry_point(), (std::string(path) + ": a 32-bit module cannot run in this build").c_str(),
                         HostError);
#endif
}
