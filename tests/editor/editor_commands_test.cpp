// The command entry: guards, unknown tags, typed values, keyboard focus, nudge.
#include <functional>
#include <limits>

#include "editor_fixture.h"

namespace {

using k27test::EditorTest;
using k27test::TraceLog;

// Puts text into the value entry of parameter i and reports it as the entry would.
void typeInto(EditorTest*, cegui* gui, vst_effect* fx, int i, const char* text) {
    // setText only changes the field; the kValueEntry + i tag is what makes the editor read it,
    // and the 0.0f sent with it is the same on every call.
    gui->valueEntries[i]->setText(text);
    fx->setParameter(cegui::kValueEntry + i, 0.0f);
}

TEST_F(EditorTest, UnknownTagsOnlyTrace) {
    // In normal mode each unknown tag, negative ones included, gives exactly one trace carrying
    // the tag in i.
    for (int tag : {22, 999, 1500, 2022, -5}) {
        TraceLog log;
        fx->setParameter(tag, 0.5f);
        const auto traces = log.take();
        ASSERT_EQ(traces.size(), 1u) << tag;
        EXPECT_EQ(traces[0].text, "cegui::setUIParameter(default) NOT AN OPTION");
        EXPECT_EQ(traces[0].i, tag);
    }
    // Out of normal mode they are not even traced.
    gui->setUIParameter(cegui::kSet);
    // Once kSet has armed the editor, an unknown tag is dropped without a trace.
    ASSERT_EQ(gui->mode, SetArmed);
    TraceLog log;
    gui->setUIParameter(22, 0.5f);
    EXPECT_FALSE(log.has("cegui::setUIParameter(default) NOT AN OPTION"));

    TraceLog other;
    EXPECT_EQ(gui->getEditItem(1999), nullptr);
    gui->setUIParameter(cegui::kAboutOff);
    gui->setUIParameter(cegui::kSetCancel);
    gui->setUIParameter(cegui::kName, 3.0f);
    const auto traces = other.take();
    // At least three traces, because kSetCancel may add its own between the second and the last.
    ASSERT_GE(traces.size(), 3u);
    EXPECT_EQ(traces[0].text, "cegui::getEditItem() OUT OF RANGE");
    EXPECT_EQ(traces[0].i, 1999);
    EXPECT_EQ(traces[1].text, "cegui::setUIParameter(kAboutOff) NOT AVAILABLE");
    EXPECT_EQ(traces.back().text, "cegui::cnameedit (NO OPTION)");
    EXPECT_FLOAT_EQ(traces.back().f, 3.0f);
}

TEST_F(EditorTest, GarbageCommandValuesSelectNothing) {
    fx->setProgram(7);
    // NaN, values far outside any index and infinity must leave the program, the mode, the focus
    // and the slots as they were.
    const float garbage[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                             std::numeric_limits<float>::infinity()};
    for (float v : garbage)
        for (int tag : {cegui::kFavourites, cegui::kProgram, cegui::kFile, cegui::kActivity,
                        cegui::kSetFocus}) {
            fx->setParameter(tag, v);
            EXPECT_EQ(fx->getProgram(), 7) << tag << " with " << v;
        }
    EXPECT_EQ(gui->mode, Normal);
    EXPECT_FALSE(gui->focusShown);
    EXPECT_EQ(slots(), (std::vector<int>{2, 30, 39, 40, 49, 46, 19, 50}));
}

// Typed text is read in the unit the field shows: for parameter 0, 150 becomes 0.75 and 100
// becomes 0.5, 250 is clipped to 1, and text that does not parse gives 0.
TEST_F(EditorTest, TypedValuesAreReadInTheShownUnit) {
    const struct {
        int param;
        const char* text;
        float normalized;
    } cases[] = {
        {0, "150ms", 0.75f}, {0, "100", 0.5f}, {0, "x", 0.0f},     {0, "250", 1.0f},
        {10, "  -3", 0.5f},  {10, "x", 0.0f},  {10, "-7", 1.0f},   {9, "20000", 1.0f},
        {9, "5", 0.0f},      {8, "1", 0.5f},   {8, "1e1s", 0.75f}, {20, "-24", 0.0f},
    };
    for (const auto& c : cases) {
        fx->setParameter(c.param, 0.3f);
        host.clearRequests();
        typeInto(this, gui, fx, c.param, c.text);
        EXPECT_NEAR(fx->getParameter(c.param), c.normalized, 1e-5)
            << "parameter " << c.param << " typed \"" << c.text << '"';
        // The host hears of every change, once.
        EXPECT_EQ(host.countRequests(audioMasterAutomate), c.normalized == 0.3f ? 0u : 1u);
    }
    // An empty entry changes nothing.
    fx->setParameter(0, 0.3f);
    // Empty text leaves the value at 0.3 rather than reading as 0.
    typeInto(this, gui, fx, 0, "");
    EXPECT_FLOAT_EQ(fx->getParameter(0), 0.3f);
}

TEST_F(EditorTest, FocusMovesThroughTheNavigationTable) {
    TraceLog log;
    // Before the focus is shown moves are ignored.
    gui->setUIParameter(cegui::kSetFocus, 1.0f);
    EXPECT_EQ(gui->focusIndex, 0);
    // The value -1 toggles whether the focus is shown, with one trace each time, and moves made
    // while it is hidden leave the index alone. The other values step through the navigation
    // table, and from index 20 the value 0 leads to 17.
    const struct {
        float value;
        int index;
        bool shown;
    } steps[] = {
        {-1.0f, 0, true}, {1.0f, 2, true},  {3.0f, 4, true},  {0.0f, 3, true},    {2.5f, 1, true},
        {3.5f, 1, true},  {-0.5f, 1, true}, {0.0f, 21, true}, {1.0f, 1, true},    {2.0f, 0, true},
        {0.0f, 20, true}, {3.0f, 0, true},  {2.0f, 20, true}, {-1.0f, 20, false}, {1.0f, 20, false},
    };
    for (const auto& s : steps) {
        gui->setUIParameter(cegui::kSetFocus, s.value);
        EXPECT_EQ(gui->focusIndex, s.index) << "after " << s.value;
        EXPECT_EQ(gui->focusShown, s.shown) << "after " << s.value;
    }
    const auto traces = log.take();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].text, "cegui::setUIParameter(kSetFocus) -1.f we're FOCUSSED at 0");
    EXPECT_EQ(traces[1].text, "cegui::setUIParameter(kSetFocus) -1.f we're NOT FOCUSSED at 20");
    // The marker: the focused entry in state 1 holding its field's text.
    gui->setUIParameter(cegui::kSetFocus, -1.0f);
    // The focused entry in state 1 is the marker; moving on resets the old entry to state 0.
    EXPECT_EQ(gui->valueEntries[20]->getState(), 1);
    char shown[256], entry[256];
    gui->valueDisplays[20]->getDisplayText(shown);
    gui->valueEntries[20]->getText(entry);
    EXPECT_STREQ(entry, shown);
    gui->setUIParameter(cegui::kSetFocus, 0.0f);
    EXPECT_EQ(gui->valueEntries[20]->getState(), 0);
    EXPECT_EQ(gui->valueEntries[17]->getState(), 1);
}

