/*
 * Carries audio between libsndfile and the render loop, with one worker thread for reading and one
 * for writing. AudioReader::open sorts the input by kind: standard input and named pipes are read
 * whole into memory and served through virtual I/O callbacks. check() then rejects unusable files
 * and only after that starts readAhead, which fills planar chunks through a BufferQueue that
 * read() hands out. AudioWriter::open checks the format, creates the temporary file and starts
 * writeBehind, which interleaves and writes what write() queues. commit() drains that thread,
 * closes libsndfile and renames the file into place, while discard() drops everything.
 */
#include "tools/render/audio_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace k27::render {

const char* sampleFormatName(SampleFormat f) {
    switch (f) {
    case SampleFormat::Pcm16:
        return "16-bit";
    case SampleFormat::Pcm24:
        return "24-bit";
    case SampleFormat::Pcm32:
        return "32-bit";
    case SampleFormat::Float:
        return "float";
    }
    return "?";
}

const char* containerName(int container) {
    switch (container & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
        return "WAV";
    case SF_FORMAT_AIFF:
        return "AIFF";
    case SF_FORMAT_FLAC:
        return "FLAC";
    default:
        return "audio";
    }
}

int containerFromExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder name, so "take.1/mix" gives 0, while
    // "Mix.WAV" gives WAV because the comparison ignores case.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    const std::string ext = path.substr(dot + 1);
    if (strcasecmp(ext.c_str(), "wav") == 0) return SF_FORMAT_WAV;
    if (strcasecmp(ext.c_str(), "aif") == 0 || strcasecmp(ext.c_str(), "aiff") == 0 ||
        strcasecmp(ext.c_str(), "aifc") == 0)
        return SF_FORMAT_AIFF;
    if (strcasecmp(ext.c_str(), "flac") == 0) return SF_FORMAT_FLAC;
    return 0;
}

bool sampleFormatOf(int sfSubtype, SampleFormat& out) {
    // Any other subtype, 8-bit PCM included, gives false and leaves out untouched.
    switch (sfSubtype & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        out = SampleFormat::Pcm16;
        return true;
    case SF_FORMAT_PCM_24:
        out = SampleFormat::Pcm24;
        return true;
    case SF_FORMAT_PCM_32:
        out = SampleFormat::Pcm32;
        return true;
    case SF_FORMAT_FLOAT:
        out = SampleFormat::Float;
        return true;
    default:
        return false;
    }
}

