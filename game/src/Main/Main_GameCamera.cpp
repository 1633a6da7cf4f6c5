/*
 * Gives the two global camera records their storage; no logic here.
 */
#include "Main/Main_GameCamera.h"

GameCamera StgCamera;
GameCamera ChrCamera;
