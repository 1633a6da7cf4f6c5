/*
 * Exercises the static file manager on real files in a fresh folder, covering counted
 * registrations, immediate and queued loads, read callbacks, cancelling, shutdown and handle
 * numbering. The fixture starts a manager before each test and finalizes it afterwards, so
 * callbacks, handles and counts don't carry over. Callbacks write what they saw into a shared
 * journal, which can also hold the load thread inside a read; tests use that to look at a queue
 * that is known to be busy. Failures are checked through the returned handle and the text in the
 * log.
 */
#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "TestSupport.h"
#include "port/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Orb::IO::FileHandle;
using Orb::IO::FileManager;

// What the callbacks saw; outlives the callbacks, which the manager deletes.
struct Journal {
    // The thread and status are taken inside the callback, since both could differ by the time the
    // test looks at them.
    struct Entry {
        std::string what;
        std::string path;
        std::string bytes;
        DWORD thread;
        u32 status;
    };
    // Guards entries only, which the load thread may append to while the test copies them. The
    // hold text has no lock, so it must be set before a load can reach the callback.
    std::mutex mutex;
    std::vector<Entry> entries;
    // OnLoad of a file whose name contains `hold` waits until `open`.
    std::string hold;
    // A two-way gate: OnLoad raises holding when it has reached the wait, and the test raises open
    // to let it go on. With open true from the start, a journal that nobody sets up never blocks.
    std::atomic<bool> holding{false};
    std::atomic<bool> open{true};

    void Add(Entry entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(std::move(entry));
    }
    // Hands out a copy so the test can walk the entries without holding the lock.
    std::vector<Entry> Copy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

// Instances are made with new and handed to the manager, which deletes them. Sharing the journal
// keeps the records readable after that.
class RecordingCallback : public Orb::IO::IFileReadCallback {
public:
    RecordingCallback(std::shared_ptr<Journal> journal, const char* name, std::vector<std::string> extensions)
        : mJournal(std::move(journal)), mName(name), mExtensions(std::move(extensions))
    {
    }
    // The accepted extensions carry no dot and are compared without regard to case, so "dat" also
    // takes Second.DAT.
    bool CheckExtension(const char* extension) override
    {
        for (const std::string& accepted : mExtensions) {
            if (strcasecmp(accepted.c_str(), extension) == 0) {
                return true;
            }
        }
        return false;
    }
    // Returning true claims the file: the manager then keeps its registration and size but not its
    // bytes. The entry is added after the gate, so a held file isn't in the journal until it is
    // let go.
    bool OnLoad(const std::string& path, const u8* data, u32 size) override
    {
        if (!mJournal->hold.empty() && path.find(mJournal->hold) != std::string::npos) {
            mJournal->holding = true;
            while (!mJournal->open.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // The bytes are copied by length, so the journal doesn't depend on the manager's buffer or
        // on a terminating zero.
        mJournal->Add({mName + ".OnLoad", path, std::string(reinterpret_cast<const char*>(data), size),
                       GetCurrentThreadId(), FileManager::GetStatus()});
        return true;
    }
    void OnRelease(const std::string& path) override
    {
        mJournal->Add({mName + ".OnRelease", path, "", GetCurrentThreadId(), FileManager::GetStatus()});
    }

private:
    std::shared_ptr<Journal> mJournal;
    std::string mName;
    std::vector<std::string> mExtensions;
};

class FileManagerTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the root path is built from DataHome().
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        mRoot = DataHome() + "/game";
        ASSERT_EQ(mkdir(mRoot.c_str(), 0755), 0);
        FileManager::Initialize();
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse order. It also runs after a test that has already called
        // Finalize, which relies on repeated calls being harmless.
        FileManager::Finalize();
        UserFolderTest::TearDown();
    }

