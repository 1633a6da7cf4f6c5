// The device's crash hooks: a crash with the device open leaves the shown
// frame as the crash report's screenshot.
#include "TestSupport.h"

#include "port/crash.h"

#include <png.h>
#include <unzip.h>

#include <filesystem>
#include <string>

namespace lvtest {
namespace {

// The bytes of the archive's entry whose name ends in `suffix`.
std::string EntryEndingIn(const std::string& archivePath, const std::string& suffix)
{
    // An empty string is the answer when the archive can't be opened, when no entry matches and
    // when reading fails, so the caller needs only one check.
    std::string bytes;
    unzFile archive = unzOpen64(archivePath.c_str());
    if (!archive) {
        return bytes;
    }
    for (int more = unzGoToFirstFile(archive); more == UNZ_OK; more = unzGoToNextFile(archive)) {
        char name[512];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        const std::string entry = name;
        // The length is tested first, because the unsigned subtraction would wrap for a name
        // shorter than the suffix. A matching entry that can't be opened is passed over and the
        // search goes on.
        if (entry.size() < suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            unzOpenCurrentFile(archive) != UNZ_OK) {
            continue;
        }
        // The buffer takes the size stated in the archive and is then cut to the bytes really
        // read; a negative error code cuts it to nothing.
        bytes.resize(info.uncompressed_size);
        const int got =
            bytes.empty() ? 0 : unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(archive);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        break;
    }
    unzClose(archive);
    return bytes;
}

using CrashScreenshotTest = UserFolderTest;

TEST_F(CrashScreenshotTest, TheCrashReportHoldsTheShownFrame)
{
    const std::string runtime = MakeTempFolder();
    // The probe runs as a program of its own because the crash ends it. Its data and runtime
    // folders are set to the test's folders, where the archive and the log are looked for
    // afterwards.
    const int code = RunProgram(GRAPHICS_CRASH_PROBE, {},
                                {"LC_ALL=C", "LANG=C", "LUMIVEX_CRASH_REPORT_URL=", "LUMIVEX_TROUBLESHOOT_URL=",
                                 "XDG_DATA_HOME=" + DataHome(), "XDG_RUNTIME_DIR=" + runtime});
    EXPECT_EQ(code, OS_FATAL_EXIT_CODE);

    std::string archive;
    for (const auto& entry : std::filesystem::directory_iterator(runtime + "/OrbLog")) {
        if (entry.path().extension() == ".zip") {
            archive = entry.path().string();
        }
    }
    ASSERT_FALSE(archive.empty());
    const std::string png = EntryEndingIn(archive, ".png");
    ASSERT_FALSE(png.empty()) << "the device's screenshot hook ran";

    png_image image{};
    // libpng's simplified API needs a zeroed image with the version filled in before reading
    // begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    // The output format is chosen after the header is read and before PNG_IMAGE_SIZE, which
    // depends on it: 320 x 240 pixels of 3 bytes make 230400.
    image.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    // The top left pixel is pure green. The explicit length is needed because the literal starts
    // with a zero byte, which would otherwise end the string at once.
    EXPECT_EQ(pixels.substr(0, 3), std::string("\x00\xFF\x00", 3));

    const std::string log = ReadFile(UserFolder() + "/LumiVex.log");
    EXPECT_NE(log.find("スクリーンショットを保存しました。"), std::string::npos) << log;
    RemoveTree(runtime);
}

} // namespace
} // namespace lvtest