namespace {

int subtypeOf(SampleFormat f) {
    switch (f) {
    case SampleFormat::Pcm16:
        return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::Pcm32:
        return SF_FORMAT_PCM_32;
    case SampleFormat::Float:
        return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_FLOAT;
}

bool writableContainer(int container) {
    return container == SF_FORMAT_WAV || container == SF_FORMAT_AIFF || container == SF_FORMAT_FLAC;
}

} // namespace

bool chooseOutputFormat(const std::string& outputPath, int inputFormat,
                        const SampleFormat* requested, OutputFormat& out, std::string& error) {
    // Examples: output "mix" from a FLAC 16-bit input gives FLAC with Pcm16; output "mix.flac"
    // from a WAV float input gives FLAC with Pcm24; no input (0) and no extension gives WAV float.
    const int inputContainer = inputFormat & SF_FORMAT_TYPEMASK;
    int container = containerFromExtension(outputPath);
    if (container == 0) container = writableContainer(inputContainer) ? inputContainer : 0;
    if (container == 0) container = SF_FORMAT_WAV;
    out.container = container;

    if (requested) {
        // Only float is refused here; any other requested sample format is taken as it is.
        if (container == SF_FORMAT_FLAC && *requested == SampleFormat::Float) {
            error = "FLAC cannot hold float samples; use --format 24 or --format 16";
            return false;
        }
        out.sample = *requested;
        return true;
    }
    SampleFormat fromInput;
    // 8-bit inputs, signed or unsigned, widen to 16-bit; any other subtype that sampleFormatOf
    // rejects becomes float.
    if (inputFormat != 0 && sampleFormatOf(inputFormat, fromInput))
        out.sample = fromInput;
    else if (inputFormat != 0 && ((inputFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_S8 ||
                                  (inputFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8))
        out.sample = SampleFormat::Pcm16;
    else
        out.sample = SampleFormat::Float;
    // Applies only when nothing was requested: FLAC gets neither float nor 32-bit, so both drop to
    // 24-bit.
    if (container == SF_FORMAT_FLAC &&
        (out.sample == SampleFormat::Float || out.sample == SampleFormat::Pcm32))
        out.sample = SampleFormat::Pcm24;
    return true;
}

namespace {
// Frames the reader asks libsndfile for per call; a stereo chunk is 32768 floats.
constexpr int64_t kIoChunkFrames = 16384;
} // namespace

AudioReader::~AudioReader() {
    // Cancelling wakes the read thread if it waits for a free buffer, so join returns; the file is
    // closed only after the thread that reads it has stopped.
    queue_.cancel();
    if (thread_.joinable()) thread_.join();
    if (file_) sf_close(file_);
}

namespace {

uint32_t little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

uint64_t declaredDataEnd(std::span<const uint8_t> head) {
    if (head.size() < 12) return 0;
    const bool riff =
        std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0;
    const bool form =
        std::memcmp(head.data(), "FORM", 4) == 0 && (std::memcmp(head.data() + 8, "AIFF", 4) == 0 ||
                                                     std::memcmp(head.data() + 8, "AIFC", 4) == 0);
    if (!riff && !form) return 0;
    const char* dataId = riff ? "data" : "SSND";
    // Walks the chunk list after the 12-byte RIFF or FORM header: a WAV with a 16-byte "fmt "
    // chunk at 12 puts the next chunk at 12 + 8 + 16 = 36, and a 1000-byte "data" chunk there
    // gives 36 + 8 + 1000 = 1044.
    size_t at = 12;
    while (at + 8 <= head.size()) {
        const uint32_t size = riff ? little32(&head[at + 4]) : big32(&head[at + 4]);
        if (std::memcmp(&head[at], dataId, 4) == 0) {
            // Writers that stream leave the length open (0 or all ones); libsndfile then reads
            // to the end of the file, and so may we.
            if (size == 0 || size == 0xFFFFFFFFu || size == 0x7FFFFFFFu) return 0;
            return uint64_t(at) + 8 + size;
        }
        // A chunk of odd size is followed by a pad byte. A chunk header that lies beyond the given
        // bytes ends the walk with 0.
        at += 8 + size_t(size) + (size & 1);
    }
    return 0;
}

// The callbacks, in libsndfile's order of length, seek, read, write and tell, reach the reader
// through the user pointer given to sf_open_virtual; writing returns 0.
SF_VIRTUAL_IO AudioReader::memoryIo_ = {
    [](void* self) -> sf_count_t {
        return sf_count_t(static_cast<AudioReader*>(self)->memory_.size());
    },
    [](sf_count_t offset, int whence, void* self) -> sf_count_t {
        auto* r = static_cast<AudioReader*>(self);
        const sf_count_t size = sf_count_t(r->memory_.size());
        const sf_count_t base = whence == SEEK_CUR ? r->memoryPos_ : whence == SEEK_END ? size : 0;
        const sf_count_t to = base + offset;
        // A seek outside 0..size fails with -1 and leaves the position as it was.
        if (to < 0 || to > size) return -1;
        return r->memoryPos_ = to;
    },
    [](void* ptr, sf_count_t count, void* self) -> sf_count_t {
        auto* r = static_cast<AudioReader*>(self);
        const sf_count_t left = sf_count_t(r->memory_.size()) - r->memoryPos_;
        // Clamped to what is left, so a read at the end returns 0.
        const sf_count_t n = std::max<sf_count_t>(0, std::min(count, left));
        if (n > 0) std::memcpy(ptr, r->memory_.data() + r->memoryPos_, size_t(n));
        r->memoryPos_ += n;
        return n;
    },
    [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
    [](void* self) -> sf_count_t { return static_cast<AudioReader*>(self)->memoryPos_; },
};

namespace {

// All of a stream (standard input, a pipe, a FIFO) in memory: libsndfile needs to seek.
bool readStream(int fd, std::vector<uint8_t>& bytes, std::string& error) {
    // Read in 64 KiB pieces until end of file; an interrupted read is retried.
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

} // namespace

bool AudioReader::open(const std::string& path, std::string& error) {
    if (path == "-") {
        // A terminal would wait for typing, so it is refused.
        if (isatty(STDIN_FILENO)) {
            error = "is a terminal; pipe a WAV or FLAC file in";
            return false;
        }
        std::vector<uint8_t> bytes;
        return readStream(STDIN_FILENO, bytes, error) && openMemory(std::move(bytes), error);
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not an audio file";
        return false;
    }
    if (S_ISFIFO(st.st_mode)) {
        // A pipe the user named (a shell's <(...)): read like standard input.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        std::vector<uint8_t> bytes;
        const bool read = readStream(fd, bytes, error);
        ::close(fd);
        return read && openMemory(std::move(bytes), error);
    }
    if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file or a pipe";
        return false;
    }
    if (st.st_size == 0) {
        error = "is empty (0 bytes)";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    uint8_t head[65536];
    // The first 64 KiB, read at offset 0 without moving the descriptor's position, feed the
    // header-length check; a failed pread gives an empty head, which checks nothing.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    info_ = SF_INFO{};
    // With SF_TRUE libsndfile closes the descriptor at sf_close, so it is closed here only when
    // opening fails.
    file_ = sf_open_fd(fd, SFM_READ, &info_, SF_TRUE);
    if (!file_) ::close(fd);
    return check(uint64_t(st.st_size),
                 std::span<const uint8_t>(head, size_t(std::max<ssize_t>(got, 0))), error);
}

bool AudioReader::openMemory(std::vector<uint8_t> bytes, std::string& error) {
    if (bytes.empty()) {
        error = "is empty (0 bytes)";
        return false;
    }
    memory_ = std::move(bytes);
    memoryPos_ = 0;
    info_ = SF_INFO{};
    // this is the user pointer the static callbacks use to reach memory_ and memoryPos_.
    file_ = sf_open_virtual(&memoryIo_, SFM_READ, &info_, this);
    return check(memory_.size(),
                 std::span<const uint8_t>(memory_.data(), std::min<size_t>(memory_.size(), 65536)),
                 error);
}

bool AudioReader::check(uint64_t fileSize, std::span<const uint8_t> head, std::string& error) {
    if (!file_) {
        const int code = sf_error(nullptr);
        if (code == SF_ERR_UNRECOGNISED_FORMAT)
            error = "is not an audio file that can be read (WAV, AIFF, FLAC, ...)";
        else if (code == SF_ERR_SYSTEM)
            error = sf_strerror(nullptr);
        else
            error = std::string("is not a readable audio file: ") + sf_strerror(nullptr);
        return false;
    }
    if (info_.channels > 2) {
        error = "has " + std::to_string(info_.channels) +
                " channels; only mono and stereo files can be rendered";
        return false;
    }
    if (info_.channels < 1) {
        error = "has no usable channel";
        return false;
    }
    if (info_.samplerate < kMinInputRate || info_.samplerate > kMaxInputRate) {
        error = "has a sample rate of " + std::to_string(info_.samplerate) + " Hz; files from " +
                std::to_string(kMinInputRate) + " to " + std::to_string(kMaxInputRate) +
                " Hz can be rendered";
        return false;
    }
    if (info_.frames <= 0) {
        error = "contains no audio frames";
        return false;
    }
    // libsndfile reads a cut file up to where it ends, silently: the header's promise decides.
    const uint64_t promised = declaredDataEnd(head);
    if (promised > fileSize) {
        error = "ends early: its header promises " + std::to_string(promised) +
                " bytes, the file has " + std::to_string(fileSize) + " (cut off?)";
        return false;
    }
    // The thread starts last, so a file that fails any check has no thread; file_ stays open and
    // the destructor closes it.
    thread_ = std::thread(&AudioReader::readAhead, this);
    return true;
}

// Buffers travel planar: a chunk of n frames holds n left samples, then (stereo) n right
// samples, so the render loop only copies; the file thread does the (de)interleaving.
void AudioReader::readAhead() {
    const int ch = info_.channels;
    std::vector<float> interleaved(size_t(kIoChunkFrames) * size_t(ch));
    std::vector<float> buffer;
    // acquire blocks while four buffers are in flight, which bounds how far reading runs ahead,
    // and fails once the destructor cancels.
    while (queue_.acquire(buffer)) {
        const sf_count_t got = sf_readf_float(file_, interleaved.data(), kIoChunkFrames);
        // A short read without a libsndfile error is the end of the file, not a failure.
        const bool error = got < 0 || (got < kIoChunkFrames && sf_error(file_) != SF_ERR_NO_ERROR);
        const size_t frames = size_t(std::max<sf_count_t>(got, 0));
        buffer.resize(frames * size_t(ch));
        if (ch == 1) {
            // An empty buffer may have no memory at all, and memcpy takes no null pointer.
            if (frames > 0) std::memcpy(buffer.data(), interleaved.data(), frames * sizeof(float));
        } else {
            // Example: three stereo frames L0 R0 L1 R1 L2 R2 become L0 L1 L2 R0 R1 R2.
            for (size_t i = 0; i < frames; ++i) {
                buffer[i] = interleaved[2 * i];
                buffer[frames + i] = interleaved[2 * i + 1];
            }
        }
        if (error) {
            readError_ = sf_strerror(file_);
            threadFailed_ = true;
        }
        const bool last = error || got < kIoChunkFrames;
        // An empty last chunk is not pushed, so read() never receives a zero-frame chunk.
        if (frames > 0) queue_.push(std::move(buffer));
        if (last) break;
    }
    queue_.close(); // publishes readError_ and threadFailed_ to the reader's pop()
}

int64_t AudioReader::read(float* left, float* right, int64_t n) {
    const size_t ch = size_t(info_.channels);
    int64_t done = 0;
    while (done < n && !ended_) {
        const size_t chunkFrames = current_.size() / ch;
        // The chunk is used up: it goes back to the queue as a free buffer and the next one is
        // popped; pop fails only after the thread has closed the queue, so threadFailed_ is final
        // by then.
        if (currentPos_ >= chunkFrames) {
            if (!current_.empty()) queue_.recycle(std::move(current_));
            current_.clear();
            currentPos_ = 0;
            if (!queue_.pop(current_)) {
                ended_ = true;
                failed_ = threadFailed_;
                break;
            }
            continue;
        }
        // Example: a 16384-frame chunk at position 16000 with 1000 frames still wanted gives take
        // = 384, and the loop pops the next chunk for the rest.
        const size_t take = std::min(chunkFrames - currentPos_, size_t(n - done));
        const float* l = current_.data() + currentPos_;
        // For mono r equals l, so both outputs get the same samples.
        const float* r = ch == 1 ? l : l + chunkFrames;
        std::memcpy(left + done, l, take * sizeof(float));
        std::memcpy(right + done, r, take * sizeof(float));
        currentPos_ += take;
        done += int64_t(take);
    }
    return done;
}

AudioWriter::~AudioWriter() {
    discard();
}

bool AudioWriter::open(const std::string& path, const OutputFormat& format, int rate,
                       std::string& error, int channels, int descriptor) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels_ = channels;
    info.format = format.container | subtypeOf(format.sample);
    // The combination is checked before any file is created, so an unwritable format leaves
    // nothing on disk.
    if (!sf_format_check(&info)) {
        error = std::string(containerName(format.container)) + " cannot hold " +
                sampleFormatName(format.sample) + " samples at " + std::to_string(rate) + " Hz";
        return false;
    }
    if (descriptor >= 0 ? !file_.createFor(descriptor, error) : !file_.create(path, error))
        return false;
    // SF_FALSE leaves the descriptor to file_, which closes it at commit or discard.
    sf_ = sf_open_fd(file_.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!sf_) {
        error = std::string("cannot start the file: ") + sf_strerror(nullptr);
        file_.discard();
        return false;
    }
    // Overs in integer files clip at full scale instead of wrapping round.
    sf_command(sf_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A fresh queue for each open, since stopThread() destroys it; its depth of four bounds how
    // far rendering runs ahead of the disk.
    queue_ = std::make_unique<BufferQueue>(4);
    thread_ = std::thread(&AudioWriter::writeBehind, this);
    return true;
}

void AudioWriter::writeBehind() {
    std::vector<float> buffer, interleaved;
    bool failed = false;
    while (queue_->pop(buffer)) {
        const size_t frames = buffer.size() / size_t(channels_);
        const float* p = buffer.data();
        if (channels_ == 2) {
            interleaved.resize(buffer.size());
            for (size_t i = 0; i < frames; ++i) {
                interleaved[2 * i] = buffer[i];
                interleaved[2 * i + 1] = buffer[frames + i];
            }
            p = interleaved.data();
        }
        // After the first failure, buffers are still popped and recycled without writing, so
        // write() never blocks in acquire; only the first error is kept.
        if (!failed && sf_writef_float(sf_, p, sf_count_t(frames)) != sf_count_t(frames)) {
            failed = true;
            std::lock_guard<std::mutex> lock(errorMutex_);
            writeError_ = std::string("cannot write: ") + sf_strerror(sf_);
        }
        queue_->recycle(std::move(buffer));
    }
}

bool AudioWriter::write(const float* left, const float* right, int64_t n, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        // An error from the thread is reported at the next call, so no samples are queued after
        // it.
        if (!writeError_.empty()) {
            error = writeError_;
            return false;
        }
    }
    std::vector<float> buffer;
    // A null queue_ means the writer was never opened or has already been committed or discarded.
    if (!queue_ || !queue_->acquire(buffer)) {
        error = "cannot write: the file is closed";
        return false;
    }
    // The buffer is planar like the reader's: n left samples, then for stereo n right samples.
    buffer.resize(size_t(n) * size_t(channels_));
    std::memcpy(buffer.data(), left, size_t(n) * sizeof(float));
    if (channels_ == 2) std::memcpy(buffer.data() + n, right, size_t(n) * sizeof(float));
    queue_->push(std::move(buffer));
    return true;
}

// Ends the write thread, after the queued buffers are written (drain) or dropping them.
bool AudioWriter::stopThread(bool drain) {
    if (!queue_) return true;
    if (drain)
        queue_->close();
    else
        queue_->cancel();
    if (thread_.joinable()) thread_.join();
    queue_.reset();
    std::lock_guard<std::mutex> lock(errorMutex_);
    return writeError_.empty();
}

bool AudioWriter::commit(std::string& error) {
    if (!sf_) {
        error = "nothing to write";
        return false;
    }
    if (!stopThread(true)) {
        error = writeError_;
        discard();
        return false;
    }
    sf_write_sync(sf_);
    // If sf_close fails, the temporary file is removed and the target keeps what it had.
    const int code = sf_close(sf_);
    sf_ = nullptr;
    if (code != 0) {
        error = std::string("cannot finish the file: ") + sf_error_number(code);
        file_.discard();
        return false;
    }
    return file_.commit(error);
}

void AudioWriter::discard() {
    // The thread is stopped without writing what is queued before sf_ is closed, because the
    // thread writes through sf_.
    stopThread(false);
    if (sf_) {
        sf_close(sf_);
        sf_ = nullptr;
    }
    file_.discard();
}

} // namespace k27::render
