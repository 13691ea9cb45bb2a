// JSBSim beside the host: started where only the host reaches it, stepped in lock-step.
#include <doctest/doctest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/flight/jsbsim.h"

namespace {

host::JsbsimStart cruise() {
    return {.program = PANEL_JSBSIM,
            .aircraft_root = PANEL_SOURCE_DIR "/flight_model",
            .aircraft = "trainer",
            .initial_conditions = "cruise"};
}

const std::vector<std::string> truth = {"simulation/sim-time-sec", "velocities/vc-kts", "position/h-sl-meters",
                                        "attitude/theta-deg",      "attitude/phi-deg",  "attitude/psi-deg",
                                        "propulsion/engine/engine-rpm"};

// Ten seconds from cruise at 18 updates a second: the throttle pulled back, the stick eased
// forward after five seconds.
std::vector<double> fly_ten_seconds() {
    host::Jsbsim jsbsim(cruise());
    jsbsim.set("fcs/mixture-cmd-norm", 1);
    jsbsim.set("propulsion/magneto_cmd", 3);
    jsbsim.set("fcs/throttle-cmd-norm", 0.3);
    for (int update = 0; update < 180; ++update) {
        if (update == 90) jsbsim.set("fcs/elevator-cmd-norm", 0.05);
        jsbsim.step(7);
    }
    return jsbsim.get(truth);
}

// The state letters (as /proc/PID/stat has them: R running, S sleeping, T stopped) of this
// process's children named JSBSim.
std::vector<char> jsbsim_children_states() {
    std::vector<char> states;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t name_end = line.rfind(')');
        if (name_end == std::string::npos || line.find("(JSBSim)") == std::string::npos) continue;
        std::istringstream rest(line.substr(name_end + 1));
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent && parent == getpid()) states.push_back(state);
    }
    return states;
}

// The one JSBSim child stopped: a stop signal takes effect once the child is next scheduled,
// so this waits for that (ten seconds at most).
bool jsbsim_child_stopped() {
    for (int tries = 0; tries < 10000; ++tries) {
        if (jsbsim_children_states() == std::vector<char>{'T'}) return true;
        usleep(1000);
    }
    return false;
}

}  // namespace

TEST_CASE("JSBSim runs exactly the frames it is given, and the same commands fly the same flight") {
    const std::vector<double> first = fly_ten_seconds();
    // 1260 frames at 126 a second after the first frame of the initial conditions.
    CHECK(first[0] == doctest::Approx(10 + 1.0 / 126).epsilon(1e-5));
    CHECK(first[2] < 1190);  // pushed over with little power, it goes down
    CHECK(first[1] > 100);   // and gains speed
    CHECK(first[6] < 2150);
    CHECK(fly_ten_seconds() == first);
}

// Held, JSBSim looks at its socket every few microseconds: left running it would take a
// fifth of a core from the panel while doing nothing.
TEST_CASE("JSBSim is stopped between the host's exchanges with it, and answers each") {
    REQUIRE(jsbsim_children_states().empty());
    host::Jsbsim jsbsim(cruise());
    CHECK(jsbsim_child_stopped());
    const double start = jsbsim.get({"simulation/sim-time-sec"})[0];
    CHECK(jsbsim_child_stopped());
    for (int update = 0; update < 18; ++update) jsbsim.step(7);
    CHECK(jsbsim_child_stopped());
    CHECK(jsbsim.get({"simulation/sim-time-sec"})[0] == doctest::Approx(start + 1).epsilon(1e-5));  // six digits
}

TEST_CASE("JSBSim's command port is not reachable from this network, and a property it lacks is an error") {
    host::Jsbsim jsbsim(cruise());
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    REQUIRE(probe >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(5139);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    CHECK(connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0);
    close(probe);
    CHECK_THROWS_WITH(jsbsim.get({"no/such-property"}), doctest::Contains("no property no/such-property"));
}

TEST_CASE("JSBSim started on a thread that ends flies on, and keeps none of the host's descriptors") {
    // A pipe whose write end is open in the host alone (not closed on exec, as a page's
    // connection may not be): once the host closes it, its reader sees the end.
    int pipe_ends[2];
    REQUIRE(pipe(pipe_ends) == 0);
    std::unique_ptr<host::Jsbsim> jsbsim;
    std::thread([&] { jsbsim = std::make_unique<host::Jsbsim>(cruise()); }).join();
    close(pipe_ends[1]);
    pollfd ended{pipe_ends[0], POLLIN, 0};
    CHECK(poll(&ended, 1, 0) == 1);
    CHECK((ended.revents & POLLHUP) != 0);
    close(pipe_ends[0]);
    // The thread that started it has ended; it still answers.
    jsbsim->step(7);
    CHECK(jsbsim->get({"simulation/sim-time-sec"})[0] > 0);
}

TEST_CASE("JSBSim that cannot start says why in one line") {
    host::JsbsimStart start = cruise();
    start.initial_conditions = "no-such-start";
    CHECK_THROWS_WITH(host::Jsbsim{start}, doctest::Contains("JSBSim: it stopped at start"));
    start = cruise();
    start.program = "/nonexistent/JSBSim";
    CHECK_THROWS_WITH(host::Jsbsim{start}, doctest::Contains("no program there"));
}
