// The interface layer's dispatcher: which virtual operation each host request reaches, and the
// base behaviours plug-ins rely on. (The record layout itself is pinned by vst/aeffect.h's
// static assertions.)
#include "vst/aeffeditor.h"
#include "vst/audioeffectx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One record per host callback, keeping only the arguments the tests inspect; the effect record
// and pointer argument are dropped.
struct Call {
    int32_t opcode, index;
    intptr_t value;
    float opt;
};
// Shared by every ProbeEffect in this file, since all of them are built on recordingHost; a test
// that reads it clears it first so earlier callbacks don't leak in.
std::vector<Call> hostCalls;
// The value recordingHost returns for every request; a test that changes it sets it back to 0 so
// later host services see a zero answer.
intptr_t hostAnswer = 0;

intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    hostCalls.push_back({opcode, index, value, opt});
    return hostAnswer;
}

// Logs which virtual operation the dispatcher reached.
struct ProbeEffect : AudioEffectX {
    // The effSetProgram cases rely on this bank of 128 programs: 127 reaches setProgram and 128
    // does not.
    explicit ProbeEffect(bool* destroyed = nullptr)
        : AudioEffectX(recordingHost, 128, 22), destroyed(destroyed) {}
    // Setting the flag lets the effClose test observe that the dispatcher deleted the object.
    ~ProbeEffect() override {
        if (destroyed) *destroyed = true;
    }
    std::string log;
    bool keys = false;
    bool* destroyed;
    // Each operation appends its name and a semicolon, so a case compares the whole sequence at
    // once, e.g. "open;" or "" when nothing was reached.
    void note(const std::string& s) { log += s + ";"; }

    void open() override { note("open"); }
    void close() override { note("close"); }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }
    void setProgram(int32_t p) override { note("setProgram " + std::to_string(p)); }
    void getParameterName(int32_t i, char* t) override {
        note("name " + std::to_string(i));
        // Writing "x" shows the dispatcher handed the host's buffer through unchanged.
        t[0] = 'x', t[1] = 0;
    }
    void setParameter(int32_t i, float) override { note("set " + std::to_string(i)); }
    bool getProgramNameIndexed(int32_t category, int32_t index, char*) override {
        note("indexed " + std::to_string(category) + "," + std::to_string(index));
        return true;
    }
    // The dispatcher answers effKeysRequired with the inverse of this value: keys false gives 1,
    // true gives 0.
    bool keysRequired() override { return keys; }
};

struct ProbeEditor : AEffEditor {
    // destroyed must not be null, because the destructor writes through it unconditionally.
    ProbeEditor(AudioEffect* e, bool* destroyed) : AEffEditor(e), destroyed(destroyed) {}
    ~ProbeEditor() override { *destroyed = true; }
    // Initialized in member order, so bottom is 223 and right is 901, the values the attach test
    // reads back through effEditGetRect.
    ERect rect{0, 0, 223, 901};
    std::string log;
    bool* destroyed;
    // Hands out a pointer to its own member, which stays valid only as long as the editor lives.
    bool getRect(ERect** r) override {
        *r = &rect;
        return true;
    }
    bool open(void* window) override {
        // The window pointer is logged as an integer, so passing 42 yields "open 42;".
        log += "open " + std::to_string(reinterpret_cast<uintptr_t>(window)) + ";";
        return true;
    }
    void close() override { log += "close;"; }
    void idle() override { log += "idle;"; }
    int32_t onKeyDown(VstKeyCode& key) override {
        // Logs the character and virtual key; effEditKeyDown with index 'a' and value 3 gives "key
        // 97/3;".
        log += "key " + std::to_string(key.character) + "/" + std::to_string(key.virt) + ";";
        return 1;
    }
};

