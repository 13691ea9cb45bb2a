/*
 * Reads regular files, with every check made on the open descriptor. open_input opens without
 * blocking, inspects the file with fstat, and refuses folders, other non-regular files and files
 * above the limit. read_bytes then reads no more than the size fstat reported. Descriptor closes
 * the file on every way out, each throw included.
 */
#include "host/formats/files.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/formats/host_error.h"

namespace host {

namespace {

std::string reason(int error) { return std::strerror(error); }

// A descriptor closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // The move constructor lets open_input return its Descriptor. It leaves the source at -1, so
    // only one of the two closes the file.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Opened without waiting (a FIFO with no writer would block the open itself), then
// checked to be a regular file no larger than the limit.
Descriptor open_input(const std::string& path, const std::string& what, std::size_t max_bytes, off_t& size) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw HostError(path + ": cannot open the " + what + " (" + reason(errno) + ")");
    struct stat status {};
    // fstat runs on the opened descriptor rather than on the path, so the file that is checked is
    // the one that is then read.
    if (::fstat(fd.get(), &status) != 0) throw HostError(path + ": cannot read the " + what + " (" + reason(errno) + ")");
    if (S_ISDIR(status.st_mode)) throw HostError(path + ": is a folder, not a " + what);
    if (!S_ISREG(status.st_mode)) throw HostError(path + ": is not a regular file, so not a " + what);
    if (static_cast<std::uintmax_t>(status.st_size) > max_bytes)
        throw HostError(path + ": " + std::to_string(status.st_size) + " bytes is more than a " + what +
                        " may have (" + byte_size_text(max_bytes) + ")");
    size = status.st_size;
    return fd;
}

// A file that grew after fstat is read only up to the size fstat gave.
std::vector<std::uint8_t> read_bytes(int fd, const std::string& path, const std::string& what, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, bytes.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw HostError(path + ": cannot read the " + what + " (" + reason(errno) + ")");
        if (n == 0) break;  // the file shrank while being read: what is there is what it holds
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::string byte_size_text(std::size_t bytes) {
    // Only an exact multiple gets the larger unit: 64 MiB reads "64 MiB", but 1536 bytes reads
    // "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::vector<std::uint8_t> read_input_file(const std::string& path, const std::string& what, std::size_t max_bytes) {
    off_t size = 0;
    const Descriptor fd = open_input(path, what, max_bytes, size);
    return read_bytes(fd.get(), path, what, static_cast<std::size_t>(size));
}

std::vector<std::uint8_t> read_file_start(const std::string& path, const std::string& what, std::size_t count) {
    off_t size = 0;
    // No size limit applies here, because only count bytes are read.
    const Descriptor fd = open_input(path, what, SIZE_MAX, size);
    return read_bytes(fd.get(), path, what, std::min(count, static_cast<std::size_t>(size)));
}

}  // namespace host
