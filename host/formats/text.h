#pragma once
// Text as the host's input files and the modules hold it.
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The lines of a file, each without its end: a line ends with LF, CR LF or CR alone (as
// old Mac editors and some Windows tools save it). A last line without an end counts;
// an end at the very end starts no further line.
std::vector<std::string_view> text_lines(std::string_view text);

// Text in the simulator's Windows code page as UTF-8. This aircraft's texts are Czech, so
// the code page is Windows-1250 (Central European), as a Czech Windows saves a panel.cfg
// and as the modules write their strings; its five unused bytes become U+FFFD.
std::string utf8_of_windows_text(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates), as a JSON
// message to the page must be.
bool is_utf8(std::string_view text);

}  // namespace host
