// The application object's globals that other units read.
#pragma once

#include "Core/OrbTypes.h"

// The product name "LumiVex": the window class, the log folder, the user
// folder and the screenshot folder are named by it.
constexpr u32 PRODUCT_NAME_SIZE = 260;
extern char ProductName[PRODUCT_NAME_SIZE];

// Set by the screenshot hot keys, served after the frame is presented.
extern u32 ScreenshotRequest;
