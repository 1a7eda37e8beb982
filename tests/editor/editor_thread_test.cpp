// A host thread changes parameters, programs and names while the editor's
// thread idles and clicks: no data race (ThreadSanitizer build), and the bar
// ends up showing what the effect holds.
#include <atomic>
#include <thread>

#include "editor_fixture.h"

namespace {

using k27test::EditorTest;

TEST_F(EditorTest, HostThreadAndEditorThreadRunTogether) {
    // The host thread makes up to kChangesPerRound changes per round of the editor's loop and
    // then waits for the next round: the state lock is not fair, and changes back to back could
    // hold the editor's thread off indefinitely.
    constexpr int kChangesPerRound = 8;
    std::atomic<int> round{0};
    std::atomic<bool> stop{false};
    std::thread hostThread([&] {
        int seenRound = -1, budget = 0;
        for (int i = 0; !stop.load();) {
            if (const int r = round.load(); r != seenRound) {
                seenRound = r;
                budget = kChangesPerRound;
            }
            if (budget == 0) {
                round.wait(seenRound);
                continue;
            }
            --budget;
            fx->setParameter(i % 22, float(i % 100) / 100.0f);
            if (i % 7 == 0) fx->setProgram(i % 128);
            if (i % 29 == 0) {
                char name[] = "3 Threaded";
                fx->setProgramName(name);
            }
            ++i;
        }
    });
    for (int i = 0; i < 300; ++i) {
        gui->idle();
        switch (i % 5) {
        case 0:
            clickCell(i % 8);
            break;
        case 1:
            gui->setUIParameter(cegui::kSet);
            break;
        case 2:
            click(74, 110); // opens a value entry ...
            break;
        case 3:
            k27::kit::offscreen::pressKey(frame(), kVKeyEscape); // ... and cancels it
            break;
        default:
            gui->setUIParameter(cegui::kCopy);
            gui->setUIParameter(cegui::kCopyCancel);
            break;
        }
        ++round;
        round.notify_one();
    }
    stop.store(true);
    ++round;
    round.notify_one();
    hostThread.join();
    gui->setUIParameter(cegui::kSetCancel);
    gui->idle();
    EXPECT_EQ(gui->mode, Normal);
    EXPECT_EQ(gui->programSelector->shownProgram.load(), fx->getProgram());
    for (int p = 0; p < 128; ++p)
        EXPECT_EQ(entry(p), name(p)) << p;
    for (int k = 0; k < 8; ++k) {
        const int p = slots()[k];
        if (p != -1) {
            EXPECT_EQ(name(p)[0], char('1' + k)) << "slot " << k + 1;
        }
    }
    for (int i = 0; i < 22; ++i)
        EXPECT_FLOAT_EQ(gui->knobs[i]->getValue(), fx->getParameter(i)) << i;
}

} // namespace
