// An effect built in-process through the plug-in host, with its editor open on
// the offscreen platform. Each test gets its own default-bank folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug_trace.h"
#include "editor/cegui.h"
#include "editor/controls.h"
#include "host/plugin_host.h"
#include "kit/offscreen.h"
#include "plugin/vst_effect.h"

namespace k27test {

struct Trace {
    std::string text;
    k27::TraceKind kind;
    int32_t i;
    float f;
};

// Collects debugTrace calls while alive.
class TraceLog {
  public:
    TraceLog() { k27::setTraceSink(&TraceLog::sink, this); }
    ~TraceLog() { k27::setTraceSink(nullptr, nullptr); }
    std::vector<Trace> take() {
        std::lock_guard<std::mutex> g(mutex);
        return std::exchange(traces, {});
    }
    bool has(const std::string& text) {
        std::lock_guard<std::mutex> g(mutex);
        for (const auto& t : traces)
            if (t.text == text) return true;
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> g(mutex);
        traces.clear();
    }

  private:
    static void sink(void* ctx, const char* message, const k27::TraceValue& v) {
        auto* self = static_cast<TraceLog*>(ctx);
        std::lock_guard<std::mutex> g(self->mutex);
        self->traces.push_back({message, v.kind, v.i, v.f});
    }
    std::mutex mutex;
    std::vector<Trace> traces;
};

class EditorTest : public ::testing::Test {
  protected:
    // Answer to the host's "openFileSelector" question; tests of the file
    // menu without a selector override it.
    virtual intptr_t fileSelectorAnswer() { return 1; }

    void SetUp() override {
        char pattern[] = "/tmp/k27-editor-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configDir = pattern;
        setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
        unsetenv("GDK_SCALE"); // the editor opens at 100 % unless a test stores a size
        k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);
        host.setCanDo("openFileSelector", fileSelectorAnswer());
        ASSERT_TRUE(host.loadEntry(createEffectInstance)) << host.lastError();
        fx = static_cast<vst_effect*>(static_cast<AudioEffect*>(host.effect()->object));
        gui = fx->gui();
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->open(nullptr));
        gui->idle();
    }

    void TearDown() override {
        host.close();
        std::error_code ec;
        std::filesystem::remove_all(configDir, ec);
    }

    CFrame* frame() { return gui->frame; }
    void click(int x, int y, int buttons = kLButton) {
        k27::kit::offscreen::click(frame(), x, y, buttons);
        gui->idle();
    }
    // Centre of favourite cell k (0-based).
    void clickCell(int k) { click(191 + 15 * k + 7, 12); }
    void selectProgram(int p) { fx->setProgram(p); }
    std::string name(int p) { return (*fx->programs)[p].name; }
    std::vector<int> slots() {
        std::vector<int> s;
        for (auto& v : gui->favourites->programOf)
            s.push_back(v.load());
        return s;
    }
    std::string entry(int p) {
        char text[COptionMenu::kMaxEntryText];
        gui->programSelector->getEntry(p, text);
        return text;
    }
    // Puts text into the name field and reports it as the field does.
    void typeName(const char* text) {
        gui->cnameedit->setText(text);
        fx->setParameter(cegui::kName, 0.0f);
    }
    std::string nameField() {
        char text[CTextEdit::kMaxText];
        gui->cnameedit->getText(text);
        return text;
    }

    std::string configDir;
    k27::PluginHost host;
    vst_effect* fx = nullptr;
    cegui* gui = nullptr;
};

} // namespace k27test
