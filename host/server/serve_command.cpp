/*
 * Turns the serve arguments into ServeOptions and starts the server with them.
 * describe_serve_options prints the usage text for the same options. Options may appear in any
 * order; a repeated option overwrites the earlier value. One word without a leading -- is the
 * panel configuration.
 */
#include "host/server/serve_command.h"

#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/server/web_server.h"

namespace host {

void describe_serve_options(std::ostream& out) {
    out << "options:\n"
           "  --modules DIR          where MODULE.gau (natively MODULE.so) is (default out/modules)\n"
           "  --bind ADDR            the address to listen on (default 127.0.0.1: this machine only)\n"
           "  --port N               the port (default 8018; 0 takes a free one)\n"
           "  --rate N               update cycles a second, 1 to 120 (default 18)\n"
           "  --web DIR              where the page's files are (default: the repository's web/)\n"
           "  --flight flightgear[:PORT]  FlightGear flies the aircraft: its generic protocol's lines\n"
           "                         to 127.0.0.1:PORT (UDP, default 5500), the controls back to PORT+1\n"
           "  --frozen               for tests: no update cycles on the clock; a page's message\n"
           "                         {\"type\":\"step\",\"cycles\":N} runs N (1 to "
        << most_cycles_a_step << ")\n";
}

namespace {

// Accepts a value only inside [low, high], both ends included. For example, --rate 0 throws
// "--rate takes a whole number from 1 to 120, not '0'".
int whole(const std::string& word, const std::string& option, int low, int high) {
    const auto value = decimal_whole<int>(word);
    if (!value || *value < low || *value > high)
        throw HostError(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                        ", not '" + word + "'");
    return *value;
}

}  // namespace

void run_serve_command(const std::vector<std::string>& args, std::ostream& out) {
    ServeOptions options;
    // The web directory defaults to a build-time path unless --web replaces it.
    options.web_dir = PANEL_WEB_DIR;
    bool panel_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Moves i past the value, so the loop never reads a value as an option; an option given
        // last throws "needs a value".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw HostError(word + " needs a value");
            return args[++i];
        };
        if (word == "--modules") options.source.module_dir = value();
        else if (word == "--bind") options.bind = value();
        else if (word == "--port") options.port = whole(value(), "--port", 0, 65535);
        else if (word == "--rate") options.rate = whole(value(), "--rate", 1, 120);
        else if (word == "--web") options.web_dir = value();
        else if (word == "--frozen") options.frozen = true;
        else if (word == "--flight") options.flightgear_port = flightgear_port_of(value());
        else if (word.starts_with("--")) throw HostError("unknown option " + word);
        else if (panel_given) throw HostError("serve takes one panel configuration, not '" + word + "' as well");
        else {
            options.panel = word;
            panel_given = true;
        }
    }
    // Returns only after the server stops.
    serve(options, out);
}

}  // namespace host
