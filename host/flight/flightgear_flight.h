#pragma once
// The flight source FlightGear: the simulator flies the aircraft, and this host's panel is its
// cockpit. FlightGear sends a line of its generic protocol a frame to a UDP port on 127.0.0.1
// (flightgear_protocol.h); each host update takes the lines that have come, and sends the
// panel's controls back to FlightGear's own port, the next one up.
//
// Reads: datagrams from this machine's loopback (others are counted and dropped), the
// controls the systems set. Writes: the truth of the last good line; a controls line to
// FlightGear each update.
//
// Time: the host's, as ever. A line counts as received at the host time of the update that
// takes it; after a second of host time with no good line the feed is not live, and the
// truth holds what the last one said (the instruments stand still rather than jump).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/flight/flight_source.h"

namespace host {

// Where a flight source's datagrams come from and go to.
class DatagramPort {
public:
    virtual ~DatagramPort() = default;
    // The datagrams that have come since last asked, in order, from this machine's loopback only.
    virtual std::vector<std::string> receive() = 0;
    // Sends one datagram to the other side; a datagram nobody takes is lost, as UDP's are.
    virtual void send(std::string_view datagram) = 0;
    // Datagrams from any other sender, dropped unread.
    virtual std::uint64_t foreign() const = 0;
};

// UDP on 127.0.0.1: listening on `port` (0: any free one), sending to `peer_port`.
class UdpPort : public DatagramPort {
public:
    // A HostError says why the port cannot be had (taken by another program).
    UdpPort(std::uint16_t port, std::uint16_t peer_port);
    ~UdpPort() override;
    UdpPort(const UdpPort&) = delete;
    UdpPort& operator=(const UdpPort&) = delete;

    std::vector<std::string> receive() override;
    void send(std::string_view datagram) override;
    std::uint64_t foreign() const override { return foreign_; }
    std::uint16_t port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_, peer_port_;
    std::uint64_t foreign_ = 0;
};

// A second of the host's time without a good line, and the feed is not live.
inline constexpr double flightgear_silence_seconds = 1.0;

class FlightGearFlight : public FlightSource {
public:
    explicit FlightGearFlight(std::shared_ptr<DatagramPort> port);

    // Takes the lines that have come, then sends the controls.
    void advance(const FlightControls& controls, double seconds) override;
    const FlightTruth& truth() const override { return truth_; }
    // FlightGear's pilot flies the aircraft: there is no hand of the host's to hold it, and
    // asking for one is a HostError.
    void hold_pitch(double degrees) override;
    void hold_bank(double degrees) override;
    void hold_altitude(double metres) override;
    void hold_airspeed(double metres_a_second) override;
    void release_holds() override {}
    // FlightGear keeps its own tanks: filling or draining them (a leak) from here is a HostError.
    void set_fuel(double left_gallons, double right_gallons) override;
    std::optional<FlightFeed> feed() const override;

    // FlightGear's battery switch as its last good line said.
    bool flightgear_battery_switch() const { return battery_switch_; }

private:
    std::shared_ptr<DatagramPort> port_;
    FlightTruth truth_;
    bool battery_switch_ = false;
    double clock_ = 0;                // host seconds since the source started
    double last_line_at_ = -1e300;    // host time of the last good line
    std::uint64_t lines_ = 0, refused_ = 0;
};

}  // namespace host
