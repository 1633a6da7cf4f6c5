// Reverb parameter sets and the reverb object of the XAudio2 sound system,
// and the counted Ogg read loop its streams decode with.
#include "OggFixture.h"
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "Sound/OrbSoundFX.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "port/com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Orb::SoundFXParam;

TEST(SoundFXParam, PresetsAreTheDefaultsOrConvertedI3DL2EnvironmentsScaledByWet)
{
    SoundFXParam defaults;
    // Refers to the object's own parameters, so the later setPreset shows through it without
    // asking again.
    const XAUDIO2FX_REVERB_PARAMETERS& p = *defaults.getParameters();
    EXPECT_FLOAT_EQ(p.WetDryMix, 100.0f);
    defaults.setPreset(0, 0.5f);
    // Wet runs from 0 to 1 and WetDryMix from 0 to 100, so 0.5 gives 50.
    EXPECT_FLOAT_EQ(p.WetDryMix, 50.0f);
    EXPECT_EQ(p.ReflectionsDelay, 5u);
    EXPECT_EQ(p.ReverbDelay, 5);
    EXPECT_EQ(p.PositionMatrixLeft, 27);
    EXPECT_EQ(p.LowEQGain, 8);
    EXPECT_EQ(p.HighEQCutoff, 4);
    EXPECT_FLOAT_EQ(p.RoomFilterFreq, 5000.0f);
    EXPECT_FLOAT_EQ(p.DecayTime, 1.0f);
    EXPECT_FLOAT_EQ(p.RoomSize, 100.0f);

    SoundFXParam underwater;
    underwater.setPreset(23, 1.0f);
    const XAUDIO2FX_REVERB_PARAMETERS& u = *underwater.getParameters();
    EXPECT_FLOAT_EQ(u.WetDryMix, 100.0f);
    EXPECT_NEAR(u.RoomFilterMain, -0.1f, 1e-5);
    EXPECT_NEAR(u.RoomFilterHF, -2.0f, 1e-4);
    EXPECT_NEAR(u.ReflectionsGain, -0.0449f, 1e-5);
    EXPECT_NEAR(u.ReverbGain, 17.0f, 1e-4);

    // Out of range changes nothing; wet is kept within 0..1.
    const XAUDIO2FX_REVERB_PARAMETERS before = u;
    underwater.setPreset(30, 1.0f);
    underwater.setPreset(-1, 1.0f);
    // Compares the whole block with a copy taken beforehand, so a change in any field would show.
    EXPECT_EQ(std::memcmp(&before, &u, sizeof(before)), 0);
    SoundFXParam living;
    living.setPreset(5, 2.0f);
    // A wet value of 2 is held at 1, which gives 100; the -1 below is held at 0.
    EXPECT_FLOAT_EQ(living.getParameters()->WetDryMix, 100.0f);
    living.setPreset(5, -1.0f);
    EXPECT_FLOAT_EQ(living.getParameters()->WetDryMix, 0.0f);
}

class SoundFXTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        // The base class prepares the user folder first, since the log that the test reads back
        // lies in it.
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
    }
};

// Makes the reverb once before COM is initialised and once after. The order matters: the first
// half depends on this thread having no COM yet.
TEST_F(SoundFXTest, AReverbNeedsComAndWarnsWhenItCannotBeMade)
{
    {
        Orb::SoundFX reverb;
        // Failure leaves a usable object with no effect in it, and callers learn of it from the
        // null pointer.
        EXPECT_EQ(reverb.getEffect(), nullptr);
    }
    // The number in the warning is CO_E_NOTINITIALIZED.
    EXPECT_NE(lvtest::ReadFile(UserFolder() + "/LumiVex.log").find("SoundFX: 作成失敗 0x800401f0"),
              std::string::npos);

    // S_OK, and not S_FALSE, also confirms that COM was not initialised on this thread before.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    Orb::SoundFX reverb;
    ASSERT_NE(reverb.getEffect(), nullptr);
    const XAUDIO2_EFFECT_CHAIN* chain = reverb.getEffectChain();
    ASSERT_EQ(chain->EffectCount, 1u);
    EXPECT_EQ(chain->pEffectDescriptors[0].pEffect, reverb.getEffect());
    EXPECT_EQ(chain->pEffectDescriptors[0].OutputChannels, 1u);
    EXPECT_TRUE(chain->pEffectDescriptors[0].InitialState);
    // The object lives to the end of the test, past CoUninitialize, so its effect has to be let go
    // by hand while COM is still up.
    reverb.release();
    EXPECT_EQ(reverb.getEffect(), nullptr);
    CoUninitialize();
}