    // Writes a file below the root and returns its full path. Using a name again replaces the
    // contents, which the reload test depends on.
    std::string Make(const std::string& name, const std::string& bytes)
    {
        const std::string path = mRoot + "/" + name;
        // The search starts just past the slash after the root, so only folders below it are made.
        // For DATA/Tex/A.png that is DATA, then DATA/Tex. The result of mkdir is ignored because a
        // folder may exist from an earlier call.
        for (std::size_t slash = path.find('/', mRoot.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), 0755);
        }
        EXPECT_TRUE(lvtest::WriteFile(path, bytes));
        return path;
    }
    // Looks through the whole log text, so a negative check covers everything logged so far and
    // not just the last call.
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Polls until the queue has drained, and returns false after 20 seconds so that a stuck load
    // fails the test instead of hanging it. STATE_ERROR isn't idle, so the wait goes on through
    // it.
    static bool WaitForIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FileManager::GetStatus() != FileManager::STATE_IDLE) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Has no deadline, so use it only for a flag that a load already queued is sure to raise.
    static void WaitUntil(const std::atomic<bool>& flag)
    {
        while (!flag.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Only for handles whose bytes are still held: GetAdress stops the program for a file that a
    // callback has consumed.
    static std::string Bytes(FileHandle handle)
    {
        return std::string(reinterpret_cast<const char*>(FileManager::GetAdress(handle)), FileManager::GetSize(handle));
    }

    std::string mRoot;
};

TEST_F(FileManagerTest, EverySpellingOfAPathNamesOneCountedRegistration)
{
    const std::string disk = Make("DATA/Tex/A.png", "abc");
    // Backslashes and wrong letter case still find the file on disk. The name kept is the one
    // asked for with its slashes turned round, not the spelling on disk.
    const FileHandle handle = FileManager::Load(Orb::Path(mRoot + "\\data\\tex\\a.PNG"), true);
    ASSERT_NE(handle, FileManager::INVALID_HANDLE);
    EXPECT_EQ(Bytes(handle), "abc");
    EXPECT_STREQ(FileManager::GetName(handle), (mRoot + "/data/tex/a.PNG").c_str());
    EXPECT_EQ(FileManager::GetSystemHandle(handle), nullptr); // closed once read

    // Found again without touching the disk, and the count stays at one.
    ASSERT_EQ(unlink(disk.c_str()), 0);
    const Orb::Path other(mRoot + "/DATA/./Tex/A.png");
    EXPECT_EQ(FileManager::Load(other, true), handle);
    EXPECT_EQ(FileManager::Load(other, false), handle);
    EXPECT_EQ(FileManager::GetHandle(other), handle);
    EXPECT_EQ(FileManager::GetSize(other), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileManager::GetAdress(other)), 3), "abc");
    EXPECT_TRUE(FileManager::IsExist(other));
    EXPECT_TRUE(FileManager::IsValidHandle(handle));

    // AddFile of a registered path keeps the bytes and only counts.
    EXPECT_EQ(FileManager::AddFile(other, "zzzz", 4), handle);
    EXPECT_EQ(Bytes(handle), "abc");
    FileManager::Release(other);
    EXPECT_TRUE(Logged("カウント減らすだけ[" + mRoot + "/data/tex/a.PNG]"));
    EXPECT_TRUE(FileManager::IsExist(other));
    FileManager::ReleaseHandle(handle);
    EXPECT_FALSE(FileManager::IsExist(other));
    EXPECT_FALSE(FileManager::IsValidHandle(handle));
    EXPECT_EQ(FileManager::GetHandle(other), FileManager::INVALID_HANDLE);

    FileManager::Release(other);
    // With no registration left to name, the message shows the path that was passed in, with its
    // "./" step already folded away.
    EXPECT_TRUE(Logged("指定名のファイルは存在しません[" + mRoot + "/DATA/Tex/A.png]"));
    FileManager::ReleaseHandle(handle);
    EXPECT_TRUE(Logged("指定ハンドルのファイルは存在しません\n"));
}

TEST_F(FileManagerTest, FilesThatCannotBeReadWholeAreRefusedWithAWarning)
{
    const std::string missing = mRoot + "/missing.stx";
    EXPECT_EQ(FileManager::Load(Orb::Path(missing), true), FileManager::INVALID_HANDLE);
    // A missing file is refused at the call even when queueing is asked for, so no handle is given
    // out for it.
    EXPECT_EQ(FileManager::Load(Orb::Path(missing), false), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("LastError : (0x00000002)No such file or directory"));
    EXPECT_TRUE(Logged("ファイルが読み込めませんでした。" + missing));

    const std::string empty = Make("empty.stx", "");
    EXPECT_EQ(FileManager::Load(Orb::Path(empty), true), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("[class name] ファイルサイズが0です。[" + empty + "]"));
    // The size alone decides: a valid pointer with length 0 is refused like an empty file on disk.
    EXPECT_EQ(FileManager::AddFile(Orb::Path("member.png"), "x", 0), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("[class name] ファイルサイズが0です。[member.png]"));
    EXPECT_EQ(FileManager::Load(Orb::Path(mRoot), true), FileManager::INVALID_HANDLE);
    EXPECT_EQ(FileManager::Load(Orb::Path("../outside.stx"), true), FileManager::INVALID_HANDLE);
    // Refused loads leave neither an error status nor a queue entry behind.
    EXPECT_EQ(FileManager::GetStatus(), FileManager::STATE_IDLE);
    EXPECT_EQ(FileManager::GetQueueCount(), 0u);
}

