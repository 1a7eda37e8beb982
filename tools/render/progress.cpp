/*
 * Formats and draws a one-line progress display on stderr. clockText rounds seconds to whole units
 * and prints m:ss, or h:mm:ss from one hour on. Progress::line builds the bar text from a fraction
 * and timings. update redraws at most once per 100 ms, returning to the line's start and erasing
 * what a longer earlier line left behind. finish erases the line only if something was drawn, so a
 * disabled or never-drawn bar leaves stderr untouched.
 */
#include "tools/render/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace k27::render {

// Rounds half up and clamps negatives to zero: 61.6 gives 62, printed "1:02"; 3723 gives
// "1:02:03"; -5 gives "0:00".
std::string clockText(double seconds) {
    const long s = long(std::max(0.0, std::floor(seconds + 0.5)));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

Progress::Progress(bool enabled, int64_t totalFrames, double sampleRate)
    : enabled_(enabled), total_(totalFrames), rate_(sampleRate),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

double Progress::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::line(double fraction, double elapsed, double audioSeconds, double tailSeconds,
                           bool inTail) {
    constexpr int kWidth = 30;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // The bar is 30 characters: a fraction of 0.5 fills 15 with '#' and pads 15 with '-'.
    const int filled = int(fraction * kWidth);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kWidth - filled), '-');
    const double speed = elapsed > 0.0 ? audioSeconds / elapsed : 0.0;
    char buf[160];
    // During the tail the percentage is pinned at 100 because the input is done and the tail's
    // length is unknown, so no time left is estimated.
    if (inTail) {
        std::snprintf(buf, sizeof buf, "[%s] 100%%  tail %.1f s  %s elapsed  %.1fx real time",
                      bar.c_str(), tailSeconds, clockText(elapsed).c_str(), speed);
    } else {
        // Linear estimate from the rate so far: 10 s elapsed at 0.25 done leaves 30 s.
        const double left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
        std::snprintf(buf, sizeof buf, "[%s] %3d%%  %s elapsed  %s left  %.1fx real time",
                      bar.c_str(), int(fraction * 100.0), clockText(elapsed).c_str(),
                      fraction > 0.0 ? clockText(left).c_str() : "-:--", speed);
    }
    return buf;
}

void Progress::update(int64_t inputFramesDone, int64_t tailFramesDone) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call always draws. Later calls within 100 ms of the last draw return without
    // drawing, so the last state passed in may never appear.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    drawn_ = true;
    // An empty input (total 0) reads as complete.
    const double fraction = total_ > 0 ? double(inputFramesDone) / double(total_) : 1.0;
    // Tail frames count as rendered audio, so the real-time factor covers tail rendering too.
    const double audio = double(inputFramesDone + tailFramesDone) / rate_;
    const std::string text =
        line(fraction, elapsedSeconds(), audio, double(tailFramesDone) / rate_, tailFramesDone > 0);
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}

void Progress::finish() {
    if (!enabled_ || !drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

} // namespace k27::render
