// The per-demo handlers of the stage units, for the handler tables.
#pragma once

#include "Main/Demo/Main_SCtrlDemo.h"

// For ids that need nothing.
void Demo_NoHandler(DemoStateRecord* state);
