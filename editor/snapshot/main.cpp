// k27-editor-snapshot: renders the open editor offscreen into PNG files, in
// normal mode, set mode, copy mode and with the about screen open (at 100 %),
// and in normal mode at 200 %.
//
//   k27-editor-snapshot [OUTPUT_DIR]     (default: docs)
//
// The effect is built in-process with a throw-away default-bank folder, so the
// user's own bank is never read or written, and fed a short burst of noise so
// the meters show a level.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/cegui.h"
#include "editor/controls.h"
#include "host/plugin_host.h"
#include "kit/offscreen.h"
#include "plugin/vst_effect.h"

namespace {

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

void feedAudio(k27::PluginHost& host) {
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
        host.processReplacing(in, out, kFrames);
}

} // namespace

int main(int argc, char** argv) {
    const std::string outDir = argc > 1 ? argv[1] : "docs";
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);

    char configDir[] = "/tmp/k27-snapshot-XXXXXX";
    if (mkdtemp(configDir) == nullptr) {
        std::perror("k27-editor-snapshot: temporary folder");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", configDir, 1);
    // The pictures are at 100 % whatever the desktop asks, and 200 % where named.
    unsetenv("GDK_SCALE");
    unsetenv("DISPLAY");
    k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);

    int status = 0;
    {
        k27::PluginHost host;
        host.setCanDo("openFileSelector", 1);
        if (!host.loadEntry(createEffectInstance)) {
            std::fprintf(stderr, "k27-editor-snapshot: %s\n", host.lastError().c_str());
            return 1;
        }
        host.resume();
        auto* fx = static_cast<vst_effect*>(static_cast<AudioEffect*>(host.effect()->object));
        cegui* gui = fx->gui();
        if (gui == nullptr || !gui->open(nullptr)) {
            std::fprintf(stderr, "k27-editor-snapshot: the editor does not open\n");
            return 1;
        }
        fx->setProgram(2); // "Cathedral 1", favourite 1
        feedAudio(host);
        if (!save(gui, outDir + "/editor.png")) status = 1;
        gui->setScale(2.0);
        if (!save(gui, outDir + "/editor-200.png")) status = 1;
        gui->setScale(1.0);

        // Set mode, caught in its lit blink phase.
        feedAudio(host);
        gui->setUIParameter(cegui::kSet);
        idleUntil(gui, [&] { return gui->favourites->blink.load() == 1; });
        if (!save(gui, outDir + "/editor-set.png")) status = 1;
        gui->setUIParameter(cegui::kSetCancel);

        // Copy mode, as the copy button leaves it: red button, inverted program box.
        feedAudio(host);
        gui->setUIParameter(cegui::kCopy);
        idleUntil(gui, [&] { return gui->copyButton->getState() == 2; });
        if (!save(gui, outDir + "/editor-copy.png")) status = 1;
        gui->setUIParameter(cegui::kCopyCancel);

        // The about screen, opened from the logo.
        const CRect logo = gui->aboutScreen->getViewSize();
        k27::kit::offscreen::click(gui->frame, logo.left + logo.width() / 2,
                                   logo.top + logo.height() / 2);
        if (!save(gui, outDir + "/editor-about.png")) status = 1;
        gui->close();
        host.close();
    }
    std::filesystem::remove_all(configDir, ec);
    return status;
}
