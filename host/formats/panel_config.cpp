/*
 * Parses the simulator's panel text into PanelConfig: each line is trimmed and sorted into section
 * headers, comments or key=value pairs, and every error goes through Reader, which prefixes the
 * path and the current line. Window sections collect their keys and numbered gauges in a
 * WindowBeingRead held in a map by number, and titles are kept aside. Titles are matched to their
 * windows only after the last line, because [Window Titles] may come before the windows it names.
 * The maps are then flattened in number order, while size_mm and the gauge limit are checked.
 * Reading a window's background then looks for its bitmap beside the configuration file, matching
 * the name without regard to case.
 */
#include "host/formats/panel_config.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>

#include "host/formats/files.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/formats/text.h"

namespace host {

namespace {

// No window or gauge is drawn larger than this, in pixels.
constexpr int largest_side = 16384;
// A simulator's panel.cfg is a few kilobytes and places a few dozen gauges.
constexpr std::size_t largest_file = 1u << 20;
// Counted over all windows together, not per window, when the maps are flattened.
constexpr std::size_t most_gauges = 1000;

// Only spaces, tabs and carriage returns are trimmed; the carriage return covers lines that end in
// CR LF.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Always returns at least one part: "" gives one empty part, and "a,,b" gives "a", "" and "b", so
// an empty field reaches the number checks and is reported there rather than skipped.
std::vector<std::string_view> split_commas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // comma - start is the field's length; npos as the length takes the rest of the text after
        // the last comma.
        parts.push_back(trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}

// [Window05]: the section name as the file writes it.
std::string window_section(int number) {
    // Pads to two digits only: 5 gives "[Window05]", 12 gives "[Window12]" and 123 gives
    // "[Window123]".
    return "[Window" + std::string(number < 10 ? "0" : "") + std::to_string(number) + "]";
}

// Carries the current line number so that each check can fail with "<path>:<line>: <what>" without
// the line being passed to it.
class Reader {
public:
    // Keeps a reference to the caller's path, so the Reader must not outlive that string.
    explicit Reader(const std::string& path) : path_(path) {}

    // Must be called before checks that belong to another line, as the second pass does, or the
    // message names the last line read.
    void at(int line) { line_ = line; }
    [[noreturn]] void fail(const std::string& what) const {
        throw HostError(path_ + ":" + std::to_string(line_) + ": " + what);
    }

    // The parse fails first and the range is checked after it, so "12x" is reported as not a whole
    // number and "99999" as out of range, with the range in the message.
    int whole(std::string_view text, const std::string& what, int low, int high) const {
        const auto value = decimal_whole<int>(text);
        if (!value) fail(what + " " + quoted_text(text) + " is not a whole number");
        if (*value < low || *value > high)
            fail(what + " " + std::to_string(*value) + " is not within " + std::to_string(low) + " to " +
                 std::to_string(high));
        return *value;
    }

    // The count is exact: "1600,600,1" for size_mm fails rather than dropping the extra number.
    std::vector<std::string_view> numbers(std::string_view value, const std::string& key, std::size_t count) const {
        const auto parts = split_commas(value);
        if (parts.size() != count)
            fail(key + " needs " + std::to_string(count) + " numbers separated by commas, not " + quoted_text(value));
        return parts;
    }

    // A title or ident, shown to the user as UTF-8: decoded from the Windows code page, or
    // checked where the file says it is UTF-8.
    std::string display_text(std::string_view value, bool utf8) const {
        if (!utf8) return utf8_of_windows_text(value);
        if (!is_utf8(value))
            fail(quoted_text(value) + " is not UTF-8, though the file begins with UTF-8's byte-order mark");
        return std::string(value);
    }

    // "mainpanel!Rychlomer, 220, 60, 190" gives module "mainpanel", gauge "Rychlomer", x 220, y
    // 60, width 190 and no height; parts[0] always exists because split_commas returns at least
    // one part.
    PanelGauge gauge(std::string_view value) const {
        const auto parts = split_commas(value);
        const std::string_view name = parts[0];
        const std::size_t bang = name.find('!');
        // The line is recorded for the later duplicate-number message, which quotes where the
        // first gauge stood.
        PanelGauge gauge{.line = line_};
        if (bang != std::string_view::npos) {
            gauge.module = trim(name.substr(0, bang));
            gauge.gauge = trim(name.substr(bang + 1));
        }
        // A name with no '!', or with nothing on one side of it, leaves a part empty and fails
        // here.
        if (gauge.module.empty() || gauge.gauge.empty())
            fail("a gauge is named module!Gauge, not " + quoted_text(name));
        if (parts.size() < 3 || parts.size() > 5)
            fail("gauge " + one_line(name, 80) + " needs x, y and optionally width and height");
        gauge.x = whole(parts[1], "x", -largest_side, largest_side);
        gauge.y = whole(parts[2], "y", -largest_side, largest_side);
        if (parts.size() > 3) gauge.width = whole(parts[3], "width", 1, largest_side);
        if (parts.size() > 4) gauge.height = whole(parts[4], "height", 1, largest_side);
        return gauge;
    }

private:
    const std::string& path_;
    int line_ = 0;
};

// The number after a word: 5 for "window05" with the word "window". A name that is the
// word and a number of any other form ("window-1", "gauge12345") is an error, not
// another key: the simulator would not read it either.
std::optional<int> numbered(const Reader& reader, std::string_view name, std::string_view word) {
    // "window" alone, or a name that does not begin with the word, is not numbered and is passed
    // over by the caller.
    if (!name.starts_with(word) || name.size() == word.size()) return std::nullopt;
    const std::string_view digits = name.substr(word.size());
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // "windows" or "gaugex" returns nullopt, so the key is someone else's; a sign or digit after
    // the word commits the key to being numbered, and "window-1" fails below.
    if (!is_digit(digits.front()) && digits.front() != '-' && digits.front() != '+') return std::nullopt;
    // At most four plain digits, so "window0005" gives 5, "gauge12345" fails, and the
    // decimal_whole below cannot overflow.
    if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), is_digit))
        reader.fail(quoted_text(name) + ": " + std::string(word) + "s are numbered with 1 to 4 digits, 0 to 9999");
    return decimal_whole<int>(digits);
}

