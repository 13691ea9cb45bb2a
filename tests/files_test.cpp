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

#include "host/formats/files.h"
#include "host/formats/host_error.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under /tmp, removed with everything in it.
struct ScratchFolder {
    ScratchFolder() {
        char name[] = "/tmp/files_test_XXXXXX";
        REQUIRE(mkdtemp(name) != nullptr);
        path = name;
    }
    ~ScratchFolder() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path path;
};

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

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
    for (const Case& c : cases) {
        CAPTURE(c.path);
        CHECK(read_error(c.path) == c.path + c.message);
    }
    CHECK(host::read_file_start(folder.file("small.cfg"), "bitmap", 3) == bytes_of("[Wi"));
    CHECK_THROWS_WITH_AS(host::read_file_start("/dev/zero", "bitmap", 2), "/dev/zero: is not a regular file, so not a bitmap",
                         host::HostError);
}

TEST_CASE("an output replaces the old file whole, or fails naming the file and reason and keeps the old one") {
    ScratchFolder folder;
    const std::string picture = folder.file("cockpit.png");
    host::write_output_file(picture, bytes_of("first picture"));
    CHECK(contents(picture) == "first picture");
    host::write_output_file(picture, bytes_of("second"));
    CHECK(contents(picture) == "second");
    CHECK(folder.entries() == std::vector<std::string>{"cockpit.png"});

    // The file is made with the permissions a plain create gives.
    const mode_t mask = umask(022);
    host::write_output_file(folder.file("mode.png"), bytes_of("x"));
    umask(mask);
    CHECK((fs::status(folder.file("mode.png")).permissions() & fs::perms::all) ==
          (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read));

    SUBCASE("no such folder") {
        CHECK_THROWS_WITH_AS(host::write_output_file(folder.file("none/cockpit.png"), bytes_of("x")),
                             (folder.file("none/cockpit.png") + ": cannot write (No such file or directory)").c_str(),
                             host::HostError);
    }
    SUBCASE("the disk fills up halfway") {
        // A file-size limit stands in for a full disk: the write stops part way.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = 4096;
        REQUIRE(setrlimit(RLIMIT_FSIZE, &small) == 0);
        std::string error;
        try {
            host::write_output_file(picture, std::vector<std::uint8_t>(100000, 0x42));
        } catch (const host::HostError& e) {
            error = e.what();
        }
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        CHECK(error == picture + ": cannot write (File too large); the old file, if any, is kept");
        CHECK(contents(picture) == "second");
        CHECK(folder.entries().size() == 2);  // no temporary file left behind
    }
    SUBCASE("the target is a folder") {
        fs::create_directory(folder.file("taken"));
        CHECK_THROWS_WITH_AS(host::write_output_file(folder.file("taken"), bytes_of("x")),
                             (folder.file("taken") + ": cannot write (Is a directory); the old file, if any, is kept").c_str(),
                             host::HostError);
        CHECK(folder.entries().size() == 3);
    }
}
