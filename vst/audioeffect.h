// AudioEffect: the plug-in side of the VST 2 record.
//
// Owns the AEffect record the host sees, routes the host's dispatcher requests to virtual
// operations, and wraps the host callback. A plug-in derives from AudioEffectX (which adds the
// 2.x requests) and overrides what it needs; every request not overridden keeps the behaviour
// below. Requests the layer does not know answer 0; a null string pointer is never written.
//
// Lifetime: the host's effClose runs close() and then deletes the object; the destructor deletes
// the attached editor.
#pragma once

#include "vst/aeffect.h"

#include <cstdint>

class AEffEditor;

class AudioEffect {
  public:
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }

    // Routes one host request; overridden by AudioEffectX for the 2.x opcodes.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

    // ---- requests from the host ----
    virtual void open() {}
    virtual void close() {}
    // The dispatcher passes on only numbers below numPrograms.
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgramName(char* name) { (void)name; }
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(int32_t index, char* label) { (void)index, (void)label; }
    virtual void getParameterDisplay(int32_t index, char* text) { (void)index, (void)text; }
    virtual void getParameterName(int32_t index, char* text) { (void)index, (void)text; }
    // Both only record the value; the plug-in decides when to rebuild.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t frames) { blockSize = frames; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setParameter(int32_t index, float value) { (void)index, (void)value; }
    virtual float getParameter(int32_t index) {
        (void)index;
        return 0.0f;
    }
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames) {
        (void)inputs, (void)outputs, (void)sampleFrames;
    }
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
        (void)inputs, (void)outputs, (void)sampleFrames;
    }
    virtual int32_t getChunk(void** data, bool isPreset) {
        (void)data, (void)isPreset;
        return 0;
    }
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset) {
        (void)data, (void)byteSize, (void)isPreset;
        return 0;
    }

    // setParameter, then audioMasterAutomate so the host records the change.
    virtual void setParameterAutomated(int32_t index, float value);
    // A user gesture on a parameter starts / ends (audioMasterBeginEdit / EndEdit).
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);

    // ---- set-up of the record ----
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    // Attaches the editor (null detaches); the has-editor flag follows.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // ---- host callback ----
    // The host's VST version, 1 when the host has no callback or answers 0.
    virtual int32_t getMasterVersion();
    virtual int32_t getCurrentUniqueId();
    virtual void masterIdle();

  protected:
    void setFlag(int32_t flag, bool state) {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    float sampleRate = 44100.0f;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    int32_t blockSize = 1024;
    AEffect cEffect;

  private:
    static intptr_t dispatchEffClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                     void* ptr, float opt);
    static float getParameterClass(AEffect* e, int32_t index);
    static void setParameterClass(AEffect* e, int32_t index, float value);
    static void processClass(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs,
                                      int32_t sampleFrames);
};
