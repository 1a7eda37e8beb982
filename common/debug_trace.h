// debugTrace: the effect's and editor's diagnostic hook.
//
// Every failure and many ordinary steps pass a fixed text and, usually, one
// 32-bit value (a number, or a text reference such as a path). Nothing ever
// reaches the user. In a build without K27_TRACE the calls compile to nothing;
// with it, a test can install a sink and assert the texts.
#pragma once

#include <cstdint>

namespace k27 {

enum class TraceKind : uint8_t { None, Int, Float, Text };

struct TraceValue {
    TraceKind kind = TraceKind::None;
    int32_t i = 0;
    float f = 0.0f;
    const char* text = nullptr; // valid only during the sink call
};

// The sink may be called from any thread (audio thread included); it must not block.
using TraceSink = void (*)(void* context, const char* message, const TraceValue& value);

#ifdef K27_TRACE
void setTraceSink(TraceSink sink, void* context);
void emitTrace(const char* message, const TraceValue& value);
#else
inline void setTraceSink(TraceSink, void*) {}
inline void emitTrace(const char*, const TraceValue&) {}
#endif

} // namespace k27

inline void debugTrace(const char* message) { k27::emitTrace(message, {}); }
inline void debugTrace(const char* message, int32_t value) {
    k27::emitTrace(message, {k27::TraceKind::Int, value, 0.0f, nullptr});
}
inline void debugTrace(const char* message, float value) {
    k27::emitTrace(message, {k27::TraceKind::Float, 0, value, nullptr});
}
inline void debugTrace(const char* message, const char* text) {
    k27::emitTrace(message, {k27::TraceKind::Text, 0, 0.0f, text});
}
