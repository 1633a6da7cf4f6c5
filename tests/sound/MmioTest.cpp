/*
 * Exercises the mmio port with WAV images that are built as byte strings and then patched, so that
 * one length can lie while the rest stays intact. ReadWave takes an open handle through RIFF, "fmt
 * " and "data" and copies the samples out. ReadWaveFromMemory wraps it in an open and a close over
 * a string, while the disk comparison hands it a file handle instead. The last test calls seek,
 * read and descend directly, and each expected value there depends on the position left by the
 * calls before it.
 */
#include "OggFixture.h"
#include "TestSupport.h"
#include "port/mmio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the four bytes by shifting, lowest first, so the result does not depend on the byte order
// of the host: 22050 (0x5622) becomes 22 56 00 00.
std::string Le32(std::uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// Overwrites four bytes with four, so the length and all later offsets stay as they were. The
// field must lie wholly inside the string, otherwise replace() would lengthen it or throw.
void SetLe32(std::string* bytes, size_t at, std::uint32_t value)
{
    bytes->replace(at, 4, Le32(value));
}

// The WAV reading steps of the one-shot loader: RIFF/WAVE, at least 16
// bytes of PCM "fmt ", back behind the form type, "data" copied through the
// I/O buffer.
bool ReadWave(HMMIO file, WAVEFORMATEX* format, std::vector<char>* data)
{
    MMCKINFO riff{};
    // With no search flag the descend takes whatever chunk comes next, so the id and the form type
    // have to be compared here.
    if (mmioDescend(file, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF ||
        riff.fccType != mmioFOURCC('W', 'A', 'V', 'E')) {
        return false;
    }
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // Passing the RIFF chunk as parent confines the search to its extent. The size is checked
    // before the read below, which would otherwise run on into the next chunk.
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16) {
        return false;
    }
    // Sixteen bytes cover the fields up to wBitsPerSample; cbSize is not read and keeps the
    // caller's value.
    if (mmioRead(file, reinterpret_cast<char*>(format), 16) != 16 || format->wFormatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    // dwDataOffset points at the form type, so 4 more is the first subchunk: 8 + 4 = 12 for a RIFF
    // at the start of the file. Searching from there again finds "data" even if it stands before
    // "fmt ".
    if (mmioSeek(file, LONG(riff.dwDataOffset + 4), 0) == -1) {
        return false;
    }
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        return false;
    }
    // From here until mmioSetInfo the read position lives in this copy of the I/O state, so the
    // file must not be read by other calls in between.
    MMIOINFO info{};
    mmioGetInfo(file, &info, 0);
    // The size comes straight from the chunk header, so a false length has to be refused by the
    // descend above or it would be allocated here.
    data->resize(chunk.cksize);
    for (DWORD i = 0; i < chunk.cksize; ++i) {
        if (info.pchNext == info.pchEndRead) {
            // An advance can succeed and still deliver nothing at the end of the file. Without the
            // second check the copy would go on past pchEndRead.
            if (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead) {
                return false;
            }
        }
        (*data)[i] = *info.pchNext++;
    }
    // Hands the advanced pchNext back, so that the file's own position accounts for the bytes
    // taken directly from the buffer.
    return mmioSetInfo(file, &info, 0) == MMSYSERR_NOERROR;
}

// Takes the string by value because pchBuffer needs writable memory. The handle works on that
// copy, so it is closed before the copy goes out of scope.
bool ReadWaveFromMemory(std::string bytes, WAVEFORMATEX* format, std::vector<char>* data)
{
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = LONG(bytes.size());
    HMMIO file = mmioOpenA(nullptr, &info, MMIO_READ);
    if (!file) {
        return false;
    }
    const bool ok = ReadWave(file, format, data);
    mmioClose(file, 0);
    return ok;
}

// A WAV with a LIST chunk of odd size (and its pad byte) between "fmt " and
// "data", which the walker must step over.
std::string SampleWave(const std::vector<std::int16_t>& samples)
{
    // The first 36 bytes are the 12 byte RIFF header and the "fmt " chunk of 8 + 16 bytes; the
    // rest starts with "data". The inserted list takes 4 + 4 + 5 + 1 = 14 bytes, its size field
    // leaving out the pad byte. The RIFF size has to grow with it, or the end of "data" would lie
    // outside the parent.
    const std::string plain = lvtest::MakeWav(2, 22050, samples);
    const std::string list = "LIST" + Le32(5) + "INFOx" + std::string(1, '\0');
    std::string wave = plain.substr(0, 36) + list + plain.substr(36);
    SetLe32(&wave, 4, std::uint32_t(wave.size() - 8));
    return wave;
}

TEST(Mmio, ReadsAWaveFromMemoryAndFromDiskAlike)
{
    const std::vector<std::int16_t> samples = {1, -1, 1000, -1000, 32767, -32768};
    const std::string wave = SampleWave(samples);

    WAVEFORMATEX format{};
    std::vector<char> data;
    ASSERT_TRUE(ReadWaveFromMemory(wave, &format, &data));
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.wBitsPerSample, 16);
    ASSERT_EQ(data.size(), samples.size() * 2);
    EXPECT_EQ(std::memcmp(data.data(), samples.data(), data.size()), 0);

    const std::string folder = lvtest::MakeTempFolder();
    ASSERT_TRUE(lvtest::WriteFile(folder + "/se.wav", wave));
    // The backslash checks that Windows separators are accepted for a file written with a slash.
    // MMIO_ALLOCBUF asks for the I/O buffer that ReadWave copies from.
    HMMIO file = mmioOpenA((folder + "\\se.wav").c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    WAVEFORMATEX fromDisk{};
    std::vector<char> diskData;
    EXPECT_TRUE(ReadWave(file, &fromDisk, &diskData));
    EXPECT_EQ(diskData, data);
    EXPECT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
    lvtest::RemoveTree(folder);
}

TEST(Mmio, MalformedWavesFailWithoutReadingPastTheirData)
{
    const std::string good = lvtest::MakeWav(1, 8000, std::vector<std::int16_t>(100, 7));
    // Offset of the size field of "data": 12 + 24 bytes of headers and format, then the 4 byte id.
    const size_t dataSizeAt = 40;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 6)},
        {"not a RIFF", "RIFX" + good.substr(4)},
        {"another form", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"cut inside the data", good.substr(0, good.size() - 10)},
        {"cut inside fmt", good.substr(0, 30)},
        {"data claims 4 GB", [&] {
             std::string b = good;
             SetLe32(&b, dataSizeAt, 0xFFFFFFF0u);
             return b;
         }()},
        {"fmt runs past the RIFF", [&] {
             std::string b = good;
             // The RIFF then ends at 8 + 20 = 28, while the format data occupies bytes 20 to 35.
             SetLe32(&b, 4, 20);
             return b;
         }()},
        {"fmt shorter than 16", [&] {
             std::string b = good;
             SetLe32(&b, 16, 14);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WAVEFORMATEX format{};
        std::vector<char> data;
        // The empty case opens with neither a buffer nor a length, and the open itself has to
        // fail.
        if (c.bytes.empty()) {
            MMIOINFO info{};
            info.fccIOProc = FOURCC_MEM;
            EXPECT_EQ(mmioOpenA(nullptr, &info, MMIO_READ), nullptr);
            continue;
        }
        EXPECT_FALSE(ReadWaveFromMemory(c.bytes, &format, &data));
        // A cut file may leave up to its 200 claimed bytes allocated, but the 4 GB claim must
        // never reach the resize in ReadWave.
        EXPECT_LT(data.size(), 0x10000u);
    }

    // An outer RIFF that claims more than the file holds is still read, as
    // long as its chunks are whole.
    std::string generous = good;
    SetLe32(&generous, 4, 0x7FFFFFF0u);
    WAVEFORMATEX format{};
    std::vector<char> data;
    EXPECT_TRUE(ReadWaveFromMemory(generous, &format, &data));
    EXPECT_EQ(data.size(), 200u);
}

