// Pictures and films as files: what is read back is what was drawn, a file is replaced
// only by a complete one, and a film holds its frames at one size.
#include <doctest/doctest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/drawing/picture_files.h"
#include "host/formats/host_error.h"
#include "test_support/scratch_folder.h"

namespace {

// The id of a process that has ended (and been waited for), so is no longer there.
pid_t ended_process() {
    // The child leaves at once through _exit, so it runs no atexit handlers and flushes none of
    // the stdio buffers it copied from the test process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    REQUIRE(child > 0);
    int status = 0;
    // Waiting reaps the child. Without it the ended child would linger as a zombie, and its id
    // would still name a process.
    REQUIRE(waitpid(child, &status, 0) == child);
    return child;
}

// Reads the whole file as raw bytes. If the file cannot be opened the stream reads nothing, and
// the result is an empty string.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry counts, hidden dot files and folders included. The iterator never yields "." or
// "..".
std::size_t files_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Opaque red, half-transparent green, clear, and a grey.
host::Picture small_picture() {
    // Each 1 × 1 rectangle at x covers exactly pixel x of the single row, so the four fills never
    // overlap. Each row of colours is red, green, blue, alpha.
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
    // The same picture goes through both compressions. Each round starts from a text file at the
    // path, so the read-back shows that the PNG replaced it.
    for (const auto compression : {host::PngCompression::shipped, host::PngCompression::quick}) {
        CAPTURE(static_cast<int>(compression));
        const std::string file = (folder / "picture.png").string();
        // The temporary stream closes at the end of this statement, so the old file is complete on
        // disk before write_png runs.
        std::ofstream(file) << "an older picture";
        host::write_png(picture, file, compression);
        CHECK(files_in(folder) == 1);  // no temporary file left beside it
        // The file is read back with cairo's own PNG loader, and whole 32-bit words are compared.
        // The half-transparent and clear pixels must therefore come back exactly as stored.
        cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
        REQUIRE(cairo_surface_status(read) == CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(read);
        for (int x = 0; x < 4; ++x) {
            CAPTURE(x);
            std::uint32_t pixel;
            // Four bytes per pixel in the first row; memcpy avoids reading through a misaligned or
            // differently typed pointer.
            std::memcpy(&pixel, data + 4 * x, 4);
            CHECK(pixel == picture.pixel(x, 0));
        }
        cairo_surface_destroy(read);
    }

    // Into a folder that is not there: the error names the file and why; nothing is left.
    try {
        host::write_png(picture, (folder / "none" / "p.png").string(), host::PngCompression::quick);
        // Reached only if write_png returned without throwing.
        FAIL("written");
    } catch (const host::HostError& e) {
        // The message is the path, then ": cannot write: ", then the system's text for a missing
        // folder.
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
    // A frame one pixel wider is refused by add, with both sizes in the message, and it is not
    // counted.
    CHECK_THROWS_WITH_AS(film.add(host::Picture(9, 6)), (file + ": a frame of 9 x 6 in a film of 8 x 6").c_str(),
                         host::HostError);
    CHECK(film.frames() == 3);
    // Adding frames writes nothing; the file appears only at finish.
    CHECK_FALSE(std::filesystem::exists(file));
    film.finish();

    const std::string bytes = contents(file);
    REQUIRE(bytes.size() > 30);
    // An animated WebP is a RIFF container: "RIFF" at byte 0, the size in bytes 4 to 7, "WEBP" at
    // byte 8, then an ANIM chunk and one ANMF chunk per frame.
    CHECK(bytes.substr(0, 4) == "RIFF");
    CHECK(bytes.substr(8, 4) == "WEBP");
    CHECK(bytes.find("ANIM") != std::string::npos);
    std::size_t frames = 0;
    // Each search resumes four bytes past the last match, so no tag is counted twice.
    for (std::size_t at = bytes.find("ANMF"); at != std::string::npos; at = bytes.find("ANMF", at + 4)) ++frames;
    CHECK(frames == 3);
    CHECK(files_in(folder) == 1);
    // Once finished, the film takes no more frames.
    CHECK_THROWS_AS(film.add(host::Picture(8, 6)), host::HostError);

    // Finishing a film with no frames throws and leaves no file at its path.
    host::Film empty((folder / "empty.webp").string(), {8, 6}, 4);
    CHECK_THROWS_WITH_AS(empty.finish(), ((folder / "empty.webp").string() + ": a film needs a frame").c_str(),
                         host::HostError);
    CHECK_FALSE(std::filesystem::exists(folder / "empty.webp"));
}

TEST_CASE("a picture replaces only a regular file: whatever else stands at its path is refused") {
    const test::ScratchFolder scratch("panel-outputs");
    const auto& folder = scratch.path;
    const host::Picture picture = small_picture();
    const auto target = folder / "target.png";
    std::ofstream(target) << "the link's target";

    struct Case {
        const char* name;
        const char* kind;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"fifo.png", "a FIFO", [](const auto& p) { REQUIRE(mkfifo(p.c_str(), 0644) == 0); }},
        {"folder.png", "a folder", [](const auto& p) { std::filesystem::create_directory(p); }},
        {"link.png", "a symbolic link", [&](const auto& p) { std::filesystem::create_symlink(target, p); }},
        {"dangling.png", "a symbolic link", [&](const auto& p) { std::filesystem::create_symlink(folder / "none", p); }},
        {"socket.png", "a socket",
         [](const auto& p) {
             // Binding a Unix socket creates a socket entry at the path. The entry stays after
             // close, so the loop below finds it there.
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             REQUIRE(fd >= 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path must also hold the terminating NUL, hence the strict comparison.
             REQUIRE(p.string().size() < sizeof address.sun_path);
             std::strcpy(address.sun_path, p.c_str());
             CHECK(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        const auto path = folder / c.name;
        c.make(path);
        // symlink_status looks at the link itself, not at what it points to, so a dangling link
        // still reads as a link.
        const auto before = std::filesystem::symlink_status(path).type();
        const std::string expected = path.string() + ": is " + c.kind + ", not a picture file to replace; nothing written";
        CHECK_THROWS_WITH_AS(host::write_png(picture, path.string(), host::PngCompression::quick), expected.c_str(),
                             host::HostError);
        // A film to such a path is built and takes frames; only finish refuses, with the same
        // message.
        host::Film film(path.string(), {4, 1}, 4);
        film.add(picture);
        CHECK_THROWS_WITH_AS(film.finish(), expected.c_str(), host::HostError);
        // The refused write left the entry as it was: not replaced, removed or followed.
        CHECK(std::filesystem::symlink_status(path).type() == before);
    }
    // The link's target is unchanged, so no write went through the link.
    CHECK(contents(target) == "the link's target");
    // Nor did the dangling link lead a write to create the file it names.
    CHECK_FALSE(std::filesystem::exists(folder / "none"));
    // Nothing but what the cases made: no temporary file stayed behind.
    CHECK(files_in(folder) == std::size(cases) + 1);
    // Takes the folder away along with the FIFO, the socket and the links in it.
    std::filesystem::remove_all(folder);
}

TEST_CASE("a temporary file left by a killed writer is removed by the next write into its folder") {
    const test::ScratchFolder scratch("panel-outputs");
    const auto& folder = scratch.path;
    // The name is the partial prefix, the id of a process that is gone, and a suffix.
    const auto stale = folder / (".panelhost-partial-" + std::to_string(ended_process()) + "-Swz7oT");
    // A writer that is still at work (process 1 is always there) keeps its file, and a
    // file that only looks like one is no business of the host's.
    const auto busy = folder / ".panelhost-partial-1-AbCdEf";
    const auto other = folder / ".panelhost-partial-notes";
    for (const auto& file : {stale, busy, other}) std::ofstream(file) << "part of a picture";

    // Any write into the folder sweeps it for partial files whose writer has ended.
    host::write_png(small_picture(), (folder / "picture.png").string(), host::PngCompression::quick);
    CHECK_FALSE(std::filesystem::exists(stale));
    CHECK(std::filesystem::exists(busy));
    CHECK(std::filesystem::exists(other));
    CHECK(std::filesystem::exists(folder / "picture.png"));
    std::filesystem::remove_all(folder);
}
