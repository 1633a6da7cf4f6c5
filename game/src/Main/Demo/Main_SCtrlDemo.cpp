#include "Main/Demo/Main_SCtrlDemo.h"

DemoState_T DemoState;