TEST_F(FileManagerTest, AFileShorterThanItsSizeIsNeverRegisteredTruncated)
{
    // sysfs files claim a page and hold a few bytes.
    const char* shortFile = "/sys/devices/system/cpu/online";
    struct stat info {};
    // The test only means something if the file really yields fewer bytes than its stated size, so
    // it is skipped where that doesn't hold.
    if (stat(shortFile, &info) != 0 || info.st_size <= static_cast<off_t>(lvtest::ReadFile(shortFile).size())) {
        GTEST_SKIP() << "no file that reads shorter than its size";
    }
    EXPECT_EQ(FileManager::Load(Orb::Path(shortFile), true), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged(std::string("ファイルが読み込めませんでした。") + shortFile));

    // Queued, the shortfall only comes to light on the load thread. The caller gets a real handle
    // first, and that handle never becomes valid.
    const FileHandle queued = FileManager::Load(Orb::Path(shortFile), false);
    ASSERT_NE(queued, FileManager::INVALID_HANDLE);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_FALSE(FileManager::IsValidHandle(queued));
    // The 4.00 is the claimed size, 4096 / 1024, and not the few bytes that were read.
    EXPECT_TRUE(Logged(std::string("[class name] async read file error![") + shortFile + " 4.00 - kbyte]"));
    EXPECT_FALSE(Logged("[エラ-"));
}

TEST_F(FileManagerTest, TheFirstAcceptingCallbackTakesTheFileAndItsRelease)
{
    auto journal = std::make_shared<Journal>();
    FileManager::RegistReadCallback(new RecordingCallback(journal, "pack", {"orp"}));
    // Both callbacks accept "orp", so the order of registration decides: the pack goes to the
    // first and never reaches this one.
    FileManager::RegistReadCallback(new RecordingCallback(journal, "any", {"orp", "png"}));
    const std::string pack = Make("data/0000.orp", "PACK");
    const std::string image = Make("data/a.png", "PNG!");
    const std::string text = Make("data/a.txt", "text");

    const FileHandle packHandle = FileManager::Load(Orb::Path(pack), true);
    const FileHandle imageHandle = FileManager::Load(Orb::Path(image), true);
    const FileHandle textHandle = FileManager::Load(Orb::Path(text), true);
    // A consumed file stays registered with its size but without bytes.
    EXPECT_TRUE(FileManager::IsExist(Orb::Path(pack)));
    EXPECT_EQ(FileManager::GetSize(packHandle), 4u);
    // Neither callback accepts "txt", so the manager keeps these bytes itself.
    EXPECT_EQ(Bytes(textHandle), "text");
    FileManager::ReleaseHandle(packHandle);
    FileManager::ReleaseHandle(imageHandle);
    FileManager::ReleaseHandle(textHandle);

    const std::vector<Journal::Entry> entries = journal->Copy();
    // Two loads and two releases. The text file adds nothing, because a release is reported only
    // to the callback that took the file.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].what, "pack.OnLoad");
    EXPECT_EQ(entries[0].path, pack);
    EXPECT_EQ(entries[0].bytes, "PACK");
    EXPECT_EQ(entries[0].thread, GetCurrentThreadId()); // read at once: on the caller's thread
    EXPECT_EQ(entries[1].what, "any.OnLoad");
    EXPECT_EQ(entries[1].bytes, "PNG!");
    EXPECT_EQ(entries[2].what, "pack.OnRelease");
    EXPECT_EQ(entries[2].path, pack);
    EXPECT_EQ(entries[3].what, "any.OnRelease");
    EXPECT_EQ(entries[3].path, image);
}

