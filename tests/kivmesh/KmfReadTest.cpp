// KMF files read through the file manager and from the disk: the sections
// of a whole file, a file without bones, and broken files refused whole.
#include "KIV/KIV_KMF.h"
#include "MeshFixture.h"

#include <cstring>
#include <memory>

namespace lvtest {
namespace {

// Where the sections of the "arm" fixture lie (4 vertices, 2 faces, 2
// materials, 2 bones, 24 frames).
struct ArmLayout {
    static constexpr size_t kVertexCount = 4;
    // A 6-byte header, 32 bytes for each vertex and the 2-byte face count put the first index at 6
    // + 128 + 2 = 136.
    static constexpr size_t kIndices = 6 + 32 * 4 + 2;
    // Each face takes three 2-byte indices, and then each has a 4-byte attribute: 136 + 12 + 8 =
    // 156.
    static constexpr size_t kMaterialCount = kIndices + 6 * 2 + 4 * 2;
    static constexpr size_t kNames = kMaterialCount + 2 + 68 * 2;
    // Each material has a fixed 64-byte name field, so even an empty name takes its full room.
    static constexpr size_t kBoneCount = kNames + 64 * 2;
    static constexpr size_t kBone0 = kBoneCount + 2;
    // A bone record is 8100 bytes long whatever its influence count, so the second one starts at a
    // fixed distance from the first.
    static constexpr size_t kBone1 = kBone0 + 8100;
    static constexpr size_t kReserved = kBone1 + 8100;
    static constexpr size_t kMotionStarts = kReserved + 4;
    // The motion table takes 512 bytes, 2 for each start frame, however few motions the file uses.
    static constexpr size_t kFlags = kMotionStarts + 512;
    static constexpr size_t kMotion0 = kFlags + 2 * 24;
    static constexpr size_t kMotion1 = kMotion0 + 16392;
    static constexpr size_t kEnd = kMotion1 + 16392;
};

// Stores the low byte first, so 0x4A01 becomes 01 4A. Nothing checks the range: both at and at + 1
// must lie inside the bytes.
void PutU16(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

class KmfReadTest : public MeshTest {
protected:
    // One struct serves every read of a test. The unique_ptr owns the struct itself; after a
    // successful read the tests hand its contents to KIV_FreeKMFFile.
    std::unique_ptr<tagKMFFILE> mFile = std::make_unique<tagKMFFILE>();
};

TEST_F(KmfReadTest, AWholeFileIsReadSectionBySection)
{
    const Bytes bytes = Kmf("arm");
    // The broken-file cases patch and cut at ArmLayout offsets, so a fixture of another size would
    // make them hit the wrong fields.
    ASSERT_EQ(bytes.size(), ArmLayout::kEnd);
    AddFile("data/image/chara/arm/arm.kmf", bytes);
    ASSERT_TRUE(KIV_ReadKMFFile(mFile.get(), "data/image/chara/arm/arm.kmf"));
    const tagKMFFILE& f = *mFile;
    EXPECT_EQ(f.vertexCount, 4u);
    EXPECT_EQ(f.vertices[3].x, 2.0f);
    EXPECT_EQ(f.vertices[3].y, 1.0f);
    EXPECT_EQ(f.vertices[2].v, 1.0f);
    EXPECT_EQ(f.faceCount, 2u);
    EXPECT_EQ(f.indices[5], 3u);
    EXPECT_EQ(f.attributes[1], 1u);
    EXPECT_EQ(f.materialCount, 2u);
    EXPECT_EQ(f.materials[1].Diffuse.a, 0.5f);
    EXPECT_STREQ(f.textureNames[0], "skin.png");
    EXPECT_STREQ(f.textureNames[1], "");
    EXPECT_EQ(f.boneCount, 2u);
    EXPECT_EQ(f.bones[0].parent, KMF_NONE);
    EXPECT_EQ(f.bones[1].parent, 0u);
    EXPECT_EQ(f.bones[1].offset._41, -1.0f);
    EXPECT_EQ(f.bones[1].startPos.x, 5.0f);
    EXPECT_EQ(f.bones[1].influenceCount, 2u);
    EXPECT_EQ(f.bones[1].vertices[1], 3u);
    EXPECT_EQ(f.reserved, 0x1234u);
    EXPECT_EQ(f.frameCount, 24u);
    // Motion 1 starts at frame 8, while motion 2 has no start and is marked KMF_NONE.
    EXPECT_EQ(f.motionStart[1], 8u);
    EXPECT_EQ(f.motionStart[2], KMF_NONE);
    // The word 0x4305 sets parameter 3 to 5: the second hex digit is the parameter, the low byte
    // its value.
    EXPECT_EQ(f.frameFlags[2], 0x4305u);
    EXPECT_EQ(f.frameFlags[3], 0xFFFFu);
    EXPECT_EQ(f.motions[1].rotKeyCount, 2u);
    EXPECT_EQ(f.motions[1].rotFrames[1], 8u);
    // The w of a rotation key is the cosine of half the angle, so 0.7071 stands for a quarter
    // turn, reached at frame 8.
    EXPECT_FLOAT_EQ(f.motions[1].rotKeys[1].w, 0.70710678f);
    EXPECT_EQ(f.motions[1].posKeyCount, 1u);
    EXPECT_EQ(f.motions[0].posKeyCount, 0u);
    KIV_FreeKMFFile(mFile.get());
    // f refers to the struct in mFile, so it shows the pointers that the free has just cleared.
    EXPECT_EQ(f.vertices, nullptr);
    EXPECT_EQ(f.motions, nullptr);
}

TEST_F(KmfReadTest, AFileWithoutBonesEndsAfterItsFrameFlagsAndTheDirectReadMatches)
{
    const std::string path = std::string(KMF_FIXTURE_DIR) + "/bare.kmf";
    ASSERT_TRUE(KIV_ReadKMFFileDirect(mFile.get(), path.c_str()));
    EXPECT_EQ(mFile->boneCount, 0u);
    EXPECT_EQ(mFile->bones, nullptr);
    EXPECT_EQ(mFile->motions, nullptr);
    EXPECT_EQ(mFile->reserved, 7u);
    EXPECT_EQ(mFile->frameCount, 1u);
    EXPECT_EQ(mFile->frameFlags[0], 0xFFFFu);
    // The struct is emptied here because the next read fills the same one.
    KIV_FreeKMFFile(mFile.get());

    EXPECT_TRUE(KIV_ReadKMFFileDirect(mFile.get(), (std::string(KMF_FIXTURE_DIR) + "/arm.kmf").c_str()));
    EXPECT_EQ(mFile->motions[1].rotFrames[1], 8u);
    KIV_FreeKMFFile(mFile.get());

    // A missing file makes both ways of reading return false.
    EXPECT_FALSE(KIV_ReadKMFFileDirect(mFile.get(), (std::string(KMF_FIXTURE_DIR) + "/none.kmf").c_str()));
    EXPECT_FALSE(KIV_ReadKMFFile(mFile.get(), "data/image/chara/none.kmf"));
}

TEST_F(KmfReadTest, BrokenFilesAreRefusedWithTheReasonLogged)
{
    using L = ArmLayout;
    // Each case either cuts the file to truncate bytes or overwrites one 16-bit value at offset
    // at. An offset of 0 means no overwrite, and logged is a piece of text the log must contain.
    struct Case {
        const char* name;
        size_t truncate;
        size_t at;
        uint16_t value;
        const char* logged;
    };
    // Resizing to the full length changes nothing, so these cases differ from the sound file just
    // in the patched value.
    const size_t keep = L::kEnd;
    // Limits are tested by the first value past them: vertex 4 of 4, frame 24 of 24, parameter 10
    // after 9. The loop case makes bone 0 a child of bone 1, whose parent is already bone 0. The
    // last case sets the second rotation key's frame, 8 in the sound file, to 0.
    const Case cases[] = {
        {"shorter than its header", 3, 0, 0, "header"},
        {"cut in the vertices", 100, 0, 0, "vertices"},
        {"cut in the names", L::kNames + 10, 0, 0, "texture names"},
        {"cut in a bone", L::kBone1 + 5000, 0, 0, "bones"},
        {"cut in the flags", L::kFlags + 3, 0, 0, "frame flags"},
        {"cut in the motions", L::kMotion1 + 100, 0, 0, "motions"},
        {"cut by one byte", L::kEnd - 1, 0, 0, "motions"},
        {"no vertices", keep, 4, 0, "no vertices"},
        {"face past the vertices", keep, L::kIndices, 4, "face 0 names vertex 4"},
        {"33 materials", keep, L::kMaterialCount, 33, "33 materials"},
        {"33 bones", keep, L::kBoneCount, 33, "33 bones"},
        {"parent past the bones", keep, L::kBone1 + 64, 2, "parent 2"},
        {"parents in a loop", keep, L::kBone0 + 64, 1, "loop"},
        {"1001 influences", keep, L::kBone0 + 96, 1001, "1001 influences"},
        {"influence past the vertices", keep, L::kBone0 + 100, 9, "moves vertex 9"},
        {"motion past the frames", keep, L::kMotionStarts + 2 * 5, 24, "motion 5 starts at frame 24"},
        {"jump past the frames", keep, L::kFlags + 2 * 3, 24, "jumps to frame 24"},
        {"parameter 10", keep, L::kFlags + 2 * 3, 0x4A01, "parameter 10"},
        {"513 rotation keys", keep, L::kMotion1, 513, "513 rotation"},
        {"falling key frames", keep, L::kMotion1 + 2 + 2, 0, "do not rise"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one patch from leaking into the next.
        Bytes bytes = Kmf("arm");
        bytes.resize(c.truncate);
        if (c.at != 0) {
            PutU16(bytes, c.at, c.value);
        }
        const std::string path = std::string("broken/") + c.name + ".kmf";
        AddFile(path, bytes);
        EXPECT_FALSE(KIV_ReadKMFFile(mFile.get(), path.c_str())) << c.name;
        // A refused file must leave no arrays behind, even when the fault lies in a late section
        // such as the motions.
        EXPECT_EQ(mFile->vertices, nullptr) << c.name;
        EXPECT_EQ(mFile->bones, nullptr) << c.name;
        EXPECT_TRUE(Logged(c.logged)) << c.name << "\n" << Log();
    }

    // A texture name that fills its field has no end.
    Bytes bytes = Kmf("arm");
    // This overwrites all 64 bytes of the second name, including the zero that ended it.
    std::memset(&bytes[L::kNames + 64], 'a', 64);
    AddFile("broken/name.kmf", bytes);
    EXPECT_FALSE(KIV_ReadKMFFile(mFile.get(), "broken/name.kmf"));
    EXPECT_TRUE(Logged("has no end"));
}

} // namespace
} // namespace lvtest
