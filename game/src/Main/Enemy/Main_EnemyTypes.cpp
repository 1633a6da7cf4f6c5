// The per-stage enemy type tables: which model a type shows, its life, its
// score for the kill, its script slot and its flags. Rows past each stage's
// last used row stay zero. The boss gauge shows a boss's name in either
// language, so bosses carry proper names in Latin letters, the names the
// cut-scenes of both languages call them by; a boss met again or in a
// second form keeps its name with a number.
#include "Main/Enemy/Main_Enemy.h"

namespace {

// Heroine and cut-scene dummies never die and are never counted.
#define ROW(name, model, hp, score, flags) {name, model, hp, score, -1, flags}
// Row 0 of each stage's table. Enemy_UpdateAll reads type 0 as a free record, so no live enemy can
// use this row; it keeps the type number equal to the row number.
#define DUMMY ROW("Dummy", 0, 99999, 999999, 0)

// Read by BuildMatrix: with this bit the enemy is posed through its animated 3D object, without it
// through the plain mesh matrix. Fall looks for a floor bone only when it is set.
constexpr u32 SKIN = ENEMYTYPE_SKINNED;
// Joins the boss bit and its gauge bit, so a row cannot take one without the other. Rows that
// write their flags as a hex literal do not follow a change made here.
constexpr u32 BOSS = ENEMYTYPE_BOSS | ENEMYTYPE_BOSSGAUGE;
// Enemy_UpdateAll leaves a row with this bit out of CountedEnemies, just as it does for NOCOUNT,
// so a beam held as an enemy record does not raise the number of enemies alive.
constexpr u32 SHOT = ENEMYTYPE_SHOTLIKE;
// Does not mean that a thing cannot be destroyed: the drills in Stage4Types and Stage5Types carry
// this bit along with a gauge and a life of 3000.
constexpr u32 NOCOUNT = ENEMYTYPE_NOCOUNT;

// The position in the table is the type number; for the Enemy_NN rows it is the number in the name
// plus one, so Enemy_09 is type 10. Inserting a row shifts the types after it, and whatever refers
// to them by number would get a neighbour instead.
const EnemyTypeRecord Stage0Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Enemy_00", 0, 1, 300, 0),
    ROW("Enemy_01", 0, 2, 300, 0),
    ROW("Enemy_02", 1, 10, 500, 0),
    ROW("Enemy_03", 1, 10, 500, 0),
    ROW("Enemy_04", 2, 30, 1000, 0),
    ROW("Enemy_05", 2, 30, 1000, 0),
    ROW("Enemy_06", 0, 3, 300, 0),
    ROW("Enemy_07", 1, 20, 800, 0),
    ROW("Enemy_08", 2, 60, 2000, ENEMYTYPE_GAUGE),
    ROW("Enemy_09", 5, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Enemy_10", 5, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("DemoDummy", 0, 99999, 0, NOCOUNT),
    ROW("Argus", 3, 6000, 40000, BOSS),
    ROW("Heroine", 4, 99999, 0, NOCOUNT),
    ROW("Beam", 0, 99999, 0, SHOT),
};

// Model numbers 0, 1 and 2 occur here in skinned and unskinned rows alike, as in Enemy_00 and
// Gunner, so a model number has to be read together with the SKIN bit. Leviathan scores 0 and
// Leviathan II 100000. The two Gunner rows, types 12 and 17, are equal but remain separate types.
const EnemyTypeRecord Stage1Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Enemy_00", 0, 1, 300, 0),
    ROW("Enemy_01", 0, 2, 300, 0),
    ROW("Enemy_02", 1, 10, 500, 0),
    ROW("Enemy_03", 1, 10, 500, 0),
    ROW("Enemy_04", 2, 30, 1000, 0),
    ROW("Enemy_05", 2, 30, 1000, 0),
    ROW("Enemy_06", 0, 3, 300, 0),
    ROW("Enemy_07", 1, 20, 800, 0),
    ROW("Enemy_08", 2, 60, 2000, ENEMYTYPE_GAUGE),
    ROW("Enemy_09", 2, 60, 2000, ENEMYTYPE_GAUGE),
    ROW("Enemy_10", 1, 20, 800, 0),
    ROW("Gunner", 0, 3000, 20000, SKIN | ENEMYTYPE_GAUGE | ENEMYTYPE_DYING),
    ROW("Enemy_12", 2, 40, 1500, 0),
    ROW("Leviathan", 1, 20000, 0, BOSS | SKIN),
    ROW("Missile", 3, 1, 100, 0),
    ROW("Leviathan II", 2, 20000, 100000, BOSS | SKIN),
    ROW("Gunner", 0, 3000, 20000, SKIN | ENEMYTYPE_GAUGE | ENEMYTYPE_DYING),
};

