#include "Main/Demo/Main_SCtrlDemo.h"

DemoStateRecord DemoState = {};
