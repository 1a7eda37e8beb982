// Audio files through libsndfile: reading any file it knows as planar stereo, writing WAV, AIFF
// or FLAC atomically.
#pragma once

#include "common/atomic_file.h"
#include "tools/render/buffer_queue.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace k27::render {

enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float };

const char* sampleFormatName(SampleFormat f); // "16-bit", "24-bit", "32-bit", "float"
const char* containerName(int container);     // "WAV", "AIFF", "FLAC", ...

struct OutputFormat {
    int container = SF_FORMAT_WAV; // SF_FORMAT_WAV, SF_FORMAT_AIFF or SF_FORMAT_FLAC
    SampleFormat sample = SampleFormat::Float;
};

// The container that a file name's extension asks for (.wav, .aif/.aiff/.aifc, .flac), or 0.
int containerFromExtension(const std::string& path);

// The sample format of a libsndfile subtype when we can write it unchanged, else false.
bool sampleFormatOf(int sfSubtype, SampleFormat& out);

// Chooses the output format: the container from the output's extension, else the input's when
// we write it, else WAV; the sample format from `requested` when given, else the input's when we
// write it, else float (24-bit for FLAC, which has no float). FLAC holds at most 24 bits, so a
// 32-bit integer input becomes 24-bit there. False with a message when the combination cannot
// be written (float in FLAC).
bool chooseOutputFormat(const std::string& outputPath, int inputFormat /* 0: none */,
                        const SampleFormat* requested, OutputFormat& out, std::string& error);

// The sample rates the renderer takes, in Hz: those the plug-in runs at.
constexpr int kMinInputRate = 8000;
constexpr int kMaxInputRate = 768000;

// Where a WAV or AIFF file's header says its audio data ends (offset + length of the "data" or
// "SSND" chunk), from the first bytes of the file; 0 when it says nothing checkable (another
// container, a stream writer's placeholder length, no such chunk among those bytes).
uint64_t declaredDataEnd(std::span<const uint8_t> head);

// Reads ahead on a thread of its own while the caller processes.
class AudioReader {
  public:
    ~AudioReader();
    // Opens and checks the file ("-": standard input): audio that libsndfile reads, 1 or 2
    // channels, 8000..768000 Hz, at least one frame, and no less data than its header
    // promises. Nothing is allocated for the audio before the checks pass. error is the cause
    // without the path.
    bool open(const std::string& path, std::string& error);
    // The same for a whole file in memory, read through libsndfile's virtual I/O.
    bool openMemory(std::vector<uint8_t> bytes, std::string& error);
    int64_t frames() const { return info_.frames; }
    int channels() const { return info_.channels; }
    int rate() const { return info_.samplerate; }
    int format() const { return info_.format; }
    // Reads up to n frames into the two planar buffers (a mono file fills both); returns the
    // frames read, fewer only at the end of the file or on a read error (see failed()).
    int64_t read(float* left, float* right, int64_t n);
    bool failed() const { return failed_; }
    std::string errorText() const { return readError_; }

  private:
    void readAhead();
    bool check(uint64_t fileSize, std::span<const uint8_t> head, std::string& error);

    // The memory a file read from memory lives in, and the virtual file's position.
    std::vector<uint8_t> memory_;
    sf_count_t memoryPos_ = 0;
    static SF_VIRTUAL_IO memoryIo_;

    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    BufferQueue queue_{4};
    std::thread thread_;
    std::vector<float> current_; // the planar chunk being handed out
    size_t currentPos_ = 0;      // in frames
    bool ended_ = false;
    bool failed_ = false;
    std::string readError_; // written by the thread before it closes the queue
    bool threadFailed_ = false;
};

// Writes on a thread of its own while the caller processes; a write error shows at the next
// write() or at commit().
class AudioWriter {
  public:
    ~AudioWriter();
    // Output of 1 or 2 channels at `rate` into a temporary file beside path (as
    // common/atomic_file.h saves what is at the path); `descriptor` >= 0: to that open
    // descriptor (standard output) instead, once the whole file is ready.
    bool open(const std::string& path, const OutputFormat& format, int rate, std::string& error,
              int channels = 2, int descriptor = -1);
    // Integer formats clip at full scale rather than wrap around. right is unused for mono.
    bool write(const float* left, const float* right, int64_t n, std::string& error);
    bool commit(std::string& error);
    void discard();

  private:
    void writeBehind();
    bool stopThread(bool drain);

    AtomicFile file_;
    SNDFILE* sf_ = nullptr;
    int channels_ = 2;
    std::unique_ptr<BufferQueue> queue_;
    std::thread thread_;
    std::mutex errorMutex_;
    std::string writeError_; // guarded by errorMutex_
};

} // namespace k27::render
