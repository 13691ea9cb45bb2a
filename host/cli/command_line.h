#pragma once
// The command line as tables: each sub-command is a row (name, arguments, synopsis, help,
// handler), each of its options a row (name, the word it takes, what it does, where it
// goes), and usage errors and every --help come from those rows.
#include <algorithm>
#include <iomanip>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/host_error.h"

namespace host {

struct SubCommand {
    std::string_view name;
    std::string_view arguments;
    std::string_view synopsis;
    void (*describe_options)(std::ostream& out);
    void (*run)(const std::vector<std::string>& args, std::ostream& out);
};

template <typename Settings>
struct Option {
    std::string_view name;   // --modules
    std::string_view value;  // DIR; empty for an option that takes no word
    std::string_view help;
    void (*apply)(Settings& settings, const std::string& value);
    bool repeatable = false;  // given twice, any other option is a contradiction
};

template <typename Settings>
void describe_options(std::ostream& out, std::span<const Option<Settings>> options) {
    out << "options:\n";
    for (const Option<Settings>& option : options) {
        const std::string usage = std::string(option.name) + (option.value.empty() ? "" : " ") + std::string(option.value);
        out << "  " << std::left << std::setw(22) << usage << " " << option.help << "\n";
    }
}

// Applies the options in order and returns the other words. An unknown option, a missing
// word, or a word an option refuses is a UsageError naming the option.
template <typename Settings>
std::vector<std::string> parse_options(std::string_view command, const std::vector<std::string>& args,
                                       std::span<const Option<Settings>> options, Settings& settings) {
    std::vector<std::string> others;
    std::vector<std::string_view> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!word.starts_with("-") || word == "-") {
            others.push_back(word);
            continue;
        }
        const Option<Settings>* option = nullptr;
        for (const Option<Settings>& candidate : options)
            if (candidate.name == word) option = &candidate;
        if (option == nullptr)
            throw UsageError("unknown option " + word + " (panelhost " + std::string(command) + " --help lists them)");
        if (!option->repeatable && std::find(given.begin(), given.end(), option->name) != given.end())
            throw UsageError(word + " is given twice");
        given.push_back(option->name);
        std::string value;
        if (!option->value.empty()) {
            if (i + 1 >= args.size()) throw UsageError(word + " needs " + std::string(option->value));
            value = args[++i];
        }
        try {
            option->apply(settings, value);
        } catch (const UsageError&) {
            throw;
        } catch (const HostError& e) {
            throw UsageError(word + ": " + e.what());
        }
    }
    return others;
}

}  // namespace host
