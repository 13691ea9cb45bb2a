// Any bytes as a module file: the loader loads them or refuses them with one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/formats/host_error.h"
#include "host/formats/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        host::PeImage image = host::PeImage::load_bytes(std::span(data, size), "fuzz.gau");
        image.export_names();
        for (std::uint32_t id : image.bitmap_ids()) image.bitmap_resource(id);
    } catch (const host::HostError& e) {
        if (std::string(e.what()).find('\n') != std::string::npos) std::abort();
    }
    return 0;
}
