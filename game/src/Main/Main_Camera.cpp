#include "Main/Main_Camera.h"

GameCamera StgCamera{};
GameCamera ChrCamera{};
