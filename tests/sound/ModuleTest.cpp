#include "port/module.h"
#include "port/qovorbis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kEntryPoints[] = {
    "Query_sizeof_OggVorbis_File", "qo_ov_clear", "qo_ov_open_callbacks", "qo_ov_test_callbacks", "qo_ov_test_open",
    "qo_ov_bitrate", "qo_ov_bitrate_instant", "qo_ov_streams", "qo_ov_seekable", "qo_ov_serialnumber",
    "qo_ov_raw_total", "qo_ov_pcm_total", "qo_ov_time_total", "qo_ov_raw_seek", "qo_ov_pcm_seek",
    "qo_ov_pcm_seek_page", "qo_ov_time_seek", "qo_ov_time_seek_page", "qo_ov_raw_seek_lap", "qo_ov_pcm_seek_lap",
    "qo_ov_pcm_seek_page_lap", "qo_ov_time_seek_lap", "qo_ov_time_seek_page_lap", "qo_ov_raw_tell",
    "qo_ov_pcm_tell", "qo_ov_time_tell", "qo_ov_info", "qo_ov_comment", "qo_ov_read_float", "qo_ov_read",
    "qo_ov_crosslap", "qo_ov_halfrate", "qo_ov_halfrate_p", "qo_SetCPUType", "qo_DetectCPU", "qo_ScaleOutput",
};

int RecordSize(HMODULE module)
{
    // The decltype takes only the signature from the header and does not call the function. A
    // missing entry gives -1 instead of a call through null.
    auto query = reinterpret_cast<decltype(&Query_sizeof_OggVorbis_File)>(
        GetProcAddress(module, "Query_sizeof_OggVorbis_File"));
    return query ? query() : -1;
}

TEST(Modules, TheDecoderLibraryIsFoundNextToTheProgramWithEveryEntryPoint)
{
    HMODULE module = LoadLibraryA("qovorbis.dll");
    ASSERT_NE(module, nullptr);
    for (const char* name : kEntryPoints) {
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    }
    EXPECT_EQ(GetProcAddress(module, "qo_no_such_entry"), nullptr);
    // The engine reserves 960 bytes for a decoder record.
    EXPECT_GT(RecordSize(module), 0);
    // The -1 from RecordSize would pass this bound, so the check for more than 0 is needed beside
    // it.
    EXPECT_LE(RecordSize(module), 960);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, MissingAndBrokenLibrariesGiveTheLoadersFailures)
{
    EXPECT_EQ(LoadLibraryA("no_such_library.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("/no/such/folder/libqovorbis.so"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);

    // Changes where bare library names are looked up, for every load until it is set again.
    OS_SetLibraryFolder(QOVORBIS_FAKE_MISSING_DIR);
    HMODULE missing = LoadLibraryA("qovorbis.dll");
    ASSERT_NE(missing, nullptr);
    // A library without some entry still loads; the gap shows only when that name is asked for.
    // Callers therefore have to check each lookup.
    EXPECT_NE(GetProcAddress(missing, "qo_DetectCPU"), nullptr);
    EXPECT_EQ(GetProcAddress(missing, "qo_ScaleOutput"), nullptr);
    FreeLibrary(missing);

    OS_SetLibraryFolder(QOVORBIS_FAKE_LARGE_DIR);
    // The upper-case name has to find the same library as the lower-case one.
    HMODULE large = LoadLibraryA("QOVORBIS.DLL");
    ASSERT_NE(large, nullptr);
    EXPECT_GT(RecordSize(large), 960);
    FreeLibrary(large);
    // Null restores the default folder, so the path below cannot succeed merely because of the
    // folder set above.
    OS_SetLibraryFolder(nullptr);

    // A path is opened as it is, with either separator.
    const std::string path = std::string(QOVORBIS_FAKE_LARGE_DIR) + "\\libqovorbis.so";
    HMODULE byPath = LoadLibraryA(path.c_str());
    ASSERT_NE(byPath, nullptr);
    EXPECT_GT(RecordSize(byPath), 960);
    FreeLibrary(byPath);
}

} // namespace
