#include "host/flight/jsbsim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <thread>
#include <optional>
#include <mutex>
#include <functional>
#include <condition_variable>

#include "host/formats/files.h"
#include "host/formats/host_error.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Inside its own namespace the port is private: every instance may use the same one.
constexpr std::uint16_t command_port = 5139;
constexpr int answer_timeout_ms = 10000;
constexpr std::string_view prompt = "JSBSim> ";

[[noreturn]] void fail(const std::string& why) { throw HostError("JSBSim: " + why); }

std::string errno_text(int error) { return std::strerror(error); }

// The aircraft folder as JSBSim reads it, with the command port added to the aircraft: a
// private copy of the aircraft file, the rest linked. The shipped file opens no port, so
// that the aircraft flown alone (the batch tests) listens nowhere.
fs::path private_root(const JsbsimStart& start) {
    const fs::path aircraft_folder = start.aircraft_root / "aircraft" / start.aircraft;
    const fs::path aircraft_file = aircraft_folder / (start.aircraft + ".xml");
    const std::vector<std::uint8_t> bytes = read_input_file(aircraft_file.string(), "JSBSim aircraft", 4 << 20);
    std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.rfind("</fdm_config>");
    if (end == std::string::npos) fail(aircraft_file.string() + ": no </fdm_config> in it");
    text.insert(end, "  <input port=\"" + std::to_string(command_port) + "\"/>\n");

    std::string pattern = (fs::temp_directory_path() / "panelhost-jsbsim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("cannot make a folder for the aircraft: " + errno_text(errno));
    const fs::path root = pattern;
    try {
        fs::create_directories(root / "aircraft" / start.aircraft);
        fs::create_directory_symlink(fs::absolute(start.aircraft_root / "engine"), root / "engine");
        for (const fs::directory_entry& entry : fs::directory_iterator(aircraft_folder))
            if (entry.path().filename() != aircraft_file.filename())
                fs::create_symlink(fs::absolute(entry.path()), root / "aircraft" / start.aircraft / entry.path().filename());
        std::ofstream out(root / "aircraft" / start.aircraft / aircraft_file.filename(), std::ios::binary);
        out << text;
        if (!out.flush()) fail("cannot write the aircraft into " + root.string());
    } catch (const fs::filesystem_error& error) {
        fs::remove_all(root);
        fail(std::string("cannot prepare the aircraft: ") + error.what());
    }
    return root;
}

// Child side, between fork and exec: system calls only (the host may run other threads).
void child_says(int channel, const char* message) {
    const std::size_t length = std::strlen(message);
    [[maybe_unused]] const ssize_t written = write(channel, message, length);
    _exit(1);
}

bool loopback_up() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) return false;
    ifreq request{};
    std::memcpy(request.ifr_name, "lo", 3);
    bool up = ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    close(probe);
    return up;
}

