#include "host/drawing/picture_files.h"

#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "host/formats/host_error.h"

namespace host {

namespace {

// A picture's temporary file: this prefix, the writer's process id, then mkstemp's
// letters. A writer killed before its rename leaves one behind; the next write into the
// folder removes those whose process is gone.
constexpr std::string_view temporary_prefix = ".panelhost-partial-";

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void remove_stale_temporaries(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!name.starts_with(temporary_prefix)) continue;
        const char* digits = name.c_str() + temporary_prefix.size();
        pid_t pid = 0;
        const auto [end, fault] = std::from_chars(digits, name.c_str() + name.size(), pid);
        if (fault != std::errc() || *end != '-' || pid <= 0 || !process_gone(pid)) continue;
        std::error_code ignored;
        if (entries->is_regular_file(ignored) && !entries->is_symlink(ignored))
            std::filesystem::remove(entries->path(), ignored);
    }
}

std::string kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// A picture replaces only a regular file: renaming over a device, a FIFO or a socket
// would put the picture in its place (as root, /dev/null itself). A symbolic link is
// refused rather than followed: renaming over it would replace the link and leave its
// target as it was, and writing through it would put the picture wherever the link
// points, which in a shared folder may be anywhere; the target's own path is the one to
// give. Why the path may not be written, or "".
std::string output_fault(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return {};  // a new file; a missing folder is told when the file is made
        return path + ": cannot write: " + std::strerror(errno);
    }
    if (S_ISREG(status.st_mode)) return {};
    return path + ": is " + kind_of_file(status.st_mode) + ", not a picture file to replace; nothing written";
}

// Runs `write` on a temporary file beside `path` and renames it into place; on any
// failure the temporary file goes and the old file stays.
void write_whole(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    if (const std::string why = output_fault(path); !why.empty()) throw HostError(why);
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    remove_stale_temporaries(folder);
    std::string temporary =
        (folder / (std::string(temporary_prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) throw HostError(path + ": cannot write: " + std::strerror(errno));
    fchmod(descriptor, 0644);  // as a file written in place would be, not mkstemp's 0600
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        std::remove(temporary.c_str());
        throw HostError(path + ": cannot write: " + std::strerror(error));
    }
    errno = 0;
    bool written = write(file) && std::fflush(file) == 0 && std::ferror(file) == 0;
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        throw HostError(path + ": cannot write: " + (error != 0 ? std::strerror(error) : "the encoder failed"));
    }
    // Whatever came to stand at the path while the picture was written is not replaced either.
    if (const std::string why = output_fault(path); !why.empty()) {
        std::remove(temporary.c_str());
        throw HostError(why);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        std::remove(temporary.c_str());
        throw HostError(path + ": cannot write: " + std::strerror(error));
    }
}

// libpng reports errors by a long jump: nothing here owns anything that needs undoing.
bool encode_png(std::FILE* file, int width, int height, png_bytep* rows, int level, const RowProgress& progress) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rows[y]);
        if (progress && y % 256 == 255) progress(y + 1, height);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Cairo keeps colour premultiplied by alpha; PNG keeps it straight.
void write_png(const Picture& picture, const std::string& path, PngCompression compression, const RowProgress& progress) {
    cairo_surface_t* surface = picture.surface();
    cairo_surface_flush(surface);
    const int width = picture.width(), height = picture.height();
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<png_byte> pixels(std::size_t(width) * height * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        png_byte* out = &pixels[std::size_t(y) * width * 4];
        rows[std::size_t(y)] = out;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = in[x];
            const std::uint32_t alpha = argb >> 24;
            const auto straight = [&](std::uint32_t c) {
                return static_cast<png_byte>(alpha == 0 ? 0 : (c * 255 + alpha / 2) / alpha);
            };
            out[4 * x] = straight(argb >> 16 & 0xFF);
            out[4 * x + 1] = straight(argb >> 8 & 0xFF);
            out[4 * x + 2] = straight(argb & 0xFF);
            out[4 * x + 3] = static_cast<png_byte>(alpha);
        }
    }
    write_whole(path, [&](std::FILE* file) {
        return encode_png(file, width, height, rows.data(), static_cast<int>(compression), progress);
    });
}

