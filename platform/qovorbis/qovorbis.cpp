// The decoder library: the vorbisfile interface under the qo_ names, over
// libvorbisfile, with a per-decoder output gain and a choice of sample
// converter for the gained path.
//
// This unit sees libvorbisfile's own types, not the engine's declarations in
// port/qovorbis.h; both describe the same layout, which the static checks
// below pin to the values port/qovorbis.h checks too.
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define QO_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(vorbis_info) == 56 && offsetof(vorbis_info, channels) == 4 && offsetof(vorbis_info, rate) == 8);
static_assert(sizeof(ov_callbacks) == 4 * sizeof(void*));

namespace {

constexpr int kCpuSse = 0x1;
constexpr int kCpuSse2 = 0x2;
constexpr int kCpuSse3 = 0x4;
constexpr int kCpuAvx = 0x8;
constexpr int kCpuAvx2 = 0x10;

// The record the caller reserves room for: the decoder and our extras.
struct QoFile {
    OggVorbis_File vf;
    float scale;
};
static_assert(offsetof(QoFile, vf) == 0);

QoFile* Record(OggVorbis_File* vf) { return reinterpret_cast<QoFile*>(vf); }

int DetectCpu()
{
    int bits = 0;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    bits |= __builtin_cpu_supports("sse") ? kCpuSse : 0;
    bits |= __builtin_cpu_supports("sse2") ? kCpuSse2 : 0;
    bits |= __builtin_cpu_supports("sse3") ? kCpuSse3 : 0;
    bits |= __builtin_cpu_supports("avx") ? kCpuAvx : 0;
    bits |= __builtin_cpu_supports("avx2") ? kCpuAvx2 : 0;
#endif
    return bits;
}

std::atomic<int> gCpuType{DetectCpu()};

// Float samples to 16-bit integers as vorbisfile rounds them (to nearest),
// clipped; `scale` includes the 32768 of full scale.
void ConvertScalar(const float* src, float scale, int* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        dst[i] = static_cast<int>(std::lrint(src[i] * scale));
    }
}

#if defined(__SSE2__)
void ConvertSse2(const float* src, float scale, int* dst, int count)
{
    const __m128 factor = _mm_set1_ps(scale);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 values = _mm_mul_ps(_mm_loadu_ps(src + i), factor);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_cvtps_epi32(values));
    }
    ConvertScalar(src + i, scale, dst + i, count - i);
}
#endif

using Converter = void (*)(const float*, float, int*, int);

Converter PickConverter()
{
#if defined(__SSE2__)
    if (gCpuType.load(std::memory_order_relaxed) & kCpuSse2) {
        return ConvertSse2;
    }
#endif
    return ConvertScalar;
}

// ov_read with a gain: decode floats, scale, round, clip and pack as asked.
long ReadScaled(QoFile* file, char* buffer, int length, int bigendianp, int word, int sgned, int* bitstream)
{
    vorbis_info* info = ov_info(&file->vf, -1);
    if (!info || (word != 1 && word != 2) || length <= 0) {
        return OV_EINVAL;
    }
    const int channels = info->channels;
    const int frames = length / (channels * word);
    if (frames <= 0) {
        return OV_EINVAL;
    }
    float** pcm = nullptr;
    const long got = ov_read_float(&file->vf, &pcm, frames, bitstream);
    if (got <= 0) {
        return got;
    }
    const float full = word == 2 ? 32768.0f : 128.0f;
    const int high = word == 2 ? 32767 : 127;
    const int low = -high - 1;
    const int offset = sgned ? 0 : high + 1;
    const Converter convert = PickConverter();
    int values[256];
    for (int c = 0; c < channels; ++c) {
        for (long start = 0; start < got; start += 256) {
            const int count = static_cast<int>(got - start < 256 ? got - start : 256);
            convert(pcm[c] + start, file->scale * full, values, count);
            for (int i = 0; i < count; ++i) {
                int value = values[i] < low ? low : (values[i] > high ? high : values[i]);
                value += offset;
                char* out = buffer + ((start + i) * channels + c) * word;
                if (word == 1) {
                    out[0] = static_cast<char>(value);
                } else if (bigendianp) {
                    out[0] = static_cast<char>(value >> 8);
                    out[1] = static_cast<char>(value);
                } else {
                    out[0] = static_cast<char>(value);
                    out[1] = static_cast<char>(value >> 8);
                }
            }
        }
    }
    return got * channels * word;
}

} // namespace

QO_EXPORT int Query_sizeof_OggVorbis_File() { return static_cast<int>(sizeof(QoFile)); }

QO_EXPORT int qo_ov_clear(OggVorbis_File* vf)
{
    if (!vf) {
        return OV_EINVAL;
    }
    Record(vf)->scale = 1.0f;
    return ov_clear(vf);
}

QO_EXPORT int qo_ov_open_callbacks(void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks)
{
    if (!vf) {
        return OV_EINVAL;
    }
    Record(vf)->scale = 1.0f;
    return ov_open_callbacks(datasource, vf, initial, ibytes, callbacks);
}

