// Demo commands that dress the stage, start effects and play sound effects.
#include "Debug/OrbLogger.h"
#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectScreen.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_DemoScriptCmd.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_ScriptLog.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_Trail.h"
#include "SoundDS/OrbDSound.h"

#include <iterator>

namespace {

// Bound by reference, so a handler sees the arguments present at the moment it runs; a copy would
// keep the values from start-up. Floats come from f, whole numbers from i, and both are numbered
// from 0 on their own.
const ScriptArgRecord& A = ScriptArgs;
constexpr f32 kDegToRad = 0.01745329f;

// StageState draw flags.
constexpr u32 kStageBgModel = 0x1;
constexpr u32 kStageScroll = 0x2;
constexpr u32 kStageFlare2D = 0x4;
constexpr u32 kStageFlare3D = 0x8;
// The value 0x10 is left out of this list, and no command in the tables below switches that bit.
constexpr u32 kStageClouds = 0x20;

// Sound-effect indices of the sound table.
constexpr s32 kSeWarning = 31;
constexpr s32 kSeBoost = 32;
constexpr s32 kSeThrough = 33;
constexpr s32 kSeSpark = 34;
constexpr s32 kSeQuake = 38;
constexpr s32 kSePileDriver = 39;
constexpr s32 kSeDrillStart = 40;

D3DXVECTOR3 F3()
{
    return D3DXVECTOR3(A.f[0], A.f[1], A.f[2]);
}

// Takes three neighbouring whole numbers as red, green and blue, so Colour(4, ...) reads i4, i5
// and i6. Each part is cut to its low byte to keep it out of its neighbours: 256 becomes 0 and -1
// becomes 255.
u32 Colour(s32 first, s32 alpha)
{
    return KIV_MakeARGB(A.i[first] & 0xFF, A.i[first + 1] & 0xFF, A.i[first + 2] & 0xFF, alpha & 0xFF);
}

DemoCmdResult ScrollPosSet(DemoStateRecord*, ScriptThread*, s32)
{
    // Despite the command's name this is a speed, and only its target. The present scrollSpeed
    // stays as it is, so the two may differ afterwards; the position itself is set by
    // stage_posset.
    StageState.scrollSpeedTarget = F3();
    return DCMD_NEXT;
}

DemoCmdResult ScrollPosSet2(DemoStateRecord*, ScriptThread*, s32)
{
    // Writing the present speed along with the target leaves no difference between them to be made
    // up.
    StageState.scrollSpeed = StageState.scrollSpeedTarget = F3();
    return DCMD_NEXT;
}

DemoCmdResult ScrollRotSet(DemoStateRecord*, ScriptThread*, s32)
{
    // The script writes degrees and the stage keeps radians: 90 is stored as about 1.5708. As with
    // the scroll speed, the plain command changes the target alone and the "2" form changes both.
    StageState.scrollRotSpeedTarget = F3() * kDegToRad;
    return DCMD_NEXT;
}

DemoCmdResult ScrollRotSet2(DemoStateRecord*, ScriptThread*, s32)
{
    StageState.scrollRotSpeed = StageState.scrollRotSpeedTarget = F3() * kDegToRad;
    return DCMD_NEXT;
}

DemoCmdResult PosSet(DemoStateRecord*, ScriptThread*, s32)
{
    StageState.scrollPos = F3();
    // Both scroll copies are placed again after the new position is stored, since the placing call
    // is handed StageState and would otherwise see the old position.
    Stage_PlaceScrollCopy(&StageState, 0);
    Stage_PlaceScrollCopy(&StageState, 1);
    return DCMD_NEXT;
}

// Radians, unlike every other angle of the scripts.
DemoCmdResult RotSet(DemoStateRecord*, ScriptThread*, s32)
{
    StageState.scrollRot = F3();
    Stage_PlaceScrollCopy(&StageState, 0);
    Stage_PlaceScrollCopy(&StageState, 1);
    return DCMD_NEXT;
}

// The loaded stage model `model`, or null with a warning naming the command.
tagKIVMESH* LoadedModel(const char* command, s32 model, const ScriptThread* t)
{
    // The range test comes first and guards the array access. A number outside 0 to
    // STAGE_MESH_SLOTS - 1 and an empty slot end the same way, as null with a warning, so callers
    // need one test only.
    tagKIVMESH* mesh = (model >= 0 && model < STAGE_MESH_SLOTS) ? StageModels[model] : nullptr;
    if (!mesh) {
        ScriptLog_Warning("%s: no stage model %d (script slot %d)", command, model, t->slot);
    }
    return mesh;
}

DemoCmdResult ScrollMeshSet(DemoStateRecord*, ScriptThread* t, s32)
{
    // LoadedModel checks the model number but not the copy number, so i0 is tested here before it
    // indexes scrollCopy.
    if (A.i[0] < 0 || A.i[0] > 1) {
        ScriptLog_Warning("stage_scrollmeshset: no scroll copy %d (script slot %d)", A.i[0], t->slot);
        return DCMD_NEXT;
    }
    if (const tagKIVMESH* mesh = LoadedModel("stage_scrollmeshset", A.i[1], t)) {
        // The mesh record is assigned by value, so the scroll copy has a record of its own. With a
        // missing model the earlier mesh stays in place.
        StageState.scrollCopy[A.i[0]] = *mesh;
    }
    return DCMD_NEXT;
}

DemoCmdResult BgMeshSet(DemoStateRecord*, ScriptThread* t, s32)
{
    if (tagKIVMESH* mesh = LoadedModel("stage_bgmeshset", A.i[0], t)) {
        // Here the pointer itself is kept, unlike the scroll copies: the loaded model must stay
        // alive for as long as bgModel refers to it.
        StageState.bgModel = mesh;
    }
    return DCMD_NEXT;
}

DemoCmdResult Light(DemoStateRecord*, ScriptThread*, s32)
{
    Stage_SetLighting(&StageState, A.i[0]);
    return DCMD_NEXT;
}

DemoCmdResult PlayerLight(DemoStateRecord*, ScriptThread*, s32)
{
    Stage_SetPlayerLight(A.f[0], A.f[1], A.f[2]);
    return DCMD_NEXT;
}

DemoCmdResult EnemyLight(DemoStateRecord*, ScriptThread*, s32)
{
    Stage_SetEnemyLight(A.f[0], A.f[1], A.f[2]);
    return DCMD_NEXT;
}

DemoCmdResult ClearColor(DemoStateRecord*, ScriptThread*, s32)
{
    // The script gives three parts only; alpha is fixed at 255.
    StageState.clearColor = Colour(0, 255);
    return DCMD_NEXT;
}

DemoCmdResult BrightSet(DemoStateRecord*, ScriptThread*, s32)
{
    // Only the target is set, and the value is one of darkness: a larger number asks for a darker
    // stage, whatever the command's name suggests.
    StageState.darknessTarget = A.f[0];
    return DCMD_NEXT;
}

DemoCmdResult FogDirect(DemoStateRecord*, ScriptThread*, s32)
{
    KIV_SetFog(3, A.f[0], A.f[1], Colour(0, 255));
    return DCMD_NEXT;
}

DemoCmdResult ShadowColor(DemoStateRecord*, ScriptThread*, s32)
{
    // Eight whole numbers are used: i0 to i3 are red, green, blue and alpha of the shadow, i4 to
    // i7 the same for the rim. Alpha is cut to a byte inside Colour.
    StageState.shadowColor = Colour(0, A.i[3]);
    StageState.shadowRimColor = Colour(4, A.i[7]);
    return DCMD_NEXT;
}

DemoCmdResult ShadowFloor(DemoStateRecord*, ScriptThread*, s32)
{
    StageState.shadowFloor = A.f[0];
    return DCMD_NEXT;
}

// Bit and direction are template arguments because a command handler has a fixed signature with no
// room for them; each table row thus gets its own function. Other bits are kept: with flags 0x2B,
// switching off kStageClouds (0x20) leaves 0x0B.
template <u32 Bit, bool On>
DemoCmdResult StageFlag(DemoStateRecord*, ScriptThread*, s32)
{
    StageState.drawFlags = On ? (StageState.drawFlags | Bit) : (StageState.drawFlags & ~Bit);
    return DCMD_NEXT;
}

DemoCmdResult SetFrame(DemoStateRecord*, ScriptThread*, s32)
{
    // The cast wraps a negative number to a very large frame, so -1 becomes 4294967295.
    StageFrame = static_cast<u32>(A.i[0]);
    return DCMD_NEXT;
}

// ---- effects ------------------------------------------------------------------

DemoCmdResult NextArea(DemoStateRecord*, ScriptThread*, s32)
{
    Effect2D_FinishAll();
    return DCMD_NEXT;
}

DemoCmdResult Scene(DemoStateRecord*, ScriptThread*, s32)
{
    Demo_SceneTitle(A.i[0]);
    return DCMD_NEXT;
}

DemoCmdResult Warning(DemoStateRecord*, ScriptThread*, s32)
{
    Demo_Warning();
    return DCMD_NEXT;
}

DemoCmdResult Result(DemoStateRecord*, ScriptThread*, s32)
{
    Demo_ResultTally();
    return DCMD_NEXT;
}

DemoCmdResult ResultOff(DemoStateRecord* s, ScriptThread*, s32)
{
    // Only the flag is dropped. The values resultTime and resultAlpha, which decide whether the
    // tally is drawn, are left alone.
    s->flags &= ~DF_RESULT;
    return DCMD_NEXT;
}

DemoCmdResult Blur(DemoStateRecord*, ScriptThread*, s32)
{
    const s32* i = A.i;
    // The script's order is not that of the structure: i4 to i7 and the colour from i8 to i11 come
    // before i0 to i3. Of i12 only the low byte is used. The structure lives on the stack until
    // the handler returns.
    const PrgScreenParams params{0,    i[4], i[5], i[6], i[7], KIV_MakeARGB(i[8], i[9], i[10], i[11]),
                                 i[0], i[1], i[2], i[3], static_cast<u32>(i[12] & 0xFF)};
    PrgEffect_Spawn8(&params);
    return DCMD_NEXT;
}

DemoCmdResult VexSet(DemoStateRecord*, ScriptThread*, s32)
{
    Player_StartRibbonTrails(A.i[0]);
    return DCMD_NEXT;
}

DemoCmdResult VexContinue(DemoStateRecord*, ScriptThread*, s32)
{
    // Trails that are already running are left untouched, where eft_plrvexset would call the start
    // again. The first trail stands for the whole set.
    if (!PlayerState.ribbonTrail[0]) {
        Player_StartRibbonTrails(A.i[0]);
    }
    return DCMD_NEXT;
}

DemoCmdResult VexEnd(DemoStateRecord*, ScriptThread*, s32)
{
    Player_EndRibbonTrails();
    return DCMD_NEXT;
}

// Both pools are made anew: a heavy command (Main_Script.h).
DemoCmdResult EffectClear(DemoStateRecord*, ScriptThread* t, s32)
{
    // When the heavy command is refused, the thread is set to retry and yields before either pool
    // is touched, so the command is met again later and nothing is half cleared.
    if (!ScriptRun_TakeHeavyCommand()) {
        ScriptThread_Retry(t);
        return DCMD_YIELD;
    }
    PrgEffect_Initialize();
    Effect3D_Initialize();
    return DCMD_NEXT;
}

// ---- sounds -------------------------------------------------------------------

template <s32 Sound>
DemoCmdResult Play(DemoStateRecord*, ScriptThread*, s32)
{
    // The sound is started first because the volume belongs to the channel that OXSND_Play
    // returns; f0 is that volume.
    OXSND_SetVolume(OXSND_Play(1, Sound, false, false), A.f[0], 0);
    return DCMD_NEXT;
}

template <s32 Sound>
DemoCmdResult PlayPanned(DemoStateRecord*, ScriptThread*, s32)
{
    _OXSNDCH_T* channel = OXSND_Play(1, Sound, false, false);
    // The same channel gets two pan requests: f1 with 0 as the third argument, then f2 with i0.
    // Swapping them would leave f1 as the last pan asked for.
    OXSND_SetVolume(channel, A.f[0], 0);
    OXSND_SetPan(channel, A.f[1], 0);
    OXSND_SetPan(channel, A.f[2], A.i[0]);
    return DCMD_NEXT;
}

// The script words differ from the flag names: fg switches kStageScroll, bg switches kStageBgModel
// and ed switches kStageClouds. Each on and off pair must name the same bit, or the second command
// would not undo the first.
const DemoCommand kStage[] = {
    {"stage_posset", PosSet},
    {"stage_rotset", RotSet},
    {"stage_scrollposset", ScrollPosSet},
    {"stage_scrollposset2", ScrollPosSet2},
    {"stage_scrollrotset", ScrollRotSet},
    {"stage_scrollrotset2", ScrollRotSet2},
    {"stage_scrollmeshset", ScrollMeshSet},
    {"stage_bgmeshset", BgMeshSet},
    {"stage_clearcolor", ClearColor},
    {"stage_brightset", BrightSet},
    {"stage_light", Light},
    {"stage_playerlight", PlayerLight},
    {"stage_enemylight", EnemyLight},
    {"stage_fogdirect", FogDirect},
    {"stage_shadowcolor", ShadowColor},
    {"stage_shadowfloor", ShadowFloor},
    {"stage_fg_on", StageFlag<kStageScroll, true>},
    {"stage_fg_off", StageFlag<kStageScroll, false>},
    {"stage_bg_on", StageFlag<kStageBgModel, true>},
    {"stage_bg_off", StageFlag<kStageBgModel, false>},
    {"stage_flare2d_on", StageFlag<kStageFlare2D, true>},
    {"stage_flare2d_off", StageFlag<kStageFlare2D, false>},
    {"stage_flare3d_on", StageFlag<kStageFlare3D, true>},
    {"stage_flare3d_off", StageFlag<kStageFlare3D, false>},
    {"stage_setframe", SetFrame},
    {"stage_ed_on", StageFlag<kStageClouds, true>},
    {"stage_ed_off", StageFlag<kStageClouds, false>},
};

const DemoCommand kEffect[] = {
    {"eft2d_nextarea", NextArea}, {"eft_scene", Scene},         {"eft_warning", Warning},
    {"eft_result", Result},       {"eft_resultoff", ResultOff}, {"eft_blur", Blur},
    {"eft_plrvexset", VexSet},    {"eft_plrvexcontinue", VexContinue}, {"eft_plrvexend", VexEnd},
    {"eft_clear", EffectClear},
};

// The ending "pan" does not tell the whole story: sound_piledriver and sound_drillstart are panned
// too, so their scripts must supply f0 to f2 and i0, while the plain ones read f0 alone.
const DemoCommand kSound[] = {
    {"sound_boost", Play<kSeBoost>},
    {"sound_boostpan", PlayPanned<kSeBoost>},
    {"sound_through", Play<kSeThrough>},
    {"sound_throughpan", PlayPanned<kSeThrough>},
    {"sound_warning", Play<kSeWarning>},
    {"sound_spark", Play<kSeSpark>},
    {"sound_quake", Play<kSeQuake>},
    {"sound_piledriver", PlayPanned<kSePileDriver>},
    {"sound_drillstart", PlayPanned<kSeDrillStart>},
};

} // namespace

// The counts are taken from the arrays, so a row added to a table is included without further
// change.
const DemoCommandGroup DemoStageCommands{kStage, static_cast<s32>(std::size(kStage))};
const DemoCommandGroup DemoEffectCommands{kEffect, static_cast<s32>(std::size(kEffect))};
const DemoCommandGroup DemoSoundCommands{kSound, static_cast<s32>(std::size(kSound))};
