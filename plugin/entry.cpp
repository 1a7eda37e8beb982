// The module's entry points. Hosts look up VSTPluginMain first and then main; older ones only
// main. Both names lead to the same function; the version script exports these two and nothing
// else. Kept out of k27_plugin_core so that test programs (which have a main of their own) can
// link the core.
#include "plugin/vst_effect.h"

#define K27_EXPORT __attribute__((visibility("default")))

extern "C" K27_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return createEffectInstance(audioMaster);
}

// C++ does not allow a function called main with this signature; give the symbol its name in
// the assembler instead.
extern "C" K27_EXPORT AEffect* k27LegacyMain(audioMasterCallback audioMaster) __asm__("main");
extern "C" AEffect* k27LegacyMain(audioMasterCallback audioMaster) {
    return createEffectInstance(audioMaster);
}
