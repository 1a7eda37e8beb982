// The 128 built-in programs: 52 designed sounds and 12 neutral placeholders, each
// once as a send (fully wet) and once as an insert (with its own wet/dry balance).
//
// Values are normalized, in parameter-table order. Reading them through the curves:
//   Pre Delay   0..200 ms linear              Pre Symetry  0.5 = both sides equal
//   Early Size  note 96..0 (0.33..83 m)       Late Size    note 60..-36 (2.6..666 m)
//   Early/Late Sym 0.5 = no detuning          Decay RT60   0.25 = 0.1 s, 0.5 = 1 s, 0.75 = 10 s
//   FB L/H Freq, LS/HS Freq  20 Hz..20 kHz on a fourth-root scale (0.5 = 2.4 kHz)
//   Low/High Damp  0..-6 dB per pass          Low/High Shelf  0.5 = 0 dB, -24..+24 dB
//   Mod Frq 0..2 Hz, Mod Depth 0..1 ms        ER-LR Mix 0 = early only .. 1 = late only
//   Volume -24..0 dB                          Effect Mix 0 = dry .. 1 = wet
// The decay setting is the loop's attenuation per pass of the last late line; the tail a
// listener hears lasts about three times as long, because a pass also runs through the
// three late allpasses. The comments give the heard decay.
#include "core/factory_bank.h"