// Missile fills type 3, where the numbering would have Enemy_02, so name plus one still gives the
// type: Enemy_16 is type 17. The plain Cracker rows have life 5 and are counted, while the Beam,
// Laser and Homing ones have SHOT and are not.
const EnemyTypeRecord Stage2Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Enemy_00", 0, 1, 300, 0),
    ROW("Enemy_01", 1, 10, 500, 0),
    ROW("Missile", 4, 1, 100, 0),
    ROW("Enemy_03", 0, 2, 300, 0),
    ROW("Enemy_04", 1, 10, 500, 0),
    ROW("Enemy_05", 2, 30, 1000, 0),
    ROW("Enemy_06", 2, 30, 1000, 0),
    ROW("Enemy_07", 5, 40, 1500, 0),
    ROW("Enemy_08", 5, 40, 1500, 0),
    ROW("Enemy_09", 3, 60, 2000, ENEMYTYPE_GAUGE),
    ROW("Enemy_10", 3, 60, 2000, ENEMYTYPE_GAUGE),
    ROW("Enemy_11", 9, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Enemy_12", 9, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Enemy_13", 10, 100, 3000, ENEMYTYPE_GAUGE),
    ROW("Enemy_14", 0, 3, 300, 0),
    ROW("Enemy_15", 2, 200, 5000, ENEMYTYPE_GAUGE),
    ROW("Enemy_16", 2, 50, 2000, 0),
    ROW("Asgard", 6, 15000, 50000, BOSS),
    ROW("Citadel Pod", 7, 99999, 0, NOCOUNT),
    ROW("Cracker", 4, 5, 200, 0),
    ROW("Cracker", 4, 5, 200, 0),
    ROW("BeamCracker", 4, 99999, 0, SHOT),
    ROW("Heroine", 8, 99999, 0, NOCOUNT),
    ROW("LaserCracker", 4, 99999, 0, SHOT),
    ROW("LaserCracker", 4, 99999, 0, SHOT),
    ROW("BeamCracker", 4, 99999, 0, SHOT),
    ROW("HomingCracker", 4, 99999, 0, SHOT),
};

