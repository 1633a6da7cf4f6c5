// The Ogg Vorbis decoder library "qovorbis.dll" (libqovorbis.so here), which
// the engine loads at run time with LoadLibraryA and reaches through
// GetProcAddress. The qo_ov_ entry points follow the published vorbisfile
// interface with the same arguments and results; qo_DetectCPU, qo_SetCPUType
// and qo_ScaleOutput belong to the library alone.
//
// The declarations below give the entry points' types (use them as
// `decltype(&qo_ov_read)`); the engine never links against them.
#pragma once

#include <cstddef>
#include <cstdint>

using ogg_int64_t = std::int64_t;

// The decoder record lives in the caller's memory (aligned for a pointer);
// Query_sizeof_OggVorbis_File tells how many bytes it needs.
struct OggVorbis_File;

// Stream information; the engine reads channels and rate.
struct vorbis_info {
    int version;
    int channels;
    long rate;
    long bitrate_upper;
    long bitrate_nominal;
    long bitrate_lower;
    long bitrate_window;
    void* codec_setup;
};

struct vorbis_comment {
    char** user_comments;
    int* comment_lengths;
    int comments;
    char* vendor;
};

// Read, seek, close, tell: how the decoder reaches its data source. seek may
// be null for a stream that cannot seek.
struct ov_callbacks {
    std::size_t (*read_func)(void* ptr, std::size_t size, std::size_t nmemb, void* datasource);
    int (*seek_func)(void* datasource, ogg_int64_t offset, int whence);
    int (*close_func)(void* datasource);
    long (*tell_func)(void* datasource);
};

// The library's own layout, relied on by both sides of the boundary.
static_assert(sizeof(vorbis_info) == 56 && offsetof(vorbis_info, channels) == 4 && offsetof(vorbis_info, rate) == 8);
static_assert(sizeof(ov_callbacks) == 4 * sizeof(void*));

// qo_DetectCPU's bits: the vector instruction sets the processor offers.
constexpr int QO_CPU_SSE = 0x1;
constexpr int QO_CPU_SSE2 = 0x2;
constexpr int QO_CPU_SSE3 = 0x4;
constexpr int QO_CPU_AVX = 0x8;
constexpr int QO_CPU_AVX2 = 0x10;

extern "C" {
int Query_sizeof_OggVorbis_File();

int qo_ov_clear(OggVorbis_File* vf);
int qo_ov_open_callbacks(void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks);
int qo_ov_test_callbacks(void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks);
int qo_ov_test_open(OggVorbis_File* vf);
long qo_ov_bitrate(OggVorbis_File* vf, int i);
long qo_ov_bitrate_instant(OggVorbis_File* vf);
long qo_ov_streams(OggVorbis_File* vf);
long qo_ov_seekable(OggVorbis_File* vf);
long qo_ov_serialnumber(OggVorbis_File* vf, int i);
ogg_int64_t qo_ov_raw_total(OggVorbis_File* vf, int i);
ogg_int64_t qo_ov_pcm_total(OggVorbis_File* vf, int i);
double qo_ov_time_total(OggVorbis_File* vf, int i);
int qo_ov_raw_seek(OggVorbis_File* vf, ogg_int64_t pos);
int qo_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos);
int qo_ov_pcm_seek_page(OggVorbis_File* vf, ogg_int64_t pos);
int qo_ov_time_seek(OggVorbis_File* vf, double pos);
int qo_ov_time_seek_page(OggVorbis_File* vf, double pos);
int qo_ov_raw_seek_lap(OggVorbis_File* vf, ogg_int64_t pos);
int qo_ov_pcm_seek_lap(OggVorbis_File* vf, ogg_int64_t pos);
int qo_ov_pcm_seek_page_lap(OggVorbis_File* vf, ogg_int64_t pos);
int qo_ov_time_seek_lap(OggVorbis_File* vf, double pos);
int qo_ov_time_seek_page_lap(OggVorbis_File* vf, double pos);
ogg_int64_t qo_ov_raw_tell(OggVorbis_File* vf);
ogg_int64_t qo_ov_pcm_tell(OggVorbis_File* vf);
double qo_ov_time_tell(OggVorbis_File* vf);
vorbis_info* qo_ov_info(OggVorbis_File* vf, int link);
vorbis_comment* qo_ov_comment(OggVorbis_File* vf, int link);
long qo_ov_read_float(OggVorbis_File* vf, float*** pcmChannels, int samples, int* bitstream);
long qo_ov_read(OggVorbis_File* vf, char* buffer, int length, int bigendianp, int word, int sgned, int* bitstream);
int qo_ov_crosslap(OggVorbis_File* vf1, OggVorbis_File* vf2);
int qo_ov_halfrate(OggVorbis_File* vf, int flag);
int qo_ov_halfrate_p(OggVorbis_File* vf);

// The QO_CPU_ bits of this processor.
int qo_DetectCPU();
// Selects the instruction sets the library may use (bits it does not have
// are dropped); returns the selection now in force.
int qo_SetCPUType(int type);
// Output gain of one decoder for qo_ov_read and qo_ov_read_float (1.0 after
// open; 0.0 to 16.0); 0 on success, a negative vorbisfile error otherwise.
int qo_ScaleOutput(OggVorbis_File* vf, float scale);
}
