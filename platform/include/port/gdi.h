// GDI drawing of the debug windows' popups: device contexts and the objects
// drawn with them.
#pragma once

#include "port/window.h"

struct HDC__;
using HDC = HDC__*;