TEST_F(EditorTest, NudgeMovesTheFocusedParameter) {
    fx->setParameter(0, 0.5f);
    // Without a shown focus the nudge has no parameter to move.
    fx->setParameter(cegui::kNudge, 5.0f); // no focus shown: nothing
    EXPECT_FLOAT_EQ(fx->getParameter(0), 0.5f);
    fx->setParameter(cegui::kSetFocus, -1.0f);
    fx->setParameter(cegui::kNudge, 5.0f);
    // A nudge of 5 moved 0.5 to 0.55, that is 0.01 per unit; -100 would go far below 0 and is
    // clipped there.
    EXPECT_NEAR(fx->getParameter(0), 0.55f, 1e-6);
    fx->setParameter(cegui::kNudge, -100.0f); // clipped by the effect
    EXPECT_FLOAT_EQ(fx->getParameter(0), 0.0f);
}

// The focus marker shows its field's text as it is now, however the value changed.
TEST_F(EditorTest, TheFocusMarkerFollowsTheValue) {
    const ParamId focused = ParamId::PreDelay;
    const int i = paramIndex(focused);
    fx->setParameter(cegui::kSetFocus, -1.0f);
    ASSERT_TRUE(gui->focusShown);
    // Showing the focus lands it on PreDelay, which the loop below depends on.
    ASSERT_EQ(gui->focusIndex, i);
    const struct {
        const char* how;
        std::function<void()> change;
    } changes[] = {
        {"nudge", [&] { fx->setParameter(cegui::kNudge, 7.0f); }},
        {"host value", [&] { fx->setParameter(i, 0.9f); }},
        {"program change", [&] { fx->setProgram(17); }},
    };
    for (const auto& c : changes) {
        c.change();
        // Each change is followed by idle() before the marker's text is compared with the field's.
        gui->idle();
        char shown[256], entry[256];
        gui->valueDisplays[i]->getDisplayText(shown);
        gui->valueEntries[i]->getText(entry);
        EXPECT_STREQ(entry, shown) << c.how;
        EXPECT_EQ(gui->valueEntries[i]->getState(), 1) << c.how;
    }
}

// Committing a field as it opened (its text is the value rounded) leaves the value exactly as it
// was, and the host hears nothing.
TEST_F(EditorTest, AnUnchangedCommitChangesNothing) {
    const int i = paramIndex(ParamId::Decay);
    // The display rounds 0.541738, so typing the shown text back would give a different value
    // unless the unchanged commit is spotted.
    fx->setParameter(i, 0.541738f);
    char shown[256];
    gui->valueDisplays[i]->getDisplayText(shown);
    host.clearRequests();
    typeInto(this, gui, fx, i, shown);
    EXPECT_EQ(fx->getParameter(i), 0.541738f);
    EXPECT_EQ(host.countRequests(audioMasterAutomate), 0u);
    // A changed text still applies.
    typeInto(this, gui, fx, i, "2");
    EXPECT_NE(fx->getParameter(i), 0.541738f);
    EXPECT_EQ(host.countRequests(audioMasterAutomate), 1u);
}

} // namespace
