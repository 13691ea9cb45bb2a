// Inputs are checked before they are read; outputs are written whole or not at all.
#include <doctest/doctest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/drawing/picture_files.h"
#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "test_support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using test::ScratchFolder;

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before the next line uses it.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads every byte in binary mode, so the comparison sees exactly what is on disk.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Returns the HostError message, or "no error" when the read succeeds, so a case that is wrongly
// accepted still fails the string comparison. The default limit of 1024 makes the 1025-byte file
// one byte too large.
std::string read_error(const std::string& path, std::size_t limit = 1024) {
    try {
        host::read_input_file(path, "panel configuration", limit);
    } catch (const host::HostError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST_CASE("an input that is not a regular file of a sane size is refused before it is read") {
    ScratchFolder folder;
    put(folder.file("small.cfg"), "[Window00]\n");
    put(folder.file("large.cfg"), std::string(1025, ';'));
    // The FIFO has no writer, so opening it for reading would block; the test can only finish if
    // the type check comes before any open for reading.
    REQUIRE(mkfifo(folder.file("fifo.cfg").c_str(), 0600) == 0);
    CHECK(host::read_input_file(folder.file("small.cfg"), "panel configuration", 1024) == bytes_of("[Window00]\n"));

    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {folder.file("missing.cfg"), ": cannot open the panel configuration (No such file or directory)"},
        {folder.path.string(), ": is a folder, not a panel configuration"},
        // Both would never end: a FIFO without a writer, and an endless device.
        {folder.file("fifo.cfg"), ": is not a regular file, so not a panel configuration"},
        {"/dev/zero", ": is not a regular file, so not a panel configuration"},
        {folder.file("large.cfg"), ": 1025 bytes is more than a panel configuration may have (1 KiB)"},
    };
    // Each expected message is the path followed by the message text, so the checks also confirm
    // that the path heads every message.
    for (const Case& c : cases) {
        CAPTURE(c.path);
        CHECK(read_error(c.path) == c.path + c.message);
    }
    // With a limit of 3, only the first three bytes of "[Window00]\n" come back.
    CHECK(host::read_file_start(folder.file("small.cfg"), "bitmap", 3) == bytes_of("[Wi"));
    // Even a two-byte read of /dev/zero is refused, so the file type is checked before the size
    // limit matters.
    CHECK_THROWS_WITH_AS(host::read_file_start("/dev/zero", "bitmap", 2), "/dev/zero: is not a regular file, so not a bitmap",
                         host::HostError);
}

TEST_CASE("a picture whose write fails part way leaves the old picture and no half-written file") {
    ScratchFolder folder;
    const std::string file = folder.file("cockpit.png");
    put(file, "the old picture");
    // Noise, so that the PNG is far larger than the 4 KiB the disk has room for.
    host::Picture picture(256, 256);
    std::uint32_t seed = 1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Each pixel steps the seed once and takes its red, green and blue from three
            // different byte positions of the new value.
            seed = seed * 1664525 + 1013904223;
            const host::ContextHandle cr = picture.context();
            cairo_set_source_rgb(cr.get(), (seed >> 8 & 255) / 255.0, (seed >> 16 & 255) / 255.0, (seed >> 24) / 255.0);
            cairo_rectangle(cr.get(), x, y, 1, 1);
            cairo_fill(cr.get());
        }
    // A file-size limit stands in for a full disk: the write stops part way.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    REQUIRE(setrlimit(RLIMIT_FSIZE, &small) == 0);
    std::string error;
    try {
        host::write_png(picture, file, host::PngCompression::quick);
    } catch (const host::HostError& e) {
        error = e.what();
    }
    // The limit and the handler are put back before the checks, so the checks and later tests run
    // without the 4 KiB cap.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    CHECK(error == file + ": cannot write: File too large");
    CHECK(contents(file) == "the old picture");
    // The folder holds only the original file, so the failed write left no other file behind.
    CHECK(folder.entries() == std::vector<std::string>{"cockpit.png"});
}
