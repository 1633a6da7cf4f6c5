// The enemy models each stage loads into the two model tables.
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Enemy/Main_EnemyShot.h"

#include <string>

namespace {

// One mesh as folder and file. The folder is joined to the common prefix by plain concatenation,
// so it has to end in a slash.
struct XModel {
    const char* folder; // under "DATA/IMAGE/CHARA/"
    const char* file;
};

constexpr XModel ZAKO{"ENM_ZAKO/", "ZAKO.X"};
constexpr XModel RIPPER{"ENM_RIPPER/", "RIPPER.X"};
constexpr XModel FIGHTER{"ENM_FIGHTER/", "FIGHTER.X"};
constexpr XModel GUARDIAN{"BOSS00/", "GUARDIAN.X"};
constexpr XModel HEROIN{"HEROIN/", "HEROIN.X"};
constexpr XModel LASERCANNON{"ENM_LASERCANNON/", "LASERCANNON.X"};
constexpr XModel ESHOTC{"ENM_MISSILE/", "ESHOTC.x"};
constexpr XModel LAUNCHER{"ENM_LAUNCHER/", "LAUNCHER.X"};
constexpr XModel ZAKOTWIN{"ENM_ZAKOTWIN/", "ZAKOTWIN.X"};
constexpr XModel BOSS02A{"BOSS02/", "BOSS02A.X"};
constexpr XModel BOSS02B{"BOSS02/", "BOSS02B.X"};
constexpr XModel FANBEAM{"ENM_FANBEAM/", "FANBEAM.X"};
constexpr XModel BTLSHIP{"ENM_BTLSHIP/", "BTLSHIP.X"};
constexpr XModel FIGHTER2{"ENM_FIGHTER2/", "FIGHTER2.X"};
constexpr XModel FUNNEL{"ENM_FUNNEL/", "FUNNEL.X"};
constexpr XModel ROUNDER{"ENM_ROUNDER/", "ROUNDER.X"};
constexpr XModel DRILL{"BOSS04/", "DRILL.X"};
constexpr XModel LARM{"BOSS04/", "LARM.X"};
constexpr XModel RARM{"BOSS04/", "RARM.X"};

// These are whole paths, handed to the loader as they stand, unlike the split names above.
constexpr const char* GUNNER = "DATA/IMAGE/CHARA/ENM_GUNNER/GUNNER.KMF";
constexpr const char* BOSS01A = "DATA/IMAGE/CHARA/BOSS01/BOSS01A.KMF";
constexpr const char* BOSS01B = "DATA/IMAGE/CHARA/BOSS01/BOSS01B.KMF";
constexpr const char* BOSS01C = "DATA/IMAGE/CHARA/BOSS01/BOSS01C.KMF";
constexpr const char* BOSS03 = "DATA/IMAGE/CHARA/BOSS03/BOSS03.KMF";
constexpr const char* BOSS04 = "DATA/IMAGE/CHARA/BOSS04/BOSS04.KMF";
constexpr const char* BOSS05 = "DATA/IMAGE/CHARA/BOSS05/BOSS05.KMF";

// Slot by slot; a null folder ends a stage's list.
struct StageModels {
    XModel x[ENEMY_MODEL_COUNT];
    const char* kmf[ENEMY_MODEL_COUNT];
};

// The row is the stage number and the place in a list is the table slot, so reordering a row
// renumbers its models: ESHOTC is slot 3 in row 1 but slot 4 in row 2. Entries left out are null,
// which is what stops the loading loops.
const StageModels Models[ENEMY_STAGES] = {
    {{ZAKO, RIPPER, FIGHTER, GUARDIAN, HEROIN, LASERCANNON}, {}},
    {{ZAKO, RIPPER, FIGHTER, ESHOTC}, {GUNNER, BOSS01A, BOSS01B, BOSS01C}},
    {{ZAKO, RIPPER, FIGHTER, LAUNCHER, ESHOTC, ZAKOTWIN, BOSS02A, BOSS02B, HEROIN, LASERCANNON, FANBEAM}, {}},
    {{HEROIN, BTLSHIP, RIPPER, FIGHTER2, ZAKO, LAUNCHER, FUNNEL, ROUNDER}, {GUNNER, BOSS03}},
    {{HEROIN, ZAKO, FIGHTER, LASERCANNON, LAUNCHER, ZAKOTWIN, RIPPER, DRILL, LARM, RARM}, {BOSS04}},
    {{HEROIN, ZAKO, FIGHTER, LASERCANNON, ROUNDER, RIPPER, FANBEAM, DRILL, LARM, RARM, ESHOTC}, {GUNNER, BOSS04}},
    {{HEROIN, ZAKO, GUARDIAN}, {BOSS05}},
};

} // namespace

// Fills both tables for one stage, then loads the shot meshes and the stage's script.
void Enemy_LoadStageModels(s32 stage)
{
    // A stage outside the table returns before anything is loaded, the shot meshes and the script
    // included.
    if (stage < 0 || stage >= ENEMY_STAGES) {
        return;
    }
    const StageModels& models = Models[stage];
    // A full list has no null entry, so the count has to end the loop first. Slots past the end of
    // the list are not written here and keep what they held.
    for (s32 i = 0; i < ENEMY_MODEL_COUNT && models.x[i].folder != nullptr; ++i) {
        const std::string folder = std::string("DATA/IMAGE/CHARA/") + models.x[i].folder;
        EnemyXModelTable[i] = KIV_LoadMesh(folder.c_str(), models.x[i].file);
    }
    // The second list runs on its own index: in row 1 slot 0 is ZAKO in one table and GUNNER in
    // the other.
    for (s32 i = 0; i < ENEMY_MODEL_COUNT && models.kmf[i] != nullptr; ++i) {
        EnemyKMFModelTable[i] = KIV_Load3DObject(models.kmf[i]);
    }
    EnemyShot_LoadMeshes();
    EnemyScript_Load(stage);
}
