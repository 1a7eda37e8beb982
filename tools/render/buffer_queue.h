// A bounded hand-over of sample buffers between the render loop and a file thread, so that
// reading and writing overlap with the plug-in's processing. Buffers circulate: the producer
// takes an empty one, fills it and pushes it; the consumer pops it, uses it and recycles it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace k27::render {

class BufferQueue {
  public:
    explicit BufferQueue(size_t depth) : depth_(depth) {}

    // An empty buffer: a recycled one, or a new one while fewer than `depth` exist. Waits while
    // all are in flight; false once cancelled.
    bool acquire(std::vector<float>& out) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || !free_.empty() || created_ < depth_; });
        if (cancelled_) return false;
        if (!free_.empty()) {
            out = std::move(free_.front());
            free_.pop_front();
        } else {
            out.clear();
            ++created_;
        }
        return true;
    }
    void push(std::vector<float>&& full) {
        std::lock_guard<std::mutex> lock(mutex_);
        full_.push_back(std::move(full));
        changed_.notify_all();
    }
    // The next filled buffer; false when closed and drained, or cancelled.
    bool pop(std::vector<float>& out) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || closed_ || !full_.empty(); });
        if (cancelled_ || full_.empty()) return false;
        out = std::move(full_.front());
        full_.pop_front();
        return true;
    }
    void recycle(std::vector<float>&& empty) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(empty));
        changed_.notify_all();
    }
    // No more pushes: pop() drains what is queued, then answers false.
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // Everyone stops waiting; queued buffers are dropped.
    void cancel() {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        full_.clear();
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> full_, free_;
    size_t depth_;
    size_t created_ = 0;
    bool closed_ = false;
    bool cancelled_ = false;
};

} // namespace k27::render