QO_EXPORT int qo_ov_test_callbacks(void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks)
{
    if (!vf) {
        return OV_EINVAL;
    }
    Record(vf)->scale = 1.0f;
    return ov_test_callbacks(datasource, vf, initial, ibytes, callbacks);
}

QO_EXPORT int qo_ov_test_open(OggVorbis_File* vf) { return ov_test_open(vf); }
QO_EXPORT long qo_ov_bitrate(OggVorbis_File* vf, int i) { return ov_bitrate(vf, i); }
QO_EXPORT long qo_ov_bitrate_instant(OggVorbis_File* vf) { return ov_bitrate_instant(vf); }
QO_EXPORT long qo_ov_streams(OggVorbis_File* vf) { return ov_streams(vf); }
QO_EXPORT long qo_ov_seekable(OggVorbis_File* vf) { return ov_seekable(vf); }
QO_EXPORT long qo_ov_serialnumber(OggVorbis_File* vf, int i) { return ov_serialnumber(vf, i); }
QO_EXPORT ogg_int64_t qo_ov_raw_total(OggVorbis_File* vf, int i) { return ov_raw_total(vf, i); }
QO_EXPORT ogg_int64_t qo_ov_pcm_total(OggVorbis_File* vf, int i) { return ov_pcm_total(vf, i); }
QO_EXPORT double qo_ov_time_total(OggVorbis_File* vf, int i) { return ov_time_total(vf, i); }
QO_EXPORT int qo_ov_raw_seek(OggVorbis_File* vf, ogg_int64_t pos) { return ov_raw_seek(vf, pos); }
QO_EXPORT int qo_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek(vf, pos); }
QO_EXPORT int qo_ov_pcm_seek_page(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_page(vf, pos); }
QO_EXPORT int qo_ov_time_seek(OggVorbis_File* vf, double pos) { return ov_time_seek(vf, pos); }
QO_EXPORT int qo_ov_time_seek_page(OggVorbis_File* vf, double pos) { return ov_time_seek_page(vf, pos); }
QO_EXPORT int qo_ov_raw_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_raw_seek_lap(vf, pos); }
QO_EXPORT int qo_ov_pcm_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_lap(vf, pos); }
QO_EXPORT int qo_ov_pcm_seek_page_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_page_lap(vf, pos); }
QO_EXPORT int qo_ov_time_seek_lap(OggVorbis_File* vf, double pos) { return ov_time_seek_lap(vf, pos); }
QO_EXPORT int qo_ov_time_seek_page_lap(OggVorbis_File* vf, double pos) { return ov_time_seek_page_lap(vf, pos); }
QO_EXPORT ogg_int64_t qo_ov_raw_tell(OggVorbis_File* vf) { return ov_raw_tell(vf); }
QO_EXPORT ogg_int64_t qo_ov_pcm_tell(OggVorbis_File* vf) { return ov_pcm_tell(vf); }
QO_EXPORT double qo_ov_time_tell(OggVorbis_File* vf) { return ov_time_tell(vf); }
QO_EXPORT vorbis_info* qo_ov_info(OggVorbis_File* vf, int link) { return ov_info(vf, link); }
QO_EXPORT vorbis_comment* qo_ov_comment(OggVorbis_File* vf, int link) { return ov_comment(vf, link); }

QO_EXPORT long qo_ov_read_float(OggVorbis_File* vf, float*** pcmChannels, int samples, int* bitstream)
{
    return ov_read_float(vf, pcmChannels, samples, bitstream);
}

QO_EXPORT long qo_ov_read(OggVorbis_File* vf, char* buffer, int length, int bigendianp, int word, int sgned, int* bitstream)
{
    if (!vf) {
        return OV_EINVAL;
    }
    QoFile* file = Record(vf);
    if (file->scale == 1.0f) {
        return ov_read(vf, buffer, length, bigendianp, word, sgned, bitstream);
    }
    return ReadScaled(file, buffer, length, bigendianp, word, sgned, bitstream);
}

QO_EXPORT int qo_ov_crosslap(OggVorbis_File* vf1, OggVorbis_File* vf2) { return ov_crosslap(vf1, vf2); }
QO_EXPORT int qo_ov_halfrate(OggVorbis_File* vf, int flag) { return ov_halfrate(vf, flag); }
QO_EXPORT int qo_ov_halfrate_p(OggVorbis_File* vf) { return ov_halfrate_p(vf); }

QO_EXPORT int qo_DetectCPU() { return DetectCpu(); }

QO_EXPORT int qo_SetCPUType(int type)
{
    const int kept = type & DetectCpu();
    gCpuType.store(kept, std::memory_order_relaxed);
    return kept;
}

QO_EXPORT int qo_ScaleOutput(OggVorbis_File* vf, float scale)
{
    if (!vf || !(scale >= 0.0f && scale <= 16.0f)) {
        return OV_EINVAL;
    }
    Record(vf)->scale = scale;
    return 0;
}
