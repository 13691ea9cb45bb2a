#include "host/formats/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, for the error a delayed write reports at close.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Opened without waiting (a FIFO with no writer would block the open itself), then
// checked to be a regular file no larger than the limit.
Descriptor open_input(const std::string& path, const std::string& what, std::size_t max_bytes, off_t& size) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw HostError(path + ": cannot open the " + what + " (" + reason(errno) + ")");
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) throw HostError(path + ": cannot read the " + what + " (" + reason(errno) + ")");
    if (S_ISDIR(status.st_mode)) throw HostError(path + ": is a folder, not a " + what);
    if (!S_ISREG(status.st_mode)) throw HostError(path + ": is not a regular file, so not a " + what);
    if (static_cast<std::uintmax_t>(status.st_size) > max_bytes)
        throw HostError(path + ": " + std::to_string(status.st_size) + " bytes is more than a " + what +
                        " may have (" + byte_size_text(max_bytes) + ")");
    size = status.st_size;
    return fd;
}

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
    const Descriptor fd = open_input(path, what, SIZE_MAX, size);
    return read_bytes(fd.get(), path, what, std::min(count, static_cast<std::size_t>(size)));
}

void write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A name of its own beside the target, created with the usual permissions (0666
    // less the umask), as a plain create would give the finished file.
    static unsigned attempt = 0;
    std::string temporary;
    int created = -1;
    for (int tries = 0; created < 0 && tries < 100; ++tries) {
        temporary = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                               std::to_string(++attempt) + ".tmp")).string();
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST) break;
    }
    if (created < 0) throw HostError(path + ": cannot write (" + reason(errno) + ")");
    Descriptor fd(created);
    const auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        throw HostError(path + ": cannot write (" + reason(error) + "); the old file, if any, is kept");
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail(errno);
    if (fd.close() != 0) fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno);
}

}  // namespace host