const ProgramRecord FactoryBank[kNumPrograms] = {
    // ---- Send versions 0..63: "Effect Mix" fully wet ----
    // 0: reference auditorium: 28 m late field, 40 ms pre-delay, dark damped top, speech-friendly
    // decay; heard decay about 0.7 s
    {"  Auditorium 1",
     {0.201712f, 0.568278f, 0.666667f, 0.8704f,   0.71307f,  0.431722f, 0.649024f, 0.359722f,
      0.319207f, 0.136555f, 0.650375f, 0.469888f, 0.833333f, 0.306944f, 0.124778f, 0.190149f,
      0.276833f, 0.414079f, 0.636555f, 0.375222f, 1.0f,      1.0f}},
    // 1: larger auditorium than 1: 36 m, 25 ms pre-delay, longer and a little brighter; heard decay
    // about 1.6 s
    {"  Auditorium 2",
     {0.125f,    0.55f,     0.678497f, 0.8f,      0.65f,     0.473818f, 0.65f, 0.575f,
      0.397105f, 0.135523f, 0.5f,      0.540647f, 0.583333f, 0.3f,      0.12f, 0.158336f,
      0.458333f, 0.643757f, 0.520833f, 0.45f,     1.0f,      1.0f}},
    // 2: vast stone nave: 90 m, 45 ms pre-delay, long and open at the top; heard decay about 5.5 s
    {"1 Cathedral 1",
     {0.225f,    0.5f,      0.815939f, 0.75f,     0.6f,      0.639059f, 0.7f, 0.6f,
      0.541738f, 0.122222f, 0.166667f, 0.643757f, 0.333333f, 0.15f,     0.3f, 0.141643f,
      0.5f,      0.719232f, 0.520833f, 0.7f,      1.0f,      1.0f}},
    // 3: darker and longer nave: 110 m, 55 ms pre-delay, heavy high damping; heard decay about 7 s
    {"  Cathedral 2",
     {0.275f,    0.5f,      0.843738f, 0.8f,     0.4f,      0.675247f, 0.72f, 0.4f,
      0.555106f, 0.114938f, 0.083333f, 0.50692f, 0.666667f, 0.125f,    0.35f, 0.141643f,
      0.5f,      0.643757f, 0.4375f,   0.75f,    1.0f,      1.0f}},
    // 4: small recital hall: 22 m, 18 ms pre-delay, clear and even: the early reflections in front
    // of the late field, an open top; heard decay about 1.4 s
    {"  Chamber Music",
     {0.09f,     0.5f,      0.598818f, 0.75f,     0.65f,     0.385006f, 0.65f, 0.575f,
      0.408693f, 0.141643f, 0.333333f, 0.683865f, 0.333333f, 0.25f,     0.15f, 0.147465f,
      0.479167f, 0.683865f, 0.5f,      0.35f,     1.0f,      1.0f}},
    // 5: small stone chapel: 30 m, 20 ms pre-delay, bright stone whose early reflections stay
    // apart; heard decay about 2 s
    {"  Chapel 1", {0.1f,     0.5f,      0.617819f, 0.6f,      0.55f, 0.440939f, 0.65f, 0.575f,
                    0.45015f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,     0.15f, 0.141643f,
                    0.5f,     0.683865f, 0.53125f,  0.55f,     1.0f,  1.0f}},
    // 6: larger chapel: 50 m, 30 ms pre-delay, bright stone whose early reflections stay apart
    // as in Chapel 1; heard decay about 3 s
    {"  Chapel 2 Big",
     {0.15f,     0.5f,      0.702578f, 0.6f,      0.55f, 0.53306f, 0.68f, 0.575f,
      0.482119f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,    0.15f, 0.141643f,
      0.5f,      0.683865f, 0.541667f, 0.6f,      1.0f,  1.0f}},
    // 7: chapel with a dull, heavy top: 40 m, strong high damping and a cut above 4 kHz; heard
    // decay about 2.5 s
    {"  Chapel 3 Dark",
     {0.125f,    0.5f,      0.665132f, 0.78f,     0.55f,     0.492819f, 0.68f, 0.575f,
      0.489601f, 0.141643f, 0.333333f, 0.449899f, 0.833333f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.597092f, 0.416667f, 0.6f,      1.0f,      1.0f}},
    // 8: chapel with a very long stone tail: 45 m; heard decay about 4.5 s
    {"  Chapel 4 Long",
     {0.14f,     0.5f,      0.678497f, 0.75f,     0.55f,     0.514059f, 0.7f,  0.575f,
      0.549508f, 0.141643f, 0.333333f, 0.597092f, 0.333333f, 0.2f,      0.25f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.65f,     1.0f,      1.0f}},
    // 9: parish church: 65 m, 35 ms pre-delay, the reflections off its bare walls heard apart and
    // up front; heard decay about 3.5 s
    {"  Church",
     {0.175f,    0.5f,      0.742819f, 0.5f,      0.55f,     0.580373f, 0.7f,  0.575f,
      0.488399f, 0.141643f, 0.333333f, 0.570387f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.520833f, 0.683865f, 0.5f,      0.55f,     1.0f,      1.0f}},
    // 10: tight bright drum room: 8 m, dense, short, low end trimmed; heard decay about 0.5 s
    {"  Drums 1", {0.01f,     0.5f,      0.400698f, 0.75f,     0.55f, 0.202578f, 0.72f, 0.575f,
                   0.276781f, 0.168334f, 0.5f,      0.719232f, 0.25f, 0.1f,      0.05f, 0.168334f,
                   0.416667f, 0.683865f, 0.53125f,  0.45f,     1.0f,  1.0f}},
    // 11: bigger drum ambience: 14 m, dense; heard decay about 0.9 s
    {"  Drums 2", {0.04f,   0.5f,      0.525698f, 0.75f,     0.55f,     0.303497f, 0.7f,  0.575f,
                   0.3498f, 0.158336f, 0.416667f, 0.664496f, 0.333333f, 0.1f,      0.05f, 0.158336f,
                   0.4375f, 0.683865f, 0.520833f, 0.5f,      1.0f,      1.0f}},
    // 12: big live drum room: 22 m, bright top; heard decay about 1.3 s
    {"  Drums 3", {0.06f,     0.5f,      0.598818f, 0.72f,     0.55f, 0.385006f, 0.68f, 0.575f,
                   0.386544f, 0.158336f, 0.333333f, 0.702059f, 0.25f, 0.125f,    0.08f, 0.158336f,
                   0.458333f, 0.643757f, 0.541667f, 0.5f,      1.0f,  1.0f}},
    // 13: short room with fast deep modulation: a chorused ambience; heard decay about 1 s
    {"  FX Chorus 1",
     {0.05f,     0.5f,      0.525698f, 0.7f,      0.55f,     0.327578f, 0.75f, 0.575f,
      0.340363f, 0.141643f, 0.333333f, 0.643757f, 0.333333f, 0.6f,      0.8f,  0.141643f,
      0.5f,      0.683865f, 0.5f,      0.7f,      1.0f,      1.0f}},
    // 14: slower, deeper and wider chorus wash; heard decay about 1.6 s
    {"  FX Chorus 2",
     {0.075f,    0.5f,      0.577578f, 0.7f,      0.75f,     0.400698f, 0.75f, 0.8f,
      0.406333f, 0.141643f, 0.333333f, 0.621399f, 0.416667f, 0.3f,      1.0f,  0.141643f,
      0.5f,      0.683865f, 0.5f,      0.75f,     1.0f,      1.0f}},
    // 15: near-endless drone: longest decay, no low damping, slow modulation; both shelves trim the
    // level to sit with the rest; heard decay about 60 s
    {"  FX Endless Mantra",
     {0.1f,      0.5f,      0.742819f, 0.8f,      0.55f,     0.565939f, 0.75f, 0.65f,
      0.848803f, 0.040924f, 0.0f,      0.683865f, 0.166667f, 0.2f,      0.6f,  0.241108f,
      0.333333f, 0.540647f, 0.333333f, 0.45f,     1.0f,      1.0f}},
    // 16: near-endless silky wash: soft top, gentle slow modulation, both output shelves trim its
    // level; heard decay about 40 s
    {"  FX Infinite Silk 1",
     {0.125f,    0.5f,      0.760006f, 0.8f,      0.55f,     0.593738f, 0.7f, 0.6f,
      0.797402f, 0.040924f, 0.05f,     0.683865f, 0.166667f, 0.125f,    0.5f, 0.209367f,
      0.395833f, 0.597092f, 0.375f,    0.5f,      1.0f,      1.0f}},
    // 17: darker near-endless silk: more high damping, more modulation, level trimmed by both
    // shelves; heard decay about 30 s
    {"  FX Infinite Silk 2",
     {0.15f,     0.5f,      0.78306f,  0.8f,      0.55f,     0.580373f, 0.72f, 0.4f,
      0.757577f, 0.040924f, 0.05f,     0.570387f, 0.333333f, 0.175f,    0.7f,  0.209367f,
      0.416667f, 0.597092f, 0.395833f, 0.55f,     1.0f,      1.0f}},
    // 18: huge modulated space: 150 m, long pre-delay; heard decay about 12 s
    {"  FX Lush Universe",
     {0.3f,      0.5f,      0.843738f, 0.85f,     0.65f, 0.73118f, 0.75f, 0.65f,
      0.631623f, 0.08959f,  0.166667f, 0.643757f, 0.25f, 0.15f,    0.6f,  0.141643f,
      0.5f,      0.683865f, 0.520833f, 0.85f,     1.0f,  1.0f}},
    // 19: eerie lopsided space: left arrives late, right early, detuned and wobbling, dark; heard
    // decay about 4 s
    {"7 FX Poltergeist",
     {0.45f,     0.9f,      0.650698f, 0.3f,     1.0f, 0.514059f, 0.55f, 1.0f,
      0.568378f, 0.141643f, 0.333333f, 0.50692f, 0.5f, 0.9f,      1.0f,  0.209367f,
      0.375f,    0.540647f, 0.375f,    0.6f,     1.0f, 1.0f}},
    // 20: tiny, highly diffused metallic resonator that rings at its own pitches; lows cut so it
    // does not boom; heard decay about 3 s
    {"  FX Prefader Vocoder",
     {0.0f,      0.5f,      0.202578f, 0.8f,      0.55f, 0.006697f, 0.85f, 0.5f,
      0.392972f, 0.0f,      0.0f,      0.915595f, 0.0f,  0.0f,      0.0f,  0.209367f,
      0.333333f, 0.597092f, 0.458333f, 0.45f,     1.0f,  1.0f}},
    // 21: thin airy shimmer: low end removed, top boosted; heard decay about 4.5 s
    {"  FX Sizzling Whispers",
     {0.2f,      0.5f,      0.617819f, 0.75f,     0.55f, 0.492819f, 0.7f, 0.575f,
      0.546932f, 0.289904f, 1.0f,      0.854181f, 0.0f,  0.4f,      0.3f, 0.241108f,
      0.291667f, 0.719232f, 0.666667f, 0.7f,      1.0f,  1.0f}},
    // 22: glittering cloud with boosted top and bottom (volume lowered to match); heard decay about
    // 7 s
    {"  FX Spacedust",
     {0.175f,    0.5f,      0.742819f, 0.8f,     0.7f,      0.617819f, 0.72f, 0.3f,
      0.570805f, 0.107139f, 0.166667f, 0.75099f, 0.166667f, 0.5f,      0.5f,  0.122222f,
      0.5625f,   0.643757f, 0.625f,    0.8f,     0.833333f, 1.0f}},
    // 23: swirling wide space: every stage detuned the other way, strong modulation; heard decay
    // about 5 s
    {"  FX Spirals",
     {0.15f,     0.25f,     0.690939f, 0.75f,     0.0f,      0.565939f, 0.7f, 0.0f,
      0.525456f, 0.141643f, 0.333333f, 0.621399f, 0.333333f, 0.45f,     1.0f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.8f,      1.0f,      1.0f}},
    // 24: slow swelling wave: huge, very long pre-delay, heavy low end; heard decay about 9 s
    {"  FX Tsu Nami",
     {0.75f,     0.5f,      0.867819f, 0.85f,    0.55f, 0.742819f, 0.75f, 0.575f,
      0.499925f, 0.068364f, 0.0f,      0.50692f, 0.5f,  0.06f,     1.0f,  0.122222f,
      0.541667f, 0.683865f, 0.458333f, 0.8f,     1.0f,  1.0f}},
    // 25: springy bright bounce: small, thin, quick flutter; heard decay about 1.8 s
    {"  Guitar 1 Stratocaster",
     {0.05f,     0.5f,      0.400698f, 0.5f,      0.55f, 0.150698f, 0.8f, 0.575f,
      0.522884f, 0.209367f, 0.666667f, 0.683865f, 0.25f, 0.75f,     0.2f, 0.209367f,
      0.375f,    0.597092f, 0.541667f, 0.6f,      1.0f,  1.0f}},
    // 26: slapback and a short room: 70 ms pre-delay, early reflections up front; heard decay about
    // 0.9 s
    {"  Guitar 2 Telecaster",
     {0.35f,     0.5f,      0.492819f, 0.35f,     0.55f,     0.303497f, 0.5f,  0.575f,
      0.378627f, 0.141643f, 0.333333f, 0.643757f, 0.333333f, 0.25f,     0.15f, 0.168334f,
      0.4375f,   0.683865f, 0.520833f, 0.35f,     1.0f,      1.0f}},
    // 27: big concert hall: 60 m, 35 ms pre-delay; heard decay about 3 s
    {"  Hall 1 Big",
     {0.175f,   0.5f,      0.723818f, 0.78f,     0.6f,      0.565939f, 0.7f,  0.6f,
      0.46384f, 0.141643f, 0.333333f, 0.597092f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.5f,     0.683865f, 0.5f,      0.6f,      1.0f,      1.0f}},
    // 28: big warm hall: 70 m, darker top, fuller lows; heard decay about 3.5 s
    {"  Hall 2 Big",
     {0.19f,     0.5f,      0.742819f, 0.78f,    0.65f,     0.593738f, 0.7f,  0.575f,
      0.485744f, 0.141643f, 0.333333f, 0.50692f, 0.583333f, 0.25f,     0.15f, 0.147465f,
      0.541667f, 0.683865f, 0.479167f, 0.62f,    1.0f,      1.0f}},
    // 29: big bright hall: 80 m, open top; heard decay about 4 s
    {"  Hall 3 Big",
     {0.2f,      0.6f,      0.760006f, 0.78f,     0.55f, 0.617819f, 0.7f,  0.575f,
      0.489886f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.53125f,  0.65f,     1.0f,  1.0f}},
    // 30: medium hall: 40 m, 25 ms pre-delay, the all-rounder; heard decay about 2.2 s
    {"2 Hall 4 Medium",
     {0.125f,    0.5f,      0.650698f, 0.76f,     0.55f,     0.492819f, 0.68f, 0.575f,
      0.446628f, 0.141643f, 0.333333f, 0.597092f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.55f,     1.0f,      1.0f}},
    // 31: medium hall with a darker, softer tail; heard decay about 1.9 s
    {"  Hall 5 Medium",
     {0.11f,     0.5f,      0.650698f, 0.76f,    0.55f,     0.473818f, 0.68f, 0.575f,
      0.434149f, 0.141643f, 0.333333f, 0.50692f, 0.583333f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.46875f,  0.55f,    1.0f,      1.0f}},
    // 32: small hall: 24 m, 15 ms pre-delay, the left side 3.6 ms behind the right for a wider
    // image, more late field and a softer top than Chamber Music, a gentle drift; heard decay
    // about 1.3 s
    {"  Hall 6 Small",
     {0.075f,    0.56f,     0.577578f, 0.75f,     0.55f,     0.400698f, 0.66f, 0.575f,
      0.389567f, 0.141643f, 0.333333f, 0.597092f, 0.416667f, 0.25f,     0.3f,  0.141643f,
      0.5f,      0.683865f, 0.5f,      0.55f,     1.0f,      1.0f}},
    // 33: warm orchestral hall: 55 m, a wide stage (the right side 3.4 ms before the left), fuller
    // lows, a soft top; heard decay about 2.3 s
    {"  Hall 7 Orchestra",
     {0.14f,     0.53f,     0.690939f, 0.78f,    0.55f, 0.550247f, 0.7f,  0.575f,
      0.384214f, 0.141643f, 0.333333f, 0.50692f, 0.5f,  0.25f,     0.15f, 0.168334f,
      0.583333f, 0.683865f, 0.479167f, 0.6f,     1.0f,  1.0f}},
    // 34: bright shimmering hall for plucked strings; heard decay about 2.6 s
    {"  Harp Reverb",
     {0.1f,     0.5f,      0.650698f, 0.75f,     0.55f,     0.514059f, 0.72f, 0.575f,
      0.44646f, 0.141643f, 0.333333f, 0.779896f, 0.166667f, 0.25f,     0.3f,  0.141643f,
      0.5f,     0.683865f, 0.5625f,   0.6f,      1.0f,      1.0f}},
    // 35: dense dark chamber: strong high damping, top rolled off; heard decay about 1.8 s
    {"  Lex 224 Dark Chamber",
     {0.06f,     0.5f,      0.598818f, 0.8f,      0.55f,     0.440939f, 0.75f, 0.575f,
      0.438792f, 0.141643f, 0.333333f, 0.420216f, 0.833333f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.597092f, 0.416667f, 0.55f,     1.0f,      1.0f}},
    // 36: short bright ambience for hand percussion; heard decay about 0.7 s
    {"  Percussion 1",
     {0.025f,    0.5f,      0.452578f, 0.72f,     0.55f, 0.242819f, 0.7f,  0.575f,
      0.321261f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,     0.15f, 0.168334f,
      0.4375f,   0.683865f, 0.53125f,  0.45f,     1.0f,  1.0f}},
    // 37: larger percussion room, a little longer; heard decay about 1.1 s
    {"  Percussion 2",
     {0.05f,     0.5f,      0.525698f, 0.72f,     0.55f, 0.327578f, 0.7f,  0.575f,
      0.370635f, 0.141643f, 0.333333f, 0.683865f, 0.25f, 0.25f,     0.15f, 0.168334f,
      0.458333f, 0.683865f, 0.53125f,  0.5f,      1.0f,  1.0f}},
    // 38: bright room for piano: open top, presence lift; heard decay about 0.9 s
    {"  Piano 1 Bright Room",
     {0.04f,     0.5f,      0.525698f, 0.72f, 0.55f,     0.303497f, 0.66f, 0.575f,
      0.352609f, 0.141643f, 0.333333f, 0.77f, 0.166667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.643757f, 0.583333f, 0.5f,  1.0f,      1.0f}},
    // 39: warm room for piano: damped top, fuller lows; heard decay about 1.1 s
    {"3 Piano 2 Warm Room",
     {0.05f,     0.5f,      0.553497f, 0.72f,     0.55f,     0.327578f, 0.66f, 0.575f,
      0.396475f, 0.141643f, 0.333333f, 0.484173f, 0.583333f, 0.25f,     0.15f, 0.158336f,
      0.541667f, 0.643757f, 0.4375f,   0.5f,      1.0f,      1.0f}},
    // 40: intimate club: low ceiling, warm and short; heard decay about 0.8 s
    {"4 Room 1 Jazz Club",
     {0.03f,     0.5f,      0.492819f, 0.72f,     0.55f,     0.275698f, 0.66f, 0.575f,
      0.354468f, 0.141643f, 0.333333f, 0.570387f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.45f,     1.0f,      1.0f}},
    // 41: small furnished room: very short, soft top; heard decay about 0.45 s
    {"  Room 2 Living Room",
     {0.01f,     0.5f,      0.400698f, 0.7f,     0.55f,     0.178497f, 0.65f, 0.575f,
      0.304863f, 0.141643f, 0.333333f, 0.50692f, 0.666667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.4f,     1.0f,      1.0f}},
    // 42: bare concrete: hard sparse reflections, bright and long for its size; heard decay
    // about 2.5 s
    {"  Room Parking Garage",
     {0.075f,   0.5f,      0.678497f, 0.35f,     0.55f,     0.492819f, 0.45f, 0.575f,
      0.48191f, 0.190401f, 0.5f,      0.806484f, 0.083333f, 0.05f,     0.05f, 0.141643f,
      0.5f,     0.683865f, 0.541667f, 0.45f,     1.0f,      1.0f}},
    // 43: lush modulated pad space; heard decay about 4 s
    {"  Syntpad 1", {0.15f,    0.5f,      0.742819f, 0.78f,     0.55f, 0.593738f, 0.75f, 0.575f,
                     0.47736f, 0.141643f, 0.333333f, 0.643757f, 0.25f, 0.25f,     0.6f,  0.141643f,
                     0.5f,     0.683865f, 0.5f,      0.8f,      1.0f,  1.0f}},
    // 44: darker, longer pad space; heard decay about 6 s
    {"  Syntpad 2", {0.175f,    0.5f,      0.760006f, 0.8f,      0.55f, 0.617819f, 0.75f, 0.575f,
                     0.562943f, 0.141643f, 0.333333f, 0.540647f, 0.5f,  0.15f,     0.8f,  0.141643f,
                     0.5f,      0.683865f, 0.46875f,  0.85f,     1.0f,  1.0f}},
    // 45: brighter shimmering pad space; heard decay about 5 s
    {"  Syntpad 3",
     {0.15f,    0.5f,      0.742819f, 0.78f,     0.55f,     0.60618f, 0.75f, 0.575f,
      0.52209f, 0.141643f, 0.333333f, 0.719232f, 0.166667f, 0.4f,     0.5f,  0.141643f,
      0.5f,     0.683865f, 0.5625f,   0.82f,     1.0f,      1.0f}},
    // 46: ping-pong echoes every 248 ms, left first (248 ms after the source), then right, then
    // left: the right pre-delay is one pass of the loop longer than the left, so the repeats of
    // both sides fall on one grid. Late sound only, no diffusion, darkening repeats; heard decay
    // about 2.7 s
    {"6 Vocal Delay 1",
     {0.95925f,  0.17645f,  0.327578f, 0.0f,      0.5f,      0.452578f, 0.0f, 0.5f,
      0.473462f, 0.141643f, 0.333333f, 0.540647f, 0.333333f, 0.0f,      0.0f, 0.168334f,
      0.416667f, 0.643757f, 0.458333f, 1.0f,      1.0f,      1.0f}},
    // 47: slow centred echoes every 372 ms, the first 372 ms after the source; late sound only, no
    // diffusion, longer feedback; heard decay about 3.2 s
    {"  Vocal Delay 2",
     {0.5325f,   0.5f,      0.327578f, 0.0f,     0.5f,      0.525698f, 0.0f, 0.5f,
      0.519869f, 0.141643f, 0.333333f, 0.50692f, 0.416667f, 0.0f,      0.0f, 0.168334f,
      0.416667f, 0.643757f, 0.4375f,   1.0f,     1.0f,      1.0f}},
    // 48: quick centred slap echoes every 180 ms, the first 180 ms after the source; late sound
    // only, no diffusion, so each repeat stays clean, with a faint tape-like wobble; heard decay
    // about 1.6 s
    {"  Vocal Delay 3",
     {0.2f,      0.5f,      0.400698f, 0.0f,      0.5f,      0.39458f, 0.0f, 0.5f,
      0.440666f, 0.141643f, 0.333333f, 0.570387f, 0.333333f, 0.1f,     0.1f, 0.168334f,
      0.4375f,   0.643757f, 0.479167f, 1.0f,      1.0f,      1.0f}},
    // 49: smooth plate-like vocal reverb: dense, 45 ms pre-delay, lows trimmed; heard decay
    // about 1.6 s
    {"5 Vocal Reverb 1",
     {0.225f,    0.5f,      0.525698f, 0.78f,     0.55f, 0.367819f, 0.72f, 0.575f,
      0.420489f, 0.141643f, 0.333333f, 0.683865f, 0.25f, 0.3f,      0.2f,  0.177609f,
      0.4375f,   0.683865f, 0.53125f,  0.6f,      1.0f,  1.0f}},
    // 50: cosmic wide space: long pre-delay, detuned sides, shimmering modulation; heard decay
    // about 6 s
    {"8 Zodiac 1", {0.4f,      0.5f,      0.78306f,  0.8f,      0.8f,  0.65806f, 0.75f, 0.2f,
                    0.511019f, 0.141643f, 0.333333f, 0.683865f, 0.25f, 0.35f,    0.7f,  0.141643f,
                    0.5f,      0.683865f, 0.541667f, 0.85f,     1.0f,  1.0f}},
    // 51: darker and wider cosmic space, slower modulation; heard decay about 9 s
    {"  Zodiac 2", {0.3f,      0.35f,     0.815939f, 0.82f,     0.2f, 0.705373f, 0.78f, 0.8f,
                    0.592019f, 0.141643f, 0.333333f, 0.540647f, 0.5f, 0.2f,      1.0f,  0.141643f,
                    0.5f,      0.683865f, 0.479167f, 0.88f,     1.0f, 1.0f}},
    // 52..63: neutral placeholders for the user's own send programs
    {"  User Send 053", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 054", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 055", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 056", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 057", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 058", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 059", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 060", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 061", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 062", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 063", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
    {"  User Send 064", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},

    // ---- Insert versions 64..127: the same sounds with their own wet/dry balance ----
    // 64: Auditorium 1 as an insert, mix 0.230941; its pre-delay balance sits slightly further
    // right
    {"  Auditorium 1",
     {0.201712f, 0.574907f, 0.666667f, 0.8704f,   0.71307f,  0.431722f, 0.649024f, 0.359722f,
      0.319207f, 0.136555f, 0.650375f, 0.469888f, 0.833333f, 0.306944f, 0.124778f, 0.190149f,
      0.276833f, 0.414079f, 0.636555f, 0.375222f, 1.0f,      0.230941f}},
    // 65: Auditorium 2 as an insert, mix 0.26: kept dry so the source stays in front
    {"  Auditorium 2",
     {0.125f,    0.55f,     0.678497f, 0.8f,      0.65f,     0.473818f, 0.65f, 0.575f,
      0.397105f, 0.135523f, 0.5f,      0.540647f, 0.583333f, 0.3f,      0.12f, 0.158336f,
      0.458333f, 0.643757f, 0.520833f, 0.45f,     1.0f,      0.26f}},
    // 66: Cathedral 1 as an insert, mix 0.42: a room around the source, source still leading
    {"  Cathedral 1",
     {0.225f,    0.5f,      0.815939f, 0.75f,     0.6f,      0.639059f, 0.7f, 0.6f,
      0.541738f, 0.122222f, 0.166667f, 0.643757f, 0.333333f, 0.15f,     0.3f, 0.141643f,
      0.5f,      0.719232f, 0.520833f, 0.7f,      1.0f,      0.42f}},
    // 67: Cathedral 2 as an insert, mix 0.45: a room around the source, source still leading
    {"  Cathedral 2",
     {0.275f,    0.5f,      0.843738f, 0.8f,     0.4f,      0.675247f, 0.72f, 0.4f,
      0.555106f, 0.114938f, 0.083333f, 0.50692f, 0.666667f, 0.125f,    0.35f, 0.141643f,
      0.5f,      0.643757f, 0.4375f,   0.75f,    1.0f,      0.45f}},
    // 68: Chamber Music as an insert, mix 0.3: a room around the source, source still leading
    {"  Chamber Music",
     {0.09f,     0.5f,      0.598818f, 0.75f,     0.65f,     0.385006f, 0.65f, 0.575f,
      0.408693f, 0.141643f, 0.333333f, 0.683865f, 0.333333f, 0.25f,     0.15f, 0.147465f,
      0.479167f, 0.683865f, 0.5f,      0.35f,     1.0f,      0.3f}},
    // 69: Chapel 1 as an insert, mix 0.34: a room around the source, source still leading
    {"  Chapel 1", {0.1f,     0.5f,      0.617819f, 0.6f,      0.55f, 0.440939f, 0.65f, 0.575f,
                    0.45015f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,     0.15f, 0.141643f,
                    0.5f,     0.683865f, 0.53125f,  0.55f,     1.0f,  0.34f}},
    // 70: Chapel 2 Big as an insert, mix 0.37: a room around the source, source still leading
    {"  Chapel 2 Big",
     {0.15f,     0.5f,      0.702578f, 0.6f,      0.55f, 0.53306f, 0.68f, 0.575f,
      0.482119f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,    0.15f, 0.141643f,
      0.5f,      0.683865f, 0.541667f, 0.6f,      1.0f,  0.37f}},
    // 71: Chapel 3 Dark as an insert, mix 0.36: a room around the source, source still leading
    {"  Chapel 3 Dark",
     {0.125f,    0.5f,      0.665132f, 0.78f,     0.55f,     0.492819f, 0.68f, 0.575f,
      0.489601f, 0.141643f, 0.333333f, 0.449899f, 0.833333f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.597092f, 0.416667f, 0.6f,      1.0f,      0.36f}},
    // 72: Chapel 4 Long as an insert, mix 0.4: a room around the source, source still leading
    {"  Chapel 4 Long",
     {0.14f,     0.5f,      0.678497f, 0.75f,     0.55f,     0.514059f, 0.7f,  0.575f,
      0.549508f, 0.141643f, 0.333333f, 0.597092f, 0.333333f, 0.2f,      0.25f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.65f,     1.0f,      0.4f}},
    // 73: Church as an insert, mix 0.39: a room around the source, source still leading
    {"  Church",
     {0.175f,    0.5f,      0.742819f, 0.5f,      0.55f,     0.580373f, 0.7f,  0.575f,
      0.488399f, 0.141643f, 0.333333f, 0.570387f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.520833f, 0.683865f, 0.5f,      0.55f,     1.0f,      0.39f}},
    // 74: Drums 1 as an insert, mix 0.166667: kept dry so the source stays in front
    {"  Drums 1", {0.01f,     0.5f,      0.400698f, 0.75f,     0.55f, 0.202578f, 0.72f, 0.575f,
                   0.276781f, 0.168334f, 0.5f,      0.719232f, 0.25f, 0.1f,      0.05f, 0.168334f,
                   0.416667f, 0.683865f, 0.53125f,  0.45f,     1.0f,  0.166667f}},
    // 75: Drums 2 as an insert, mix 0.2: kept dry so the source stays in front
    {"  Drums 2", {0.04f,   0.5f,      0.525698f, 0.75f,     0.55f,     0.303497f, 0.7f,  0.575f,
                   0.3498f, 0.158336f, 0.416667f, 0.664496f, 0.333333f, 0.1f,      0.05f, 0.158336f,
                   0.4375f, 0.683865f, 0.520833f, 0.5f,      1.0f,      0.2f}},
    // 76: Drums 3 as an insert, mix 0.225: kept dry so the source stays in front
    {"  Drums 3", {0.06f,     0.5f,      0.598818f, 0.72f,     0.55f, 0.385006f, 0.68f, 0.575f,
                   0.386544f, 0.158336f, 0.333333f, 0.702059f, 0.25f, 0.125f,    0.08f, 0.158336f,
                   0.458333f, 0.643757f, 0.541667f, 0.5f,      1.0f,  0.225f}},
    // 77: FX Chorus 1 as an insert, mix 0.55: effect and source about level
    {"  FX Chorus 1",
     {0.05f,     0.5f,      0.525698f, 0.7f,      0.55f,     0.327578f, 0.75f, 0.575f,
      0.340363f, 0.141643f, 0.333333f, 0.643757f, 0.333333f, 0.6f,      0.8f,  0.141643f,
      0.5f,      0.683865f, 0.5f,      0.7f,      1.0f,      0.55f}},
    // 78: FX Chorus 2 as an insert, mix 0.6: effect and source about level
    {"  FX Chorus 2",
     {0.075f,    0.5f,      0.577578f, 0.7f,      0.75f,     0.400698f, 0.75f, 0.8f,
      0.406333f, 0.141643f, 0.333333f, 0.621399f, 0.416667f, 0.3f,      1.0f,  0.141643f,
      0.5f,      0.683865f, 0.5f,      0.75f,     1.0f,      0.6f}},
    // 79: FX Endless Mantra as an insert, mix 0.91: mostly wet: the space is the sound
    {"  FX Endless Mantra",
     {0.1f,      0.5f,      0.742819f, 0.8f,      0.55f,     0.565939f, 0.75f, 0.65f,
      0.848803f, 0.040924f, 0.0f,      0.683865f, 0.166667f, 0.2f,      0.6f,  0.241108f,
      0.333333f, 0.540647f, 0.333333f, 0.45f,     1.0f,      0.91f}},
    // 80: FX Infinite Silk 1 as an insert, mix 0.948014: mostly wet: the space is the sound
    {"  FX Infinite Silk 1",
     {0.125f,    0.5f,      0.760006f, 0.8f,      0.55f,     0.593738f, 0.7f, 0.6f,
      0.797402f, 0.040924f, 0.05f,     0.683865f, 0.166667f, 0.125f,    0.5f, 0.209367f,
      0.395833f, 0.597092f, 0.375f,    0.5f,      1.0f,      0.948014f}},
    // 81: FX Infinite Silk 2 as an insert, mix 0.93: mostly wet: the space is the sound
    {"  FX Infinite Silk 2",
     {0.15f,     0.5f,      0.78306f,  0.8f,      0.55f,     0.580373f, 0.72f, 0.4f,
      0.757577f, 0.040924f, 0.05f,     0.570387f, 0.333333f, 0.175f,    0.7f,  0.209367f,
      0.416667f, 0.597092f, 0.395833f, 0.55f,     1.0f,      0.93f}},
    // 82: FX Lush Universe as an insert, mix 0.85: mostly wet: the space is the sound
    {"  FX Lush Universe",
     {0.3f,      0.5f,      0.843738f, 0.85f,     0.65f, 0.73118f, 0.75f, 0.65f,
      0.631623f, 0.08959f,  0.166667f, 0.643757f, 0.25f, 0.15f,    0.6f,  0.141643f,
      0.5f,      0.683865f, 0.520833f, 0.85f,     1.0f,  0.85f}},
    // 83: FX Poltergeist as an insert, mix 0.7: effect and source about level
    {"  FX Poltergeist",
     {0.45f,     0.9f,      0.650698f, 0.3f,     1.0f, 0.514059f, 0.55f, 1.0f,
      0.568378f, 0.141643f, 0.333333f, 0.50692f, 0.5f, 0.9f,      1.0f,  0.209367f,
      0.375f,    0.540647f, 0.375f,    0.6f,     1.0f, 0.7f}},
    // 84: FX Prefader Vocoder as an insert, mix 0.65: effect and source about level
    {"  FX Prefader Vocoder",
     {0.0f,      0.5f,      0.202578f, 0.8f,      0.55f, 0.006697f, 0.85f, 0.5f,
      0.392972f, 0.0f,      0.0f,      0.915595f, 0.0f,  0.0f,      0.0f,  0.209367f,
      0.333333f, 0.597092f, 0.458333f, 0.45f,     1.0f,  0.65f}},
    // 85: FX Sizzling Whispers as an insert, mix 0.75: effect and source about level
    {"  FX Sizzling Whispers",
     {0.2f,      0.5f,      0.617819f, 0.75f,     0.55f, 0.492819f, 0.7f, 0.575f,
      0.546932f, 0.289904f, 1.0f,      0.854181f, 0.0f,  0.4f,      0.3f, 0.241108f,
      0.291667f, 0.719232f, 0.666667f, 0.7f,      1.0f,  0.75f}},
    // 86: FX Spacedust as an insert, mix 0.8: mostly wet: the space is the sound
    {"  FX Spacedust",
     {0.175f,    0.5f,      0.742819f, 0.8f,     0.7f,      0.617819f, 0.72f, 0.3f,
      0.570805f, 0.107139f, 0.166667f, 0.75099f, 0.166667f, 0.5f,      0.5f,  0.122222f,
      0.5625f,   0.643757f, 0.625f,    0.8f,     0.833333f, 0.8f}},
    // 87: FX Spirals as an insert, mix 0.78: effect and source about level
    {"  FX Spirals",
     {0.15f,     0.25f,     0.690939f, 0.75f,     0.0f,      0.565939f, 0.7f, 0.0f,
      0.525456f, 0.141643f, 0.333333f, 0.621399f, 0.333333f, 0.45f,     1.0f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.8f,      1.0f,      0.78f}},
    // 88: FX Tsu Nami as an insert, mix 0.82: mostly wet: the space is the sound
    {"  FX Tsu Nami",
     {0.75f,     0.5f,      0.867819f, 0.85f,    0.55f, 0.742819f, 0.75f, 0.575f,
      0.499925f, 0.068364f, 0.0f,      0.50692f, 0.5f,  0.06f,     1.0f,  0.122222f,
      0.541667f, 0.683865f, 0.458333f, 0.8f,     1.0f,  0.82f}},
    // 89: Guitar 1 Stratocaster as an insert, mix 0.28: kept dry so the source stays in front
    {"  Guitar 1 Stratocaster",
     {0.05f,     0.5f,      0.400698f, 0.5f,      0.55f, 0.150698f, 0.8f, 0.575f,
      0.522884f, 0.209367f, 0.666667f, 0.683865f, 0.25f, 0.75f,     0.2f, 0.209367f,
      0.375f,    0.597092f, 0.541667f, 0.6f,      1.0f,  0.28f}},
    // 90: Guitar 2 Telecaster as an insert, mix 0.25: kept dry so the source stays in front
    {"  Guitar 2 Telecaster",
     {0.35f,     0.5f,      0.492819f, 0.35f,     0.55f,     0.303497f, 0.5f,  0.575f,
      0.378627f, 0.141643f, 0.333333f, 0.643757f, 0.333333f, 0.25f,     0.15f, 0.168334f,
      0.4375f,   0.683865f, 0.520833f, 0.35f,     1.0f,      0.25f}},
    // 91: Hall 1 Big as an insert, mix 0.35: a room around the source, source still leading
    {"  Hall 1 Big",
     {0.175f,   0.5f,      0.723818f, 0.78f,     0.6f,      0.565939f, 0.7f,  0.6f,
      0.46384f, 0.141643f, 0.333333f, 0.597092f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.5f,     0.683865f, 0.5f,      0.6f,      1.0f,      0.35f}},
    // 92: Hall 2 Big as an insert, mix 0.38: a room around the source, source still leading
    {"  Hall 2 Big",
     {0.19f,     0.5f,      0.742819f, 0.78f,    0.65f,     0.593738f, 0.7f,  0.575f,
      0.485744f, 0.141643f, 0.333333f, 0.50692f, 0.583333f, 0.25f,     0.15f, 0.147465f,
      0.541667f, 0.683865f, 0.479167f, 0.62f,    1.0f,      0.38f}},
    // 93: Hall 3 Big as an insert, mix 0.41: a room around the source, source still leading
    {"  Hall 3 Big",
     {0.2f,      0.6f,      0.760006f, 0.78f,     0.55f, 0.617819f, 0.7f,  0.575f,
      0.489886f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.53125f,  0.65f,     1.0f,  0.41f}},
    // 94: Hall 4 Medium as an insert, mix 0.32: a room around the source, source still leading
    {"  Hall 4 Medium",
     {0.125f,    0.5f,      0.650698f, 0.76f,     0.55f,     0.492819f, 0.68f, 0.575f,
      0.446628f, 0.141643f, 0.333333f, 0.597092f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.55f,     1.0f,      0.32f}},
    // 95: Hall 5 Medium as an insert, mix 0.31: a room around the source, source still leading
    {"  Hall 5 Medium",
     {0.11f,     0.5f,      0.650698f, 0.76f,    0.55f,     0.473818f, 0.68f, 0.575f,
      0.434149f, 0.141643f, 0.333333f, 0.50692f, 0.583333f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.46875f,  0.55f,    1.0f,      0.31f}},
    // 96: Hall 6 Small as an insert, mix 0.29: kept dry so the source stays in front
    {"  Hall 6 Small",
     {0.075f,    0.56f,     0.577578f, 0.75f,     0.55f,     0.400698f, 0.66f, 0.575f,
      0.389567f, 0.141643f, 0.333333f, 0.597092f, 0.416667f, 0.25f,     0.3f,  0.141643f,
      0.5f,      0.683865f, 0.5f,      0.55f,     1.0f,      0.29f}},
    // 97: Hall 7 Orchestra as an insert, mix 0.44: a room around the source, source still leading
    {"  Hall 7 Orchestra",
     {0.14f,     0.53f,     0.690939f, 0.78f,    0.55f, 0.550247f, 0.7f,  0.575f,
      0.384214f, 0.141643f, 0.333333f, 0.50692f, 0.5f,  0.25f,     0.15f, 0.168334f,
      0.583333f, 0.683865f, 0.479167f, 0.6f,     1.0f,  0.44f}},
    // 98: Harp Reverb as an insert, mix 0.46: a room around the source, source still leading
    {"  Harp Reverb",
     {0.1f,     0.5f,      0.650698f, 0.75f,     0.55f,     0.514059f, 0.72f, 0.575f,
      0.44646f, 0.141643f, 0.333333f, 0.779896f, 0.166667f, 0.25f,     0.3f,  0.141643f,
      0.5f,     0.683865f, 0.5625f,   0.6f,      1.0f,      0.46f}},
    // 99: Lex 224 Dark Chamber as an insert, mix 0.33: a room around the source, source still
    // leading
    {"  Lex 224 Dark Chamber",
     {0.06f,     0.5f,      0.598818f, 0.8f,      0.55f,     0.440939f, 0.75f, 0.575f,
      0.438792f, 0.141643f, 0.333333f, 0.420216f, 0.833333f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.597092f, 0.416667f, 0.55f,     1.0f,      0.33f}},
    // 100: Percussion 1 as an insert, mix 0.18: kept dry so the source stays in front
    {"  Percussion 1",
     {0.025f,    0.5f,      0.452578f, 0.72f,     0.55f, 0.242819f, 0.7f,  0.575f,
      0.321261f, 0.141643f, 0.333333f, 0.719232f, 0.25f, 0.25f,     0.15f, 0.168334f,
      0.4375f,   0.683865f, 0.53125f,  0.45f,     1.0f,  0.18f}},
    // 101: Percussion 2 as an insert, mix 0.21: kept dry so the source stays in front
    {"  Percussion 2",
     {0.05f,     0.5f,      0.525698f, 0.72f,     0.55f, 0.327578f, 0.7f,  0.575f,
      0.370635f, 0.141643f, 0.333333f, 0.683865f, 0.25f, 0.25f,     0.15f, 0.168334f,
      0.458333f, 0.683865f, 0.53125f,  0.5f,      1.0f,  0.21f}},
    // 102: Piano 1 Bright Room as an insert, mix 0.27: kept dry so the source stays in front
    {"  Piano 1 Bright Room",
     {0.04f,     0.5f,      0.525698f, 0.72f, 0.55f,     0.303497f, 0.66f, 0.575f,
      0.352609f, 0.141643f, 0.333333f, 0.77f, 0.166667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.643757f, 0.583333f, 0.5f,  1.0f,      0.27f}},
    // 103: Piano 2 Warm Room as an insert, mix 0.285: kept dry so the source stays in front
    {"  Piano 2 Warm Room",
     {0.05f,     0.5f,      0.553497f, 0.72f,     0.55f,     0.327578f, 0.66f, 0.575f,
      0.396475f, 0.141643f, 0.333333f, 0.484173f, 0.583333f, 0.25f,     0.15f, 0.158336f,
      0.541667f, 0.643757f, 0.4375f,   0.5f,      1.0f,      0.285f}},
    // 104: Room 1 Jazz Club as an insert, mix 0.24: kept dry so the source stays in front
    {"  Room 1 Jazz Club",
     {0.03f,     0.5f,      0.492819f, 0.72f,     0.55f,     0.275698f, 0.66f, 0.575f,
      0.354468f, 0.141643f, 0.333333f, 0.570387f, 0.416667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.45f,     1.0f,      0.24f}},
    // 105: Room 2 Living Room as an insert, mix 0.195: kept dry so the source stays in front
    {"  Room 2 Living Room",
     {0.01f,     0.5f,      0.400698f, 0.7f,     0.55f,     0.178497f, 0.65f, 0.575f,
      0.304863f, 0.141643f, 0.333333f, 0.50692f, 0.666667f, 0.25f,     0.15f, 0.141643f,
      0.5f,      0.683865f, 0.5f,      0.4f,     1.0f,      0.195f}},
    // 106: Room Parking Garage as an insert, mix 0.43: a room around the source, source still
    // leading
    {"  Room Parking Garage",
     {0.075f,   0.5f,      0.678497f, 0.35f,     0.55f,     0.492819f, 0.45f, 0.575f,
      0.48191f, 0.190401f, 0.5f,      0.806484f, 0.083333f, 0.05f,     0.05f, 0.141643f,
      0.5f,     0.683865f, 0.541667f, 0.45f,     1.0f,      0.43f}},
    // 107: Syntpad 1 as an insert, mix 0.88: mostly wet: the space is the sound
    {"  Syntpad 1", {0.15f,    0.5f,      0.742819f, 0.78f,     0.55f, 0.593738f, 0.75f, 0.575f,
                     0.47736f, 0.141643f, 0.333333f, 0.643757f, 0.25f, 0.25f,     0.6f,  0.141643f,
                     0.5f,     0.683865f, 0.5f,      0.8f,      1.0f,  0.88f}},
    // 108: Syntpad 2 as an insert, mix 0.9: mostly wet: the space is the sound
    {"  Syntpad 2", {0.175f,    0.5f,      0.760006f, 0.8f,      0.55f, 0.617819f, 0.75f, 0.575f,
                     0.562943f, 0.141643f, 0.333333f, 0.540647f, 0.5f,  0.15f,     0.8f,  0.141643f,
                     0.5f,      0.683865f, 0.46875f,  0.85f,     1.0f,  0.9f}},
    // 109: Syntpad 3 as an insert, mix 0.86: mostly wet: the space is the sound
    {"  Syntpad 3",
     {0.15f,    0.5f,      0.742819f, 0.78f,     0.55f,     0.60618f, 0.75f, 0.575f,
      0.52209f, 0.141643f, 0.333333f, 0.719232f, 0.166667f, 0.4f,     0.5f,  0.141643f,
      0.5f,     0.683865f, 0.5625f,   0.82f,     1.0f,      0.86f}},
    // 110: Vocal Delay 1 as an insert, mix 0.23: kept dry so the source stays in front
    {"  Vocal Delay 1",
     {0.95925f,  0.17645f,  0.327578f, 0.0f,      0.5f,      0.452578f, 0.0f, 0.5f,
      0.473462f, 0.141643f, 0.333333f, 0.540647f, 0.333333f, 0.0f,      0.0f, 0.168334f,
      0.416667f, 0.643757f, 0.458333f, 1.0f,      1.0f,      0.23f}},
    // 111: Vocal Delay 2 as an insert, mix 0.255: kept dry so the source stays in front
    {"  Vocal Delay 2",
     {0.5325f,   0.5f,      0.327578f, 0.0f,     0.5f,      0.525698f, 0.0f, 0.5f,
      0.519869f, 0.141643f, 0.333333f, 0.50692f, 0.416667f, 0.0f,      0.0f, 0.168334f,
      0.416667f, 0.643757f, 0.4375f,   1.0f,     1.0f,      0.255f}},
    // 112: Vocal Delay 3 as an insert, mix 0.265: kept dry so the source stays in front
    {"  Vocal Delay 3",
     {0.2f,      0.5f,      0.400698f, 0.0f,      0.5f,      0.39458f, 0.0f, 0.5f,
      0.440666f, 0.141643f, 0.333333f, 0.570387f, 0.333333f, 0.1f,     0.1f, 0.168334f,
      0.4375f,   0.643757f, 0.479167f, 1.0f,      1.0f,      0.265f}},
    // 113: Vocal Reverb 1 as an insert, mix 0.215: kept dry so the source stays in front
    {"  Vocal Reverb 1",
     {0.225f,    0.5f,      0.525698f, 0.78f,     0.55f, 0.367819f, 0.72f, 0.575f,
      0.420489f, 0.141643f, 0.333333f, 0.683865f, 0.25f, 0.3f,      0.2f,  0.177609f,
      0.4375f,   0.683865f, 0.53125f,  0.6f,      1.0f,  0.215f}},
    // 114: Zodiac 1 as an insert, mix 0.84: mostly wet: the space is the sound
    {"  Zodiac 1", {0.4f,      0.5f,      0.78306f,  0.8f,      0.8f,  0.65806f, 0.75f, 0.2f,
                    0.511019f, 0.141643f, 0.333333f, 0.683865f, 0.25f, 0.35f,    0.7f,  0.141643f,
                    0.5f,      0.683865f, 0.541667f, 0.85f,     1.0f,  0.84f}},
    // 115: Zodiac 2 as an insert, mix 0.81: mostly wet: the space is the sound
    {"  Zodiac 2", {0.3f,      0.35f,     0.815939f, 0.82f,     0.2f, 0.705373f, 0.78f, 0.8f,
                    0.592019f, 0.141643f, 0.333333f, 0.540647f, 0.5f, 0.2f,      1.0f,  0.141643f,
                    0.5f,      0.683865f, 0.479167f, 0.88f,     1.0f, 0.81f}},
    // 116..127: neutral placeholders for the user's own insert programs, half wet
    {"  User Insert 117", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 118", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 119", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 120", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 121", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 122", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 123", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 124", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 125", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 126", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 127", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
    {"  User Insert 128", {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f}},
};
