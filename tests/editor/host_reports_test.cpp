// Every value change the host did not make is reported to it: as a gesture (begin edit,
// automate, end edit) when a person made it in the editor, as plain automation requests when
// the host's own program change or session restore made it; never for a value the host set.
#include "editor_fixture.h"

#include "core/factory_bank.h"

#include <functional>

namespace {

using k27test::EditorTest;

struct Report {
    int32_t opcode;
    int32_t index;
    float value;
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{" << r.opcode << ", " << r.index << ", " << r.value << "}";
}

class HostReportTest : public EditorTest {
  protected:
    std::vector<Report> reports() {
        std::vector<Report> out;
        for (const auto& r : host.requests())
            if (r.opcode == audioMasterAutomate || r.opcode == audioMasterBeginEdit ||
                r.opcode == audioMasterEndEdit)
                out.push_back({r.opcode, r.index, r.opcode == audioMasterAutomate ? r.opt : 0.0f});
        return out;
    }
    // What the host must have heard for the values that differ between two sets.
    static std::vector<Report> expected(const vst_effect::ValueSet& before,
                                        const vst_effect::ValueSet& after, bool gesture) {
        std::vector<Report> out;
        for (int32_t i = 0; i < kNumParams; ++i) {
            if (before[i] == after[i]) continue;
            if (gesture) out.push_back({audioMasterBeginEdit, i, 0.0f});
            out.push_back({audioMasterAutomate, i, after[i]});
            if (gesture) out.push_back({audioMasterEndEdit, i, 0.0f});
        }
        return out;
    }
    void typeValue(int i, const char* text) {
        gui->valueEntries[i]->setText(text);
        fx->setParameter(cegui::kValueEntry + i, 0.0f);
    }
    // An edit the host makes itself, which it is not told about again.
    void hostEdits() { host.setParameter(8, 0.9f); }
};

TEST_F(HostReportTest, ChangesTheHostDidNotMakeAreReported) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> act;
        bool gesture;
    };
    const Case cases[] = {
        {"a typed value", nullptr, [this] { typeValue(8, "3.5"); }, true},
        {"a nudge", [this] { gui->setUIParameter(cegui::kSetFocus, -1.0f); },
         [this] { fx->setParameter(cegui::kNudge, 1.0f); }, true},
        {"a favourite", nullptr, [this] { clickCell(1); }, true},
        {"the program pop-up", nullptr, [this] { fx->setParameter(cegui::kProgram, 29.0f); }, true},
        {"the default bank loaded", [this] { hostEdits(); },
         [this] { fx->setParameter(cegui::kFile, 7.0f); }, true},
        {"factory programs restored", [this] { hostEdits(); },
         [this] { fx->setParameter(cegui::kFile, 9.0f); }, true},
        {"the host's own program change", nullptr, [this] { host.setProgram(30); }, false},
    };
    for (const Case& c : cases) {
        host.setProgram(0);
        if (c.prepare) c.prepare();
        gui->idle();
        const vst_effect::ValueSet before = fx->currentValues();
        host.clearRequests();
        c.act();
        gui->idle();
        const vst_effect::ValueSet after = fx->currentValues();
        EXPECT_NE(before, after) << c.what << ": the case changes nothing";
        EXPECT_EQ(reports(), expected(before, after, c.gesture)) << c.what;
    }
}

TEST_F(HostReportTest, ValuesTheHostSetAreNotEchoed) {
    host.clearRequests();
    host.setParameter(3, 0.25f);
    host.setParameter(20, 0.5f);
    gui->idle();
    EXPECT_TRUE(reports().empty());
    // The same program again changes no value: nothing to report.
    host.setProgram(fx->getProgram());
    EXPECT_TRUE(reports().empty());
}

TEST_F(HostReportTest, AProgramChangeOnTheAudioThreadIsReportedAtTheNextIdle) {
    float silence[64] = {}, out[2][64];
    float* in[2] = {silence, silence};
    float* outs[2] = {out[0], out[1]};
    host.processReplacing(in, outs, 64); // this thread is the audio thread now
    const vst_effect::ValueSet before = fx->currentValues();
    host.clearRequests();
    host.setProgram(40);
    EXPECT_TRUE(reports().empty());
    host.editIdle();
    EXPECT_EQ(reports(), expected(before, fx->currentValues(), false));
}

} // namespace