TEST(Mmio, OpenFailuresAndReadsAtTheEnd)
{
    MMIOINFO info{};
    // The reason for a failed open comes back in wErrorRet; a caller that passes no info gets only
    // the null handle.
    EXPECT_EQ(mmioOpenA("/no/such/file.wav", &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    EXPECT_EQ(mmioOpenA("/no/such/file.wav", nullptr, MMIO_READ), nullptr);

    std::string bytes = "0123456789";
    info = {};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = LONG(bytes.size());
    // Memory opened this way is read only, so asking for write access as well is refused.
    EXPECT_EQ(mmioOpenA(nullptr, &info, MMIO_READWRITE), nullptr);
    HMMIO file = mmioOpenA(nullptr, &info, MMIO_READ);
    ASSERT_NE(file, nullptr);
    char out[16] = {};
    // Three back from the end of 10 bytes is 7, which leaves "789" for a 16 byte read. That read
    // comes back short, and the next one gives 0, not an error.
    EXPECT_EQ(mmioSeek(file, -3, 2), 7);
    EXPECT_EQ(mmioRead(file, out, 16), 3);
    EXPECT_EQ(std::string(out, 3), "789");
    EXPECT_EQ(mmioRead(file, out, 16), 0);
    EXPECT_EQ(mmioRead(file, out, -1), -1);
    EXPECT_EQ(mmioSeek(file, -1, 0), -1);
    // A seek past the end stops at the end, whereas one before the start fails. The descend below
    // therefore begins at 10, where no chunk header is left.
    EXPECT_EQ(mmioSeek(file, 100, 0), 10);
    MMCKINFO chunk{};
    EXPECT_EQ(mmioDescend(file, &chunk, nullptr, 0), MMIOERR_CHUNKNOTFOUND);

    // A caller's I/O state pointing outside the data is refused.
    MMIOINFO state{};
    mmioGetInfo(file, &state, 0);
    state.pchNext = state.pchEndRead + 1;
    EXPECT_NE(mmioSetInfo(file, &state, 0), MMSYSERR_NOERROR);
    EXPECT_NE(mmioAdvance(file, &state, MMIO_READ), MMSYSERR_NOERROR);
    mmioClose(file, 0);
}

} // namespace
