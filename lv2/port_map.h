// The LV2 face's ports: their order, symbols and units, and the mapping between a control port's
// value (in display units: ms, m, s, Hz, dB or a plain number) and the engine's normalized value.
//
// One parameter table drives everything: a port's range is the display value of normalized 0 and
// 1, a port value goes to the engine through the clip and the table's inverse curve
// (normalizedFromDisplay), and the bundle generator writes defaults and preset values chosen so
// that this inverse gives back the program's normalized value. The DSP binary, the generator and
// the tests all use this one mapping.
#pragma once

#include "engine/param_table.h"

#include <cstdint>

namespace k27::lv2 {

inline constexpr const char* kPluginUri = "https://brackwater.example/plugins/k27-reverb";
// The editor's X11 UI (K27_lv2ui.so).
inline constexpr const char* kUiUri = "https://brackwater.example/plugins/k27-reverb#ui";
// The state property that carries the bank (an atom:Chunk holding the core's state blob).
inline constexpr const char* kBankUri = "https://brackwater.example/plugins/k27-reverb#bank";

// Port indices.
inline constexpr uint32_t kInL = 0;
inline constexpr uint32_t kInR = 1;
inline constexpr uint32_t kOutL = 2;
inline constexpr uint32_t kOutR = 3;
inline constexpr uint32_t kFirstControl = 4; // the 22 parameters, in table order
inline constexpr uint32_t kFirstMeter = kFirstControl + kParamCount;
enum Meter : uint32_t { InPeakL, InPeakR, OutPeakL, OutPeakR, ModLight, kMeterCount };
// The atom port pair of the program bar (see messages.h): requests in, notices out. Both may be
// left unconnected.
inline constexpr uint32_t kControlIn = kFirstMeter + kMeterCount;
inline constexpr uint32_t kNotifyOut = kControlIn + 1;
inline constexpr uint32_t kPortCount = kNotifyOut + 1;
// What each atom port asks of the host's buffer, in bytes.
inline constexpr uint32_t kAtomBufferSize = 16384;

struct AudioPortInfo {
    const char* symbol;
    const char* name;
    bool output;
};
extern const AudioPortInfo kAudioPorts[4];

struct ControlPortInfo {
    const char* symbol;
    const char* unit; // local name in the units vocabulary ("ms", "hz", ...), null: a plain number
};
extern const ControlPortInfo kControlPorts[kParamCount];

struct MeterPortInfo {
    const char* symbol;
    const char* name;
    bool toggled; // an on/off light rather than a level
};
extern const MeterPortInfo kMeterPorts[kMeterCount];

struct PortRange {
    float minimum;
    float maximum;
    bool logarithmic; // the curve is exponential-like over a range of one sign
};

class PortMap {
  public:
    PortMap();

    const ParamRecord* table() const { return params; }
    const PortRange& range(int32_t index) const { return ranges[index]; }

    // The display value of normalized v for parameter `index` (what the editor shows).
    float display(int32_t index, float v) const;
    // A port value for parameter `index` to the engine's normalized value: clipped to the port's
    // range (NaN gives the minimum, infinities the nearer end), through the inverse curve, and
    // the result clipped to 0..1.
    float normalized(int32_t index, float portValue) const;
    // A port value clipped to the port's range as normalized() clips it.
    float clipped(int32_t index, float portValue) const;
    // The port value that stands for normalized v: the float nearest v's display value whose
    // normalized() is exactly v, or, where the curve skips v, whose normalized() comes closest.
    float portValue(int32_t index, float v) const;

  private:
    ParamRecord params[kParamCount];
    PortRange ranges[kParamCount];
};

} // namespace k27::lv2
