// The threaded file reader and writer: what goes in comes back out, in every chunking.
#include "tools/render/audio_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

using namespace k27::render;

// Writes random samples through the threaded writer in 777-frame pieces, then reads them back in
// 5000-frame pieces. The float format keeps every sample exact, so the vectors are compared with
// plain equality. The lengths 16383, 16385 and 100000 fall on both sides of a 16384-frame chunk
// and across several chunks.
TEST(AudioIo, FramesRoundTripThroughTheFileThreadsExactly) {
    char pattern[] = "/tmp/k27-audio-io-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern then names the folder it
    // created.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    // Lengths around the 16384-frame chunks of the file threads; odd write and read sizes.
    for (int channels : {1, 2}) {
        for (int64_t frames : {int64_t(1), int64_t(16383), int64_t(16385), int64_t(100000)}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
            std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
            for (auto& x : l)
                x = sample(rng);
            for (auto& x : r)
                x = channels == 2 ? sample(rng) : 0.0f;
            const std::string file = (dir / "io.wav").string();
            AudioWriter w;
            std::string error;
            // Every case writes to the same io.wav, so each commit replaces the file from the case
            // before.
            ASSERT_TRUE(w.open(file, {SF_FORMAT_WAV, SampleFormat::Float}, 48000, error, channels))
                << error;
            for (int64_t at = 0; at < frames;) {
                const int64_t n = std::min<int64_t>(777, frames - at);
                ASSERT_TRUE(w.write(&l[size_t(at)], &r[size_t(at)], n, error)) << error;
                at += n;
            }
            // The read-back below depends on this commit: a writer dropped without it leaves no
            // file.
            ASSERT_TRUE(w.commit(error)) << error;

            AudioReader reader;
            ASSERT_TRUE(reader.open(file, error)) << error;
            EXPECT_EQ(reader.frames(), frames);
            std::vector<float> gotL, gotR;
            std::vector<float> bl(5000), br(5000);
            // The loop stops on the first short read; for 100000 frames, a multiple of 5000, that
            // read returns 0 and adds nothing.
            for (;;) {
                const int64_t n = reader.read(bl.data(), br.data(), 5000);
                gotL.insert(gotL.end(), bl.begin(), bl.begin() + n);
                gotR.insert(gotR.end(), br.begin(), br.begin() + n);
                if (n < 5000) break;
            }
            EXPECT_FALSE(reader.failed());
            EXPECT_EQ(gotL, l);
            EXPECT_EQ(gotR, channels == 2 ? r : l) << "a mono file feeds both channels";
        }
    }
    // A writer dropped without commit leaves nothing behind.
    {
        AudioWriter w;
        std::string error;
        std::vector<float> x(50000, 0.25f);
        ASSERT_TRUE(w.open((dir / "dropped.wav").string(), {SF_FORMAT_WAV, SampleFormat::Pcm24},
                           44100, error));
        ASSERT_TRUE(w.write(x.data(), x.data(), 50000, error));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "dropped.wav"));
    // Counting the folder's entries shows that neither the writes nor the dropped writer left any
    // temporary file next to io.wav.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "only io.wav";
    std::filesystem::remove_all(dir);
}
