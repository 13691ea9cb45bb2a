#include "host/modules/module_names.h"

#include <filesystem>

#include "host/formats/host_error.h"
#include "host/formats/panel_config.h"

namespace host {

namespace {

// Why a module name names no module, or "" when it is sound.
std::string module_name_fault(std::string_view name) {
    const std::string shown = "module name '" + std::string(name) + "'";
    if (name.find_first_of("/\\") != std::string_view::npos)
        return shown + " is a path; a module is named by its file name in the modules folder";
    if (name == "." || name == "..") return shown + " names a folder, not a module";
    if (name.find('\0') != std::string_view::npos) return shown + " holds a NUL";
    return {};
}

}  // namespace

std::string module_file_name(const std::string& name) {
    if (const std::string why = module_name_fault(name); !why.empty()) throw HostError(why);
    return name + (sizeof(void*) == 4 ? ".gau" : ".so");
}

// Every file system question here answers through an error code: a name too long or a
// folder that cannot be read is simply no module.
std::optional<std::string> find_module_file(const std::string& word, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (word.find('/') != std::string::npos || ascii_lower(word).ends_with(module_file_name(""))) {
        if (fs::is_regular_file(word, error)) return word;
        return std::nullopt;
    }
    return find_named_module(word, dir);
}

std::optional<std::string> find_named_module(const std::string& name, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string exact = dir + "/" + module_file_name(name);
    if (fs::is_regular_file(exact, error)) return exact;
    const std::string wanted = ascii_lower(module_file_name(name));
    for (fs::directory_iterator entry(dir, error); !error && entry != fs::directory_iterator(); entry.increment(error))
        if (entry->is_regular_file(error) && ascii_lower(entry->path().filename().string()) == wanted)
            return entry->path().string();
    return std::nullopt;
}

std::string module_file(const std::string& word, const std::string& dir) {
    if (auto found = find_module_file(word, dir)) return *found;
    // A bare name is looked up in the modules folder only, whatever the current folder holds.
    const bool is_file = word.find('/') != std::string::npos || ascii_lower(word).ends_with(module_file_name(""));
    if (!is_file) throw HostError(dir + ": there is no module " + module_file_name(word) + " here");
    std::error_code error;
    if (std::filesystem::is_directory(word, error))
        throw HostError(word + ": a folder, not a module; name a module (mainpanel) or its file");
    throw HostError(word + ": there is no such module file");
}

}  // namespace host
