// A minimal plug-in module for the plug-in host's own tests. It exports only `main`, as older
// plug-ins do, refuses hosts older than 2.0, and reports what the host answered:
//  - the record's `version` holds canHostDo("openFileSelector") asked from the constructor;
//  - processReplacing writes audioMasterGetCurrentProcessLevel into outputs[0][0];
//  - effVendorSpecific(index 1) runs the host's file selector with the title "Pick" and copies
//    the chosen path into ptr; index 2 answers the process level.
#include "vst/audioeffectx.h"

#include <cstring>

namespace {

class FakeEffect : public AudioEffectX {
  public:
    explicit FakeEffect(audioMasterCallback host) : AudioEffectX(host, 1, 1) {
        char capability[] = "openFileSelector";
        cEffect.version = canHostDo(capability);
        setNumInputs(2);
        canProcessReplacing(true);
    }
    void processReplacing(float**, float** outputs, int32_t frames) override {
        if (frames > 0) outputs[0][0] = static_cast<float>(getCurrentProcessLevel());
    }
    intptr_t vendorSpecific(int32_t arg1, intptr_t, void* ptr, float) override {
        if (arg1 == 2) return getCurrentProcessLevel();
        if (arg1 != 1 || !ptr) return 0;
        char chosen[256] = {};
        VstFileSelect select{};
        select.command = kVstFileLoad;
        std::strcpy(select.title, "Pick");
        select.returnPath = chosen;
        select.sizeReturnPath = sizeof chosen;
        if (!openFileSelector(&select)) return 0;
        std::strcpy(static_cast<char*>(ptr), chosen);
        return 1;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect*
fakeMain(audioMasterCallback host) __asm__("main");
extern "C" AEffect* fakeMain(audioMasterCallback host) {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) < 2000) return nullptr;
    return (new FakeEffect(host))->getAeffect();
}