// Opens a generated Ogg stream through the file manager and the loaded Ogg library, so the read
// loop runs on real decoding.
class CountedReadTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        Orb::IO::FileManager::Initialize();
        ASSERT_EQ(OGG_LoadLibrary(nullptr), OGG_LOAD_OK);
        mOv = OGG_GetLibrary();
    }
    void TearDown() override
    {
        // The decoder is cleared while the library that provides the function and the file manager
        // behind its source still exist.
        mOv->qo_ov_clear(OGG_File(&mDecoder));
        Orb::IO::FileManager::Finalize();
        OGG_FreeLibrary();
        UserFolderTest::TearDown();
    }
    // A mono stream of `frames` frames, read from memory.
    void Open(long frames)
    {
        // The bytes are kept in a member, so the memory given to AddFile lasts through TearDown.
        mBytes = lvtest::MakeOgg(1, 22050, frames);
        const auto handle =
            Orb::IO::FileManager::AddFile(Orb::Path("counted.ogg"), mBytes.data(), u32(mBytes.size()));
        OGG_MemReset(&mSource, handle);
        ASSERT_GE(mOv->qo_ov_open_callbacks(&mSource, OGG_File(&mDecoder), nullptr, 0, OGG_MemCallbacks), 0);
    }

    const OGG_LIBRARY_T* mOv = nullptr;
    std::string mBytes;
    OGG_MEMSOURCE_T mSource{};
    OGG_DECODER_T mDecoder{};
};

TEST_F(CountedReadTest, TheReadThatReachesTheLoopEndIsKeptAndCounted)
{
    Open(20000);
    OggVorbis_File* vf = OGG_File(&mDecoder);
    // The filler marks bytes that no read has touched.
    std::vector<char> buffer(60000, 'x');
    u32 decoded = 99;
    // No loop: 40,000 bytes of sound, then silence to the end of the request.
    EXPECT_EQ(OGG_ReadPcmCounted(vf, buffer.data(), 50000, 0, 0, &decoded), OGG_READ_END);
    EXPECT_EQ(decoded, 40000u);
    EXPECT_EQ(buffer[45000], 0);
    EXPECT_EQ(buffer[50000], 'x');

    // Looping between frames 1,000 and 5,000: never an end, and the bytes
    // beyond the loop end stay in the buffer.
    mOv->qo_ov_pcm_seek(vf, 0);
    // The request holds 30,000 frames, far more than the 5,000 up to the loop end, so the read
    // wraps several times. Each pass may overrun the loop end, so the final position is checked
    // only as a range.
    EXPECT_EQ(OGG_ReadPcmCounted(vf, buffer.data(), 60000, 1000, 5000, &decoded), OGG_READ_LOOPED);
    EXPECT_EQ(decoded, 60000u);
    const ogg_int64_t position = mOv->qo_ov_pcm_tell(vf);
    EXPECT_GE(position, 1000);
    EXPECT_LT(position, 5000);
    mOv->qo_ov_pcm_seek(vf, 0);
    // 4,000 bytes are 2,000 frames, short of the loop end, so nothing wraps. The count may be null
    // when the caller has no use for it.
    EXPECT_EQ(OGG_ReadPcmCounted(vf, buffer.data(), 4000, 1000, 5000, nullptr), OGG_READ_OK);
}

} // namespace
