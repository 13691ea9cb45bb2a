#pragma once
// Pictures and films written to files, whole or not at all: each is written to a
// temporary file beside the target and renamed over it only when complete. Only a new
// file or a regular file is written: a folder, FIFO, device, socket or symbolic link at
// the path is refused, nothing written. A temporary file left by a killed writer is
// removed by the next write into its folder.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "host/drawing/renderer.h"

namespace host {

// zlib's levels: the default where a picture is shipped, the fastest where time matters
// more than bytes (snapshots, frames): about 3.5 times faster for 14 % more bytes.
enum class PngCompression { shipped = 6, quick = 1 };

// Told now and then how many rows of how many are written (large pictures take a while).
using RowProgress = std::function<void(int rows_written, int rows)>;

// A failure names the file and the reason.
void write_png(const Picture& picture, const std::string& path, PngCompression compression,
               const RowProgress& progress = {});

// An animated WebP: lossy frames of one size at a steady rate, looping. Frames are
// encoded as they come; the file is written by finish().
class Film {
public:
    Film(std::string path, PixelSize size, int frames_per_second);
    ~Film();
    Film(const Film&) = delete;
    Film& operator=(const Film&) = delete;

    PixelSize size() const { return size_; }
    // A frame of another size is an error.
    void add(const Picture& frame);
    std::size_t frames() const { return frames_; }
    // Writes the film (at least one frame); nothing more can be added.
    void finish();

private:
    struct Encoder;
    std::string path_;
    PixelSize size_;
    int frames_per_second_;
    std::size_t frames_ = 0;
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace host
