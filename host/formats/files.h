#pragma once
// Files as the host reads them: regular files of a stated greatest size, checked before
// they are read, so that a folder, a FIFO or a device is refused at once rather than read
// for ever. Every failure is a HostError "<file>: <reason>".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The whole file. `what` names the kind of file in messages ("panel configuration");
// a file larger than max_bytes is refused before it is read.
std::vector<std::uint8_t> read_input_file(const std::string& path, const std::string& what, std::size_t max_bytes);

// The first bytes of the file (fewer when the file is shorter), with the same checks:
// enough to tell what a file is before reading it whole.
std::vector<std::uint8_t> read_file_start(const std::string& path, const std::string& what, std::size_t count);

// "1 MiB", "64 MiB", "512 KiB": a limit as messages state it.
std::string byte_size_text(std::size_t bytes);

}  // namespace host