// Names repeat here, so a name does not identify a row: six rows are called Fighter, with models
// 2, 3 and 4 and life from 1 to 30. Goliath's flags are a bare hex literal, so renumbering an
// ENEMYTYPE_ constant would change the rows that use it and leave this one behind.
const EnemyTypeRecord Stage3Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Heroine", 0, 99999, 0, NOCOUNT),
    ROW("Fighter", 3, 30, 1000, 0),
    ROW("Fighter", 3, 30, 1000, 0),
    ROW("BeamU", 6, 99999, 0, SHOT),
    ROW("BeamD", 6, 99999, 0, SHOT),
    ROW("BeamChild", 6, 99999, 0, SHOT),
    ROW("Fighter", 2, 10, 500, 0),
    ROW("MissileLauncher", 5, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Gunner", 0, 5000, 30000, SKIN | ENEMYTYPE_GAUGE | ENEMYTYPE_DYING),
    ROW("LaserBar", 6, 99999, 0, SHOT),
    ROW("BattleShip", 1, 3000, 20000, ENEMYTYPE_GAUGE | ENEMYTYPE_DYING),
    ROW("BattleShipParts", 6, 300, 3000, ENEMYTYPE_GAUGE),
    ROW("MissileLauncher", 5, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Fighter", 4, 1, 300, 0),
    ROW("Fighter", 4, 2, 300, 0),
    ROW("Fighter", 2, 10, 500, 0),
    ROW("LargeFighter", 7, 150, 4000, ENEMYTYPE_GAUGE),
    ROW("LargeFighter", 7, 150, 4000, ENEMYTYPE_GAUGE),
    ROW("DemoDummy", 0, 99999, 0, NOCOUNT),
    ROW("DemoDummy", 0, 99999, 0, NOCOUNT),
    ROW("BattleShipParts", 6, 300, 3000, ENEMYTYPE_GAUGE),
    ROW("BattleShipParts", 6, 300, 3000, ENEMYTYPE_GAUGE),
    ROW("BattleShip", 1, 3000, 20000, ENEMYTYPE_GAUGE | ENEMYTYPE_DYING),
    ROW("BattleShipParts", 6, 300, 3000, ENEMYTYPE_GAUGE),
    ROW("Goliath", 1, 33500, 100000, 0x2D),
    ROW("BossBit-Laser", 6, 99999, 0, NOCOUNT),
    ROW("BossBit-Vulcan", 6, 99999, 0, NOCOUNT),
    ROW("BossIruption", 6, 99999, 0, SHOT),
    ROW("Spider", 7, 200, 5000, ENEMYTYPE_GAUGE),
};

// The arms after Behemoth have life 99999, while the drills have 3000 and score 10000 each. All
// four carry NOCOUNT, so losing a drill does not change the enemy count.
const EnemyTypeRecord Stage4Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Heroine", 0, 99999, 0, NOCOUNT),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Cracker", 4, 5, 200, 0),
    ROW("Fighter", 1, 1, 300, 0),
    ROW("Missile", 4, 1, 100, 0),
    ROW("Fighter", 1, 2, 300, 0),
    ROW("Fighter", 6, 10, 500, 0),
    ROW("Twin", 5, 40, 1500, 0),
    ROW("Twin", 5, 40, 1500, 0),
    ROW("LargeFighter", 2, 150, 4000, ENEMYTYPE_GAUGE),
    ROW("Fighter", 6, 10, 500, 0),
    ROW("Fighter", 6, 10, 500, 0),
    ROW("LargeFighter", 2, 150, 4000, ENEMYTYPE_GAUGE),
    ROW("Elect", 3, 100, 3000, ENEMYTYPE_GAUGE),
    ROW("ElectChild", 3, 99999, 0, SHOT),
    ROW("Cracker", 4, 5, 200, 0),
    ROW("Cracker", 4, 5, 200, 0),
    ROW("Fighter", 1, 2, 300, 0),
    ROW("LaserCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Zeko", 1, 3, 300, 0),
    ROW("Fighter", 6, 10, 500, 0),
    ROW("Behemoth", 0, 26500, 120000, 0x2D),
    ROW("LArm", 8, 99999, 0, NOCOUNT),
    ROW("RArm", 9, 99999, 0, NOCOUNT),
    ROW("LDrill", 7, 3000, 10000, NOCOUNT | ENEMYTYPE_GAUGE),
    ROW("RDrill", 7, 3000, 10000, NOCOUNT | ENEMYTYPE_GAUGE),
    ROW("FallBeam", 3, 99999, 0, SHOT),
    ROW("RollBeam", 3, 99999, 0, SHOT),
    ROW("SpreadBeam", 3, 99999, 0, SHOT),
    ROW("Twin", 5, 40, 1500, 0),
};

