/*
 * Brings up the game's shared resources and services in one pass, then enters the title. The
 * common images are a global array of owned pointers, filled here and freed by
 * CommonImages_Release.
 */
#include "_Initialize.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Font.h"
#include "Sound.h"
#include "System.h"
#include "port/os.h"
#include "port/steam.h"
#include "sAppAchieve.h"

tagKIV2DOBJ* CommonImages[COMMON_IMAGE_COUNT] = {};

void CommonImages_Load()
{
    // Slots are overwritten without being freed, so a second load needs CommonImages_Release
    // first.
    for (tagKIV2DOBJ*& image : CommonImages) {
        image = nullptr;
    }
    CommonImages[0] = KIV_Load2DObject("DATA/IMAGE/2D/COMMON01_nmip", 0);
}

void CommonImages_Release()
{
    for (tagKIV2DOBJ*& image : CommonImages) {
        if (image) {
            KIV_Release2DObject(image);
            image = nullptr;
        }
    }
}

int System_Initialize()
{
    Orb::IO::FileManager::Load(Orb::Path("data/0000.orp"), true);
    Orb::IO::FileManager::Load(Orb::Path("data/0001.orp"), false);
    Orb::IO::FileManager::Load(Orb::Path("data/0010.orp"), false);

    // The first value is a quarter of pi, 45 degrees in radians.
    KIV_SetProjection(0.7853982f, 1.0f, 150.0f);

    Font_Load();
    CommonImages_Load();
    Sound_InitTables();

    // Steam comes before the achievement table, which is told whether it started. A failure is
    // only logged and the game goes on.
    const bool steamOk = SteamAPI_Init();
    Orb::Logger::Log(steamOk ? "SteamAPI_Init: Success" : "SteamAPI_Init: Failed");
    AppAchieve_Create(steamOk);
    AppAchieve_LoadJson();

    FramePacer_Start();
    for (u32& span : CpuTimeHistory) {
        span = 0;
    }
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    CpuMeterFrequency = frequency.QuadPart;

    System_EnterTitle();
    return 1;
}
