/*
 * Reads a KMF model front to back into one tagKMFFILE and checks the counts, indices and frame
 * numbers it relies on. The two public readers differ in the Source they build; both then go
 * through Read, which clears the record, runs a Parser over it and, on failure, logs the reason
 * and frees the arrays. The Source holds the only read position, so the Parser's steps must run in
 * file order. Later steps lean on earlier ones: bone influences are checked against the vertex
 * count, and the motions are sized by the bone count.
 */
#include "KIV/KIV_KMF.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "port/file.h"

#include <bit>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "KMF records are read as they lie in the file");

namespace {

// Where the file's bytes come from: the file manager's copy or the disk.
class Source {
public:
    virtual ~Source() = default;
    virtual u64 Remaining() const = 0;
    // The next `size` bytes; false when the file ends or cannot be read.
    virtual bool Read(void* out, u32 size) = 0;
};

// Borrows the bytes, so the buffer must outlive the source. mAt never passes mSize, which keeps
// the unsigned subtraction in Remaining from wrapping.
class MemorySource final : public Source {
public:
    MemorySource(const u8* data, u32 size) : mData(data), mSize(size) {}
    u64 Remaining() const override { return mSize - mAt; }
    bool Read(void* out, u32 size) override
    {
        // Compares with what is left instead of testing mAt + size, a sum that could wrap in 32
        // bits. A refused read copies nothing and leaves the position alone.
        if (size > mSize - mAt) {
            return false;
        }
        std::memcpy(out, mData + mAt, size);
        mAt += size;
        return true;
    }

private:
    const u8* mData;
    u32 mSize;
    u32 mAt = 0;
};

// The handle stays the caller's to close. mAt follows the handle's own file position, so the
// handle must start at the beginning of the file and must not be read or moved by anyone else
// meanwhile.
class FileSource final : public Source {
public:
    FileSource(HANDLE file, u64 size) : mFile(file), mSize(size) {}
    u64 Remaining() const override { return mSize - mAt; }
    bool Read(void* out, u32 size) override
    {
        DWORD done = 0;
        // ReadFile can succeed with fewer bytes than asked for, so a short count is a failure too.
        // The handle may then have moved while mAt has not; the Parser stops at the first failure
        // and never reads on from there.
        if (size > Remaining() || !ReadFile(mFile, out, size, &done, nullptr) || done != size) {
            return false;
        }
        mAt += size;
        return true;
    }

private:
    HANDLE mFile;
    u64 mSize;
    u64 mAt = 0;
};

// Reads one section after checking that the file holds it, so that no
// count taken from the file makes us allocate or read what is not there.
class Parser {
public:
    Parser(Source& source, tagKMFFILE* file) : mSource(source), mFile(file) {}

    bool Run();
    const std::string& Reason() const { return mReason; }

private:
    // Returns false so that a check can store its reason and leave in one statement.
    bool Fail(std::string reason)
    {
        mReason = std::move(reason);
        return false;
    }
    // The size is compared in 64 bits before it is narrowed for the read. A size of 0 passes, as
    // for a model without materials.
    bool Section(void* out, u64 size, const char* what)
    {
        if (size > mSource.Remaining() || !mSource.Read(out, static_cast<u32>(size))) {
            return Fail(FormatString("the %s run past the end of the file", what));
        }
        return true;
    }
    // The size is tested before the allocation, and the pointer is stored in the record before the
    // bytes are read: if the read then fails, KIV_FreeKMFFile still finds the block. Taking the
    // count as u64 keeps the product exact, for example 65535 faces x 3 indices x 2 bytes =
    // 393210.
    template <class T>
    bool Array(T** out, u64 count, const char* what)
    {
        const u64 size = count * sizeof(T);
        if (size > mSource.Remaining()) {
            return Fail(FormatString("the %s run past the end of the file", what));
        }
        *out = static_cast<T*>(Orb::Memory::Allocater::Malloc(static_cast<u32>(size), Orb::Memory::AREA_TYPE_SYS));
        if (!*out) {
            return Fail(FormatString("no memory for the %s", what));
        }
        return Section(*out, size, what);
    }
    // Counts are 16 bits in the file and 32 in the record. None can exceed 65535, which is why
    // frameFlags with its 65536 entries needs no limit check.
    bool Count(u32* out, const char* what)
    {
        u16 value = 0;
        if (!Section(&value, sizeof(value), what)) {
            return false;
        }
        *out = value;
        return true;
    }

    bool Mesh();
    bool Materials();
    bool Bones();
    bool Timeline();
    bool Motions();