// The last row is type 43, so ENEMY_TYPE_COUNT must be at least 44 or this initialiser does not
// compile. Behemoth II has the life, score and flags of Behemoth in Stage4Types, but model 1
// instead of 0. Missile, type 36, has no flags and is counted, unlike the beams around it.
const EnemyTypeRecord Stage5Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Heroine", 0, 99999, 0, NOCOUNT),
    ROW("BeamCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Zako", 1, 1, 300, 0),
    ROW("Zako", 1, 2, 300, 0),
    ROW("Zako", 1, 2, 300, 0),
    ROW("Zako", 1, 3, 300, 0),
    ROW("LaserCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Zako", 5, 10, 500, 0),
    ROW("Gunner", 0, 5000, 30000, SKIN | ENEMYTYPE_GAUGE | ENEMYTYPE_DYING),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("Fighter", 5, 10, 500, 0),
    ROW("Fighter", 5, 10, 500, 0),
    ROW("BeamCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("BeamCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Rounder", 4, 100, 3000, ENEMYTYPE_GAUGE),
    ROW("RounderChild", 4, 99999, 0, SHOT),
    ROW("Fighter", 2, 30, 1000, 0),
    ROW("LargeFighter", 2, 150, 4000, ENEMYTYPE_GAUGE),
    ROW("FunBeam", 6, 99999, 0, SHOT),
    ROW("Fighter", 5, 10, 500, 0),
    ROW("Fighter", 5, 10, 500, 0),
    ROW("BeamCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("ZakoParent", 1, 20, 800, 0),
    ROW("ZakoParent", 1, 20, 800, 0),
    ROW("ZakoChild", 1, 2, 300, 0),
    ROW("BeamCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("BeamCannon", 3, 80, 3000, ENEMYTYPE_GAUGE),
    ROW("Elect", 3, 100, 3000, ENEMYTYPE_GAUGE),
    ROW("ElectChild", 3, 99999, 0, SHOT),
    ROW("Heimdall", 2, 50000, 100000, 0x25),
    ROW("Behemoth II", 1, 26500, 120000, 0x2D),
    ROW("Cerberus", 6, 12000, 80000, 0x25),
    ROW("BurstShot", 10, 99999, 0, SHOT),
    ROW("Missile", 10, 1, 100, 0),
    ROW("Beam", 10, 99999, 0, SHOT),
    ROW("Laser", 10, 99999, 0, SHOT),
    ROW("HLaser", 10, 99999, 0, SHOT),
    ROW("LArm", 8, 99999, 0, NOCOUNT),
    ROW("RArm", 9, 99999, 0, NOCOUNT),
    ROW("LDrill", 7, 3000, 10000, NOCOUNT | ENEMYTYPE_GAUGE),
    ROW("RDrill", 7, 3000, 10000, NOCOUNT | ENEMYTYPE_GAUGE),
};

// Apart from the dummy and the two Astraea rows, the rows here carry SHOT or NOCOUNT and never
// raise CountedEnemies. The 900000 of Astraea II is the highest life in these tables; it must stay
// below the 9999999 damage with which Enemy_Update ends a child whose parent is gone.
const EnemyTypeRecord Stage6Types[ENEMY_TYPE_COUNT] = {
    DUMMY,
    ROW("Astraea", 2, 200000, 150000, 0x25),
    ROW("Heroine", 0, 99999, 0, NOCOUNT),
    ROW("Around_Laser", 1, 99999, 0, SHOT),
    ROW("AroundParent", 1, 99999, 0, NOCOUNT),
    ROW("AroundChild", 1, 300, 3000, NOCOUNT | ENEMYTYPE_GAUGE),
    ROW("Laser", 1, 99999, 0, SHOT),
    ROW("Beam", 1, 99999, 0, SHOT),
    ROW("Gatling", 1, 99999, 0, SHOT),
    ROW("Astraea II", 0, 900000, 300000, 0x12D),
    ROW("Beam", 1, 99999, 0, SHOT),
    ROW("AroundParent", 1, 99999, 0, NOCOUNT),
    ROW("AroundChild", 1, 300, 3000, NOCOUNT | ENEMYTYPE_GAUGE),
    ROW("Spread", 1, 99999, 0, SHOT),
    ROW("Nova", 1, 99999, 0, SHOT),
    ROW("Shot", 1, 99999, 0, SHOT),
};

#undef DUMMY
#undef ROW

} // namespace

// The order is the stage number, from entry 0 to entry 6. The tables are local to this source, so
// other code reaches them through this array. If ENEMY_STAGES grew without a new entry here, the
// extra pointer would be null.
const EnemyTypeRecord* const EnemyTypeTables[ENEMY_STAGES] = {
    Stage0Types, Stage1Types, Stage2Types, Stage3Types, Stage4Types, Stage5Types, Stage6Types,
};
