// The panel's colours. Khaki, brown and red are the editor's own colours; the
// rest are shades chosen around them.
#pragma once

#include "canvas.h"

namespace k27::art::palette {

constexpr Rgb kKhaki{189, 177, 115};      // the panel, the unlit meter, the dark indicator
constexpr Rgb kKhakiLight{199, 188, 127}; // top of the panel's gentle gradient
constexpr Rgb kKhakiDark{180, 168, 108};  // bottom of it
constexpr Rgb kBrown{165, 99, 49};        // value text; accents
constexpr Rgb kInk{78, 50, 26};           // captions on khaki
constexpr Rgb kInkSoft{112, 76, 42};      // unit marks, scale ticks
constexpr Rgb kRed{207, 23, 15};          // handles, arrows, the lit indicator
constexpr Rgb kMeterRed{208, 23, 15};     // lit meter column
constexpr Rgb kBarTop{96, 70, 43};        // top bar gradient
constexpr Rgb kBarBottom{70, 50, 30};
constexpr Rgb kCream{244, 236, 208}; // text on dark bars
constexpr Rgb kBandTop{150, 92, 46}; // group caption band gradient
constexpr Rgb kBandBottom{124, 74, 36};
constexpr Rgb kWell{58, 44, 28};       // recessed meter slots and indicator bezel
constexpr Rgb kKnobLight{112, 98, 72}; // knob skirt, lit side
constexpr Rgb kKnobDark{46, 38, 26};   // knob skirt, shaded side
constexpr Rgb kCapLight{238, 237, 232};
constexpr Rgb kCapDark{190, 189, 183};
constexpr Rgb kCapRim{140, 138, 130};
constexpr Rgb kMeterFrame{118, 116, 108};
constexpr Rgb kCellWhite{250, 249, 243}; // favourite cells: near white, never pure white
constexpr Rgb kCellLine{150, 146, 134};

} // namespace k27::art::palette
