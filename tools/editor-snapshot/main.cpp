// k27-editor-snapshot: renders the open editor offscreen into PNG files, in
// normal mode, set mode, copy mode, with the about screen open, with the question the
// file menu asks before restoring the factory programs and with the tip a knob drag gives
// (at 100 %), and in normal mode at 200 %.
//
//   k27-editor-snapshot [OUTPUT_DIR]     (default: docs)
//
// The editor is shown over the format-neutral core through a small editor host of its own (the
// seam every face implements), with the factory bank, so no user bank is read or written; a
// short burst of noise makes the meters show a level.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/factory_bank.h"
#include "core/reverb_core.h"
#include "editor/controls.h"
#include "editor/reverb_gui.h"
#include "kit/offscreen.h"

namespace {

// The editor's requests, answered by the core alone: no host, no files.
class SnapshotHost final : public k27::EditorHost {
  public:
    explicit SnapshotHost(k27::ReverbCore& core) : core(core) {}
    k27::EditorView* view = nullptr;

    void parameterNow(int32_t index, float& normalized, float& display) override {
        auto lock = core.lock();
        normalized = core.parameter(index);
        display = core.params()[index].display;
    }
    void beginEdit(int32_t) override {}
    void automate(int32_t index, float normalized) override { setParameter(index, normalized); }
    void endEdit(int32_t) override {}
    void setParameter(int32_t index, float normalized) override {
        {
            auto lock = core.lock();
            core.setParameter(index, normalized);
        }
        float n = 0.0f, display = 0.0f;
        parameterNow(index, n, display);
        if (view != nullptr) view->parameterChanged(index, n, display);
    }
    int32_t currentProgram() override { return core.currentProgram(); }
    void programName(int32_t program, char* name) override {
        auto lock = core.lock();
        std::memcpy(name, core.bank()[program].name, kProgramNameSize);
        name[kProgramNameSize - 1] = '\0';
    }
    void selectProgram(int32_t program) override {
        {
            auto lock = core.lock();
            core.selectProgram(program);
            for (int32_t i = 0; i < kParamCount; ++i)
                core.setParameter(i, core.bank()[program].values[i]);
        }
        if (view == nullptr) return;
        for (int32_t i = 0; i < kParamCount; ++i) {
            float n = 0.0f, display = 0.0f;
            parameterNow(i, n, display);
            view->parameterChanged(i, n, display);
        }
        view->programChanged(program);
    }
    void copyCurrentProgramTo(int32_t) override {}
    void renameCurrentProgram(const char*) override {}
    void setFavouriteMark(int32_t program, char mark) override {
        auto lock = core.lock();
        core.bank()[program].name[0] = mark;
    }
    bool hostCanSelectFiles() override { return true; }
    int32_t fileAction(k27::FileAction) override { return -2; }
    int32_t fileActionAt(k27::FileAction, const char*) override { return -2; }
    const char* defaultBankFile() override { return ""; }
    k27::EditorViewState& viewState() override { return words; }
    k27::EngineMeters* meters() override { return &core.meters(); }

  private:
    k27::ReverbCore& core;
    k27::EditorViewState words;
};

// Saves the picture as it stands after redrawing what is dirty (no idle: a
// blink step must not change the state being shown).
bool save(cegui* gui, const std::string& path) {
    if (!k27::kit::offscreen::savePng(gui->frame, path.c_str())) {
        std::fprintf(stderr, "k27-editor-snapshot: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// Runs idle until `done` holds (the blink advances every 200 ms).
template <class Done> void idleUntil(cegui* gui, Done done) {
    for (int i = 0; i < 40 && !done(); ++i) {
        gui->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

void feedAudio(k27::ReverbCore& core) {
    constexpr int kFrames = 512;
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    std::mt19937 random(27);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = noise(random);
        inR[i] = 0.7f * noise(random);
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int block = 0; block < 40; ++block)
        core.process(in, out, kFrames, true);
}

} // namespace

int main(int argc, char** argv) {
    const std::string outDir = argc > 1 ? argv[1] : "docs";
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);
    // The pictures are at 100 % (and 200 % where named) whatever the user stored or the
    // desktop asks: no settings file, no GDK_SCALE, no display to ask for Xft.dpi.
    char configDir[] = "/tmp/k27-snapshot-XXXXXX";
    if (mkdtemp(configDir) == nullptr) {
        std::perror("k27-editor-snapshot: temporary folder");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", configDir, 1);
    unsetenv("GDK_SCALE");
    unsetenv("DISPLAY");

    k27::ReverbCore core;
    if (!core.ok()) {
        std::fprintf(stderr, "k27-editor-snapshot: no memory for the bank\n");
        return 1;
    }
    std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
    if (!core.rebuild(44100.0f)) {
        std::fprintf(stderr, "k27-editor-snapshot: no memory for the engine\n");
        return 1;
    }
    SnapshotHost host(core);
    host.selectProgram(2); // "Cathedral 1", favourite 1
    reverb_gui editor(host, nullptr);
    host.view = &editor;
    cegui* gui = &editor;
    if (!gui->open(nullptr)) {
        std::fprintf(stderr, "k27-editor-snapshot: the editor does not open\n");
        return 1;
    }
    int status = 0;
    feedAudio(core);
    if (!save(gui, outDir + "/editor.png")) status = 1;
    gui->setScale(2.0);
    if (!save(gui, outDir + "/editor-200.png")) status = 1;
    gui->setScale(1.0);

    // Set mode, caught in its lit blink phase.
    feedAudio(core);
    gui->setUIParameter(cegui::kSet);
    idleUntil(gui, [&] { return gui->favourites->blink.load() == 1; });
    if (!save(gui, outDir + "/editor-set.png")) status = 1;
    gui->setUIParameter(cegui::kSetCancel);

    // Copy mode, as the copy button leaves it: red button, inverted program box.
    feedAudio(core);
    gui->setUIParameter(cegui::kCopy);
    idleUntil(gui, [&] { return gui->copyButton->getState() == 2; });
    if (!save(gui, outDir + "/editor-copy.png")) status = 1;
    gui->setUIParameter(cegui::kCopyCancel);

    // The about screen, opened from the logo.
    const CRect logo = gui->aboutScreen->getViewSize();
    k27::kit::offscreen::click(gui->frame, logo.left + logo.width() / 2,
                               logo.top + logo.height() / 2);
    if (!save(gui, outDir + "/editor-about.png")) status = 1;
    gui->aboutScreen->unSplash();

    // The question before the factory programs replace the bank, chosen from the file menu.
    const CRect file = gui->fileMenu->getViewSize();
    k27::kit::offscreen::click(gui->frame, file.left + file.width() / 2,
                               file.top + file.height() / 2);
    k27::kit::offscreen::choosePopupEntry(gui->frame, 9);
    gui->idle();
    if (auto* question = dynamic_cast<CQuestion*>(gui->frame->getModalView())) {
        if (!save(gui, outDir + "/editor-question.png")) status = 1;
        question->answer(false);
    } else {
        std::fprintf(stderr, "k27-editor-snapshot: the file menu asked nothing\n");
        status = 1;
    }

    // The tip a first drag around a knob gives.
    const CRect knob = gui->knobs[0]->getViewSize();
    const CPoint centre(knob.left + knob.width() / 2, knob.top + knob.height() / 2);
    k27::kit::offscreen::drag(gui->frame, centre, CPoint(centre.h - 12, centre.v - 6));
    gui->idle();
    if (!save(gui, outDir + "/editor-tip.png")) status = 1;
    gui->close();
    std::filesystem::remove_all(configDir, ec);
    return status;
}
