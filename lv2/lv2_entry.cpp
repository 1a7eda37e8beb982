// The module's one export: hosts find the plug-in through lv2_descriptor.
#include "lv2/lv2_face.h"

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? k27::lv2::descriptor() : nullptr;
}
