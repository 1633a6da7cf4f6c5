// The running process and its frame count.
#pragma once

#include "Core/OrbTypes.h"

// Frames of the running process: 0 at its start, +1 every update.
extern u32 FrameCounter;
