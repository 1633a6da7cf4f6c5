#include "Player/Player.h"

PlayerRecord PlayerState{};