// JSBSim takes a connection that comes while it opens its port without greeting it, and
// then waits on that connection for good; one that comes once it says it begins running is
// greeted and served. Reads what JSBSim writes to its log until it says so (within 20 s).
bool await_beginning(int log) {
    static constexpr char said[] = "JSBSim Execution beginning";
    constexpr std::size_t length = sizeof said - 1;
    char text[4096 + length];
    std::size_t kept = 0;  // the end of what was read, in case the words straddle two reads
    for (int look = 0; look < 4000; ++look) {
        ssize_t got;
        while ((got = read(log, text + kept, 4096)) > 0) {
            const std::size_t size = kept + static_cast<std::size_t>(got);
            if (std::search(text, text + size, said, said + length) != text + size) return true;
            kept = std::min(size, length - 1);
            std::memmove(text, text + size - kept, kept);
        }
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// In the namespace: connects to JSBSim's port once it runs and sends the connected socket to
// the host.
[[noreturn]] void connect_and_hand_over(int channel, int log) {
    if (log < 0 || !await_beginning(log)) child_says(channel, "EJSBSim did not begin running within 20 s");
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(command_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connection >= 0 && connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char tag = 'C';
            iovec part{&tag, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &connection, sizeof(int));
            _exit(sendmsg(channel, &message, 0) == 1 ? 0 : 1);
        }
        if (connection >= 0) close(connection);
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
    child_says(channel, "EJSBSim did not open its command port within 10 s");
    _exit(1);
}

// A child's parent-death signal comes when the thread that forked it ends, not the host: a
// JSBSim started on a reset's thread would die with that thread. So every start forks from
// one thread that lasts as long as the host, and the starting thread waits for its answer.
// The child runs `in_child` and never returns; the parent gets the child's id, or -1 and errno.
pid_t fork_from_lasting_thread(const std::function<void()>& in_child) {
    struct Launcher {
        std::mutex mutex;
        std::condition_variable changed;
        const std::function<void()>* asked = nullptr;
        std::optional<std::pair<pid_t, int>> answer;  // the child, errno
    };
    // Made once and never destroyed: the thread waits on it until the host ends.
    static Launcher* const launcher = [] {
        auto* made = new Launcher;
        std::thread([made] {
            std::unique_lock lock(made->mutex);
            for (;;) {
                made->changed.wait(lock, [made] { return made->asked != nullptr; });
                const pid_t child = fork();
                if (child == 0) {
                    (*made->asked)();
                    _exit(127);
                }
                made->answer.emplace(child, errno);
                made->asked = nullptr;
                made->changed.notify_all();
            }
        }).detach();
        return made;
    }();
    static std::mutex one_at_a_time;
    const std::lock_guard<std::mutex> turn(one_at_a_time);
    std::unique_lock lock(launcher->mutex);
    launcher->asked = &in_child;
    launcher->answer.reset();
    launcher->changed.notify_all();
    launcher->changed.wait(lock, [] { return launcher->answer.has_value(); });
    errno = launcher->answer->second;
    return launcher->answer->first;
}

}  // namespace

Jsbsim::Jsbsim(const JsbsimStart& start) : frames_per_second_(start.frames_per_second) {
    if (access(start.program.c_str(), X_OK) != 0)
        fail(start.program.string() + ": no program there (./run fetches it into build/jsbsim)");
    const fs::path root = private_root(start);
    const std::string log = (root / "jsbsim.log").string();
    const std::vector<std::string> words = {
        start.program.string(),
        "--root=" + root.string(),
        "--aircraft=" + start.aircraft,
        "--initfile=" + start.initial_conditions,
        "--simulation-rate=" + std::to_string(start.frames_per_second),
        "--suspend",
        "--nohighlight",
        // While held it looks for commands every 10 microseconds (by default every 10 ms).
        "--nice=0.00001",
    };
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        fs::remove_all(root);
        fail("socketpair: " + errno_text(errno));
    }
    const std::function<void()> in_child = [&] {
        // Nothing of the host's stays open here but the way back to it, as descriptor 3: a
        // page's connection or the listening socket kept by JSBSim would outlive the host's
        // closing them.
        constexpr int to_host = 3;
        if (channel[1] != to_host && dup2(channel[1], to_host) != to_host) _exit(1);
        close_range(to_host + 1, ~0U, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            child_says(to_host,
                       "Enot started: no private network namespace can be made here (unshare refused, as for a user "
                       "without that right), and its command port, open to every machine, is never exposed");
        if (!loopback_up()) child_says(to_host, "Enot started: its private network has no loopback");
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0) child_says(to_host, "Enot started: its log cannot be written");
        // The helper is the child of what becomes JSBSim, and ends with it.
        const pid_t parent = getpid();
        if (fork() == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            const int said = open(log.c_str(), O_RDONLY);
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            connect_and_hand_over(to_host, said);
        }
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        close(to_host);
        // Its pauses between looks at the socket (and between a step's frames) last as asked,
        // not the 50 microseconds more the kernel may add to each: a step in 40 % less time,
        // for a sixth more of its CPU time.
        prctl(PR_SET_TIMERSLACK, 1);
        execv(argv[0], argv.data());
        _exit(127);
    };
    const pid_t child = fork_from_lasting_thread(in_child);
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        fs::remove_all(root);
        fail("fork: " + errno_text(errno));
    }
    close(channel[1]);
    process_ = child;

    // The connected socket, or the child's reason; JSBSim's own last words if it stopped.
    std::string reason;
    bool helper_gone = false;  // it ends with JSBSim: JSBSim's own exit says why
    for (int waited = 0; connection_ < 0 && reason.empty(); waited += 100) {
        pollfd ready{helper_gone ? -1 : channel[0], POLLIN, 0};
        if (poll(&ready, 1, 100) == 1) {
            char tag[512]{};
            iovec part{tag, sizeof tag - 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t got = recvmsg(channel[0], &message, MSG_CMSG_CLOEXEC);
            const cmsghdr* header = CMSG_FIRSTHDR(&message);
            if (got >= 1 && tag[0] == 'C' && header && header->cmsg_type == SCM_RIGHTS)
                std::memcpy(&connection_, CMSG_DATA(header), sizeof(int));
            else if (got > 1 && tag[0] == 'E') reason = std::string(tag + 1);
            else helper_gone = true;
        }
        int status = 0;
        if (connection_ < 0 && reason.empty() && waitpid(process_, &status, WNOHANG) == process_) {
            process_ = -1;
            std::ifstream said(log);
            std::string line, last;
            while (std::getline(said, line))
                if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
            reason = "it stopped at start" + (last.empty() ? std::string() : ": " + quoted_text(last));
        }
        if (waited > 20000) reason = "it did not start within 20 s";
    }
    close(channel[0]);
    fs::remove_all(root);
    if (connection_ < 0) {
        if (process_ > 0) {
            kill(process_, SIGKILL);
            waitpid(process_, nullptr, 0);
        }
        fail(reason);
    }
    const int on = 1;
    setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    try {
        const Awake greeted(*this);
        exchange("", 1);  // its greeting
    } catch (const HostError&) {
        end_process();
        throw;
    }
}

