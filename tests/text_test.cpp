// Text from files: lines however they end, the Windows code page as UTF-8, and a file's
// text quoted in a message one short line long.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "host/formats/host_error.h"
#include "host/formats/text.h"

TEST_CASE("a file's lines end with LF, CR LF or CR alone") {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}},
        {"one\r\rtwo", {"one", "", "two"}},
        {"one\n\r\ntwo", {"one", "", "two"}},
        {"one\n\rtwo", {"one", "", "two"}},  // LF then CR: two ends, not one
        {"\n\n", {"", ""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const auto lines = host::text_lines(c.text);
        CHECK(std::vector<std::string>(lines.begin(), lines.end()) == c.lines);
    }
}

TEST_CASE("text in the Windows code page (Windows-1250) becomes well-formed UTF-8") {
    struct Case {
        std::string windows;
        std::string utf8;
    };
    const Case cases[] = {
        {"Main panel", "Main panel"},
        {"P\xF8\xEDstrojov\xE1 deska", "P\xC5\x99\xC3\xADstrojov\xC3\xA1 deska"},  // Přístrojová deska
        {"\x8A\x9A\x8E\x9E\xC8\xE8", "\xC5\xA0\xC5\xA1\xC5\xBD\xC5\xBE\xC4\x8C\xC4\x8D"},  // ŠšŽžČč
        {"\xD9\xF9\xEC", "\xC5\xAE\xC5\xAF\xC4\x9B"},  // Ůůě
        {"140 \xB0" "C", "140 \xC2\xB0" "C"},         // the degree sign is where Latin-1 has it
        {"\x80", "\xE2\x82\xAC"},                      // the euro sign
        {"\x81", "\xEF\xBF\xBD"},                      // unused in the code page
    };
    for (const Case& c : cases) {
        CAPTURE(c.windows);
        CHECK(host::utf8_of_windows_text(c.windows) == c.utf8);
    }
    std::string every_byte;
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    CHECK(host::is_utf8(host::utf8_of_windows_text(every_byte)));
}

TEST_CASE("well-formed UTF-8 is told from what a JSON message may not carry") {
    struct Case {
        std::string text;
        bool well_formed;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"P\xC5\x99\xC3\xAD", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x9B\xA9", true},      // four bytes
        {"\xF8", false},                  // Windows-1250's ř as it stands
        {"\xC3", false},                  // cut short
        {"\xC0\xAF", false},              // overlong
        {"\xE0\x80\xAF", false},          // overlong
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\x80", false},                  // a continuation alone
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(host::is_utf8(c.text) == c.well_formed);
    }
}

TEST_CASE("a file's text in a message is one line, quoted and cut after 80 characters") {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Rpm", "'Rpm'"},
        {"a\x1b[2Jb", "'a\\x1b[2Jb'"},
        {"line\nnext\r\t", "'line\\nnext\\r\\t'"},
        {std::string(80, 'x'), "'" + std::string(80, 'x') + "'"},
        {std::string(81, 'x'), "'" + std::string(80, 'x') + "...'"},
        {std::string(1 << 20, 'x'), "'" + std::string(80, 'x') + "...'"},
        // An escape or a UTF-8 letter counts as one character and is never cut in two.
        {std::string(79, 'x') + "\x1b" + "yz", "'" + std::string(79, 'x') + "\\x1b...'"},
        {std::string(79, 'x') + "\xC5\x99\xC5\x99", "'" + std::string(79, 'x') + "\xC5\x99...'"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.shown);
        CHECK(host::quoted_text(c.text) == c.shown);
    }
}
