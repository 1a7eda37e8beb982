// AudioEffectX: AudioEffect plus the VST 2.x requests and host services.
#pragma once

#include "vst/audioeffect.h"

class AudioEffectX : public AudioEffect {
  public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;

    // ---- requests from the host ----
    // Events belong to the next audio call; nonzero when taken.
    virtual int32_t processEvents(VstEvents* events) {
        (void)events;
        return 0;
    }
    virtual bool canParameterBeAutomated(int32_t index) {
        (void)index;
        return true;
    }
    virtual bool string2parameter(int32_t index, char* text) {
        (void)index, (void)text;
        return false;
    }
    // The host's category travels in `value`; it arrives here first, as it always has.
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) {
        (void)category, (void)index, (void)text;
        return false;
    }
    virtual bool copyProgram(int32_t destination) {
        (void)destination;
        return false;
    }
    virtual int32_t getPlugCategory() { return kPlugCategUnknown; }
    // Records both; nonzero answer to the host.
    virtual void setBlockSizeAndSampleRate(int32_t frames, float rate) {
        blockSize = frames;
        sampleRate = rate;
    }
    virtual bool setBypass(bool onOff) {
        (void)onOff;
        return false;
    }
    virtual bool getEffectName(char* name) {
        (void)name;
        return false;
    }
    virtual bool getVendorString(char* text) {
        (void)text;
        return false;
    }
    virtual bool getProductString(char* text) {
        (void)text;
        return false;
    }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t arg1, intptr_t arg2, void* ptr, float value) {
        (void)arg1, (void)arg2, (void)ptr, (void)value;
        return 0;
    }
    // 1 yes, -1 no, 0 don't know.
    virtual int32_t canDo(char* text) {
        (void)text;
        return 0;
    }
    virtual int32_t getGetTailSize() { return 0; }
    // True when the plug-in needs the keyboard. The request answers the inverse (1.0 heritage).
    virtual bool keysRequired() { return false; }
    virtual int32_t getVstVersion() { return 2300; }
    virtual int32_t hasMidiProgramsChanged(int32_t channel) {
        (void)channel;
        return 0;
    }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }

    // ---- host services ----
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    // Asks the host for MIDI events (audioMasterWantMidi).
    virtual void wantEvents(int32_t filter = 1);
    // 1 when the host's answer is nonzero (so a host's -1 also reads as yes), else 0.
    virtual int32_t canHostDo(char* text);
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual int32_t getHostVendorVersion();
    // The host re-reads ins/outs/latency; then names, values and programs.
    virtual bool ioChanged();
    virtual bool updateDisplay();
    virtual bool sizeWindow(int32_t width, int32_t height);
    virtual bool openFileSelector(VstFileSelect* select);
    virtual bool closeFileSelector(VstFileSelect* select);
    virtual int32_t getCurrentProcessLevel();
};
