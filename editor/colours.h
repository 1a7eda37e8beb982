// The editor's named colours (red, green, blue).
#pragma once

#include <cstdint>

namespace k27 {

struct Rgb {
    uint8_t r, g, b;
    constexpr bool operator==(const Rgb&) const = default;
};

constexpr Rgb colourBrown{165, 99, 49};       // field texts, selected favourite cell
constexpr Rgb colourWhite{255, 255, 255};     // field backgrounds; the transparent colour
constexpr Rgb colourBlack{0, 0, 0};           // blink states
constexpr Rgb colourLightBlue{99, 156, 206};  // blink states
constexpr Rgb colourRed{255, 0, 0};           // program box while copy mode blinks
constexpr Rgb colourLightGrey{207, 207, 207}; // empty favourite cell
constexpr Rgb colourOrange{255, 127, 0};      // digit of an empty favourite cell
constexpr Rgb colourGreen{0, 207, 0};         // empty favourite cell, blink state
constexpr Rgb colourLedOn{207, 23, 15};       // modulation indicator lit, about version line
constexpr Rgb colourKhaki{189, 177, 115};     // modulation indicator dark (the panel colour)

} // namespace k27
