// The LV2 face of the reverb: one instance per plug-in slot.
//
// It owns the engine through its own EngineRunner and keeps a ReverbCore as the program store and
// the state codec only (the core's engine is never built or run here).
//
// Why not the core's engine: control ports are read in run(), on the audio thread, and a change
// must reach the engine at once, without waiting for another thread. The core takes its control
// lock for every parameter change, which run() must never do. So the LV2 face drives the runner's
// control side from run() itself: run() is then both the runner's only writer and its reader, and
// every change it applies is heard by the same block, with no lock and no other thread involved.
//
// Threads:
//  - run() (audio): compares each control port with the value it saw last; changed values go
//    through the port map to the runner, then the block is rendered and the meters written. It
//    takes a restored program from restore() and hands the values it applied to save(), both
//    through triple buffers: it never waits;
//  - save() and restore() (any other thread, also while run() goes on): the store, under its
//    control lock. restore() checks a blob whole before anything changes;
//  - instantiate, activate, deactivate, cleanup: nothing else runs on the instance.
#pragma once

#include "lv2/core/lv2.h"

namespace k27::lv2 {

// The plug-in's descriptor (what lv2_descriptor(0) returns).
const LV2_Descriptor* descriptor();

} // namespace k27::lv2