Jsbsim::Awake::Awake(Jsbsim& jsbsim) : jsbsim_(jsbsim) {
    if (jsbsim_.awake_depth_++ > 0 || !jsbsim_.stopped_) return;
    kill(jsbsim_.process_, SIGCONT);
    jsbsim_.stopped_ = false;
}

// Stopped once its answers are in: it is then back in its held loop, between commands.
Jsbsim::Awake::~Awake() {
    if (--jsbsim_.awake_depth_ > 0) return;
    kill(jsbsim_.process_, SIGSTOP);
    jsbsim_.stopped_ = true;
}

Jsbsim::~Jsbsim() { end_process(); }

void Jsbsim::end_process() {
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
    if (process_ > 0) {
        kill(process_, SIGKILL);
        waitpid(process_, nullptr, 0);
    }
    process_ = -1;
}

void Jsbsim::set(std::string_view property, double value) {
    char number[64];
    const auto written = std::to_chars(number, number + sizeof number, value);
    pending_ += "set ";
    pending_ += property;
    pending_ += ' ';
    pending_.append(number, written.ptr);
    pending_ += '\n';
}

// Sends the commands at once and reads one reply for each (or `replies` of them): JSBSim
// reads every line a poll brings, so a batch costs one round trip.
std::vector<std::string> Jsbsim::exchange(const std::string& commands, std::size_t replies) {
    for (std::size_t sent = 0; sent < commands.size();) {
        const ssize_t wrote = send(connection_, commands.data() + sent, commands.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) fail("the connection broke: " + errno_text(errno));
        sent += static_cast<std::size_t>(wrote);
    }
    std::vector<std::string> answers;
    while (answers.size() < replies) {
        const std::size_t end = received_.find(prompt);
        if (end != std::string::npos) {
            answers.push_back(received_.substr(0, end));
            received_.erase(0, end + prompt.size());
            continue;
        }
        // Its replies come in two writes; acknowledging at once keeps the second from waiting
        // for a delayed acknowledgement (40 ms a reply otherwise).
        const int on = 1;
        setsockopt(connection_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        pollfd ready{connection_, POLLIN, 0};
        if (poll(&ready, 1, answer_timeout_ms) != 1) fail("no answer within 10 s");
        char buffer[8192];
        const ssize_t got = recv(connection_, buffer, sizeof buffer, 0);
        if (got <= 0) fail("it closed the connection");
        received_.append(buffer, static_cast<std::size_t>(got));
        if (received_.size() > (1 << 20)) fail("an answer of over a megabyte");
    }
    return answers;
}

void Jsbsim::step(int frames) {
    if (frames <= 0) return;
    const Awake stepping(*this);
    const std::string count = std::to_string(frames);
    const std::string commands = pending_ + "set simulation/frame 0\niterate " + count + "\n";
    const std::size_t replies = static_cast<std::size_t>(std::count(commands.begin(), commands.end(), '\n'));
    pending_.clear();
    for (const std::string& answer : exchange(commands, replies))
        if (answer.find("successful") == std::string::npos && answer.find("Iterations") == std::string::npos)
            fail("a command was refused: " + quoted_text(answer));
    // `iterate` answers at once and runs its frames after; a command sent meanwhile would
    // stop them short, so wait until the frame count says they have all run. A busy machine
    // only slows the frames: it is given up when the count stands still for the answer's time.
    double ran = 0;
    auto moved = std::chrono::steady_clock::now();
    for (;;) {
        const double now_ran = get({"simulation/frame"})[0];
        if (now_ran >= frames) return;
        if (now_ran > ran) {
            ran = now_ran;
            moved = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - moved > std::chrono::milliseconds(answer_timeout_ms)) {
            fail("it ran " + std::to_string(static_cast<int>(ran)) + " of " + count + " frames and then stood still for 10 s");
        }
    }
}

std::vector<double> Jsbsim::get(const std::vector<std::string>& properties) {
    const Awake asking(*this);
    std::string commands;
    for (const std::string& property : properties) commands += "get " + property + "\n";
    const std::vector<std::string> answers = exchange(commands, properties.size());
    std::vector<double> values;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string& answer = answers[i];
        const std::size_t equals = answer.find(" = ");
        double value = 0;
        if (equals == std::string::npos || answer.compare(0, equals, properties[i]) != 0)
            fail("no property " + properties[i] + ": " + quoted_text(answer));
        std::istringstream number(answer.substr(equals + 3));
        if (!(number >> value)) fail(properties[i] + " is no number: " + quoted_text(answer));
        values.push_back(value);
    }
    return values;
}

}  // namespace host
