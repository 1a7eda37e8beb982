// The audio path written the plain way, frame by frame over the engine's own
// fields. The engine's process() must match it bit for bit.
#pragma once

struct ReverbEngine;

void referenceProcess(ReverbEngine& e);
