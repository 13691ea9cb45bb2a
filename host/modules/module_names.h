#pragma once
// How modules are named: by their file names in a modules folder, found as Windows finds
// files, letters in any case.
#include <optional>
#include <string>

namespace host {

// The file name of a module in this build: NAME.gau where the real modules run, NAME.so
// natively. As in the simulator, a module is a file in the modules folder, so a name with
// a path in it (or that is a folder's, or holds a NUL) is a HostError saying so.
std::string module_file_name(const std::string& name);

// Where the module a user names is. A word with a '/' or ending in the build's file name
// ending is a file; any other word is a module name, found in `dir` as its file name with
// letters in any case, as Windows finds MAINPANEL!Gauge in mainpanel.gau. Nothing when no
// such file is there.
std::optional<std::string> find_module_file(const std::string& word, const std::string& dir);
// A module by name alone, in `dir` only, letters in any case: how a panel names its modules.
std::optional<std::string> find_named_module(const std::string& name, const std::string& dir);
// The same, or a HostError naming what was looked for.
std::string module_file(const std::string& word, const std::string& dir);

}  // namespace host
