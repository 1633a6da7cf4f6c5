// Stand-ins for a broken decoder library, to see the loader refuse them:
// FAKE_MISSING lacks one entry point, FAKE_LARGE needs a larger record.
#include <cstdint>

// C linkage keeps the names unmangled and default visibility exports them, so the loader can find
// each one by its plain name.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Tells the loader how many bytes the library needs for its file record: 4096 with FAKE_LARGE,
// otherwise 512.
FAKE_EXPORT int Query_sizeof_OggVorbis_File()
{
#if defined(FAKE_LARGE)
    return 4096;
#else
    return 512;
#endif
}

// The functions exist to be found, not to decode. Each ignores whatever it is called with and
// returns -1.
#define FAKE_ENTRY(name) \
    FAKE_EXPORT std::intptr_t name() { return -1; }

// The list has to stay complete except for qo_ScaleOutput at its end, otherwise more than that one
// entry would be lacking.
FAKE_ENTRY(qo_ov_clear)
FAKE_ENTRY(qo_ov_open_callbacks)
FAKE_ENTRY(qo_ov_test_callbacks)
FAKE_ENTRY(qo_ov_test_open)
FAKE_ENTRY(qo_ov_bitrate)
FAKE_ENTRY(qo_ov_bitrate_instant)
FAKE_ENTRY(qo_ov_streams)
FAKE_ENTRY(qo_ov_seekable)
FAKE_ENTRY(qo_ov_serialnumber)
FAKE_ENTRY(qo_ov_raw_total)
FAKE_ENTRY(qo_ov_pcm_total)
FAKE_ENTRY(qo_ov_time_total)
FAKE_ENTRY(qo_ov_raw_seek)
FAKE_ENTRY(qo_ov_pcm_seek)
FAKE_ENTRY(qo_ov_pcm_seek_page)
FAKE_ENTRY(qo_ov_time_seek)
FAKE_ENTRY(qo_ov_time_seek_page)
FAKE_ENTRY(qo_ov_raw_seek_lap)
FAKE_ENTRY(qo_ov_pcm_seek_lap)
FAKE_ENTRY(qo_ov_pcm_seek_page_lap)
FAKE_ENTRY(qo_ov_time_seek_lap)
FAKE_ENTRY(qo_ov_time_seek_page_lap)
FAKE_ENTRY(qo_ov_raw_tell)
FAKE_ENTRY(qo_ov_pcm_tell)
FAKE_ENTRY(qo_ov_time_tell)
FAKE_ENTRY(qo_ov_info)
FAKE_ENTRY(qo_ov_comment)
FAKE_ENTRY(qo_ov_read_float)
FAKE_ENTRY(qo_ov_read)
FAKE_ENTRY(qo_ov_crosslap)
FAKE_ENTRY(qo_ov_halfrate)
FAKE_ENTRY(qo_ov_halfrate_p)
FAKE_ENTRY(qo_SetCPUType)
FAKE_ENTRY(qo_DetectCPU)
#if !defined(FAKE_MISSING)
FAKE_ENTRY(qo_ScaleOutput)
#endif
