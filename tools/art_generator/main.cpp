// Draws every bitmap of both gauge modules and writes them, with the resource scripts
// that compile them into the modules and a contact sheet for review; and the panel
// windows' backgrounds, which ship beside panel.cfg rather than in a module.
//
//   art_generator <repository root> <contact sheet.png>
//
// Writes <root>/art/<module>/<id>.bmp and <root>/<module>/<module>.rc, and reads
// <root>/panel/panel.cfg and <root>/panel/classic/panel.cfg to write each window's file=
// background beside them. The same program on the same machine writes the same bytes
// every time.
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/art_generator/artworks.h"
#include "tools/art_generator/bitmap_table.h"
#include "tools/art_generator/panel_backgrounds.h"
#include "tools/art_generator/picture.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

// Only two modules exist, so any value other than mainpanel selects the classic gauges' drawings.
std::span<const Artwork> artworks(Module m) {
    return m == Module::mainpanel ? mainpanel_artworks() : classicgauges_artworks();
}

// Searches only the row's own module, so the same id may appear in both modules without clashing.
// A table row with no drawing throws here; check_drawings_match_table only rejects drawings
// without rows, not rows without drawings.
const Artwork& artwork_for(const BitmapRow& row) {
    for (const Artwork& a : artworks(row.module))
        if (a.id == row.id) return a;
    throw std::runtime_error(std::string(module_name(row.module)) + "/" + std::to_string(row.id) +
                             ": no drawing for this bitmap");
}

// Every drawing belongs to a row of the table, once.
void check_drawings_match_table() {
    // Ids are unique only within a module, so the check runs once per module. The table pass
    // rejects a repeated row id. The drawing pass then rejects a drawing whose id repeats or has
    // no row.
    for (Module m : {Module::mainpanel, Module::classicgauges}) {
        std::set<std::int32_t> rows, drawings;
        for (const BitmapRow& row : bitmap_table)
            if (row.module == m && !rows.insert(row.id).second)
                throw std::runtime_error(std::string(module_name(m)) + ": id " + std::to_string(row.id) + " listed twice");
        for (const Artwork& a : artworks(m)) {
            if (!drawings.insert(a.id).second || !rows.contains(a.id))
                throw std::runtime_error(std::string(module_name(m)) + ": drawing " + std::to_string(a.id) +
                                         " is twice or not in the table");
        }
    }
}

// Renders one row at the row's width and height, turns the surface into a Picture with the
// drawing's matte, and checks the result against the row with check_look.
Picture draw(const BitmapRow& row) {
    const Artwork& artwork = artwork_for(row);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, row.width, row.height);
    cairo_t* cr = cairo_create(surface);
    artwork.draw(cr);
    // The status belongs to the context, so it is read before the context is destroyed. On failure
    // the surface is released before throwing.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error(std::string(module_name(row.module)) + "/" + std::to_string(row.id) + ": " +
                                 cairo_status_to_string(status));
    }
    // finish reads the surface, so the surface is destroyed only after it.
    Picture picture = finish(surface, artwork.matte);
    cairo_surface_destroy(surface);
    check_look(picture, row);
    return picture;
}

void write_file(const fs::path& path, const std::string& bytes) {
    // Binary mode writes the bytes untranslated. The stream state checked after the write catches
    // both a file that would not open and a failed write.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_resource_script(const fs::path& root, Module m) {
    const std::string name = module_name(m);
    std::string script = "// Written by tools/art_generator: the bitmaps of " + name +
                         ", by id. Paths are found through the\n// module's include directory (the repository root).\n";
    // The map's keys sort the ids ascending and drop repeats; its values are never read. Each
    // BITMAP line names the same relative path that main writes under the root. The script's
    // folder <root>/<module> is not created here.
    std::map<std::int32_t, int> ids;
    for (const BitmapRow& row : bitmap_table)
        if (row.module == m) ids[row.id] = 0;
    for (const auto& [id, unused] : ids)
        script += std::to_string(id) + " BITMAP \"art/" + name + "/" + std::to_string(id) + ".bmp\"\n";
    write_file(root / name / (name + ".rc"), script);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: art_generator <repository root> <contact sheet.png>\n";
        return 2;
    }
    try {
        const fs::path root = argv[1];
        // Runs before anything is written, so a table mismatch leaves every file as it was.
        check_drawings_match_table();
        // Fonts are loaded once, before any drawing or panel background sets text, and released
        // after the last of them.
        load_fonts();
        std::vector<SheetEntry> sheet;
        for (Module m : {Module::mainpanel, Module::classicgauges}) {
            const fs::path folder = root / "art" / module_name(m);
            fs::create_directories(folder);
            // Paths are built as folder / name, the same form directory_iterator yields below, so
            // the sweep compares like with like.
            std::set<fs::path> written;
            for (const BitmapRow& row : bitmap_table) {
                if (row.module != m) continue;
                // Each row of module m is drawn, reduced to a palette and written as <id>.bmp. The
                // image is moved into the sheet only after bmp_file has read it.
                Palettised image = palettise(draw(row));
                const std::vector<std::uint8_t> bytes = bmp_file(image);
                const fs::path file = folder / (std::to_string(row.id) + ".bmp");
                write_file(file, std::string(bytes.begin(), bytes.end()));
                written.insert(file);
                sheet.push_back({m, row.id, std::move(image)});
            }
            // A bitmap that left the table leaves the module too.
            for (const fs::directory_entry& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".bmp" && !written.contains(e.path())) fs::remove(e.path());
            write_resource_script(root, m);
        }
        const fs::path sheet_path = argv[2];
        // A bare file name has no parent path, so no directory is created for it.
        if (sheet_path.has_parent_path()) fs::create_directories(sheet_path.parent_path());
        write_contact_sheet(sheet, sheet_path.string());
        const int backgrounds = write_panel_backgrounds(root);
        release_fonts();
        std::cout << "art: " << sheet.size() << " bitmaps and " << backgrounds
                  << " panel backgrounds written; contact sheet " << sheet_path.string() << "\n";
    } catch (const std::exception& e) {
        // Any thrown failure gives status 1, whether from a table mismatch, a cairo error or a
        // failed write; a wrong argument count gives 2.
        std::cerr << "art_generator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