// Stands in for a window until the whole file is read: has_size records whether size_mm appeared,
// because width 0 cannot tell that apart, and the gauge map keeps numbers unique and ordered.
struct WindowBeingRead {
    PanelWindow window;
    bool has_size = false;
    std::map<int, PanelGauge> gauges;  // by their numbers
};

// Keys arrive lowercased, so "SIZE_MM" matches; a repeated key other than a gauge simply
// overwrites the earlier value.
void read_window_key(const Reader& reader, WindowBeingRead& entry, const std::string& key, std::string_view value,
                     bool utf8) {
    PanelWindow& window = entry.window;
    if (key == "file") {
        window.file = value;
    } else if (key == "size_mm") {
        const auto parts = reader.numbers(value, key, 2);
        window.width = reader.whole(parts[0], "width", 1, largest_side);
        window.height = reader.whole(parts[1], "height", 1, largest_side);
        entry.has_size = true;
    } else if (key == "position") {
        window.position = reader.whole(value, "position", 0, 8);
    } else if (key == "visible") {
        window.visible = reader.whole(value, "visible", 0, 1) == 1;
    } else if (key == "ident") {
        window.ident = reader.display_text(value, utf8);
    } else if (key == "background_color") {
        const auto parts = reader.numbers(value, key, 3);
        // Each component shifts the earlier ones up a byte: 60,60,60 gives 0x3C, then 0x3C3C, then
        // 0x3C3C3C.
        window.background_rgb = 0;
        for (std::string_view part : parts)
            window.background_rgb = window.background_rgb << 8 | static_cast<std::uint32_t>(reader.whole(part, "colour", 0, 255));
    } else if (const auto number = numbered(reader, key, "gauge")) {
        // The gauge is parsed before the duplicate check, so a malformed repeated entry reports
        // its own fault first.
        const auto [at, added] = entry.gauges.try_emplace(*number, reader.gauge(value));
        if (!added)
            reader.fail(one_line(key, 80) + " appears twice in " + window_section(window.number) + " (first at line " +
                        std::to_string(at->second.line) + ")");
    }
    // Other keys (zorder, window_size_ratio, ...) are the simulator's.
}

}  // namespace

// A linear search, since a panel has only a few windows; the windows are kept in number order.
const PanelWindow& PanelConfig::window(int number) const {
    for (const PanelWindow& window : windows)
        if (window.number == number) return window;
    throw HostError(path + ": there is no " + window_section(number));
}

