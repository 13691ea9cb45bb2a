#pragma once
// A folder of the test's own (mkdtemp) in the system's temporary folder, removed with
// everything in it: the native and 32-bit suites run side by side, so no fixed names.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

struct ScratchFolder {
    explicit ScratchFolder(const std::string& what = "panel-test") {
        std::string name = (std::filesystem::temp_directory_path() / (what + "-XXXXXX")).string();
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder " + name);
        path = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path path;
};

}  // namespace test
