// The controls at work: knobs, value entries, meters, indicator, favourites
// cells, program box and about screen.
#include <cmath>

#include "editor_fixture.h"

namespace {

using k27test::EditorTest;
using namespace k27::kit;

uint32_t rgb(k27::Rgb c) {
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

std::vector<int32_t> editOpcodes(k27::PluginHost& host) {
    std::vector<int32_t> out;
    for (int32_t op : host.requestOpcodes())
        if (op == audioMasterAutomate || op == audioMasterBeginEdit || op == audioMasterEndEdit)
            out.push_back(op);
    return out;
}

TEST_F(EditorTest, KnobDragIsAutomationFramedByBeginAndEndEdit) {
    // Linear mode: the full range over 200 pixels, 400 with Shift (zoom 2).
    ASSERT_EQ(host.dispatch(effSetEditKnobMode, 0, 2), 1);
    const struct {
        int dx, dy, buttons;
        float change;
    } cases[] = {
        {0, -100, kLButton, 0.5f},
        {40, -60, kLButton, 0.5f},
        {0, -100, kLButton | kShift, 0.25f},
    };
    for (const auto& c : cases) {
        fx->setParameter(3, 0.25f); // "Early Diff", small knob at (134, 168)
        gui->idle();
        host.clearRequests();
        offscreen::drag(frame(), CPoint(141, 175), CPoint(141 + c.dx, 175 + c.dy), c.buttons, 5);
        gui->idle();
        EXPECT_NEAR(fx->getParameter(3), 0.25f + c.change, 1e-4)
            << c.dx << "," << c.dy << " buttons " << c.buttons;
        const auto ops = editOpcodes(host);
        ASSERT_GE(ops.size(), 3u);
        EXPECT_EQ(ops.front(), audioMasterBeginEdit);
        EXPECT_EQ(ops.back(), audioMasterEndEdit);
        for (size_t i = 1; i + 1 < ops.size(); ++i)
            EXPECT_EQ(ops[i], audioMasterAutomate);
        for (const auto& r : host.requests()) {
            if (r.opcode == audioMasterAutomate || r.opcode == audioMasterBeginEdit) {
                EXPECT_EQ(r.index, 3);
            }
        }
    }
}

TEST_F(EditorTest, TypingIntoAValueFieldSetsItAsOneEdit) {
    fx->setParameter(0, 0.5f); // 100 ms
    gui->idle();
    click(74, 110); // the "Pre Delay" field
    ASSERT_TRUE(gui->isEditing());
    EXPECT_EQ(gui->valueEntries[0]->getEditText(), "100"); // opens with what it shows
    host.clearRequests();
    offscreen::typeText(frame(), "150ms");
    offscreen::pressKey(frame(), kVKeyReturn);
    gui->idle();
    EXPECT_FALSE(gui->isEditing());
    EXPECT_FLOAT_EQ(fx->getParameter(0), 0.75f);
    // The host hears of it (so it shows and saves what plays), framed as one edit.
    EXPECT_EQ(
        host.requestOpcodes(),
        (std::vector<int32_t>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
    char text[256];
    gui->valueDisplays[0]->getDisplayText(text);
    EXPECT_STREQ(text, "150");
}

TEST_F(EditorTest, MeterReadsClearsAndFalls) {
    // Input L meter at (9, 51), 162 rows.
    fx->core.meters().inPeakL.store(1.0f);
    gui->idle(); // redraw: full scale
    EXPECT_EQ(gui->meters[0]->getUnlitRows(), 0);
    EXPECT_EQ(fx->core.meters().inPeakL.load(), 0.0f); // read and cleared
    EXPECT_EQ(offscreen::pixel(frame(), 12, 51 + 160), rgb({208, 23, 15}));
    gui->idle();
    EXPECT_EQ(gui->meters[0]->getUnlitRows(), 3); // int(0.02 * 162 + 0.5)
    for (int i = 2; i < 50; ++i)
        gui->idle();
    EXPECT_GT(gui->meters[0]->getUnlitRows(), 150);
    gui->idle(); // the 50th redraw of silence
    EXPECT_EQ(gui->meters[0]->getUnlitRows(), 162);
    // -60 dB lights nothing; the other meters read their own cells.
    fx->core.meters().outPeakR.store(0.001f);
    fx->core.meters().inPeakR.store(0.5f);
    gui->idle();
    EXPECT_EQ(gui->meters[3]->getUnlitRows(), 162);
    EXPECT_LT(gui->meters[1]->getUnlitRows(), 20);
    EXPECT_EQ(gui->meters[0]->getUnlitRows(), 162);
}

TEST_F(EditorTest, IndicatorFollowsTheOscillatorFlag) {
    for (uint8_t flag : {1, 0, 1}) {
        fx->core.meters().lfoPositive.store(flag);
        gui->idle();
        gui->idle();
        EXPECT_EQ(offscreen::pixel(frame(), 456, 176),
                  flag ? rgb(k27::colourLedOn) : rgb(k27::colourKhaki));
        // The corners of the 7 x 7 dot are left out.
        EXPECT_NE(offscreen::pixel(frame(), 453, 173), rgb(k27::colourLedOn));
    }
}

TEST_F(EditorTest, FavouriteCellColours) {
    // Factory bank with program 2 current: slot 1 selected, all slots filled.
    fx->setProgram(2);
    // Free slot 8 by renaming its program from the host side.
    fx->setProgram(50);
    fx->setProgramName(const_cast<char*>("  Zodiac 1"));
    fx->setProgram(2);
    gui->idle();
    auto cellFill = [&](int k) { return offscreen::pixel(frame(), 191 + 15 * k + 1, 6); };
    EXPECT_EQ(cellFill(0), rgb(k27::colourBrown));     // selected
    EXPECT_EQ(cellFill(1), rgb(k27::colourWhite));     // filled
    EXPECT_EQ(cellFill(7), rgb(k27::colourLightGrey)); // empty
    gui->favourites->setBlink(1);
    gui->idle();
    EXPECT_EQ(cellFill(0), rgb(k27::colourLightBlue));
    EXPECT_EQ(cellFill(1), rgb(k27::colourBlack));
    EXPECT_EQ(cellFill(7), rgb(k27::colourGreen));
    gui->favourites->setBlink(2); // draws as 0
    // An empty slot looks empty even when it is the selected one.
    gui->favourites->selected.store(8);
    gui->idle();
    EXPECT_EQ(cellFill(7), rgb(k27::colourLightGrey));
    EXPECT_EQ(cellFill(0), rgb(k27::colourWhite));
    // The digit of the empty cell is orange somewhere in the cell.
    bool orange = false;
    for (int y = 6; y < 18; ++y)
        for (int x = 191 + 105; x < 191 + 119; ++x) {
            const uint32_t p = offscreen::pixel(frame(), x, y);
            orange |= ((p >> 16) & 255) > 230 && ((p >> 8) & 255) > 100 && ((p >> 8) & 255) < 170 &&
                      (p & 255) < 60;
        }
    EXPECT_TRUE(orange);
}

TEST_F(EditorTest, FavouriteStripPositionsMapToCells) {
    // Factory slots: 2, 30, 39, 40, 49, 46, 19, 50.
    const struct {
        int dx;
        int program;
    } cases[] = {{14, 2}, {15, 30}, {4 * 15 + 5, 49}, {119, 50}};
    for (const auto& c : cases) {
        fx->setProgram(0);
        click(191 + c.dx, 12);
        EXPECT_EQ(fx->getProgram(), c.program) << "x = left + " << c.dx;
        EXPECT_EQ(gui->favourites->programOf[gui->favourites->selected.load() - 1].load(),
                  c.program);
    }
}

TEST_F(EditorTest, ProgramBoxShowsOneBasedNumbers) {
    for (int p : {0, 127}) {
        fx->setProgram(p);
        gui->idle();
        EXPECT_EQ(gui->programSelector->shownProgram.load(), p);
        EXPECT_EQ(gui->programSelector->getCurrent(), p);
    }
    // "128" is wider than "1": compare the brown extent in the box.
    auto inkWidth = [&]() {
        int left = 999, right = -1;
        for (int y = 5; y < 19; ++y)
            for (int x = 433; x < 433 + 32; ++x)
                if (offscreen::pixel(frame(), x, y) != 0xFFFFFFu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    const int wide = inkWidth();
    fx->setProgram(0);
    gui->idle();
    EXPECT_GT(wide, inkWidth() + 8);
}

TEST_F(EditorTest, AboutScreenOpensModallyFromTheLogo) {
    k27test::TraceLog log;
    click(232 + 27, 148 + 32);
    ASSERT_TRUE(gui->aboutScreen->isOpen());
    EXPECT_TRUE(log.has("-------------------------------------------"));
    EXPECT_EQ(frame()->getModalView(), gui->aboutScreen);
    // The version line in the lit colour, 34..64 px below the screen's top (8).
    int lit = 0;
    for (int y = 42; y < 72; ++y)
        for (int x = 290; x < 610; ++x)
            lit += offscreen::pixel(frame(), x, y) == rgb(k27::colourLedOn);
    EXPECT_GT(lit, 20);
    // While open nothing else takes clicks: a favourite cell does not select.
    clickCell(4);
    EXPECT_EQ(fx->getProgram(), 0);
    click(450, 100); // on the picture: closes
    EXPECT_FALSE(gui->aboutScreen->isOpen());
    EXPECT_EQ(frame()->getModalView(), nullptr);
}

} // namespace
