/*
 * Implements the plug-in side of the VST 2 record. The constructor fills the AEffect the host
 * reads and points its function slots at static trampolines, which recover the object from the
 * record's object field and call the matching virtual. Host requests enter through
 * dispatchEffClass, and dispatcher's opcode switch routes them to overridable operations; unknown
 * opcodes answer 0. Calls toward the host go through callHost. An editor attaches itself from its
 * own constructor, and the AudioEffect destructor deletes it.
 */
#include "vst/audioeffect.h"
#include "vst/aeffeditor.h"

#include <climits>
#include <cstring>

AEffEditor::AEffEditor(AudioEffect* owner) : effect(owner) {
    // Attaching here means that constructing a derived editor is enough to set effFlagsHasEditor;
    // a null owner attaches nothing.
    if (effect) effect->setEditor(this);
}

AudioEffect::AudioEffect(audioMasterCallback host, int32_t programs, int32_t params)
    : audioMaster(host), numPrograms(programs), numParams(params) {
    // Zeroing first leaves every field not set below, such as flags and initialDelay, at 0, so the
    // flag bits start clear before setEditor or the set-up calls add them.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = K27_FOURCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
}

AudioEffect::~AudioEffect() {
    // setEditor only overwrites the pointer, so this deletes just the editor attached last.
    delete editor;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    // With no callback every host service reads 0, and getMasterVersion then falls back to 1.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    // The value is applied before the host is told, so a host that reads the parameter back during
    // audioMasterAutomate gets what setParameter stored.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffect::beginEdit(int32_t index) {
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(int32_t index) {
    return callHost(audioMasterEndEdit, index) != 0;
}

int32_t AudioEffect::getMasterVersion() {
    const intptr_t version = callHost(audioMasterVersion);
    return version ? static_cast<int32_t>(version) : 1;
}

int32_t AudioEffect::getCurrentUniqueId() {
    return static_cast<int32_t>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() {
    callHost(audioMasterIdle);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // Numbers beyond the bank are not passed on; a value beyond 32 bits is no number we know.
        if (value < numPrograms && value >= INT32_MIN) setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text) getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text) getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text) getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text) getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // ptr is where the host wants the rectangle pointer stored; the reply is 1 only when
        // getRect reports success.
        if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effIdentify:
        return kEffectIdentify;
    case effGetChunk:
        // A nonzero index asks for one program rather than the whole bank; the returned byte count
        // is the reply.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return ptr ? setChunk(ptr, static_cast<int32_t>(value), index != 0) : 0;
    default:
        return 0;
    }
}

intptr_t AudioEffect::dispatchEffClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                       void* ptr, float opt) {
    auto* self = static_cast<AudioEffect*>(e->object);
    // On effClose the object runs close() through the full virtual dispatcher and is then deleted,
    // taking its editor with it, so the fixed reply 1 comes from here and not from the object.
    if (opcode == effClose) {
        self->dispatcher(opcode, index, value, ptr, opt);
        delete self; // the record is invalid from here on
        return 1;
    }
    return self->dispatcher(opcode, index, value, ptr, opt);
}

float AudioEffect::getParameterClass(AEffect* e, int32_t index) {
    return static_cast<AudioEffect*>(e->object)->getParameter(index);
}

void AudioEffect::setParameterClass(AEffect* e, int32_t index, float value) {
    static_cast<AudioEffect*>(e->object)->setParameter(index, value);
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) {
    static_cast<AudioEffect*>(e->object)->process(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs,
                                        int32_t sampleFrames) {
    static_cast<AudioEffect*>(e->object)->processReplacing(inputs, outputs, sampleFrames);
}
