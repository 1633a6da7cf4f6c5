/*
 * Turns a float mix into 16-bit mono samples and writes them to disk, either as a WAV file with a
 * hand-built header or as an Ogg Vorbis stream. Levelling comes first, since both writers take
 * finished samples and store them at the shared rate without rescaling. The writers keep no state
 * between calls and report failure through their return value.
 */
#include "Audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sample {

namespace {

// Low byte first, whatever the host's byte order: 22050 (0x5622) in four bytes becomes 22 56 00
// 00.
void PutLe(FILE* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), out);
    }
}

// Without `flush` only pages libogg considers full come out, and the rest waits in the stream;
// with it, a partly filled page is forced out too.
bool WritePages(FILE* out, ogg_stream_state* stream, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) !=
                static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) != static_cast<size_t>(page.body_len)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<short> NormalisedPcm(const std::vector<float>& mix, float level)
{
    // The floor keeps a silent or empty mix from dividing by zero.
    float peak = 0.0001f;
    for (float v : mix) {
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<short> pcm(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // Dividing by tanh(1.5) brings the peak back to exactly `level`, while quieter parts are
        // lifted: half the peak comes out at about 0.70 of `level`.
        const float v = std::tanh(1.5f * mix[i] / peak) / std::tanh(1.5f) * level;
        pcm[i] = static_cast<short>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return pcm;
}

bool SaveWav(const std::string& path, const std::vector<short>& samples)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::fputs("RIFF", out);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36.
    PutLe(out, 36 + dataSize, 4);
    std::fputs("WAVEfmt ", out);
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, 1, 2); // mono
    PutLe(out, kSampleRate, 4);
    // Bytes per second, then bytes per sample frame and bits per sample; these must agree with the
    // mono 16-bit data.
    PutLe(out, kSampleRate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    std::fputs("data", out);
    PutLe(out, dataSize, 4);
    for (short sample : samples) {
        PutLe(out, static_cast<uint16_t>(sample), 2);
    }
    return std::fclose(out) == 0;
}

bool SaveOgg(const std::string& path, const std::vector<short>& samples)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Set up before the file is opened, so a refused setup leaves any existing file untouched.
    if (vorbis_encode_init_vbr(&info, 1, kSampleRate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, commentPacket, codebook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    // Flushed so that the audio begins on a fresh page, as Vorbis in Ogg requires.
    bool ok = WritePages(out, &stream, true);

    constexpr size_t kChunk = 1024;
    size_t at = 0;
    for (bool more = true; more && ok;) {
        const size_t count = samples.size() - at < kChunk ? samples.size() - at : kChunk;
        if (count == 0) {
            // A count of zero tells the encoder the input has ended; the loop below then drains
            // its last blocks. Empty input comes straight here.
            vorbis_analysis_wrote(&dsp, 0);
            more = false;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                buffer[0][i] = static_cast<float>(samples[at + i]) / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        }
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                ok = WritePages(out, &stream, false);
            }
        }
    }
    ok = ok && WritePages(out, &stream, true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The file is closed first, so that happens even when an earlier write failed.
    return std::fclose(out) == 0 && ok;
}

} // namespace sample