    Source& mSource;
    tagKMFFILE* mFile;
    std::string mReason;
};

bool Parser::Run()
{
    // The four header bytes are stepped over without a test of their value. The && chain then
    // fixes the section order and stops at the first failure.
    u8 skipped[4];
    return Section(skipped, sizeof(skipped), "header") && Mesh() && Materials() && Bones() && Timeline() && Motions();
}

bool Parser::Mesh()
{
    tagKMFFILE& f = *mFile;
    // A mesh is made for these counts; D3DX makes none without vertices or
    // faces.
    if (!Count(&f.vertexCount, "vertex count")) {
        return false;
    }
    if (f.vertexCount == 0) {
        return Fail("no vertices");
    }
    if (!Array(&f.vertices, f.vertexCount, "vertices") || !Count(&f.faceCount, "face count")) {
        return false;
    }
    if (f.faceCount == 0) {
        return Fail("no faces");
    }
    if (!Array(&f.indices, u64{f.faceCount} * 3, "face indices") ||
        !Array(&f.attributes, f.faceCount, "face attributes")) {
        return false;
    }
    // Three indices in a row make a face, so index 7 is the second corner of face 2 in the
    // message.
    for (u32 i = 0; i < f.faceCount * 3; ++i) {
        if (f.indices[i] >= f.vertexCount) {
            return Fail(FormatString("face %u names vertex %u of %u", i / 3, f.indices[i], f.vertexCount));
        }
    }
    return true;
}

bool Parser::Materials()
{
    tagKMFFILE& f = *mFile;
    if (!Count(&f.materialCount, "material count")) {
        return false;
    }
    // Must come before the reads below: both go straight into arrays in the record that have room
    // for 32 entries.
    if (f.materialCount > KMF_MAX_MATERIALS) {
        return Fail(FormatString("%u materials, more than %u", f.materialCount, KMF_MAX_MATERIALS));
    }
    if (!Section(f.materials, u64{f.materialCount} * sizeof(D3DMATERIAL9), "materials") ||
        !Section(f.textureNames, u64{f.materialCount} * KMF_TEXTURE_NAME_SIZE, "texture names")) {
        return false;
    }
    // The names are handled as C strings later, so each needs a zero within its 64 bytes; the
    // longest possible name has 63 characters.
    for (u32 i = 0; i < f.materialCount; ++i) {
        if (!std::memchr(f.textureNames[i], '\0', KMF_TEXTURE_NAME_SIZE)) {
            return Fail(FormatString("the texture name of material %u has no end", i));
        }
    }
    return true;
}

bool Parser::Bones()
{
    tagKMFFILE& f = *mFile;
    if (!Count(&f.boneCount, "bone count")) {
        return false;
    }
    if (f.boneCount > KMF_MAX_BONES) {
        return Fail(FormatString("%u bones, more than %u", f.boneCount, KMF_MAX_BONES));
    }
    if (f.boneCount > 0 && !Array(&f.bones, f.boneCount, "bones")) {
        return false;
    }
    for (u32 b = 0; b < f.boneCount; ++b) {
        const tagKMFBONE& bone = f.bones[b];
        if (bone.parent != KMF_NONE && bone.parent >= f.boneCount) {
            return Fail(FormatString("bone %u has parent %u of %u", b, bone.parent, f.boneCount));
        }
        // Tested before the loop below, which would otherwise run past the 1000 entries of
        // bone.vertices.
        if (bone.influenceCount > KMF_MAX_INFLUENCES) {
            return Fail(FormatString("bone %u has %u influences, more than %u", b, bone.influenceCount,
                                     KMF_MAX_INFLUENCES));
        }
        for (u32 i = 0; i < bone.influenceCount; ++i) {
            if (bone.vertices[i] >= f.vertexCount) {
                return Fail(FormatString("bone %u moves vertex %u of %u", b, bone.vertices[i], f.vertexCount));
            }
        }
    }
    // The pose walks each chain up to its root.
    for (u32 b = 0; b < f.boneCount; ++b) {
        // Without a loop a chain meets each bone at most once and reaches KMF_NONE within
        // boneCount steps. Two bones that name each other give 0, 1, 0, 1: after three steps j is
        // still a bone, so the file is refused. The range check above must have passed for all
        // bones first, as j is used as an index here.
        u32 j = b;
        u32 steps = 0;
        while (j != KMF_NONE && steps <= f.boneCount) {
            j = f.bones[j].parent;
            ++steps;
        }
        if (j != KMF_NONE) {
            return Fail(FormatString("the parents of bone %u form a loop", b));
        }
    }
    return true;
}

bool Parser::Timeline()
{
    tagKMFFILE& f = *mFile;
    if (!Count(&f.reserved, "reserved word") || !Count(&f.frameCount, "frame count") ||
        !Section(f.motionStart, sizeof(f.motionStart), "motion starts") ||
        !Section(f.frameFlags, u64{f.frameCount} * sizeof(u16), "frame flags")) {
        return false;
    }
    for (u32 m = 0; m < KMF_MOTION_COUNT; ++m) {
        if (f.motionStart[m] != KMF_NONE && f.motionStart[m] >= f.frameCount) {
            return Fail(FormatString("motion %u starts at frame %u of %u", m, f.motionStart[m], f.frameCount));
        }
    }
    for (u32 i = 0; i < f.frameCount; ++i) {
        const u16 w = f.frameFlags[i];
        // Must be the first test: 0xFFFF also has the parameter and motion bits set.
        if (w == KMF_FLAG_PLAIN) {
            continue;
        }
        // The parameter bit wins over the motion bit. 0x4305, for example, sets parameter 3 to 5.
        // With neither bit set the word is a jump target and must be an existing frame.
        if (w & KMF_FLAG_PARAM) {
            if (((w >> 8) & 15) >= KMF_PARAM_COUNT) {
                return Fail(FormatString("frame %u sets parameter %u of %u", i, (w >> 8) & 15, KMF_PARAM_COUNT));
            }
        } else if (!(w & KMF_FLAG_MOTION) && w >= f.frameCount) {
            return Fail(FormatString("frame %u jumps to frame %u of %u", i, w, f.frameCount));
        }
    }
    return true;
}

// Key frames must rise strictly: interpolation divides by their distance.
bool KeysRise(const u16* frames, u32 count)
{
    for (u32 k = 1; k < count; ++k) {
        if (frames[k] <= frames[k - 1]) {
            return false;
        }
    }
    return true;
}

bool Parser::Motions()
{
    tagKMFFILE& f = *mFile;
    if (f.boneCount > 0 && !Array(&f.motions, f.boneCount, "motions")) {
        return false;
    }
    for (u32 b = 0; b < f.boneCount; ++b) {
        const tagKMFMOTION& motion = f.motions[b];
        // Comes before KeysRise, which trusts these counts while it walks arrays of 512 entries.
        if (motion.rotKeyCount > KMF_MAX_KEYS || motion.posKeyCount > KMF_MAX_KEYS) {
            return Fail(FormatString("bone %u has %u rotation and %u position keys, more than %u", b,
                                     motion.rotKeyCount, motion.posKeyCount, KMF_MAX_KEYS));
        }
        if (!KeysRise(motion.rotFrames, motion.rotKeyCount) || !KeysRise(motion.posFrames, motion.posKeyCount)) {
            return Fail(FormatString("the key frames of bone %u do not rise", b));
        }
    }
    return true;
}

bool Read(Source& source, tagKMFFILE* file, const char* function, const char* path)
{
    // The pointers must be null before parsing, because the failure path frees whichever are set.
    // Arrays still held by a reused record would be lost here, so free them first.
    std::memset(static_cast<void*>(file), 0, sizeof(*file));
    Parser parser(source, file);
    if (parser.Run()) {
        return true;
    }
    Orb::Logger::Warning("%s: %s is not valid KMF data: %s", function, path, parser.Reason().c_str());
    Orb::Logger::BreakPoint(__FILE__, __LINE__);
    KIV_FreeKMFFile(file);
    return false;
}

template <class T>
void FreeArray(T** array)
{
    if (*array) {
        Orb::Memory::Allocater::Free(*array, Orb::Memory::AREA_TYPE_SYS);
        *array = nullptr;
    }
}

} // namespace

