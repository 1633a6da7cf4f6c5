#include "Player/Player.h"

PlayerState_T PlayerState;
