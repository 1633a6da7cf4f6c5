#include "Application.h"

char ProductName[PRODUCT_NAME_SIZE] = "LumiVex";
u32 ScreenshotRequest = 0;
