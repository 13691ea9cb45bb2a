// The linkage records and the gauge lifecycle, read from the loaded modules as the host
// reads them.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "harness.h"

namespace {

// Expected values for one loaded module: the link_version its linkage record must hold and the
// version word every gauge header of that module must carry.
struct ModuleCase {
    const char* name;
    std::uint32_t link_version;
    std::uint32_t header_version;
};

// Each row is loaded by name through test::LoadedModule, so a module added here is put through
// every linkage check in the first test case.
const ModuleCase modules[] = {
    {"mainpanel", 0x900, 800},
    {"classicgauges", 0, 700},
};

}  // namespace

// The gauges themselves, their names and order included, are in the checked-in listings.
TEST_CASE("each module links as the host expects") {
    for (const ModuleCase& c : modules) {
        CAPTURE(c.name);
        // A fresh load for each row, so one module's state never reaches the next; the CAPTURE
        // above makes each failure name the module being checked.
        test::LoadedModule loaded(c.name);
        const LinkageHead& linkage = *loaded.module->linkage();
        CHECK(linkage.module_id == 0x13);
        CHECK(linkage.reserved_0c == 0);
        CHECK(linkage.reserved_10 == 0);
        CHECK(linkage.link_version == c.link_version);
        // The doubled parentheses make doctest take the comparison as one bool instead of
        // splitting it into two operands.
        CHECK((linkage.module_init != nullptr));
        CHECK((linkage.module_deinit != nullptr));

        // The services table went in, and the rest of the import table ends it.
        const ImportTableRecord& imports = *loaded.module->import_table();
        CHECK(imports.table_id == 0x0F);
        // The import table must point at the very services table this load handed in, so both
        // sides are compared as untyped addresses.
        CHECK(static_cast<const void*>(imports.services) == loaded.services.services_table());
        // A zero id with a null address is the record that closes the import table.
        CHECK(imports.end_id == 0);
        CHECK(imports.end_address == nullptr);

        for (const host::GaugeDecl& gauge : loaded.module->declarations().gauges) {
            CAPTURE(gauge.name);
            // The header version comes from the module's row: 800 for mainpanel, 700 for
            // classicgauges.
            CHECK(gauge.version == c.header_version);
            CHECK(gauge.nominal_height == 0);
            CHECK(gauge.header->user_data == 0);
            CHECK(gauge.header->reserved_28 == 0);
            const std::uint32_t width = gauge.nominal_width;
            // Only these four nominal widths occur, so a gauge declared with any other width fails
            // here.
            CHECK((width == 100 || width == 50 || width == 40 || width == 20));
            // Exactly one word holds the root: the element it names is the gauge's own.
            CHECK(*gauge.header->root_element_slot == gauge.elements.front().header);
            for (const host::ElementDecl& element : gauge.elements) {
                CAPTURE(element.header->bitmap_id);
                // Each element's back pointer names the header of the gauge that lists it, never
                // another gauge's.
                CHECK(element.header->gauge == gauge.header);
                // Records holding an f64 sit on 8 bytes, and so do the needle tables.
                CHECK(reinterpret_cast<std::uintptr_t>(element.header) % 8 == 0);
                // Only needle elements carry a nonlinearity table; every other kind stops after
                // the alignment check.
                if (element.kind != ElementKind::needle) continue;
                const auto& needle = element_as<NeedleElement>(element.header);
                CHECK(reinterpret_cast<std::uintptr_t>(needle.nonlinearity) % 8 == 0);
                // The table pointer is null exactly when the count is zero, so a non-empty table
                // always has an address and an empty one never does.
                CHECK((needle.nonlinearity == nullptr) == (needle.nonlinearity_count == 0));
                for (const NonlinearityPoint& point : element.nonlinearity) {
                    CHECK(point.reserved_10[0] == 0);
                    CHECK(point.reserved_10[1] == 0);
                }
            }
            // Every list starts with a whole-gauge parent, and ends with a kind-0 record:
            // cursor -1, every other word 0.
            REQUIRE_FALSE(gauge.mouse_areas.empty());
            // The parent area comes first; the loop below then checks alignment and a null
            // reserved_40 on every tooltip argument of every area.
            CHECK(gauge.mouse_areas.front().kind == MouseRectKind::parent);
            for (const host::MouseAreaDecl& area : gauge.mouse_areas) {
                for (const TooltipArg* arg : area.tooltip_args) {
                    CHECK(reinterpret_cast<std::uintptr_t>(arg) % 8 == 0);
                    CHECK(arg->reserved_40 == nullptr);
                }
            }
            // mouse_rects holds one record more than the declared areas, so indexing at size()
            // reads the terminator; with 3 declared areas it reads mouse_rects[3].
            const MouseRect& end = gauge.header->mouse_rects[gauge.mouse_areas.size()];
            CHECK(end.kind == MouseRectKind::end_of_list);
            CHECK(end.box.x == 0);
            CHECK(end.box.y == 0);
            CHECK(end.box.width == 0);
            CHECK(end.box.height == 0);
            CHECK(end.cursor == -1);
            CHECK(end.help_id == 0);
            CHECK(end.mouse_flags == 0);
            CHECK(end.event_id == 0);
            CHECK((end.action.handler == nullptr));
            CHECK(end.tooltip_args == nullptr);
        }
    }
}

