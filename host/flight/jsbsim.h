#pragma once
// JSBSim, the flight model, as a program beside the host, stepped in lock-step with it.
//
// JSBSim's standalone program takes commands on a TCP port (`set`, `get`, `iterate N`) that
// listens on every interface with no authentication. So it runs in a network namespace of
// its own, where nothing but its own loopback exists: a helper inside connects to it there
// once it runs and hands the connected socket to the host over an inherited socket pair.
// Where no private namespace can be made (neither as root nor through a user namespace) it
// is not started.
//
// Reads: the aircraft folder (flight_model/: aircraft/NAME/NAME.xml, its initial conditions,
// engine/), copied into a private folder with the command port added. Writes nothing else.
//
// Time: JSBSim runs held; each step() sends the controls set since the last one, lets it run
// exactly that many frames and waits until it has (`simulation/frame` counts them), so the
// same commands give the same flight every run.
//
// Held, it still looks at its socket every few microseconds (that keeps a step's round trips
// short), which costs a fifth of a core doing nothing, taken from the panel's own update on a
// machine with one core to spare. So between exchanges it is stopped (SIGSTOP), and each
// step() or get() continues it until its answers are in.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct JsbsimStart {
    std::filesystem::path program;        // build/jsbsim/usr/games/JSBSim
    std::filesystem::path aircraft_root;  // flight_model/
    std::string aircraft;                 // trainer
    std::string initial_conditions;       // cruise, runway
    int frames_per_second = 126;          // 7 frames to each of the host's 18 updates
};

class Jsbsim {
public:
    // Starts the program held at its initial conditions; a HostError says why it could not.
    explicit Jsbsim(const JsbsimStart& start);
    ~Jsbsim();
    Jsbsim(const Jsbsim&) = delete;
    Jsbsim& operator=(const Jsbsim&) = delete;

    // A property's value from the next step on.
    void set(std::string_view property, double value);
    // Runs this many frames (the controls set so far first) and returns once they have run.
    void step(int frames);
    // The properties' values now, in order; a property JSBSim lacks is a HostError.
    std::vector<double> get(const std::vector<std::string>& properties);

    int frames_per_second() const { return frames_per_second_; }

private:
    // JSBSim continued while one lasts (the outermost of nested ones), stopped again after.
    class Awake {
    public:
        explicit Awake(Jsbsim& jsbsim);
        ~Awake();
        Awake(const Awake&) = delete;
        Awake& operator=(const Awake&) = delete;

    private:
        Jsbsim& jsbsim_;
    };

    std::vector<std::string> exchange(const std::string& commands, std::size_t replies);
    void end_process();  // killed and waited for, its connection closed

    int process_ = -1;
    int connection_ = -1;
    int frames_per_second_;
    int awake_depth_ = 0;
    bool stopped_ = false;
    std::string pending_;
    std::string received_;
};

}  // namespace host
