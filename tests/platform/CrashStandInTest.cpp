// The crash stand-ins: report files that never follow links, the module
// snapshot, the dump file, the stack walk and the filter's verdicts.
#include "TestSupport.h"

#include "port/crash.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test works in its own temporary folder. TearDown also runs after a failed ASSERT, so links
// and dumps left half made are still removed with the tree.
class CrashStandInTest : public ::testing::Test {
protected:
    void SetUp() override { mFolder = lvtest::MakeTempFolder(); }
    void TearDown() override { lvtest::RemoveTree(mFolder); }
    std::string Path(const std::string& name) const { return mFolder + "/" + name; }

    std::string mFolder;
};

TEST_F(CrashStandInTest, APrivateFolderIsMadeOrCheckedBeforeUse)
{
    ASSERT_TRUE(lvtest::WriteFile(Path("file"), "x"));
    ASSERT_EQ(mkdir(Path("open").c_str(), 0755), 0);
    // mkdir's mode is cut by the process umask. Under umask 077 the folder would come out as 0700
    // and pass as private, so chmod sets the open bits outright.
    ASSERT_EQ(chmod(Path("open").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("target").c_str(), 0700), 0);
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    struct Case {
        const char* name;
        bool usable;
    };
    // The order matters. The first "new" makes the folder and the second finds it there and must
    // accept it. "target/" shows that a trailing slash is allowed on a private folder. The refused
    // names are a folder others can read, a link (even though it leads to a private folder), a
    // plain file, and a child whose parent does not exist.
    for (const Case& c : {Case{"new", true}, Case{"new", true}, Case{"target/", true}, Case{"open", false},
                          Case{"link", false}, Case{"file", false}, Case{"missing/child", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OS_CreatePrivateFolder(Path(c.name).c_str()), c.usable ? TRUE : FALSE);
    }
    // lstat looks at the name itself, so the mode read here belongs to the folder made by the
    // first case and not to something a link leads to.
    struct stat made {};
    ASSERT_EQ(lstat(Path("new").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST_F(CrashStandInTest, ReportFilesReplaceWhatIsThereAndNeverFollowALink)
{
    ASSERT_TRUE(lvtest::WriteFile(Path("victim"), "keep me"));
    ASSERT_TRUE(lvtest::WriteFile(Path("source"), "log lines\n"));
    ASSERT_TRUE(lvtest::WriteFile(Path("old.dmp"), "an older dump, longer than the new one"));
    // Both links lead to the same victim file. Its text is compared once at the end, so a write
    // through either link would show there.
    for (const char* name : {"dump-link", "copy-link"}) {
        ASSERT_EQ(symlink(Path("victim").c_str(), Path(name).c_str()), 0);
    }

    // The old dump is longer than the three bytes written, so a file that was reused without being
    // emptied would leave a tail after "new". The other two names cover a link in the way and a
    // name not yet in use.
    for (const char* name : {"old.dmp", "dump-link", "fresh.dmp"}) {
        SCOPED_TRACE(name);
        HANDLE file = OS_CreateReportFile(Path(name).c_str());
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        CloseHandle(file);
        EXPECT_EQ(lvtest::ReadFile(Path(name)), "new");
        // With stat a surviving link would pass as a regular file, because stat follows it. lstat
        // proves that the link itself was replaced.
        struct stat info {};
        ASSERT_EQ(lstat(Path(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    EXPECT_TRUE(CopyFileA(Path("source").c_str(), Path("copy-link").c_str(), FALSE));
    EXPECT_EQ(lvtest::ReadFile(Path("copy-link")), "log lines\n");
    EXPECT_EQ(lvtest::ReadFile(Path("victim")), "keep me");
    // The last argument asks the copy to fail if the target exists. It does exist by now, as the
    // regular file that the previous copy put in place of the link.
    EXPECT_FALSE(CopyFileA(Path("source").c_str(), Path("copy-link").c_str(), TRUE));
    EXPECT_FALSE(CopyFileA(Path("missing").c_str(), Path("copy").c_str(), FALSE));
}

TEST(CrashModuleTest, TheSnapshotListsTheProgramAndItsLibraries)
{
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof(self)), 0u);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    MODULEENTRY32 module {};
    // The caller states the structure's size before the first Module32First call, as the Windows
    // interface requires.
    module.dwSize = sizeof(module);
    bool program = false;
    bool libc = false;
    int count = 0;
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
        ++count;
        // This function is linked into the test program, so its address must fall inside the range
        // reported for the program's own module. The end of the range is exclusive.
        const auto here = reinterpret_cast<BYTE*>(&CreateToolhelp32Snapshot);
        if (std::string(module.szExePath) == self) {
            program = true;
            EXPECT_TRUE(here >= module.modBaseAddr && here < module.modBaseAddr + module.modBaseSize);
            EXPECT_STREQ(module.szModule, "test_platform");
        }
        // rfind with position 0 is a prefix test: "libc.so.6" matches, while "libcrypto.so.3" does
        // not. The flag stays set once a match is seen.
        libc = libc || std::string(module.szModule).rfind("libc.so", 0) == 0;
    }
    EXPECT_TRUE(program);
    EXPECT_TRUE(libc);
    EXPECT_GT(count, 2);
    // A second pass starts over.
    EXPECT_TRUE(Module32First(snapshot, &module));
    CloseHandle(snapshot);
    // Only the calling process can be listed, so any other id is refused. The id after our own
    // serves as the example.
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId() + 1), INVALID_HANDLE_VALUE);
}

TEST_F(CrashStandInTest, TheDumpHoldsTheExceptionRegistersStackAndModules)
{
    // The context is captured here and then dressed up as a fault, so the dump can be tested
    // without crashing. Its Rip and FrameCount give the values that the text is compared with
    // below.
    CONTEXT context;
    RtlCaptureContext(&context);
    ASSERT_GT(context.FrameCount, 2u);
    EXCEPTION_RECORD record {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    // For an access violation the first parameter tells the kind of access, 1 being a write, and
    // the second is the address touched. They must reappear in the dump as "parameters 2 0x1
    // 0x10".
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    record.ExceptionInformation[1] = 0x10;
    // This holds only pointers to the record and the context, so both locals must stay alive until
    // the dump is written.
    EXCEPTION_POINTERS pointers {&record, &context};
    MINIDUMP_EXCEPTION_INFORMATION information {GetCurrentThreadId(), &pointers, TRUE};

    HANDLE file = OS_CreateReportFile(Path("crash.dmp").c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithDataSegs, &information));
    CloseHandle(file);

    const std::string dump = lvtest::ReadFile(Path("crash.dmp"));
    char rip[32];
    // The address is padded to 16 hex digits. The same text must appear as the exception address,
    // as the rip register and as stack frame #00.
    std::snprintf(rip, sizeof(rip), "0x%016llx", static_cast<unsigned long long>(context.Rip));
    const std::string expected[] = {
        "OrbCrashDump 1\nprocess " + std::to_string(GetCurrentProcessId()) + "\nthread " +
            std::to_string(GetCurrentThreadId()) + "\nexception 0xc0000005 flags 0x0 address " + rip +
            "\nparameters 2 0x1 0x10\nregisters\nrax 0x",
        std::string("\nrip ") + rip + "\n",
        "\nstack " + std::to_string(context.FrameCount) + "\n#00 " + rip + " /",
        "test_platform+0x",
        "\nmodules\n",
    };
    // Each part is searched for on its own, so the parts may stand in any order. A failure prints
    // the start of the dump.
    for (const std::string& part : expected) {
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump.substr(0, 1500);
    }
    EXPECT_EQ(dump.find("\nsignal "), std::string::npos) << "a captured context came from no signal";
    // The closing marker is five characters long with its two line breaks. Finding it at the very
    // end shows that the dump was written to completion.
    EXPECT_EQ(dump.substr(dump.size() - 5), "\nend\n");

    // A handle without write access makes the dump fail, and the failure must reach the caller as
    // FALSE.
    HANDLE readOnly = CreateFileA(Path("crash.dmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), readOnly, MiniDumpNormal, &information));
    CloseHandle(readOnly);
}

TEST(CrashWalkTest, TheWalkStepsThroughTheCapturedFramesOnThisMachineOnly)
{
    CONTEXT context;
    RtlCaptureContext(&context);
    // The same zeroed frame goes into every call. The refused call for the other machine type must
    // not use up a step, because the loop after it still expects to begin at context.Rip.
    STACKFRAME64 frame {};
    EXPECT_FALSE(StackWalk64(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &frame, &context));
    DWORD steps = 0;
    DWORD64 expectedPc = context.Rip;
    while (StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame, &context)) {
        EXPECT_EQ(frame.AddrPC.Offset, expectedPc);
        EXPECT_EQ(frame.AddrPC.Mode, AddrModeFlat);
        // The return address of one frame must be the program counter of the next, which ties the
        // steps into one unbroken chain.
        expectedPc = frame.AddrReturn.Offset;
        ++steps;
    }
    EXPECT_EQ(steps, context.FrameCount);
    EXPECT_EQ(expectedPc, 0u) << "the last frame returns nowhere";
}

// EXPECT_EXIT compares its pattern with the child's stderr, so the filter reports there. Returning
// EXCEPTION_EXECUTE_HANDLER must then end the process with OS_FATAL_EXIT_CODE.
LONG ReportAndEnd(EXCEPTION_POINTERS* exception)
{
    std::fprintf(stderr, "code %08x parameters %u\n", static_cast<unsigned>(exception->ExceptionRecord->ExceptionCode),
                 static_cast<unsigned>(exception->ExceptionRecord->NumberParameters));
    return EXCEPTION_EXECUTE_HANDLER;
}

// Declines the exception, so the process must die from the original signal and not with an exit
// code.
LONG PassOn(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

// Runs in the child process of a death test, so neither the installed filter nor the signal
// reaches the other tests.
void FaultWith(LPTOP_LEVEL_EXCEPTION_FILTER filter, int signal)
{
    SetUnhandledExceptionFilter(filter);
    std::raise(signal);
}

void RaiseWithArguments()
{
    SetUnhandledExceptionFilter(ReportAndEnd);
    const ULONG_PTR arguments[] = {1, 2, 3};
    RaiseException(0xE0001234u, 0, 3, arguments);
}

// Passing null takes the installed filter away again. The exception then finds no handler and the
// process must abort, without the report from ReportAndEnd.
void RaiseAfterRemovingTheFilter()
{
    SetUnhandledExceptionFilter(ReportAndEnd);
    SetUnhandledExceptionFilter(nullptr);
    RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
}

TEST(CrashFilterDeathTest, TheFiltersVerdictEndsTheProcess)
{
    // A signal sent by the process itself is no page fault: no address.
    EXPECT_EXIT(FaultWith(ReportAndEnd, SIGSEGV), ::testing::ExitedWithCode(OS_FATAL_EXIT_CODE),
                "code c0000005 parameters 0");
    EXPECT_EXIT(RaiseWithArguments(), ::testing::ExitedWithCode(OS_FATAL_EXIT_CODE), "code e0001234 parameters 3");
    EXPECT_EXIT(FaultWith(PassOn, SIGFPE), ::testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(RaiseAfterRemovingTheFilter(), ::testing::KilledBySignal(SIGABRT), "");
}

} // namespace
