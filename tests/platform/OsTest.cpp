/*
 * Checks the operating-system layer through its Windows-style calls, from folders and message
 * boxes to text encoding, time, memory and the last error. The folder tests build their paths
 * below DataHome() and use IsFolder to ask the file system itself, so a return code alone does not
 * pass. The remaining tests need no fixture. Environment variables, the message-box hook and the
 * last error belong to the whole process, so the order of the calls inside a test matters.
 */
#include "TestSupport.h"
#include "port/os.h"
#include "port/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    // A path that does not exist makes stat fail and counts as no folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class OsFolderTest : public lvtest::UserFolderTest {};

TEST_F(OsFolderTest, ApplicationDataFolderFollowsXdgAndIsCreated)
{
    char path[MAX_PATH];
    const std::string data = DataHome() + "/nested/share";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // With the create argument FALSE a missing folder is a failure. With TRUE both missing levels,
    // nested and share, are made.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE));
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), data);
    EXPECT_TRUE(IsFolder(data));

    // A relative XDG_DATA_HOME is ignored in favour of ~/.local/share.
    setenv("XDG_DATA_HOME", "relative/path", 1);
    // HOME is redirected as well, so the fallback folder is created below the test's own
    // directory.
    setenv("HOME", DataHome().c_str(), 1);
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), DataHome() + "/.local/share");
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x1C, TRUE));
}

TEST_F(OsFolderTest, CreateDirectoryAcceptsBackslashesAndReportsWhatItFound)
{
    // One call has to turn the backslashes into slashes, cope with the one at the end and create
    // two levels.
    const std::string windowsStyle = DataHome() + "\\LumiVex\\screenshot\\";
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, windowsStyle.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(IsFolder(DataHome() + "/LumiVex/screenshot"));
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, windowsStyle.c_str(), nullptr), ERROR_ALREADY_EXISTS);
    lvtest::WriteFile(DataHome() + "/plain", "x");
    // A plain file in the way has its own code, distinct from that of an existing folder. For a
    // file used as a parent, only failure is required.
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, (DataHome() + "/plain").c_str(), nullptr), ERROR_FILE_EXISTS);
    EXPECT_NE(SHCreateDirectoryExA(nullptr, (DataHome() + "/plain/below").c_str(), nullptr), ERROR_SUCCESS);
}

int s_calls = 0;
int AnswerNo(const char*, const char*, UINT)
{
    ++s_calls;
    // The box below would answer IDYES by default, so IDNO can only have come from this hook.
    return IDNO;
}

TEST(MessageBox, HeadlessBoxesAnswerTheirDefaultButtonAndHooksTakeOver)
{
    setenv("LUMIVEX_NO_DIALOGS", "1", 1);
    EXPECT_TRUE(OS_IsHeadless());
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Information", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Question", MB_YESNO), IDYES);
    // MB_DEFBUTTON2 makes the second button the default: No for MB_YESNO, Cancel for MB_OKCANCEL.
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Question", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    OS_SetMessageBoxHook(AnswerNo);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Question", MB_YESNO), IDNO);
    // The hook outlives the test unless it is removed here.
    OS_SetMessageBoxHook(nullptr);
    EXPECT_EQ(s_calls, 1);
}

TEST(Text, Cp932AndUtf8RoundTrip)
{
    const std::string utf8 = "フルスクリーンで起動しますか？";
    const std::string sjis = TEXT_Cp932FromUtf8(utf8.c_str());
    EXPECT_NE(sjis, utf8);
    EXPECT_EQ(sjis.substr(0, 2), "\x83\x74"); // フ
    EXPECT_EQ(TEXT_ToUtf8(sjis.c_str()), utf8);
    // Text that is already UTF-8 passes through unchanged, so callers need not know which of the
    // two encodings they hold.
    EXPECT_EQ(TEXT_ToUtf8(utf8.c_str()), utf8);
    EXPECT_EQ(TEXT_ToUtf8("plain ascii"), "plain ascii");
    EXPECT_EQ(TEXT_ToUtf8(nullptr), "");
}

TEST(Time, LocalTimeAndTicksAreSane)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LE(now.wDayOfWeek, 6);
    EXPECT_LE(now.wMilliseconds, 999);
    const DWORD before = timeGetTime();
    Sleep(20);
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF6 to 0x0000000A is
    // still 20.
    EXPECT_GE(static_cast<DWORD>(timeGetTime() - before), 20u);
}

TEST(VirtualMemory, RegionsAreZeroFilledAndExactAddressesAreExact)
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0.
    EXPECT_EQ(info.dwPageSize & (info.dwPageSize - 1), 0u);
    EXPECT_EQ(info.dwAllocationGranularity % info.dwPageSize, 0u);
    const SIZE_T size = info.dwAllocationGranularity;
    unsigned char* region = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[2 * size - 1], 0);
    // An occupied address is refused instead of being moved elsewhere.
    EXPECT_EQ(VirtualAlloc(region + size, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
    // The upper half is released on its own, with its size. Windows itself wants size 0 and the
    // start of the region for MEM_RELEASE.
    EXPECT_TRUE(VirtualFree(region + size, size, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(region + size, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), region + size);
    // One release covers both halves, although they now come from two allocations.
    EXPECT_TRUE(VirtualFree(region, 2 * size, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(nullptr, size, MEM_RELEASE));
}

TEST(Process, ExecutablePathAndLastError)
{
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof(path)), 0u);
    // The test executable's path has to contain this name, so renaming the build target breaks the
    // check.
    EXPECT_NE(std::string(path).find("test_platform"), std::string::npos);
    char tiny[4];
    // A buffer that is too small gives 0, not a shortened path.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof(tiny)), 0u);
    SetLastError(13);
    EXPECT_EQ(GetLastError(), 13u);
    char text[256];
    OS_GetErrorText(13, text, sizeof(text));
    // Error 13 is read as the system's errno value, and the expected text is its English message.
    EXPECT_STREQ(text, "Permission denied");
}

} // namespace
