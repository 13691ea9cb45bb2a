#pragma once
// `panelhost serve`: the live cockpit over HTTP and WebSocket. The page, its scripts and
// the modules' bitmaps over HTTP; the layout, the element states, the key events and the
// page's mouse, tooltips and controls over one WebSocket per page (/socket).
//
// One thread runs the network between update cycles and the update cycle when its time
// comes; only a reset builds and flies its new cockpit on a thread of its own (cockpit.h).
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/server/cockpit.h"

namespace host {

struct ServeOptions {
    std::string panel = "panel/panel.cfg";
    ModuleSource source;
    std::string bind = "127.0.0.1";
    int port = 8018;  // 0: any free port
    int rate = 18;    // update cycles a second
    bool frozen = false;  // for tests: update cycles only when a page steps the cockpit
    std::string web_dir;  // the page's files
    // What moves the aircraft: JSBSim (our aircraft, in lock-step), the host's own small model,
    // or FlightGear.
    enum class Flight { jsbsim, small_model, flightgear };
    Flight flight = Flight::jsbsim;
    // Flying from FlightGear: its lines come to this UDP port of 127.0.0.1, the controls go
    // back to the next one up.
    std::uint16_t flightgear_port = 5500;
};

// JSBSim, as serve flies it: cold and dark on the runway, or trimmed in cruise.
FlightMaker jsbsim_flight_maker();

// Takes what `--flight jsbsim|small|flightgear[:PORT]` says into the options (FlightGear's
// port, default 5500); a HostError for anything else.
void take_flight_option(const std::string& flight, ServeOptions& options);

// A client that stops reading is dropped once this much waits for it, or once its oldest
// message has waited this long.
inline constexpr std::size_t most_bytes_waiting_per_client = 1 << 20;
inline constexpr double longest_wait_per_client_seconds = 5;
// At most this many pages, and this many HTTP connections besides (the page's files, its
// bitmaps, and every socket before it becomes a page). A connection that has not sent its
// whole request within the timeout is closed. When the HTTP connections are all taken, new
// ones wait in the listening queue (looked at again every accept_pause), and the one that
// has waited longest for its request, past request_grace, is closed to make room:
// connections that send nothing, or a byte a second, cannot lock the pages out.
inline constexpr int most_pages = 96;
inline constexpr int most_http_connections = 32;
inline constexpr std::chrono::seconds request_timeout{5};
inline constexpr std::chrono::milliseconds request_grace{1000};
// A response has this long to reach its reader, counted afresh from its first byte: the
// request's short timeout is not the answer's (a busy browser takes large bitmaps slowly).
inline constexpr std::chrono::seconds response_timeout{30};
inline constexpr std::chrono::milliseconds accept_pause{50};
// After a failed accept (out of file descriptors), the next try is this much later.
inline constexpr std::chrono::milliseconds accept_retry{200};

// The page's files in `web_dir` are there and are regular files (a FIFO would hold the
// server up): a UsageError naming --web and the first that is not.
void check_page_files(const std::string& web_dir);

// The addresses a page can open a server at, bound to `bind` (an IP address) on `port`: the
// machine's own addresses, of that family, for the address of them all (0.0.0.0, ::), else
// `bind` alone; "http://ADDR:PORT/" each.
std::vector<std::string> page_addresses(const std::string& bind, std::uint16_t port);

// Serves until SIGINT or SIGTERM; prints the address to open on `out` once listening.
void serve(const ServeOptions& options, std::ostream& out);

}  // namespace host
