// Reading a file that the user may have replaced by anything: a FIFO without a writer or a
// device would hold the reader forever, so only a regular file is ever read, and it is opened
// for reading alone (a write-protected file must load like any other).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace k27 {

enum class FileRead {
    Read,       // `got` bytes arrived (fewer than asked only at the end of the file)
    Missing,    // nothing at the path (or a link to nothing)
    NotAFile,   // a folder, FIFO, device or socket: not opened for reading
    Unreadable, // a regular file that cannot be opened or read (errno in `error`)
};

struct FileReadResult {
    FileRead outcome;
    size_t got = 0;
    int error = 0;
};

// Up to buffer.size() bytes from the start of the regular file at `path`.
FileReadResult readRegularFile(const std::string& path, std::span<uint8_t> buffer);

} // namespace k27
