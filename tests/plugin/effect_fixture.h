// A vst_effect linked in directly, loaded through the plug-in host's callback, with the default
// bank folder in a fresh temporary directory and the debug traces captured.
#pragma once

#include "debug_trace.h"
#include "host/plugin_host.h"
#include "plugin/vst_effect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace k27test {

struct TraceEntry {
    std::string message;
    k27::TraceKind kind;
    int32_t i;
    float f;
    std::string text;
};

class TraceLog {
  public:
    void install() { k27::setTraceSink(&TraceLog::sink, this); }
    static void uninstall() { k27::setTraceSink(nullptr, nullptr); }
    std::vector<TraceEntry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<TraceEntry> find(const std::string& message) const {
        std::vector<TraceEntry> hits;
        for (const TraceEntry& e : entries())
            if (e.message == message) hits.push_back(e);
        return hits;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

  private:
    static void sink(void* context, const char* message, const k27::TraceValue& value) {
        auto* self = static_cast<TraceLog*>(context);
        std::lock_guard lock(self->mutex_);
        self->entries_.push_back({message, value.kind, value.i, value.f,
                                  value.text ? std::string(value.text) : std::string()});
    }
    mutable std::mutex mutex_;
    std::vector<TraceEntry> entries_;
};

class EffectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/k27-frame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configDir = pattern;
        setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
        traces.install();
    }
    void TearDown() override {
        host.close();
        TraceLog::uninstall();
        std::filesystem::remove_all(configDir);
    }
    // Constructs the effect through the entry function; null when the host refuses it.
    vst_effect* load() {
        if (!host.loadEntry(&createEffectInstance)) return nullptr;
        return static_cast<vst_effect*>(host.effect()->object);
    }
    std::string defaultBank() const { return configDir + "/K27/K27_def.fxb"; }

    std::string configDir;
    TraceLog traces;
    k27::PluginHost host;
};

// The engine as the audio thread holds it once every change made so far has been handed over
// (an empty block takes them).
inline const ReverbEngine& heardEngine(vst_effect* fx) {
    fx->processReplacing(nullptr, nullptr, 0);
    return *fx->core.runningEngine();
}

} // namespace k27test