PanelConfig parse_panel_config(std::string_view text, const std::string& path) {
    // Windows editors save UTF-8 with a byte-order mark; the simulator reads past it.
    // Without one, the texts are in the simulator's Windows code page.
    const bool utf8 = text.starts_with("\xEF\xBB\xBF");
    // The three mark bytes are dropped so that they do not become part of the first line.
    if (utf8) text.remove_prefix(3);
    Reader reader(path);
    // Lines before any header are an error (Section::none); lines under headers other than titles
    // and windows are read but passed over (Section::other).
    enum class Section { none, titles, window, other } section = Section::none;
    std::map<int, WindowBeingRead> windows;
    struct Title {
        std::string text;
        int line;
    };
    std::map<int, Title> titles;
    // Points into the windows map, whose nodes stay put as later windows are added, so the pointer
    // remains valid across insertions.
    WindowBeingRead* current = nullptr;

    int line_number = 0;
    for (const std::string_view text_line : text_lines(text)) {
        const std::string_view line = trim(text_line);
        reader.at(++line_number);
        // Comments are recognised only at the start of a trimmed line; a ';' after a value stays
        // part of the value.
        if (line.empty() || line.starts_with(';') || line.starts_with("//")) continue;

        if (line.front() == '[') {
            if (line.back() != ']') reader.fail("a section name ends with ']': " + quoted_text(line));
            // "[ Window Titles ]" gives "window titles"; a lone "[" fails above, because its last
            // character is also '[', and "[]" gives an empty name and becomes Section::other.
            const std::string name = ascii_lower(trim(line.substr(1, line.size() - 2)));
            if (name == "window titles") {
                section = Section::titles;
            } else if (const auto number = numbered(reader, name, "window")) {
                // try_emplace adds a default entry only for a new number, and a repeat is refused
                // with the line of the first.
                const auto [at, added] = windows.try_emplace(*number);
                if (!added) reader.fail(window_section(*number) + " appears twice (first at line " +
                                        std::to_string(at->second.window.line) + ")");
                current = &at->second;
                current->window.number = *number;
                current->window.line = line_number;
                section = Section::window;
            } else {
                section = Section::other;
            }
            continue;
        }

        // Only the first '=' splits, so a value may itself contain '='.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            reader.fail("expected [section] or key=value, found " + quoted_text(line));
        const std::string key = ascii_lower(trim(line.substr(0, equals)));
        const std::string_view value = trim(line.substr(equals + 1));
        if (key.empty()) reader.fail("a key is missing before '='");
        switch (section) {
        // fail does not return, so this case never falls through to the next.
        case Section::none: reader.fail(quoted_text(key) + " stands before any [section]");
        case Section::other: break;
        case Section::titles:
            // Keys under the titles section that are not numbered windows are passed over like the
            // simulator's other keys.
            if (const auto number = numbered(reader, key, "window")) {
                if (titles.contains(*number)) reader.fail(quoted_text(key) + " has two titles");
                titles[*number] = {reader.display_text(value, utf8), line_number};
            }
            break;
        case Section::window: read_window_key(reader, *current, key, value, utf8); break;
        }
    }

    // Titles are applied first so that an unmatched title is reported before any window's own
    // faults.
    PanelConfig config{.path = path, .windows = {}};
    for (auto& [number, title] : titles) {
        const auto found = windows.find(number);
        reader.at(title.line);
        if (found == windows.end()) reader.fail("a title for " + window_section(number) + ", which is not there");
        found->second.window.title = title.text;
    }
    // Each window and gauge sets the reader's line before it is checked, so a missing size_mm
    // names the window's header and an excess gauge names the gauge's line.
    std::size_t gauge_count = 0;
    for (auto& [number, entry] : windows) {
        reader.at(entry.window.line);
        if (!entry.has_size) reader.fail(window_section(number) + " has no size_mm=width,height");
        for (auto& [gauge_number, gauge] : entry.gauges) {
            reader.at(gauge.line);
            if (++gauge_count > most_gauges)
                reader.fail("more than " + std::to_string(most_gauges) + " gauges, the most a panel may place");
            entry.window.gauges.push_back(std::move(gauge));
        }
        config.windows.push_back(std::move(entry.window));
    }
    return config;
}

PanelConfig read_panel_config(const std::string& path) {
    // The bytes are only viewed during parsing; every text kept in the result is copied into
    // std::string fields, so the vector may go once parse_panel_config returns.
    const std::vector<std::uint8_t> bytes = read_input_file(path, "panel configuration", largest_file);
    return parse_panel_config(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

// Errors, including those from the bitmap reader, are prefixed with the configuration path and the
// line of the window's header.
Bitmap read_window_background(const PanelConfig& config, const PanelWindow& window) {
    const std::string where = config.path + ":" + std::to_string(window.line) + ": ";
    const std::filesystem::path folder = std::filesystem::path(config.path).parent_path();
    std::filesystem::path found = folder / window.file;
    std::error_code error;
    // symlink_status makes an entry that exists under the exact name count as found even if it is
    // a link to nothing; an error from the query leaves the search to the case-blind scan.
    if (!std::filesystem::exists(std::filesystem::symlink_status(found, error))) {
        std::vector<std::filesystem::path> matches;
        const std::string wanted = ascii_lower(window.file);
        // A path with no folder part gives an empty parent, so the current directory is scanned; a
        // folder that cannot be listed yields no matches and ends as "not beside".
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error))
            if (ascii_lower(entry.path().filename().string()) == wanted) matches.push_back(entry.path());
        // Sorted so that a two-way clash always names the same pair of files.
        std::sort(matches.begin(), matches.end());
        if (matches.empty())
            throw HostError(where + "the background " + quoted_text(window.file) + " is not beside the panel configuration");
        if (matches.size() > 1)
            throw HostError(where + "the background " + quoted_text(window.file) + " matches both " +
                            quoted_text(matches[0].filename().string()) + " and " +
                            quoted_text(matches[1].filename().string()));
        // The name found on disk replaces the configured spelling, keeping the folder as it was
        // given.
        found = folder / matches.front().filename();
    }
    // Only HostError is rewrapped; other exceptions from the bitmap reader pass through unchanged.
    try {
        return read_bmp_file(found.string());
    } catch (const HostError& e) {
        throw HostError(where + e.what());
    }
}

// Bytes outside A to Z, including UTF-8 and code-page bytes, are left as they are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

}  // namespace host
