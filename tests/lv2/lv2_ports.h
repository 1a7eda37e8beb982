// How the LV2 tests wire an instance: the four audio ports and the parameter ports.
#pragma once

#include <cstdint>

#include "core/factory_bank.h"
#include "lv2/port_map.h"

namespace k27test {

// Sets the parameter ports in `ports` (indexed by port) to factory program `program`'s values, in
// port units, and connects them and the audio ports (in L, in R, out L, out R from `audio`)
// through connect(port, data). The atom ports are the caller's.
template <class Connect>
void connectAudioAndControls(Connect connect, float* const (&audio)[4], float* ports, int program) {
    using namespace k27::lv2;
    const PortMap portMap;
    for (int32_t i = 0; i < kParamCount; ++i)
        ports[kFirstControl + i] = portMap.portValue(i, FactoryBank[program].values[i]);
    for (uint32_t p = 0; p < kControlIn; ++p)
        connect(p, p < kFirstControl ? audio[p] : &ports[p]);
}

} // namespace k27test
