// The shots' sounds: the hit sound of each type, the beams' one frame in
// three, and the beam's loop that fades out when the beam ends.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotHit.h"
#include "Sound.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "System.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A RIFF/WAVE file of 16-bit mono PCM.
std::string Wave(u32 samples)
{
    // Two bytes per sample. The RIFF size counts what follows it: 4 for WAVE, 8 + 16 for the
    // format chunk, 8 for the data header and then the data, so 4000 samples give 36 + 8000 =
    // 8036.
    const u32 dataSize = samples * 2;
    std::string file = "RIFF";
    const auto put32 = [&file](u32 v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&file](u16 v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + dataSize);
    file += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    put32(44100);
    put16(2);
    put16(16);
    file += "data";
    put32(dataSize);
    file.append(dataSize, '\x10');
    return file;
}

// Runs the sound layer on a temporary data folder. The sound files are found by relative path, so
// the working directory moves into that folder during SetUp, and the files must be written before
// OXSND_Init and Sound_InitTables run.
class PlayerShotSoundTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        mPrevious = std::filesystem::current_path();
        std::filesystem::create_directories(DataHome() + "/data/SE");
        std::filesystem::current_path(DataHome());
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        Orb::IO::FileManager::Initialize();
        for (const char* name : {"Shot6", "Hit1", "Hit2", "Hit3"}) {
            ASSERT_TRUE(lvtest::WriteFile(std::string("data/SE/") + name + ".wav", Wave(4000)));
        }
        OXSND_Init(nullptr, 16, SOUND_SE_COUNT);
        ASSERT_NE(OXSND_GetDirectSound(), nullptr);
        Sound_InitTables();
        KIV_InitSinTable();
        // Sounds are panned by where they fall on camera 0's screen.
        const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f);
        const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        // The camera looks at the origin from 10 away. Fire leaves the position at zero, so its
        // shots fall on the middle of the screen.
        D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &target, &up);
        D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, 0.7853982f, 640.0f / 480.0f, 0.1f, 3000.0f);
        std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        ViewMode = 3;
    }

    void TearDown() override
    {
        OXSND_Release();
        Orb::IO::FileManager::Finalize();
        // Leaves the temporary folder before the base fixture cleans up, and gives the next test
        // the directory it started from.
        std::filesystem::current_path(mPrevious);
        UserFolderTest::TearDown();
    }

    // The sounds played since the last call, from the layer's history of
    // recent one-shot sounds.
    static std::vector<int> Played()
    {
        // Reading empties the history: each entry is set to -1 after it is looked at. The tests
        // therefore also call this and drop the result, to forget what creating a shot may have
        // played.
        std::vector<int> sounds;
        for (_OXSNDHISTORY_T& entry : OXSND_State.history) {
            if (entry.soundIndex >= 0) {
                sounds.push_back(entry.soundIndex);
            }
            entry.soundIndex = -1;
        }
        return sounds;
    }

    static PlayerShotRecord* Fire(s32 type)
    {
        PlayerShotParams p{};
        p.meshSlot = 1;
        p.speed = 0.5f;
        return PlayerShot_Create(type, &p);
    }

    std::filesystem::path mPrevious;
};

TEST_F(PlayerShotSoundTest, EachTypeHasItsHitSound)
{
    struct Case {
        s32 type;
        std::vector<int> sounds;
    };
    // An empty list means that the type hits without a sound, as 6, 12 and 5 do.
    const Case cases[] = {{1, {23}}, {2, {23}}, {15, {23}}, {3, {25}}, {6, {}}, {12, {}}, {5, {}}};
    for (const Case& c : cases) {
        PlayerShotRecord* shot = Fire(c.type);
        Played();
        PlayerShot_PlayHitSound(shot);
        EXPECT_EQ(Played(), c.sounds) << "type " << c.type;
        // Frees the record, so the shots of earlier cases do not pile up in the pool.
        PlayerShot_End(shot);
    }
    // Homing types are created from their own, different parameter block, so Fire cannot make this
    // one.
    PlayerShotHomingParams p{};
    p.flags = 0x4008;
    p.speed = 0.1f;
    p.homingTrailLength = 48;
    PlayerShotRecord* homing = PlayerShot_Create(16, &p);
    Played();
    PlayerShot_PlayHitSound(homing);
    EXPECT_EQ(Played(), std::vector<int>{24});
}

TEST_F(PlayerShotSoundTest, BeamsSoundTheirHitsOnOneFrameInThree)
{
    PlayerShotRecord* beam = Fire(10);
    Played();
    std::vector<u32> frames;
    // The loop counts with the game's global frame counter, since that is what decides whether a
    // beam's hit is heard. Of the frames 0 to 8, the multiples of 3 sound.
    for (FrameCounter = 0; FrameCounter < 9; ++FrameCounter) {
        PlayerShot_PlayHitSound(beam);
        if (!Played().empty()) {
            frames.push_back(FrameCounter);
        }
    }
    EXPECT_EQ(frames, (std::vector<u32>{0, 3, 6}));
}

TEST_F(PlayerShotSoundTest, BeamLoopFollowsTheBeamAndFadesWhenItEnds)
{
    PlayerShotRecord* beam = Fire(9);
    // The channel pointer is kept apart from the record, because it is still examined after the
    // beam has been freed.
    _OXSNDCH_T* loop = beam->loopSound;
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->soundIndex, 15);
    EXPECT_NE(loop->flags & OXSND_FLAG_LOOP, 0u);
    EXPECT_TRUE(MTXREF_IsValid(&loop->source));
    beam->flags |= PSHOT_ENDING;
    // A beam with the ending flag is freed on its thirtieth update, so the loop stops exactly
    // there.
    for (int i = 0; i < 30; ++i) {
        PlayerShot_Update(beam);
    }
    EXPECT_EQ(beam->type, 0);
    // The channel no longer refers to the beam's matrix once the record is free; otherwise a later
    // shot in the same record would steer the old sound.
    EXPECT_FALSE(MTXREF_IsValid(&loop->source));
    // Still fading out.
    EXPECT_EQ(loop->soundIndex, 15);
}

} // namespace