// Each of the seven header routines, run on each gauge, must make exactly one service call whose
// first argument is the root of the module's first gauge, not the root of the gauge being run.
TEST_CASE("every header routine of every gauge hands the host the first gauge's root") {
    test::LoadedModule loaded("mainpanel");
    const host::ModuleDecl& decl = loaded.module->declarations();
    REQUIRE_FALSE(decl.gauges.empty());
    // The root as an integer, because ServiceCall records its arguments as numbers.
    const auto first_root = reinterpret_cast<std::uintptr_t>(decl.gauges.front().elements.front().header);

    struct Routine {
        int order;
        std::uint32_t slot;
        bool takes_argument;
    };
    // Each row pairs a routine's order with the service slot it must reach; for example, order 3
    // must call slot 0x68 with the root alone, while order 5 must call slot 0x70 with the root and
    // then the argument.
    const Routine routines[] = {{1, 0x60, false}, {2, 0x64, true},  {3, 0x68, false}, {4, 0x6C, false},
                                {5, 0x70, true},  {6, 0x74, false}, {7, 0x7C, false}};
    for (const host::GaugeDecl& gauge_decl : decl.gauges) {
        CAPTURE(gauge_decl.name);
        // The gauge shares loaded.services, so every service call it makes lands in the same
        // service_calls list that is read below.
        host::Gauge gauge(*loaded.module, gauge_decl, loaded.services);
        for (const Routine& r : routines) {
            CAPTURE(r.order);
            // Cleared before each routine, so the size check counts only the calls made by that
            // routine.
            loaded.services.service_calls.clear();
            // The same argument goes to every routine; it is only compared against what the
            // service receives, to see which routines pass it on.
            const std::uint32_t result = gauge.call_header_routine(r.order, 0xA5A5F00D);
            REQUIRE(loaded.services.service_calls.size() == 1);
            const host::ServiceCall& call = loaded.services.service_calls.front();
            CHECK(call.slot == r.slot);
            CHECK(call.arguments.at(0) == first_root);
            if (r.takes_argument) CHECK(call.arguments.at(1) == 0xA5A5F00D);
            else CHECK(call.arguments.size() == 1);
            // Whatever the service returned is what the routine must return.
            CHECK(result == call.result);  // passed back unchanged
        }
    }
}

TEST_CASE("each load starts from the state at load") {
    // Two loads in one process: the second round must again start with the switch at 0, even
    // though the first round clicked it to 1.
    for (int round = 0; round < 2; ++round) {
        test::LoadedModule loaded("mainpanel");
        host::Gauge master = loaded.started("Spinac_hlavni");
        master.update();
        CHECK(master.element(1).value == 0);  // master switch off at load
        // The click on area 0 only shows in the element after the next update, so the value is
        // read after update().
        master.click(0, mouse_flag::left_click);
        master.update();
        CHECK(master.element(1).value == 1);
    }
}

TEST_CASE("records sit at the byte offsets the simulator reads") {
    // On a build with 8-byte pointers the test returns at once and passes without checking
    // anything.
    if (sizeof(void*) != 4) return;  // the native build lays records out naturally
    test::LoadedModule loaded("mainpanel");
    const host::GaugeDecl& gauge = loaded.module->gauge("Spinac_baterie");
    // Reads 4 bytes at any offset through memcpy, so a word is read whatever the record's type or
    // the offset's alignment, in the machine's byte order.
    auto word = [](const void* record, std::size_t offset) {
        std::uint32_t value;
        std::memcpy(&value, static_cast<const char*>(record) + offset, 4);
        return value;
    };
    // Truncating to 32 bits keeps every address, because only builds with 4-byte pointers get this
    // far.
    auto address = [](const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); };

    const GaugeHeader* header = gauge.header;
    CHECK(word(header, 0x00) == 800);
    CHECK(word(header, 0x04) == address(header->name));
    CHECK(word(header, 0x08) == address(header->root_element_slot));
    CHECK(word(header, 0x2C) == 100);
    CHECK(word(header, 0x30) == 0);
    CHECK(word(header, 0x50) == address(gauge.mouse_areas.front().record));
    CHECK(word(header, 0x58) == 0);
    // Every word from 0x5C up to 0xC8 (the last one below 204) must be zero: 28 words in all.
    for (std::size_t offset = 0x5C; offset < 204; offset += 4) CHECK(word(header, offset) == 0);

    const ElementHeader* lever = gauge.elements[1].header;
    CHECK(word(lever, 0x00) == 4);      // icon
    CHECK(word(lever, 0x04) == 4099);   // lever down
    CHECK(word(lever, 0x20) == address(header));
    CHECK(word(lever, 0x30) == 0x3);    // image flags
    CHECK(word(lever, 0x3C) == 364);    // token
    CHECK(word(lever, 0x5C) == 3);      // switch type
    CHECK(word(lever, 0x70) == 2);      // images
    CHECK(word(lever, 0x88) == 0);      // the version-800 icon's last word
    // Element 0's next pointer sits at offset 0x28.
    CHECK(word(gauge.elements[0].header, 0x28) == address(gauge.elements[0].header->next));

    const MouseRect* child = gauge.mouse_areas[1].record;
    const std::uint32_t expected_child[] = {2, 0, 0, 33, 49, 5, 0, 0x20000000, 0};
    // Word i sits at byte 4 * i, so i = 3 reads offset 12 and expects 33.
    for (std::size_t i = 0; i < std::size(expected_child); ++i) CHECK(word(child, 4 * i) == expected_child[i]);
    CHECK(word(child, 0x28) == 0);
    // The end record: kind 0, cursor -1, every other word 0.
    const MouseRect* end = gauge.mouse_areas.back().record + 1;
    // Eleven words (44 bytes); only offset 0x14, the cursor, holds -1, read as the unsigned
    // 0xFFFFFFFF.
    for (std::size_t offset = 0; offset < 44; offset += 4) CHECK(word(end, offset) == (offset == 0x14 ? 0xFFFFFFFF : 0));
}