struct Film::Encoder {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    ~Encoder() {
        if (encoder != nullptr) WebPAnimEncoderDelete(encoder);
    }
};

// Lossy at a middling quality and a fast method: a film of a few hundred frames is made
// in about as long as it takes to draw them.
Film::Film(std::string path, PixelSize size, int frames_per_second)
    : path_(std::move(path)), size_(size), frames_per_second_(frames_per_second), encoder_(std::make_unique<Encoder>()) {
    if (size.width <= 0 || size.height <= 0 || size.width > WEBP_MAX_DIMENSION || size.height > WEBP_MAX_DIMENSION)
        throw HostError(path_ + ": a film cannot be " + std::to_string(size.width) + " x " + std::to_string(size.height));
    if (frames_per_second < 1 || frames_per_second > 100) throw HostError(path_ + ": 1 to 100 frames a second");
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&encoder_->config))
        throw HostError(path_ + ": this libwebp does not match its headers");
    options.anim_params.loop_count = 0;
    options.kmax = 4 * frames_per_second;  // a whole frame every few seconds, for seeking
    encoder_->config.quality = 70;
    encoder_->config.method = 1;
    encoder_->encoder = WebPAnimEncoderNew(size.width, size.height, &options);
    if (encoder_->encoder == nullptr) throw HostError(path_ + ": cannot start the WebP encoder");
}

Film::~Film() = default;

void Film::add(const Picture& frame) {
    if (!encoder_) throw HostError(path_ + ": the film is finished");
    if (frame.width() != size_.width || frame.height() != size_.height)
        throw HostError(path_ + ": a frame of " + std::to_string(frame.width()) + " x " + std::to_string(frame.height()) +
                        " in a film of " + std::to_string(size_.width) + " x " + std::to_string(size_.height));
    cairo_surface_flush(frame.surface());
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw HostError(path_ + ": this libwebp does not match its headers");
    picture.use_argb = 1;
    picture.width = size_.width;
    picture.height = size_.height;
    // Frames are opaque, so cairo's premultiplied colour is the colour itself; in memory
    // each pixel is blue, green, red, alpha.
    const bool imported = WebPPictureImportBGRA(&picture, cairo_image_surface_get_data(frame.surface()),
                                                cairo_image_surface_get_stride(frame.surface())) != 0;
    const int timestamp = static_cast<int>(frames_ * 1000 / std::size_t(frames_per_second_));
    const bool added = imported && WebPAnimEncoderAdd(encoder_->encoder, &picture, timestamp, &encoder_->config) != 0;
    WebPPictureFree(&picture);
    if (!added) throw HostError(path_ + ": cannot encode frame " + std::to_string(frames_ + 1));
    ++frames_;
}

void Film::finish() {
    if (!encoder_) throw HostError(path_ + ": the film is finished");
    if (frames_ == 0) throw HostError(path_ + ": a film needs a frame");
    const int end = static_cast<int>(frames_ * 1000 / std::size_t(frames_per_second_));
    WebPData film;
    WebPDataInit(&film);
    const bool made = WebPAnimEncoderAdd(encoder_->encoder, nullptr, end, nullptr) != 0 &&
                      WebPAnimEncoderAssemble(encoder_->encoder, &film) != 0;
    encoder_.reset();
    if (!made) {
        WebPDataClear(&film);
        throw HostError(path_ + ": cannot put the film together");
    }
    try {
        write_whole(path_, [&](std::FILE* file) { return std::fwrite(film.bytes, 1, film.size, file) == film.size; });
    } catch (...) {
        WebPDataClear(&film);
        throw;
    }
    WebPDataClear(&film);
}

}  // namespace host
