// The charge attacks: what a release with a full gauge starts for each
// weapon mode and fighter type, and the shots the running charges send.
// Main thread only.
#pragma once

#include "Core/OrbTypes.h"

struct PlayerRecord;

void Player_ChargeAttack(PlayerRecord* state);
// The shots a running charge keeps sending each frame, before the charge
// timers count down.
void Player_UpdateChargeEmitters();
