// Pictures and films as files: what is read back is what was drawn, a file is replaced
// only by a complete one, and a film holds its frames at one size.
#include <doctest/doctest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/drawing/picture_files.h"
#include "host/formats/host_error.h"
#include "test_support/scratch_folder.h"

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t files_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Opaque red, half-transparent green, clear, and a grey.
host::Picture small_picture() {
    host::Picture picture(4, 1);
    const host::ContextHandle cr = picture.context();
    const double colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 0.5}, {0, 0, 0, 0}, {0.5, 0.5, 0.5, 1}};
    for (int x = 0; x < 4; ++x) {
        cairo_set_source_rgba(cr.get(), colours[x][0], colours[x][1], colours[x][2], colours[x][3]);
        cairo_rectangle(cr.get(), x, 0, 1, 1);
        cairo_fill(cr.get());
    }
    return picture;
}

}  // namespace

TEST_CASE("a PNG reads back as drawn at either compression, and replaces the old file whole") {
    const test::ScratchFolder scratch("picture-files-png");
    const auto& folder = scratch.path;
    const host::Picture picture = small_picture();
    for (const auto compression : {host::PngCompression::shipped, host::PngCompression::quick}) {
        CAPTURE(static_cast<int>(compression));
        const std::string file = (folder / "picture.png").string();
        std::ofstream(file) << "an older picture";
        host::write_png(picture, file, compression);
        CHECK(files_in(folder) == 1);  // no temporary file left beside it
        cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
        REQUIRE(cairo_surface_status(read) == CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(read);
        for (int x = 0; x < 4; ++x) {
            CAPTURE(x);
            std::uint32_t pixel;
            std::memcpy(&pixel, data + 4 * x, 4);
            CHECK(pixel == picture.pixel(x, 0));
        }
        cairo_surface_destroy(read);
    }

    // Into a folder that is not there: the error names the file and why; nothing is left.
    try {
        host::write_png(picture, (folder / "none" / "p.png").string(), host::PngCompression::quick);
        FAIL("written");
    } catch (const host::HostError& e) {
        CHECK(std::string(e.what()) == (folder / "none" / "p.png").string() + ": cannot write: No such file or directory");
    }
}

TEST_CASE("a film holds its frames at one size, and is written only when finished") {
    const test::ScratchFolder scratch("picture-files-film");
    const auto& folder = scratch.path;
    const std::string file = (folder / "film.webp").string();
    host::Film film(file, {8, 6}, 4);
    for (const double shade : {0.1, 0.5, 0.9}) {
        host::Picture frame(8, 6);
        const host::ContextHandle cr = frame.context();
        cairo_set_source_rgb(cr.get(), shade, 1 - shade, 0.3);
        cairo_paint(cr.get());
        film.add(frame);
    }
    CHECK_THROWS_WITH_AS(film.add(host::Picture(9, 6)), (file + ": a frame of 9 x 6 in a film of 8 x 6").c_str(),
                         host::HostError);
    CHECK(film.frames() == 3);
    CHECK_FALSE(std::filesystem::exists(file));
    film.finish();

    const std::string bytes = contents(file);
    REQUIRE(bytes.size() > 30);
    CHECK(bytes.substr(0, 4) == "RIFF");
    CHECK(bytes.substr(8, 4) == "WEBP");
    CHECK(bytes.find("ANIM") != std::string::npos);
    std::size_t frames = 0;
    for (std::size_t at = bytes.find("ANMF"); at != std::string::npos; at = bytes.find("ANMF", at + 4)) ++frames;
    CHECK(frames == 3);
    CHECK(files_in(folder) == 1);
    CHECK_THROWS_AS(film.add(host::Picture(8, 6)), host::HostError);

    host::Film empty((folder / "empty.webp").string(), {8, 6}, 4);
    CHECK_THROWS_WITH_AS(empty.finish(), ((folder / "empty.webp").string() + ": a film needs a frame").c_str(),
                         host::HostError);
    CHECK_FALSE(std::filesystem::exists(folder / "empty.webp"));
}
