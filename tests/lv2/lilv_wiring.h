// A lilv instance of the plug-in wired as the LV2 tests run it.
#pragma once

#include <lilv/lilv.h>
#include <lv2/state/state.h>

#include <cstdint>
#include <vector>

#include "lv2_ports.h"

namespace k27test {

// Connects the audio ports to `audio`, the parameter ports to `ports` (set to factory program 0),
// the control and notify atom ports to their buffers, and activates the instance.
inline void wireAndActivate(LilvInstance* instance, float (&audio)[4][64], float* ports,
                            void* control, void* notify) {
    using namespace k27::lv2;
    connectAudioAndControls(
        [&](uint32_t p, float* data) { lilv_instance_connect_port(instance, p, data); },
        {audio[0], audio[1], audio[2], audio[3]}, ports, 0);
    lilv_instance_connect_port(instance, kControlIn, control);
    lilv_instance_connect_port(instance, kNotifyOut, notify);
    lilv_instance_activate(instance);
}

// What the instance's state interface saves (its one property's bytes); empty on failure.
inline std::vector<uint8_t> savedState(LilvInstance* instance) {
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    std::vector<uint8_t> blob;
    auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t,
                    uint32_t) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        static_cast<std::vector<uint8_t>*>(h)->assign(bytes, bytes + size);
        return LV2_STATE_SUCCESS;
    };
    if (state == nullptr || state->save(lilv_instance_get_handle(instance), store, &blob, 0,
                                        nullptr) != LV2_STATE_SUCCESS)
        blob.clear();
    return blob;
}

} // namespace k27test
