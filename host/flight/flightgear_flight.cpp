#include "host/flight/flightgear_flight.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/flight/flightgear_protocol.h"
#include "host/formats/host_error.h"

namespace host {

namespace {

// A flood is read a bounded amount an update; the rest waits in the socket (and beyond its
// buffer, the kernel drops it).
constexpr int most_datagrams_an_update = 256;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

UdpPort::UdpPort(std::uint16_t port, std::uint16_t peer_port) : port_(port), peer_port_(peer_port) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw HostError(std::string("FlightGear link: no UDP socket: ") + std::strerror(errno));
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        close(socket_);
        throw HostError("FlightGear link: cannot listen on 127.0.0.1:" + std::to_string(port) + " (UDP): " +
                        std::strerror(error));
    }
    port_ = ntohs(address.sin_port);
}

UdpPort::~UdpPort() { close(socket_); }

std::vector<std::string> UdpPort::receive() {
    std::vector<std::string> datagrams;
    char buffer[longest_flightgear_line + 2];
    for (int i = 0; i < most_datagrams_an_update; ++i) {
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t size = recvfrom(socket_, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &length);
        if (size < 0) break;  // nothing more now (or an error the next update meets again)
        if (sender.sin_family != AF_INET || (ntohl(sender.sin_addr.s_addr) >> 24) != 127) {
            ++foreign_;
            continue;
        }
        // A datagram longer than the buffer comes cut to it: still too long for a line, it is refused.
        datagrams.emplace_back(buffer, static_cast<std::size_t>(size) > sizeof buffer ? sizeof buffer : static_cast<std::size_t>(size));
    }
    return datagrams;
}

void UdpPort::send(std::string_view datagram) {
    const sockaddr_in peer = loopback(peer_port_);
    // Refused (FlightGear not listening yet) or a full buffer: the next update sends again.
    [[maybe_unused]] const ssize_t sent =
        sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

FlightGearFlight::FlightGearFlight(std::shared_ptr<DatagramPort> port) : port_(std::move(port)) {}

void FlightGearFlight::advance(const FlightControls& controls, double seconds) {
    if (seconds > 0) clock_ += seconds;
    for (const std::string& datagram : port_->receive()) {
        // One line a datagram, as FlightGear sends them.
        const auto line = parse_flightgear_line(datagram);
        if (!line) {
            ++refused_;
            continue;
        }
        truth_ = line->truth;
        battery_switch_ = line->battery_switch;
        last_line_at_ = clock_;
        ++lines_;
    }
    port_->send(flightgear_controls_line(controls));
}

std::optional<FlightFeed> FlightGearFlight::feed() const {
    // The updates' seconds add up with rounding: a second of them may sum to a hair over 1.
    return FlightFeed{.live = clock_ - last_line_at_ <= flightgear_silence_seconds + 1e-9,
                      .lines = lines_,
                      .refused = refused_,
                      .foreign = port_->foreign()};
}

namespace {
[[noreturn]] void no_hands() {
    throw HostError("FlightGear flies this aircraft: its own pilot or autopilot holds it, not the host");
}
}  // namespace

void FlightGearFlight::hold_pitch(double) { no_hands(); }
void FlightGearFlight::set_fuel(double, double) {
    throw HostError("FlightGear keeps this aircraft's tanks: the host cannot fill or drain them");
}
void FlightGearFlight::hold_bank(double) { no_hands(); }
void FlightGearFlight::hold_altitude(double) { no_hands(); }
void FlightGearFlight::hold_airspeed(double) { no_hands(); }

}  // namespace host
