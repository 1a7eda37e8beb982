// Reference counting shared by views and bitmaps: an object is created with
// one reference; remember() adds one, forget() drops one and deletes the
// object at zero.
#pragma once

#include <atomic>
#include <cstdint>

class CDrawContext;

class CReferenceCounter {
  public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    void remember() { count.fetch_add(1, std::memory_order_relaxed); }
    void forget() {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t getNbReference() const { return count.load(std::memory_order_relaxed); }

  private:
    std::atomic<int32_t> count{1};
};