TEST_F(FileManagerTest, QueuedFilesAreReadInOrderOnTheLoadThreadWhileTheStatusShowsBusy)
{
    auto journal = std::make_shared<Journal>();
    journal->hold = "first";
    // The gate must be shut before the first load is queued, or the load thread could run through
    // the queue before the checks below.
    journal->open = false;
    FileManager::RegistReadCallback(new RecordingCallback(journal, "dat", {"dat"}));
    const std::string first = Make("first.dat", "1");
    const std::string second = Make("Second.DAT", "22");
    const std::string third = Make("third.bin", "333");
    EXPECT_EQ(FileManager::GetStatus(), FileManager::STATE_IDLE);

    const FileHandle h1 = FileManager::Load(Orb::Path(first), false);
    const FileHandle h2 = FileManager::Load(Orb::Path(second), false);
    const FileHandle h3 = FileManager::Load(Orb::Path(third), false);
    ASSERT_NE(h1, FileManager::INVALID_HANDLE);
    EXPECT_EQ(h2, h1 + 1);
    EXPECT_EQ(h3, h2 + 1);
    EXPECT_EQ(FileManager::GetStatus(), FileManager::STATE_BUSY);
    // From here the load thread is known to sit inside the first file's OnLoad, so the other two
    // can't have been started.
    WaitUntil(journal->holding);
    // Still queued: the same handle again, and not visible to lookups yet.
    EXPECT_EQ(FileManager::Load(Orb::Path(mRoot + "/THIRD.bin"), false), h3);
    // Asking for an immediate load doesn't overtake the queue: the pending handle comes back and
    // the file is still unread.
    EXPECT_EQ(FileManager::Load(Orb::Path(third), true), h3);
    EXPECT_FALSE(FileManager::IsExist(Orb::Path(third)));
    EXPECT_FALSE(FileManager::IsValidHandle(h3));
    // The file being read still counts: one held plus two waiting.
    EXPECT_EQ(FileManager::GetQueueCount(), 3u);
    EXPECT_EQ(FileManager::GetStatus(), FileManager::STATE_BUSY);

    journal->open = true;
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(FileManager::GetQueueCount(), 0u);
    EXPECT_EQ(Bytes(h3), "333");
    EXPECT_EQ(FileManager::GetSize(h2), 2u);
    const std::vector<Journal::Entry> entries = journal->Copy();
    // The third file has an extension that the callback rejects, so only two of the three loads
    // appear here.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, first);
    EXPECT_EQ(entries[1].path, second);
    for (const Journal::Entry& entry : entries) {
        // All queued reads share one thread, and it isn't the caller's.
        EXPECT_NE(entry.thread, GetCurrentThreadId());
        EXPECT_EQ(entry.thread, entries[0].thread);
        EXPECT_EQ(entry.status, FileManager::STATE_BUSY);
    }
}

TEST_F(FileManagerTest, ACancelledRequestIsDroppedAloneAndTheOthersStillLoad)
{
    auto journal = std::make_shared<Journal>();
    journal->hold = "f1";
    journal->open = false;
    FileManager::RegistReadCallback(new RecordingCallback(journal, "dat", {"dat"}));
    std::vector<FileHandle> handles;
    for (const char* name : {"f1.dat", "f2.dat", "f3.dat", "f4.dat"}) {
        handles.push_back(FileManager::Load(Orb::Path(Make(name, std::string(2048, 'x'))), false));
    }
    // With f1 held, f3 is certain to be still waiting when it is cancelled.
    WaitUntil(journal->holding);
    FileManager::Cancel(handles[2]);
    // Cancelling only marks the request; the status doesn't change until the load thread reaches
    // it.
    EXPECT_EQ(FileManager::GetStatus(), FileManager::STATE_BUSY);
    journal->open = true;
    ASSERT_TRUE(WaitForIdle());

    EXPECT_TRUE(FileManager::IsValidHandle(handles[0]));
    EXPECT_TRUE(FileManager::IsValidHandle(handles[1]));
    EXPECT_FALSE(FileManager::IsValidHandle(handles[2]));
    EXPECT_TRUE(FileManager::IsValidHandle(handles[3]));
    const std::vector<Journal::Entry> entries = journal->Copy();
    ASSERT_EQ(entries.size(), 3u);
    // f2 is read before the cancelled f3 is reached, so it still sees busy. f4 comes after it and
    // sees the error.
    EXPECT_EQ(entries[1].status, FileManager::STATE_BUSY);
    EXPECT_EQ(entries[2].path, mRoot + "/f4.dat");
    EXPECT_EQ(entries[2].status, FileManager::STATE_ERROR); // shown until the queue drains
    EXPECT_TRUE(Logged("[警告 #"));
    // A cancelled request is logged with the same text as a failed read; 2.00 is 2048 / 1024.
    EXPECT_TRUE(Logged("[class name] async read file error![" + mRoot + "/f3.dat 2.00 - kbyte]"));
    EXPECT_FALSE(Logged("[エラ-"));
}

