/*
 * Checks the Ogg Vorbis decoder library through its exported functions on generated streams held
 * in memory. A test opens a Source through kCallbacks into a DecoderRecord, seeks or reads, and
 * ends with clear, which closes the source. ReadAll drains a stream from its current position, so
 * the sample count can be compared with frames times channels. The library is loaded first in each
 * test and so unloaded last, after the decoders that run its code. A failed open is not followed
 * by clear and must leave the source unclosed.
 */
#include "OggFixture.h"
#include "port/module.h"
#include "port/qovorbis.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The entry points as the engine reaches them: by name from the loaded
// library.
struct Library {
    // Must stay the first member: initialisers run in declaration order, and the lookups below
    // pass this handle to GetProcAddress.
    HMODULE module = LoadLibraryA("qovorbis.dll");
    template <class F>
    F Get(const char* name)
    {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
    // The type comes from the declaration in qovorbis.h and the address from the export table, so
    // a wrong name shows at run time, not at link time.
    decltype(&qo_ov_open_callbacks) open = Get<decltype(open)>("qo_ov_open_callbacks");
    decltype(&qo_ov_clear) clear = Get<decltype(clear)>("qo_ov_clear");
    decltype(&qo_ov_seekable) seekable = Get<decltype(seekable)>("qo_ov_seekable");
    decltype(&qo_ov_info) info = Get<decltype(info)>("qo_ov_info");
    decltype(&qo_ov_pcm_total) pcmTotal = Get<decltype(pcmTotal)>("qo_ov_pcm_total");
    decltype(&qo_ov_time_total) timeTotal = Get<decltype(timeTotal)>("qo_ov_time_total");
    decltype(&qo_ov_read) read = Get<decltype(read)>("qo_ov_read");
    decltype(&qo_ov_pcm_seek) pcmSeek = Get<decltype(pcmSeek)>("qo_ov_pcm_seek");
    decltype(&qo_ov_pcm_tell) pcmTell = Get<decltype(pcmTell)>("qo_ov_pcm_tell");
    decltype(&qo_ScaleOutput) scaleOutput = Get<decltype(scaleOutput)>("qo_ScaleOutput");
    decltype(&qo_SetCPUType) setCpuType = Get<decltype(setCpuType)>("qo_SetCPUType");
    decltype(&qo_DetectCPU) detectCpu = Get<decltype(detectCpu)>("qo_DetectCPU");
    ~Library()
    {
        if (module) {
            FreeLibrary(module);
        }
    }
};

// A data source over bytes in memory, counting its closes.
struct Source {
    std::string bytes;
    // Stays within 0 to bytes.size(), since reads stop at the end and seeks outside are refused.
    // The unsigned subtraction in the read callback relies on that.
    size_t pos = 0;
    int closes = 0;
};

const ov_callbacks kCallbacks = {
    [](void* ptr, size_t size, size_t count, void* data) -> size_t {
        auto* source = static_cast<Source*>(data);
        // Counts whole items like fread: with 10 bytes left, size 4 and count 5 it gives 2 items
        // and moves pos by 8. A size of 0 returns 0 instead of dividing by it.
        const size_t items = size ? std::min(count, (source->bytes.size() - source->pos) / size) : 0;
        std::memcpy(ptr, source->bytes.data() + source->pos, items * size);
        source->pos += items * size;
        return items;
    },
    [](void* data, ogg_int64_t offset, int whence) -> int {
        auto* source = static_cast<Source*>(data);
        // As in fseek, 0 counts from the start and 1 from the current position; other values count
        // from the end.
        const ogg_int64_t base = whence == 0 ? 0 : whence == 1 ? ogg_int64_t(source->pos) : ogg_int64_t(source->bytes.size());
        const ogg_int64_t target = base + offset;
        // The position just past the last byte is allowed, so a seek to the end works. A refused
        // seek leaves pos as it was.
        if (target < 0 || target > ogg_int64_t(source->bytes.size())) {
            return -1;
        }
        source->pos = size_t(target);
        return 0;
    },
    [](void* data) -> int {
        ++static_cast<Source*>(data)->closes;
        return 0;
    },
    [](void* data) -> long { return long(static_cast<Source*>(data)->pos); },
};

// Reads to the end in 4096-byte requests; the 16-bit samples.
std::vector<std::int16_t> ReadAll(Library& library, OggVorbis_File* vf)
{
    std::vector<std::int16_t> samples;
    char buffer[4096];
    for (;;) {
        // Asks for little-endian, 2-byte, signed samples. The result is a byte count, 0 at the end
        // of the stream and negative on an error.
        const long got = library.read(vf, buffer, sizeof(buffer), 0, 2, 1, nullptr);
        if (got <= 0) {
            // An error also ends the loop, but fails the test here; the samples read so far are
            // still returned.
            EXPECT_EQ(got, 0);
            return samples;
        }
        const size_t old = samples.size();
        // Bytes become samples, two to one, with the channels interleaved: 4096 bytes add 2048
        // samples, which is 1024 stereo frames.
        samples.resize(old + size_t(got) / 2);
        std::memcpy(samples.data() + old, buffer, size_t(got));
    }
}

// Raw, aligned storage that the library fills in on open. It starts uninitialised, so only a
// successful open makes it usable by the other calls.
struct DecoderRecord {
    alignas(16) unsigned char bytes[960];
    OggVorbis_File* vf() { return reinterpret_cast<OggVorbis_File*>(bytes); }
};

TEST(QoVorbis, DecodesGeneratedStreamsToTheirLength)
{
    Library library;
    ASSERT_NE(library.module, nullptr);
    const struct {
        int channels;
        long rate;
        long frames;
    } cases[] = {{1, 22050, 10000}, {2, 44100, 44100}, {2, 8000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames");
        Source source{lvtest::MakeOgg(c.channels, c.rate, c.frames)};
        DecoderRecord record;
        ASSERT_EQ(library.open(&source, record.vf(), nullptr, 0, kCallbacks), 0);
        EXPECT_NE(library.seekable(record.vf()), 0);
        const vorbis_info* info = library.info(record.vf(), -1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->channels, c.channels);
        EXPECT_EQ(info->rate, c.rate);
        EXPECT_EQ(library.pcmTotal(record.vf(), -1), c.frames);
        EXPECT_NEAR(library.timeTotal(record.vf(), -1), double(c.frames) / double(c.rate), 1e-6);
        // Frames count once per channel here: 44100 stereo frames give 88200 samples.
        EXPECT_EQ(ReadAll(library, record.vf()).size(), size_t(c.frames * c.channels));
        EXPECT_EQ(library.clear(record.vf()), 0);
        EXPECT_EQ(source.closes, 1);
    }
}

TEST(QoVorbis, SeeksInSampleFramesAndReadsOnFromThere)
{
    Library library;
    Source source{lvtest::MakeOgg(2, 22050, 20000)};
    DecoderRecord record;
    ASSERT_EQ(library.open(&source, record.vf(), nullptr, 0, kCallbacks), 0);
    ASSERT_EQ(library.pcmSeek(record.vf(), 15000), 0);
    EXPECT_EQ(library.pcmTell(record.vf()), 15000);
    // Seeking to frame 15000 of 20000 leaves 5000 frames, or 10000 samples. Positions are in
    // frames, not in samples or bytes.
    EXPECT_EQ(ReadAll(library, record.vf()).size(), size_t(5000 * 2));
    EXPECT_EQ(library.pcmTell(record.vf()), 20000);
    EXPECT_NE(library.pcmSeek(record.vf(), 90000), 0);
    library.clear(record.vf());
}

TEST(QoVorbis, DataThatIsNotOggIsRefusedAndTheSourceStaysOpen)
{
    Library library;
    Source source{std::string(4096, 'x')};
    DecoderRecord record;
    EXPECT_LT(library.open(&source, record.vf(), nullptr, 0, kCallbacks), 0);
    EXPECT_EQ(source.closes, 0);

    // A stream cut in the middle has no last page to measure it by.
    Source cut{lvtest::MakeOgg(1, 22050, 22050)};
    // The first half still begins as a proper Ogg stream, so the refusal comes from the missing
    // end and not from the header.
    cut.bytes.resize(cut.bytes.size() / 2);
    EXPECT_LT(library.open(&cut, record.vf(), nullptr, 0, kCallbacks), 0);
    EXPECT_EQ(cut.closes, 0);
}

TEST(QoVorbis, OutputGainScalesSamplesAlikeWithEveryConverter)
{
    Library library;
    const std::string ogg = lvtest::MakeOgg(2, 22050, 8000);
    // Opens a fresh source and decoder per call, because the gain is set on the open decoder and
    // must be in place before the first read.
    const auto decode = [&](float scale) {
        Source source{ogg};
        DecoderRecord record;
        EXPECT_EQ(library.open(&source, record.vf(), nullptr, 0, kCallbacks), 0);
        EXPECT_EQ(library.scaleOutput(record.vf(), scale), 0);
        auto samples = ReadAll(library, record.vf());
        library.clear(record.vf());
        return samples;
    };
    const auto full = decode(1.0f);
    const auto half = decode(0.5f);
    ASSERT_EQ(full.size(), half.size());
    int loudest = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        // Both decodes are rounded to whole samples, so doubling the half one may miss slightly: a
        // full 101 may come out as 50 or 51, giving -1 or 1.
        ASSERT_LE(std::abs(half[i] * 2 - full[i]), 2) << i;
        loudest = std::max(loudest, std::abs(int(full[i])));
    }
    // Near silence would pass the comparison above at any gain, so the stream must hold loud
    // samples.
    EXPECT_GT(loudest, 8000);

    const int detected = library.detectCpu();
    // The processor type is set for the library, not for a decoder, so the next decode picks it
    // up. Its output must equal the earlier one bit for bit.
    EXPECT_EQ(library.setCpuType(0), 0);
    EXPECT_EQ(decode(0.5f), half);
    // Passing -1 goes back to the detected type and returns it.
    EXPECT_EQ(library.setCpuType(-1), detected);

    DecoderRecord record;
    Source source{ogg};
    ASSERT_EQ(library.open(&source, record.vf(), nullptr, 0, kCallbacks), 0);
    EXPECT_LT(library.scaleOutput(record.vf(), -1.0f), 0);
    EXPECT_LT(library.scaleOutput(record.vf(), 17.0f), 0);
    library.clear(record.vf());
}

} // namespace