// If the load fails, the record is left exactly as it was, not even cleared.
bool KIV_ReadKMFFile(tagKMFFILE* file, const char* path)
{
    const Orb::IO::FileHandle handle = Orb::IO::FileManager::Load(Orb::Path(path), true);
    if (!Orb::IO::FileManager::IsValidHandle(handle)) {
        return false;
    }
    MemorySource source(Orb::IO::FileManager::GetAdress(handle), Orb::IO::FileManager::GetSize(handle));
    return Read(source, file, "KIV_ReadKMFFile", path);
}

bool KIV_ReadKMFFileDirect(tagKMFFILE* file, const char* path)
{
    HANDLE handle =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Orb::Logger::Warning("KIV_ReadKMFFileDirect: %s cannot be opened", path);
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    // The two halves of the size are joined in 64 bits: high 1 and low 0 mean 4294967296 bytes.
    FileSource source(handle, (u64{high} << 32) | low);
    const bool read = Read(source, file, "KIV_ReadKMFFileDirect", path);
    CloseHandle(handle);
    return read;
}

void KIV_FreeKMFFile(tagKMFFILE* file)
{
    FreeArray(&file->vertices);
    FreeArray(&file->indices);
    FreeArray(&file->attributes);
    FreeArray(&file->bones);
    FreeArray(&file->motions);
}