TEST_F(FileManagerTest, FinalizeWithReadsStillQueuedDestroysThemUnread)
{
    auto journal = std::make_shared<Journal>();
    journal->hold = "q1";
    journal->open = false;
    FileManager::RegistReadCallback(new RecordingCallback(journal, "dat", {"dat"}));
    for (const char* name : {"q1.dat", "q2.dat", "q3.dat", "q4.dat", "q5.dat"}) {
        ASSERT_NE(FileManager::Load(Orb::Path(Make(name, std::string(100000, 'q'))), false), FileManager::INVALID_HANDLE);
    }
    WaitUntil(journal->holding);
    // Let the held read go only once the shut-down is under way.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        journal->open = true;
    });
    FileManager::Finalize();
    opener.join();
    EXPECT_EQ(FileManager::GetInstance(), nullptr);
    const std::vector<Journal::Entry> entries = journal->Copy();
    ASSERT_GE(entries.size(), 1u);
    // A range and not an exact count: q1 was already being read and must finish, while how many
    // others follow before the stop depends on timing.
    EXPECT_LT(entries.size(), 5u);
    EXPECT_EQ(entries[0].path, mRoot + "/q1.dat");
    // Finalize twice is harmless.
    FileManager::Finalize();
}

TEST_F(FileManagerTest, HandlesWrapAfter32767AndSkipFilesStillLoaded)
{
    // These two stay registered to the end, so handles 1 and 2 are occupied when the numbering
    // comes round again.
    const FileHandle keep1 = FileManager::AddFile(Orb::Path("keep/1.bin"), "1", 1);
    const FileHandle keep2 = FileManager::AddFile(Orb::Path("keep/2.bin"), "2", 1);
    EXPECT_EQ(keep1, 1u);
    EXPECT_EQ(keep2, 2u);
    // Each handle is released at once, yet the next file gets a higher number: freed handles
    // aren't reused before the wrap.
    for (FileHandle expected = 3; expected <= FileManager::MAX_HANDLE; ++expected) {
        const FileHandle handle = FileManager::AddFile(Orb::Path("tmp.bin"), "t", 1);
        ASSERT_EQ(handle, expected);
        FileManager::ReleaseHandle(handle);
    }
    const FileHandle wrapped = FileManager::AddFile(Orb::Path("after.bin"), "a", 1);
    // After the maximum the search starts again at 1, passes 1 and 2 because they are in use, and
    // settles on 3.
    EXPECT_EQ(wrapped, 3u);
    EXPECT_EQ(Bytes(keep1), "1");
    EXPECT_EQ(Bytes(wrapped), "a");
}

TEST_F(FileManagerTest, ReloadReadsTheFileAgain)
{
    const std::string path = Make("param.json", "one");
    const FileHandle before = FileManager::Load(Orb::Path(path), true);
    Make("param.json", "three");
    // Reloading gives a new handle and ends the old one, so callers must replace any handle they
    // have stored.
    const FileHandle after = FileManager::Reload(Orb::Path(path), true);
    ASSERT_NE(after, FileManager::INVALID_HANDLE);
    EXPECT_FALSE(FileManager::IsValidHandle(before));
    EXPECT_EQ(Bytes(after), "three");
    EXPECT_TRUE(Logged("ファイルリロード成功[" + path + "]"));
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(FileManager::Reload(Orb::Path(path), true), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("ファイルリロード失敗[" + path + "]"));
}

using FileManagerDeathTest = FileManagerTest;

TEST_F(FileManagerDeathTest, AskingForBytesThatAreNotThereFailsItsCheck)
{
    // The manager runs a load thread, and forking a process with threads can deadlock. This style
    // starts the test program afresh for each death check and runs this test again up to that
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto journal = std::make_shared<Journal>();
    FileManager::RegistReadCallback(new RecordingCallback(journal, "pack", {"orp"}));
    const std::string pack = Make("0001.orp", "PACK");
    const FileHandle consumed = FileManager::Load(Orb::Path(pack), true);
    // The error's message box prints to stderr when there is no screen.
    EXPECT_DEATH(FileManager::GetAdress(consumed), "ファイルがまだ読めてないかも。.*0001\\.orp");
    // Only one handle has been given out, so the next number names nothing.
    EXPECT_DEATH(FileManager::GetAdress(consumed + 1), "指定ハンドルのファイルは存在しません。");
    // The patterns are regular expressions: a plain dot stands for the bracket in the message, and
    // the escaped dot is a literal one.
    EXPECT_DEATH(FileManager::GetSize(Orb::Path("nothing.png")), "指定名のファイルは存在しません。.nothing\\.png");
}

} // namespace
