// The program bar's operations on the LV2 face's program store, as its worker runs them: on a
// thread that may wait and do file I/O, never the audio thread.
#pragma once

#include "core/reverb_core.h"
#include "lv2/messages.h"

#include <cstdint>

namespace k27::lv2 {

// What a worker request carries: a Request with its text copied in (the atom it came from is
// gone once run() returns).
struct WorkRequest {
    RequestKind kind = RequestKind::None;
    int32_t program = 0;
    char mark = ' ';
    uint32_t textSize = 0; // bytes of text, NUL included
    char text[kMaxPathSize] = {};

    // The bytes worth sending: the header and the text.
    uint32_t usedSize() const {
        return static_cast<uint32_t>(offsetof(WorkRequest, text)) + textSize;
    }
};

// Copies a parsed request; false when its text does not fit.
bool toWorkRequest(const Request& request, WorkRequest& out);
// Reads a request back from worker bytes; false when they are not a whole one.
bool fromWorkBytes(const void* data, uint32_t size, WorkRequest& out);

// The outcome of an operation.
struct BankOpResult {
    int32_t code = 0;             // 0 done; below 0 the file or the data failed
    bool currentReplaced = false; // the current program's values were replaced (a program change)
    bool isFileAction = false;
};

// Called under the store's lock: `before` ahead of anything that reads the store, so that values
// the ports moved reach the current program first; `after` once the store changed (not for the
// saves), with whether the current program's values were replaced.
struct BankOpHooks {
    void (*before)(void* context);
    void (*after)(void* context, bool currentReplaced);
    void* context;
};

// Runs one request. File actions read and write their file outside the lock.
BankOpResult runBankOp(ReverbCore& store, const WorkRequest& r, const BankOpHooks& hooks);

// A name in stored form for `program`: at most 23 characters, with its two-character favourite
// prefix (a digit 1..8 and a blank, or two blanks), every byte behind its end zero.
void storedName(char (&name)[kProgramNameSize], int32_t program);

} // namespace k27::lv2
