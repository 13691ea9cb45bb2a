/*
 * Turns the words after "serve" into ServeOptions and starts the web server with them. Each entry
 * of the option table pairs an option's name, argument and help with a lambda that checks the
 * value and stores it. parse_options applies those lambdas and returns the words left over, which
 * are panel configurations. run_serve_command allows at most one of them, checks the page's files
 * and then hands everything to serve.
 */
#include "host/cli/serve_command.h"

#include <arpa/inet.h>

#include "host/cli/command_line.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/server/web_server.h"

namespace host {

namespace {

const Option<ServeOptions> serve_options[] = {
    {"--modules", "DIR", "where MODULE.gau (natively MODULE.so) is (default out/modules)",
     [](ServeOptions& o, const std::string& v) { o.source.module_dir = v; }},
    {"--bind", "ADDR", "the IP address to listen on (default 127.0.0.1: this machine only)",
     [](ServeOptions& o, const std::string& v) {
         // Sixteen bytes hold an IPv6 address, the larger of the two kinds, so either inet_pton
         // call can write here; the bytes only test the text and are then dropped.
         unsigned char address[16];
         if (inet_pton(AF_INET, v.c_str(), address) != 1 && inet_pton(AF_INET6, v.c_str(), address) != 1)
             throw HostError("'" + v + "' is not an IP address (such as 127.0.0.1 or ::1)");
         // The text is kept as the user wrote it, not as the parsed bytes.
         o.bind = v;
     }},
    {"--port", "N", "the port (default 8018; 0 takes a free one)",
     [](ServeOptions& o, const std::string& v) { o.port = static_cast<int>(parse_whole(v, 0, 65535)); }},
    {"--rate", "N", "update cycles a second, 1 to 120 (default 18)",
     [](ServeOptions& o, const std::string& v) { o.rate = static_cast<int>(parse_whole(v, 1, 120)); }},
    {"--web", "DIR", "where the page's files are (default: the repository's web/)",
     [](ServeOptions& o, const std::string& v) { o.web_dir = v; }},
    {"--flight", "jsbsim|small|flightgear[:PORT]",
     "what flies the aircraft: JSBSim (the default, in lock-step), the host's own small model, or FlightGear: "
     "its generic protocol's lines to 127.0.0.1:PORT (UDP, default 5500), the controls back to PORT+1",
     [](ServeOptions& o, const std::string& v) { take_flight_option(v, o); }},
    {"--frozen", "",
     "for tests: no update cycles on the clock; a page's {\"type\":\"step\",\"cycles\":N} runs N (1 to 10000)",
     [](ServeOptions& o, const std::string&) { o.frozen = true; }},
};
// Ties the --frozen help text to the constant, so changing the step limit stops the build until
// the help says the new number.
static_assert(most_cycles_a_step == 10000, "--frozen's help says how many cycles a step runs");

}  // namespace

void describe_serve_options(std::ostream& out) { describe_options<ServeOptions>(out, serve_options); }

void run_serve_command(const std::vector<std::string>& args, std::ostream& out) {
    ServeOptions options;
    // Set before parsing, so that a --web option replaces it.
    options.web_dir = PANEL_WEB_DIR;
    const std::vector<std::string> panels = parse_options<ServeOptions>("serve", args, serve_options, options);
    // panels[1] is the first extra word, so the error names it.
    if (panels.size() > 1) throw UsageError("serve takes one panel configuration, not '" + panels[1] + "' as well");
    if (!panels.empty()) options.panel = panels[0];
    // Runs after parsing, so it checks the directory --web chose, or else the default.
    check_page_files(options.web_dir);
    serve(options, out);
}

}  // namespace host
