// The panel configuration: read as the simulator writes it, faults named by file and
// line, the shipped panels sound, and panels drawn window by window.
#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <stdlib.h>

#include "harness.h"
#include "test_support/drawing_fixture.h"
#include "host/formats/host_error.h"
#include "host/formats/panel_config.h"
#include "host/drawing/panel_render.h"
#include "host/modules/module_names.h"

namespace {

// Returns the message of the HostError that parsing throws, or an empty string when the text
// parses; any other exception type passes through.
std::string error_of(const std::string& text) {
    try {
        host::parse_panel_config(text, "panel.cfg");
    } catch (const host::HostError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_CASE("a panel configuration is read as the simulator writes it") {
    const std::string text =
        "; comment\r\n"
        "// another comment\n"
        "[Window Titles]\n"
        "Window00 = Main panel\n"
        "window01=Switches\n"
        "\n"
        "[Window01]\n"
        "SIZE_MM=620, 110\n"
        "position=0\n"
        "visible=0\n"
        "ident=SWITCH_PANEL\n"
        "zorder=3\n"
        "gauge02=mainpanel!Spinac_baterie, 80, 30\n"
        "gauge01=mainpanel!Spinac_hlavni, 20, 16, 57\n"
        "\n"
        "[VIEWS]\n"
        "VIEW_FORWARD_DIR=10.0, 0.0, 0.0\n"
        "[Window00]\n"
        "file=panel.bmp\n"
        "size_mm=1600,620\n"
        "background_color=58,62,60\n"
        "gauge00=mainpanel!Kontrola pitot , 1520, -4, 38, 38\n";
    // The name passed in is the one error messages start with, as in the window(7) check at the
    // end.
    const host::PanelConfig config = host::parse_panel_config(text, "panel.cfg");
    // Only [WindowNN] sections become windows; [Window Titles] and [VIEWS] add none, and
    // windows[0] is Window00 even though [Window01] comes first in the text.
    REQUIRE(config.windows.size() == 2);

    const host::PanelWindow& main = config.windows[0];
    CHECK(main.number == 0);
    CHECK(main.title == "Main panel");
    CHECK(main.file == "panel.bmp");
    CHECK(main.width == 1600);
    CHECK(main.height == 620);
    // No visible= key in [Window00], so visible defaults to true.
    CHECK(main.visible);
    // background_color 58,62,60 packs with red in the high byte: 0x3A, 0x3E, 0x3C give 0x3A3E3C.
    CHECK(main.background_rgb == 0x3A3E3C);
    REQUIRE(main.gauges.size() == 1);
    CHECK(main.gauges[0].module == "mainpanel");
    // The space before the comma in the text is trimmed from the gauge name.
    CHECK(main.gauges[0].gauge == "Kontrola pitot");
    CHECK(main.gauges[0].y == -4);
    CHECK(main.gauges[0].width == 38);
    CHECK(main.gauges[0].height == 38);
    // The gauge line is the 22nd line of the text, the CR LF line counting as one, so errors and
    // warnings can name it.
    CHECK(main.gauges[0].line == 22);

    const host::PanelWindow& switches = config.window(1);
    CHECK(switches.title == "Switches");
    CHECK(switches.position == 0);
    CHECK_FALSE(switches.visible);
    CHECK(switches.ident == "SWITCH_PANEL");
    // In the order of their numbers; a width alone, or no size at all.
    REQUIRE(switches.gauges.size() == 2);
    // Gauges are ordered by their numbers, so gauge01 comes first even though gauge02 is written
    // above it.
    CHECK(switches.gauges[0].gauge == "Spinac_hlavni");
    CHECK(switches.gauges[0].width == 57);
    // Three numbers after the name give a width alone, leaving the height empty; Spinac_baterie
    // has only x and y, so no width either.
    CHECK_FALSE(switches.gauges[0].height);
    CHECK(switches.gauges[1].gauge == "Spinac_baterie");
    CHECK_FALSE(switches.gauges[1].width);

    CHECK_THROWS_WITH_AS(config.window(7), "panel.cfg: there is no [Window07]", host::HostError);
}

// The simulator reads a panel.cfg in the Windows code page, Windows-1250 for this
// aircraft's Czech texts, unless the file begins with UTF-8's byte-order mark; the
// titles and idents reach the page as UTF-8 either way.
TEST_CASE("a panel's titles and idents are read as UTF-8 from the Windows code page or from UTF-8") {
    // Appended after each case's title line so that every case has exactly one window with an
    // ident.
    const std::string rest = "\n[Window00]\nsize_mm=100,100\nident=";
    struct Case {
        std::string text;
        std::string title;
        std::string ident;
    };
    // Cases: plain ASCII, code-page bytes without a mark, a file that starts with the byte-order
    // mark and holds UTF-8, and CR-only line ends; every case must yield the same UTF-8 texts for
    // title and ident.
    const Case cases[] = {
        {"[Window Titles]\nWindow00=Main panel" + rest + "MAIN_PANEL\n", "Main panel", "MAIN_PANEL"},
        {"[Window Titles]\nWindow00=P\xF8\xEDstrojov\xE1 deska" + rest + "\x8Atit\n",
         "P\xC5\x99\xC3\xADstrojov\xC3\xA1 deska", "\xC5\xA0tit"},
        {"\xEF\xBB\xBF[Window Titles]\nWindow00=P\xC5\x99\xC3\xADstrojov\xC3\xA1 deska" + rest + "\xC5\xA0tit\n",
         "P\xC5\x99\xC3\xADstrojov\xC3\xA1 deska", "\xC5\xA0tit"},
        // A title with CR line ends only, as some Windows tools save it.
        {"[Window Titles]\rWindow00=P\xF8\xEDstroje\r[Window00]\rsize_mm=100,100\rident=X\r", "P\xC5\x99\xC3\xADstroje", "X"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const host::PanelConfig config = host::parse_panel_config(c.text, "panel.cfg");
        REQUIRE(config.windows.size() == 1);
        CHECK(config.windows[0].title == c.title);
        CHECK(config.windows[0].ident == c.ident);
    }
}

TEST_CASE("a faulty panel configuration is an error naming its file and line") {
    const std::string window = "[Window00]\nsize_mm=100,100\n";
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"[Window00\n", 1, "ends with ']'"},
        {"size_mm=1,2\n", 1, "'size_mm' stands before any [section]"},
        {window + "this is no key\n", 3, "expected [section] or key=value"},
        {window + "=5\n", 3, "a key is missing"},
        {"[Window00]\nsize_mm=100\n", 2, "size_mm needs 2 numbers"},
        {"[Window00]\nsize_mm=100,x\n", 2, "height 'x' is not a whole number"},
        {"[Window00]\nsize_mm=0,100\n", 2, "width 0 is not within 1 to 16384"},
        {window + "position=9\n", 3, "position 9 is not within 0 to 8"},
        {window + "visible=yes\n", 3, "visible 'yes' is not a whole number"},
        {window + "background_color=0,0,256\n", 3, "colour 256"},
        {window + "gauge00=Rychlomer, 1, 2\n", 3, "module!Gauge"},
        {window + "gauge00=mainpanel!, 1, 2\n", 3, "module!Gauge"},
        {window + "gauge00=mainpanel!Rpm, 1\n", 3, "needs x, y"},
        {window + "gauge00=mainpanel!Rpm, 1, 2, 3, 4, 5\n", 3, "needs x, y"},
        {window + "gauge00=mainpanel!Rpm, 1, 2, 0, 5\n", 3, "width 0"},
        {window + "gauge00=mainpanel!Rpm, 1, 2.5\n", 3, "y '2.5' is not a whole number"},
        {window + "gauge00=mainpanel!Rpm, 1, 2\ngauge00=mainpanel!Boost, 1, 2\n", 4, "(first at line 3)"},
        {window + "[window00]\n", 3, "[Window00] appears twice (first at line 1)"},
        {"[Window00]\nvisible=1\n", 1, "has no size_mm"},
        {"[Window Titles]\nWindow00=Main\nWindow05=Extra\n" + window, 3, "a title for [Window05]"},
        // Numbers the simulator would not read are errors, not other keys passed over.
        {"[Window-1]\nsize_mm=100,100\n", 1, "'window-1': windows are numbered with 1 to 4 digits"},
        {"[Window+1]\nsize_mm=100,100\n", 1, "'window+1': windows are numbered"},
        {window + "gauge12345=mainpanel!Rpm, 1, 2\n", 3, "'gauge12345': gauges are numbered with 1 to 4 digits"},
        {window + "gauge1x=mainpanel!Rpm, 1, 2\n", 3, "'gauge1x': gauges are numbered"},
        // Whatever a line holds, the message stays one line.
        {window + "gauge00=main\x1bpanel!Rpm, 1\n", 3, "gauge main\\x1bpanel!Rpm needs x, y"},
        {window + "gauge00=mainpanel!Rpm\x01\x02\xff, 1\n", 3, "gauge mainpanel!Rpm\\x01\\x02\\xff needs x, y"},
        // However long a line is, the message quotes 80 characters of it.
        {window + std::string(900000, 'x') + "\n", 3, "found '" + std::string(80, 'x') + "...'"},
        {window + "gauge00=mainpanel!Rpm, 1, " + std::string(900000, '9') + "\n", 3, "y '999"},
        {"[" + std::string(900000, 'W') + "\n", 1, "ends with ']'"},
        // Lines end with LF, CR LF or CR alone, and are counted so.
        {"[Window00]\rsize_mm=100,100\rposition=9\r", 3, "position 9 is not within 0 to 8"},
        {"[Window00]\r\rsize_mm=100,100\r\nposition=9\n", 4, "position 9 is not within 0 to 8"},
        // A file that begins with UTF-8's byte-order mark holds UTF-8 texts.
        {"\xEF\xBB\xBF[Window Titles]\nWindow00=P\xF8\xEDstroje\n" + window, 2, "'P\\xf8\\xedstroje' is not UTF-8"},
        {"\xEF\xBB\xBF" + window + "ident=\xC0\xAF\n", 3, "is not UTF-8, though the file begins with"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text.substr(0, 100));
        const std::string message = error_of(c.text);
        // Every message starts with "panel.cfg:N: ", the name given to parse_panel_config and the
        // faulty line.
        CHECK(message.starts_with("panel.cfg:" + std::to_string(c.line) + ": "));
        CHECK(message.find(c.message) != std::string::npos);
        // No byte from 0 to 31 may reach the message, so control bytes from the line must come out
        // escaped, as the \x1b cases show.
        CHECK(std::none_of(message.begin(), message.end(), [](char ch) { return ch >= 0 && ch < 0x20; }));
        // Even the 900000-character lines must give a message shorter than 200 characters, since
        // at most 80 characters of the line are quoted.
        CHECK(message.size() < 200);
    }
    // A file that cannot be opened is named by its path with no line, followed by the system's
    // reason in parentheses.
    CHECK_THROWS_WITH_AS(host::read_panel_config("/nonexistent/panel.cfg"),
                         "/nonexistent/panel.cfg: cannot open the panel configuration (No such file or directory)",
                         host::HostError);
}

namespace {

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The gauges a module declares (their names and order are pinned by its listing).
std::vector<std::string> declared(const std::string& module) {
    // The module is loaded only to read the gauge names it declares.
    test::LoadedModule loaded(module);
    std::vector<std::string> names;
    for (const host::GaugeDecl& gauge : loaded.module->declarations().gauges) names.push_back(gauge.name);
    return sorted(names);
}

// Duplicates are kept, so a gauge placed twice makes this list unequal to the declared one.
std::vector<std::string> placed(const host::PanelConfig& config, const std::string& module) {
    std::vector<std::string> names;
    for (const host::PanelWindow& window : config.windows)
        for (const host::PanelGauge& gauge : window.gauges)
            if (gauge.module == module) names.push_back(gauge.gauge);
    return sorted(names);
}

// Each gauge inside its window and clear of the others, so that every one can be seen
// and clicked.
void check_layout(const host::PanelConfig& config) {
    for (const host::PanelWindow& window : config.windows) {
        for (std::size_t i = 0; i < window.gauges.size(); ++i) {
            const host::PanelGauge& a = window.gauges[i];
            CAPTURE(a.gauge);
            // Layout checks need an explicit width and height; REQUIRE ends the test case at the
            // first gauge without them.
            REQUIRE(a.width);
            REQUIRE(a.height);
            CHECK(a.x >= 0);
            CHECK(a.y >= 0);
            CHECK(a.x + *a.width <= window.width);
            CHECK(a.y + *a.height <= window.height);
            for (std::size_t j = i + 1; j < window.gauges.size(); ++j) {
                const host::PanelGauge& b = window.gauges[j];
                CAPTURE(b.gauge);
                // Two rectangles are clear when one lies wholly left of, right of, above or below
                // the other; touching edges pass, so a at x 0 width 10 and b at x 10 are clear.
                CHECK((a.x + *a.width <= b.x || b.x + *b.width <= a.x || a.y + *a.height <= b.y ||
                       b.y + *b.height <= a.y));
            }
        }
    }
}

}  // namespace

TEST_CASE("the shipped panels place their gauges once each, visible and clear of each other") {
    const host::PanelConfig panel = host::read_panel_config(PANEL_SOURCE_DIR "/panel/panel.cfg");
    // Both lists are sorted, so equal lists mean every declared gauge is placed exactly once and
    // nothing else from mainpanel is placed.
    CHECK(placed(panel, "mainpanel") == declared("mainpanel"));
    CHECK(placed(panel, "classicgauges").empty());
    check_layout(panel);

    const host::PanelConfig classic = host::read_panel_config(PANEL_SOURCE_DIR "/panel/classic/panel.cfg");
    // Every classic gauge but the airspeed indicator of the other airframe.
    std::vector<std::string> classic_gauges = declared("classicgauges");
    // asikite is dropped from the declared list before comparing, so the classic panel must place
    // every other classic gauge exactly once.
    std::erase(classic_gauges, "asikite");
    CHECK(placed(classic, "classicgauges") == classic_gauges);
    check_layout(classic);

    for (const host::PanelConfig* config : {&panel, &classic}) {
        CHECK(config->windows.size() == 3);
        CHECK(config->window(0).visible);
        // The two buttons call up the switch panel and the centre panel.
        CHECK(config->window(1).ident == "SWITCH_PANEL");
        CHECK(config->window(2).ident == "CENTRE_PANEL");
    }
}

namespace {

using test::rgb;

}  // namespace

TEST_CASE("a panel loads each module once, leaves out gauges a module lacks, and draws its windows") {
    const std::string text =
        "[Window00]\nsize_mm=300,100\nposition=7\nbackground_color=10,20,30\n"
        "gauge00=mainpanel!Spinac_hlavni, 10, 10\n"
        "gauge01=mainpanel!Nothing_like_it, 50, 10\n"
        "[Window01]\nsize_mm=120,50\nposition=0\nvisible=0\nbackground_color=200,0,0\n"
        "gauge00=mainpanel!Spinac_baterie, 10, 10, 66, 98\n";
    host::HostServices services;
    host::Panel panel(host::parse_panel_config(text, "test.cfg"), test::module_source(), services);
    REQUIRE(panel.warnings().size() == 1);
    CHECK(panel.warnings()[0].starts_with("test.cfg:6: "));
    CHECK(panel.warnings()[0].find("no gauge 'Nothing_like_it'") != std::string::npos);
    REQUIRE(panel.find("Spinac_baterie") != nullptr);
    CHECK(panel.find("Nothing_like_it") == nullptr);

    // The gauges take part in updates and clicks as the panel's.
    panel.find("Spinac_hlavni")->click(0, mouse_flag::left_click);
    panel.update();
    CHECK(panel.find("Spinac_hlavni")->element(1).shown_bitmap == 4097);

    host::PanelDrawing drawing(panel);
    // A window is drawn even though visible=0; (110,45) lies right of the gauge's 66-pixel width
    // from x 10, so it shows the 200,0,0 background, 0xC80000.
    const host::Picture window = drawing.draw_window(1);
    CHECK(window.width() == 120);
    CHECK(window.height() == 50);
    CHECK(rgb(window.pixel(110, 45)) == 0xC80000);

    // The visible window alone, or every window: the top row above the bottom row.
    const host::Picture visible = drawing.draw_screen(false);
    CHECK(visible.width() == 300);
    CHECK(visible.height() == 100);
    // With every window: Window01 (position 0) fills the top row and Window00 (position 7) the
    // bottom row, so the height is 50 + 100 and the width is the wider window's 300.
    const host::Picture screen = drawing.draw_screen(true);
    CHECK(screen.width() == 300);
    CHECK(screen.height() == 150);
    // (115,5) is in the top window and (295,145) in the bottom one, whose background 10,20,30 is
    // 0x0A141E.
    CHECK(rgb(screen.pixel(115, 5)) == 0xC80000);
    CHECK(rgb(screen.pixel(295, 145)) == 0x0A141E);
    CHECK(rgb(screen.pixel(295, 5)) != 0x0A141E);  // the view outside beside the top window
}

// As the simulator reads panel.cfg: past a byte-order mark, module names in any case; a
// module or gauge that is not there is left out with a warning, a module that is there but
// broken is an error naming the line.
TEST_CASE("a panel reads what the simulator reads and warns about what it leaves out") {
    char folder[] = "/tmp/panel-config-test-XXXXXX";
    // mkdtemp creates a folder with a unique name; it gets a "broken" module file that holds text
    // only and a copy of the real mainpanel module.
    REQUIRE(mkdtemp(folder) != nullptr);
    const std::string broken_dir = folder;
    std::ofstream(broken_dir + "/" + host::module_file_name("broken")) << "not a module";
    std::filesystem::copy_file(test::module_path("mainpanel"), broken_dir + "/" + host::module_file_name("mainpanel"));
    struct Case {
        const char* what;
        std::string gauges;  // from line 3 on
        std::vector<std::string> warnings;  // each a line number and what it must hold
        std::string error;
        std::size_t placed;
    };
    const Case cases[] = {
        {"upper-case module", "gauge00=MAINPANEL!Spinac_hlavni, 0, 0\ngauge01=MainPanel!Rychlomer, 0, 0\n", {}, "", 2},
        {"missing module, once for all its gauges",
         "gauge00=nomodule!Rpm, 0, 0\ngauge01=nomodule!Boost, 0, 0\ngauge02=mainpanel!Rpm, 0, 0\n",
         {"test.cfg:3: there is no module nomodule"}, "", 1},
        {"missing gauge", "gauge00=mainpanel!Nothing, 0, 0\n", {"test.cfg:3: "}, "", 0},
        {"missing gauge with an escape sequence in its name", "gauge00=mainpanel!No\x1b[2Jthing, 0, 0\n",
         {"test.cfg:3: "}, "", 0},
        {"broken module", "gauge00=mainpanel!Rpm, 0, 0\ngauge01=broken!Rpm, 0, 0\n", {}, "test.cfg:4: ", 0},
        // A module's own file name is not its name, even with that file in the current folder.
        {"module named by its file", "gauge00=" + host::module_file_name("mainpanel") + "!Rpm, 0, 0\n",
         {"test.cfg:3: there is no module"}, "", 0},
        // A module is a file in the modules folder: no paths.
        {"module named by a path", "gauge00=mainpanel!Rpm, 0, 0\ngauge01=../../elsewhere/evil!Rpm, 1, 2\n", {},
         "test.cfg:4: module name '../../elsewhere/evil' is a path", 0},
        {"module named by a Windows path", "gauge00=sub\\mainpanel!Rpm, 1, 2\n", {}, "test.cfg:3: module name 'sub\\mainpanel' is a path", 0},
        {"module named as a folder", "gauge00=..!Rpm, 1, 2\n", {}, "test.cfg:3: module name '..' names a folder", 0},
    };
    // The current folder is moved into that folder for the cases and restored afterwards, so a
    // module named by its file name or by a relative path would be found there if names were
    // resolved from the current folder.
    const std::filesystem::path started_in = std::filesystem::current_path();
    std::filesystem::current_path(broken_dir);
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const std::string text = "\xEF\xBB\xBF[Window00]\nsize_mm=300,100\n" + c.gauges;
        host::HostServices services;
        try {
            // Modules are looked up only in module_dir, which holds just the broken module and the
            // copy of mainpanel.
            host::Panel panel(host::parse_panel_config(text, "test.cfg"), {.module_dir = broken_dir}, services);
            CHECK(c.error.empty());
            REQUIRE(panel.warnings().size() == c.warnings.size());
            for (const std::string& warning : panel.warnings())
                CHECK(std::none_of(warning.begin(), warning.end(), [](char ch) { return ch >= 0 && ch < 0x20; }));
            for (std::size_t i = 0; i < c.warnings.size(); ++i) CHECK(panel.warnings()[i].starts_with(c.warnings[i]));
            std::size_t placed = 0;
            // Counts how many of the five names the panel found, which is how "placed" is
            // measured.
            for (const char* name : {"Spinac_hlavni", "Rychlomer", "Rpm", "Boost", "Nothing"}) placed += panel.find(name) != nullptr;
            CHECK(placed == c.placed);
        } catch (const host::HostError& e) {
            // A throwing case must have an expected error, and the message must start with it,
            // line number included.
            CHECK_MESSAGE(std::string(e.what()).starts_with(c.error), e.what());
            CHECK(!c.error.empty());
        }
    }
    std::filesystem::current_path(started_in);
    std::filesystem::remove_all(broken_dir);
}

// A closed window's gauges are neither updated nor clickable, until the panel's button
// opens the window.
TEST_CASE("gauges in a closed window wait until its button opens it") {
    // Panel_spinace sits in the open Window00; Spinac_baterie sits in Window01, which starts
    // closed and has the ident SWITCH_PANEL.
    const std::string text =
        "[Window00]\nsize_mm=300,100\nposition=7\ngauge00=mainpanel!Panel_spinace, 0, 0\n"
        "[Window01]\nsize_mm=120,50\nposition=0\nvisible=0\nident=SWITCH_PANEL\n"
        "gauge00=mainpanel!Spinac_baterie, 0, 0\n";
    host::HostServices services;
    host::Panel panel(host::parse_panel_config(text, "test.cfg"), test::module_source(), services);
    host::PanelDrawing drawing(panel);
    panel.update();
    // A gauge in a closed window is left out of update(), and clicking it throws an error naming
    // the window by its ident.
    CHECK_FALSE(panel.find("Spinac_baterie")->element(1).updated);
    CHECK_THROWS_WITH_AS(panel.click("Spinac_baterie", 0, mouse_flag::left_click),
                         "'Spinac_baterie' is in the closed window SWITCH_PANEL; open it first", host::HostError);
    // With Window01 closed, only Window00's 100 pixels of height are drawn.
    CHECK(drawing.draw_screen(false).height() == 100);

    // Clicking Panel_spinace opens Window01; only then may Spinac_baterie be clicked, and the next
    // update reaches it.
    panel.click("Panel_spinace", 0, mouse_flag::left_click);
    panel.click("Spinac_baterie", 0, mouse_flag::left_click);
    panel.update();
    CHECK(panel.find("Spinac_baterie")->element(1).updated);
    // The two clicks leave exactly two key events in the services.
    CHECK(services.key_events.size() == 2);
    CHECK(drawing.draw_screen(false).height() == 150);

    // A second click on Panel_spinace closes the window again, and clicking its gauge throws once
    // more.
    panel.click("Panel_spinace", 0, mouse_flag::left_click);
    CHECK_THROWS_AS(panel.click("Spinac_baterie", 0, mouse_flag::left_click), host::HostError);
}

TEST_CASE("a panel refuses a screen beyond the picture limit and backgrounds that are no bitmap file") {
    host::HostServices services;
    // Three rows of the largest windows: 16384 x 32767 pixels from a hundred bytes.
    const std::string huge = "[Window00]\nsize_mm=16384,16384\nposition=0\n[Window01]\nsize_mm=16384,16383\n"
                             "position=3\n[Window02]\nsize_mm=1,1\nposition=6\n";
    try {
        host::Panel panel(host::parse_panel_config(huge, "huge.cfg"), test::module_source(), services);
        // Building the panel may succeed; the error must come at the latest when the whole screen
        // is drawn, and FAIL runs only if nothing threw.
        host::PanelDrawing(panel).draw_screen(true);
        FAIL("drawn");
    } catch (const host::HostError& e) {
        CHECK(std::string(e.what()).starts_with("huge.cfg: "));
        CHECK(std::string(e.what()).ends_with("; the largest picture is 8192 pixels a side and 16 megapixels"));
    }

    struct Case {
        std::string file;
        std::string message;
    };
    // Each case names a background that is not a readable bitmap: a folder, a device that is not a
    // regular file, and a file that does not exist.
    const Case cases[] = {
        {".", "is a folder, not a bitmap"},
        {"/dev/zero", "/dev/zero: is not a regular file, so not a bitmap"},
        {"missing.bmp", "the background 'missing.bmp' is not beside the panel configuration"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.file);
        host::Panel with_background(
            host::parse_panel_config("[Window00]\nsize_mm=10,10\nfile=" + c.file + "\n", "/tmp/background.cfg"),
            test::module_source(), services);
        try {
            host::PanelDrawing(with_background).draw_window(0);
            FAIL("drawn");
        } catch (const host::HostError& e) {
            CHECK(std::string(e.what()).starts_with("/tmp/background.cfg:1: "));
            CHECK(std::string(e.what()).find(c.message) != std::string::npos);
        }
    }
}