// Goes through the record's dispatcher pointer, as a host would, rather than calling the effect's
// methods directly.
intptr_t dispatch(AudioEffect& e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f) {
    AEffect* record = e.getAeffect();
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

TEST(VstBaseDispatch, RequestsReachTheirOperations) {
    struct Case {
        int32_t opcode, index;
        intptr_t value;
        intptr_t answer;
        std::string reached;
        bool withText = false; // pass a text buffer (else a null pointer)
    };
    const Case cases[] = {
        {effOpen, 0, 0, 0, "open;"},
        {effMainsChanged, 0, 1, 0, "resume;"},
        {effMainsChanged, 0, 0, 0, "suspend;"},
        {effSetProgram, 0, 127, 0, "setProgram 127;"},
        {effSetProgram, 0, 128, 0, ""}, // numbers beyond the bank are not passed on
        {effGetProgramNameIndexed, 5, -1, 1, "indexed -1,5;", true}, // (category = value, index)
        {effIdentify, 0, 0, 0x4E764566, ""},
        {effGetVstVersion, 0, 0, 2300, ""},
        {effGetParamName, 3, 0, 0, ""},          // null text pointer: never written
        {effGetProgramNameIndexed, 5, 0, 0, ""}, // null text pointer
        {effCanDo, 0, 0, 0, ""},                 // null capability text
        {effGetVu, 0, 0, 0, ""},                 // deprecated, unknown to us
        {9999, 7, 7, 0, ""},                     // not an opcode
        {effEditGetRect, 0, 0, 0, ""},           // no editor attached
        {effEditOpen, 0, 0, 0, ""},
    };
    // A fresh effect for each case keeps the log limited to that single request.
    for (const Case& c : cases) {
        ProbeEffect effect;
        char text[256] = {};
        EXPECT_EQ(dispatch(effect, c.opcode, c.index, c.value, c.withText ? text : nullptr),
                  c.answer)
            << "opcode " << c.opcode;
        EXPECT_EQ(effect.log, c.reached) << "opcode " << c.opcode;
    }
}

TEST(VstBaseDispatch, StringRequestsAndKeysRequiredInversion) {
    ProbeEffect effect;
    char text[64] = {};
    dispatch(effect, effGetParamName, 4, 0, text);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(effect.log, "name 4;");

    effect.keys = false;
    EXPECT_EQ(dispatch(effect, effKeysRequired), 1);
    effect.keys = true;
    EXPECT_EQ(dispatch(effect, effKeysRequired), 0);
}

TEST(VstBaseDispatch, CloseRunsCloseThenDeletesTheObject) {
    bool destroyed = false;
    // Allocated with new and never deleted here, because effClose deletes the object itself.
    auto* effect = new ProbeEffect(&destroyed);
    AEffect* record = effect->getAeffect();
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(destroyed);
}

TEST(VstBaseDispatch, EditorAttachesAndReceivesEditorRequests) {
    bool editorDestroyed = false;
    {
        // The inner scope ends the effect's life, so the editor's deletion can be checked after
        // the closing brace.
        ProbeEffect effect;
        EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
        // Constructing the editor with the effect attaches it and sets the has-editor flag, which
        // was clear just before.
        auto* editor = new ProbeEditor(&effect, &editorDestroyed);
        EXPECT_EQ(effect.getEditor(), editor);
        EXPECT_NE(effect.getAeffect()->flags & effFlagsHasEditor, 0);

        ERect* rect = nullptr;
        EXPECT_EQ(dispatch(effect, effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right, 901);
        EXPECT_EQ(rect->bottom, 223);
        EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{42})), 1);
        dispatch(effect, effEditIdle);
        EXPECT_EQ(dispatch(effect, effEditKeyDown, 'a', 3, nullptr, 0.0f), 1);
        dispatch(effect, effEditClose);
        EXPECT_EQ(editor->log, "open 42;idle;key 97/3;close;");
        EXPECT_FALSE(editorDestroyed);
    }
    EXPECT_TRUE(editorDestroyed); // the effect's destructor deletes its editor
}

TEST(VstBaseBehaviour, RatesOnlyRecordAndCombinedRequestAnswersOne) {
    ProbeEffect effect;
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(effect, effSetBlockSize, 0, 256);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);
    EXPECT_EQ(effect.getBlockSize(), 256);
    // The combined request carries the block size in value and the rate in opt, and unlike the
    // separate requests it answers 1.
    EXPECT_EQ(dispatch(effect, effSetBlockSizeAndSampleRate, 0, 64, nullptr, 96000.0f), 1);
    EXPECT_EQ(effect.getSampleRate(), 96000.0f);
    EXPECT_EQ(effect.getBlockSize(), 64);
    // An empty log shows the rate and block-size requests never reach suspend or resume.
    EXPECT_EQ(effect.log, "");
}

TEST(VstBaseBehaviour, HostServicesSendTheirRequests) {
    ProbeEffect effect;
    hostCalls.clear();
    // The log and the host record together pin the order: the effect's own setParameter runs
    // before audioMasterAutomate is sent.
    effect.setParameterAutomated(5, 0.25f);
    EXPECT_EQ(effect.log, "set 5;"); // setParameter first ...
    ASSERT_EQ(hostCalls.size(), 1u); // ... then the host is told
    EXPECT_EQ(hostCalls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(hostCalls[0].index, 5);
    EXPECT_EQ(hostCalls[0].opt, 0.25f);

    hostCalls.clear();
    effect.beginEdit(7);
    effect.endEdit(7);
    effect.ioChanged();
    effect.updateDisplay();
    effect.wantEvents(1);
    std::vector<int32_t> opcodes;
    for (const Call& c : hostCalls)
        opcodes.push_back(c.opcode);
    EXPECT_EQ(opcodes,
              (std::vector<int32_t>{audioMasterBeginEdit, audioMasterEndEdit, audioMasterIOChanged,
                                    audioMasterUpdateDisplay, audioMasterWantMidi}));
    // beginEdit passes its parameter in index, and wantEvents passes its argument in value.
    EXPECT_EQ(hostCalls[0].index, 7);
    EXPECT_EQ(hostCalls[4].value, 1);
}

TEST(VstBaseBehaviour, CanHostDoReadsAnyNonzeroAnswerAsYes) {
    ProbeEffect effect;
    char capability[] = "openFileSelector";
    // Each pair is the host's answer and the expected result; -1 and 2 count as yes just like 1.
    for (auto [answer, expected] : {std::pair{1, 1}, {-1, 1}, {0, 0}, {2, 1}}) {
        hostAnswer = answer;
        EXPECT_EQ(effect.canHostDo(capability), expected) << "host answered " << answer;
    }
    hostAnswer = 0;
}

TEST(VstBaseBehaviour, FlagsFollowTheSetupCalls) {
    ProbeEffect effect;
    effect.canMono(true);
    effect.canProcessReplacing(true);
    EXPECT_EQ(effect.getAeffect()->flags, effFlagsCanMono | effFlagsCanReplacing);
    effect.canMono(false);
    EXPECT_EQ(effect.getAeffect()->flags, effFlagsCanReplacing);
    effect.setUniqueID(K27_FOURCC('W', 'q', '5', 'k'));
    // The four characters pack with the first in the high byte: 0x57, 0x71, 0x35, 0x6B give
    // 0x5771356B, which is 1467037035.
    EXPECT_EQ(effect.getAeffect()->uniqueID, 1467037035);
    // The record points back at its owning effect, which is how the dispatcher finds the object to
    // call.
    EXPECT_EQ(effect.getAeffect()->object, &effect);
}

} // namespace
