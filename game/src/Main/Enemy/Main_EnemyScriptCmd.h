// Internal to the enemy script interpreter: the command tables of each
// group and the helpers the command units share. Arguments come from
// ScriptArgs (the command read last).
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main_Script.h"
#include "port/d3dxmath.h"

// pi/180 as the scripts' degrees are converted.
constexpr f32 ENEMY_DEG_TO_RAD = 0.01745329f;

enum EnemyCmdResult {
    ECMD_NEXT, // read the next command in the same run
    ECMD_YIELD, // the run ends (wait, stop, exit, or a refused command)
};

using EnemyCmdFunc = EnemyCmdResult (*)(EnemyRecord* enemy, ScriptThread* thread, s32 index);

using EnemyCmdEntry = ScriptCommand<EnemyCmdFunc>;
using EnemyCmdTable = ScriptCommandGroup<EnemyCmdFunc>;

// Placement and movement groups.
extern const EnemyCmdTable EnemyCmdPos;
extern const EnemyCmdTable EnemyCmdMove;
extern const EnemyCmdTable EnemyCmdAccel;
extern const EnemyCmdTable EnemyCmdRot;
extern const EnemyCmdTable EnemyCmdTwist;
extern const EnemyCmdTable EnemyCmdScale;
// Shot, effect, sound and stage groups.
extern const EnemyCmdTable EnemyCmdShot;
extern const EnemyCmdTable EnemyCmdEffect;
extern const EnemyCmdTable EnemyCmdSound;
extern const EnemyCmdTable EnemyCmdStage;
// Flag group, and the state commands among the names without a prefix.
extern const EnemyCmdTable EnemyCmdFlag;
extern const EnemyCmdTable EnemyCmdState;

// The matrix an enemy's commands call its frame for a bone: bone `bone` of
// a skinned enemy's first mesh, the enemy's world matrix for any other.
// Null (with a warning naming the command) when the enemy has no such
// frame.
const D3DXMATRIX* EnemyScript_Frame(const EnemyRecord* enemy, s32 bone, const char* command);
// The frame with its three axis rows scaled to length 1.
void EnemyScript_Normalise(D3DXMATRIX* out, const D3DXMATRIX* frame);

// A command refused for an argument outside what the record can hold: a
// warning naming the command and the value, and the thread stops.
EnemyCmdResult EnemyScript_Refuse(ScriptThread* thread, const char* command, const char* what, s32 value);

// Limits the ease mode in ScriptArgs.i[slot] to -999 .. i[0] / 2 and writes
// it back, where later commands find it.
s32 EnemyScript_LimitEase(s32 slot);

// Jumps the thread to label str (missing label: the offset stays).
void EnemyScript_Branch(ScriptThread* thread);
