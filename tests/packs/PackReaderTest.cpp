/*
 * Tests pack files from both ends: the pack writer is run as a separate program, and its output,
 * or packs built by hand with MakePack, is loaded through the file manager. Loading a pack
 * registers its members as files and a pack resource under the pack's file name; the tests follow
 * both through duplicates, nesting, damage and release. Most loads are synchronous; the first test
 * loads on another thread and must wait for the idle state before it looks at members. Nearly
 * every test ends by releasing the pack and checking that no member stays registered, since a
 * leftover reference would be invisible otherwise.
 */
#include "IO/FileReadCallback/OrbPackFileReadCallback.h"
#include "IO/Resource/OrbPackResource.h"
#include "IO/Resource/OrbResouceManager.h"
#include "OrbSystem.h"
#include "PackFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using Orb::Path;
using Orb::IO::FileHandle;
using Orb::IO::FileManager;
using Orb::IO::Resource::PackResource;
using Orb::IO::Resource::ResourceManager;
using Orb::IO::Resource::TYPE_PACK;
using packtest::MakePack;
using packtest::MemberBytes;
using packtest::PackTest;

using Members = std::vector<std::string>;

// A pack without a resource gives a marker text, so it cannot be confused with a registered pack
// that has no members.
Members MembersOf(const std::string& pack)
{
    const PackResource* resource = ResourceManager::GetResource<PackResource>(pack, TYPE_PACK);
    if (!resource) {
        return {"<no pack resource>"};
    }
    return Members(resource->GetMembers().begin(), resource->GetMembers().end());
}

class PackWriterTest : public PackTest {
protected:
    // Runs the writer on the game folder; its exit code.
    int Write(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        return lvtest::RunProgram(LUMIVEX_PACKWRITER, args, env);
    }
    void MakeSources()
    {
        // Tex and tex are two folders on a case-sensitive disk, and one extension is in capitals,
        // so sorting and texture detection both have to cope with mixed case.
        Make("src/data/b.x", "mesh of b");
        Make("src/data/Tex/A.png", "png of a");
        Make("src/data/script/st0.stx", "script");
        Make("src/data/tex/c.DDS", "dds of c");
    }
};

TEST_F(PackWriterTest, AScrambledPackMountsOnTheLoadThreadTexturesFirst)
{
    MakeSources();
    // The root is cut from the stored names, so src/data/b.x is packed as data/b.x. The test never
    // makes the folder data beside src; the writer has to create it for its output.
    ASSERT_EQ(Write({"--scramble", "--root", mRoot + "/src", mRoot + "/data/0001.orp", mRoot + "/src"}), 0);
    const std::string packBytes = lvtest::ReadFile(mRoot + "/data/0001.orp");
    // Stored scrambled with the engine's key.
    std::string scrambled = "mesh of b";
    for (char& c : scrambled) {
        c = static_cast<char>(c ^ Orb::System::GetPackScrambleKey());
    }
    EXPECT_NE(packBytes.find(scrambled), std::string::npos);
    EXPECT_EQ(packBytes.find("mesh of b"), std::string::npos);

    const Path pack(mRoot + "/data/0001.orp");
    // With false the call returns a handle at once and the work goes on elsewhere. Members may be
    // looked up only after WaitForIdle.
    const FileHandle handle = FileManager::Load(pack, false);
    ASSERT_NE(handle, FileManager::INVALID_HANDLE);
    ASSERT_TRUE(WaitForIdle());

    // Textures first, then the rest, each in directory (sorted) order.
    const Members order = {"data/Tex/A.png", "data/tex/c.DDS", "data/b.x", "data/script/st0.stx"};
    EXPECT_EQ(MembersOf("0001.orp"), order);
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Rising handles show that the files were also registered in this order, not merely listed
        // in it.
        EXPECT_LT(FileManager::GetHandle(Path(order[i - 1])), FileManager::GetHandle(Path(order[i])));
    }
    EXPECT_EQ(Bytes(Path("data/b.x")), "mesh of b");
    EXPECT_EQ(Bytes(Path("data/script/st0.stx")), "script");
    // Any spelling of case and separator finds a member without the disk.
    const FileHandle texture = FileManager::GetHandle(Path("data/Tex/A.png"));
    EXPECT_EQ(FileManager::Load(Path("DATA\\TEX\\a.PNG"), true), texture);
    EXPECT_EQ(FileManager::Load(Path("./data//tex/A.png"), false), texture);
    EXPECT_EQ(Bytes(Path("Data\\Tex\\a.png")), "png of a");
    EXPECT_EQ(ResourceManager::GetResource("0001.orp", TYPE_PACK)->GetSize(), packBytes.size());
    EXPECT_EQ(FileManager::GetSize(pack), packBytes.size());

    // The same pack again is found registered and not unpacked a second time.
    EXPECT_EQ(FileManager::Load(Path(mRoot + "\\DATA\\0001.ORP"), true), handle);
    EXPECT_EQ(FileManager::Load(pack, false), handle);
    ASSERT_TRUE(WaitForIdle());
    // Unpacking again would try to register a second resource of the same name and leave this
    // message in the log.
    EXPECT_FALSE(Logged("すでに同名のリソースが登録されています"));
    // One member is released on its own first, so the pack's release below also has to cope with a
    // member that is already gone.
    FileManager::Release(Path("data/b.x"));
    EXPECT_FALSE(FileManager::IsExist(Path("data/b.x")));

    // Releasing the pack releases its pack resource and its members.
    FileManager::Release(pack);
    EXPECT_FALSE(ResourceManager::IsExist("0001.orp", TYPE_PACK));
    for (const std::string& member : order) {
        EXPECT_FALSE(FileManager::IsExist(Path(member))) << member;
    }
}

TEST_F(PackWriterTest, TheScrambleKeySettingIsSharedByWriterAndReader)
{
    MakeSources();
    // The setting goes to the writer's process only; this process still has its own key.
    ASSERT_EQ(Write({"--scramble", "--root", mRoot + "/src", mRoot + "/0000.orp", mRoot + "/src/data/b.x"},
                    {"LUMIVEX_PACK_SCRAMBLE_KEY=0x3c"}),
              0);
    // A reader with its own key reads other bytes.
    ASSERT_NE(FileManager::Load(Path(mRoot + "/0000.orp"), true), FileManager::INVALID_HANDLE);
    // Only the data is scrambled, so the pack mounts and its member is found by name even with the
    // wrong key; just the bytes differ.
    EXPECT_NE(Bytes(Path("data/b.x")), "mesh of b");
    // Without this release the next Load would find the pack registered and return the bytes read
    // with the old key.
    FileManager::Release(Path(mRoot + "/0000.orp"));

    // 60 is 0x3c in decimal (3 * 16 + 12), so both notations must be understood. The new value
    // must take effect in a running process, not just at its start.
    setenv("LUMIVEX_PACK_SCRAMBLE_KEY", "60", 1);
    ASSERT_NE(FileManager::Load(Path(mRoot + "/0000.orp"), true), FileManager::INVALID_HANDLE);
    EXPECT_EQ(Bytes(Path("data/b.x")), "mesh of b");
    // The environment outlives the test, so the setting is removed to keep it from later tests in
    // this process.
    unsetenv("LUMIVEX_PACK_SCRAMBLE_KEY");
}

TEST_F(PackWriterTest, NamesThePackCannotHoldAreRefusedAndNothingIsWritten)
{
    MakeSources();
    // A second file on a case-sensitive disk, but the same member to a reader that ignores case.
    Make("src/data/TEX/a.png", "twin");
    // The name field is 96 bytes and needs an ending zero, so a name of 96 bytes is the shortest
    // that does not fit.
    Make("src/" + std::string(96, 'n'), "long");
    Make("outside.stx", "outside");
    struct Case {
        const char* label;
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        {"same name in other case", {mRoot + "/src/data/Tex/A.png", mRoot + "/src/data/TEX/a.png"}},
        {"name of 96 bytes", {mRoot + "/src/" + std::string(96, 'n')}},
        {"file outside the root", {mRoot + "/outside.stx"}},
        {"missing input", {mRoot + "/src/none"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--root", mRoot + "/src", mRoot + "/bad.orp"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        EXPECT_EQ(Write(args), 1) << c.label;
        // Neither the output nor its .part file may hold any bytes after a refusal, so a broken
        // pack cannot be picked up later.
        EXPECT_EQ(lvtest::ReadFile(mRoot + "/bad.orp"), "") << c.label;
        EXPECT_EQ(lvtest::ReadFile(mRoot + "/bad.orp.part"), "") << c.label;
    }
    // An output without inputs is a wrong command line and gives 2, apart from the 1 for inputs
    // that are refused.
    EXPECT_EQ(Write({mRoot + "/only-output.orp"}), 2);
}

TEST_F(PackTest, PlainAndScrambledMembersAreRegisteredByteForByte)
{
    const u8 key = Orb::System::GetPackScrambleKey();
    struct Case {
        const char* label;
        u32 flag;
    };
    // Only the value 1 means scrambled.
    for (const Case& c : {Case{"plain", 0}, Case{"flag 2 is plain", 2}, Case{"scrambled", 1}}) {
        // The bytes of the second member are stored too, but no entry points at them once its
        // offset and size are changed below.
        std::string pack = MakePack({{"one.stx", "first member"}, {"two.stx", "unused"}}, c.flag, key);
        // The second entry shares the first one's bytes.
        packtest::PutU32(pack, packtest::EntryAt(1) + Orb::IO::PackFormat::kEntryDataOffset,
                         static_cast<u32>(packtest::EntryAt(2)));
        packtest::PutU32(pack, packtest::EntryAt(1) + Orb::IO::PackFormat::kEntryDataSize, 5);
        const std::string path = Make("shared.orp", pack);
        ASSERT_NE(FileManager::Load(Path(path), true), FileManager::INVALID_HANDLE) << c.label;
        EXPECT_EQ(Bytes(Path("one.stx")), "first member") << c.label;
        EXPECT_EQ(Bytes(Path("two.stx")), "first") << c.label;
        // Each round writes the same path, so the pack must be released or the next Load would
        // return this one.
        FileManager::Release(Path(path));
        EXPECT_FALSE(FileManager::IsExist(Path("one.stx"))) << c.label;
    }
}

TEST_F(PackTest, MembersOfAPackOnDiskAreReadFromItWhenFirstAskedFor)
{
    const std::string path = Make("lazy.orp", MakePack({{"read.stx", "read bytes"}, {"gone.stx", "gone bytes"}}));
    ASSERT_NE(FileManager::Load(Path(path), true), FileManager::INVALID_HANDLE);
    // This first request is what fetches the bytes of read.stx; gone.stx is deliberately left
    // unread until its source has changed.
    EXPECT_EQ(Bytes(Path("read.stx")), "read bytes");
    // A member read keeps its bytes; one never asked for before its pack
    // was rewritten or went reads as zeros of its size, with a warning, so a
    // reader refuses it as a bad file rather than meeting a null address.
    for (const bool rewritten : {true, false}) {
        if (rewritten) {
            // The new pack has the same names, but its second member is 5 bytes instead of 10, so
            // what was noted at loading no longer fits the file.
            Make("lazy.orp", MakePack({{"read.stx", "read bytes"}, {"gone.stx", "other"}}));
        } else {
            std::filesystem::remove(path);
        }
        EXPECT_EQ(Bytes(Path("read.stx")), "read bytes");
        // "gone bytes" has 10 characters. The size from the original directory stays valid, so the
        // caller gets a full block of that length.
        EXPECT_EQ(Bytes(Path("gone.stx")), std::string(10, '\0')) << rewritten;
        EXPECT_TRUE(Logged("パックからファイルが読み込めませんでした。"));
        EXPECT_EQ(FileManager::GetSize(Path("gone.stx")), 10u);
    }
    FileManager::Release(Path(path));
    EXPECT_FALSE(FileManager::IsExist(Path("gone.stx")));
}

TEST_F(PackTest, AMemberGivenBackToItsPackIsReadAgainWhenNextAskedFor)
{
    const std::string path = Make("back.orp", MakePack({{"pic.stx", "picture bytes"}}));
    ASSERT_NE(FileManager::Load(Path(path), true), FileManager::INVALID_HANDLE);
    const FileHandle member = FileManager::GetHandle(Path("pic.stx"));
    EXPECT_EQ(Bytes(Path("pic.stx")), "picture bytes");
    // Giving a member back drops its bytes but neither its registration nor its handle. The next
    // request reads them from the pack on disk, so the pack file must still be there.
    EXPECT_TRUE(FileManager::ReturnToPack(member));
    EXPECT_TRUE(FileManager::IsExist(Path("pic.stx"))) << "still registered";
    EXPECT_EQ(Bytes(Path("pic.stx")), "picture bytes");
    EXPECT_EQ(FileManager::GetSize(member), 13u);

    // A copy made from memory has nothing to be read back from: it keeps
    // its bytes, and so does an unknown handle change nothing.
    const FileHandle copy = FileManager::AddFile(Path("copy.stx"), "copied", 6);
    ASSERT_NE(copy, FileManager::INVALID_HANDLE);
    EXPECT_FALSE(FileManager::ReturnToPack(copy));
    EXPECT_EQ(Bytes(Path("copy.stx")), "copied");
    EXPECT_FALSE(FileManager::ReturnToPack(FileManager::INVALID_HANDLE));
    FileManager::ReleaseHandle(copy);
    FileManager::Release(Path(path));
}

TEST_F(PackTest, ASecondPackOfTheSameNameIsRefusedAndLeavesNothingBehind)
{
    const std::string first = Make("a/0000.orp", MakePack({{"x.stx", "x from a"}}));
    const std::string second = Make("b/0000.orp", MakePack({{"x.stx", "x from b"}, {"y.stx", "y from b"}}));
    ASSERT_NE(FileManager::Load(Path(first), true), FileManager::INVALID_HANDLE);
    // The handle is valid although the pack is refused: the file itself is loaded, and only its
    // resource and members are turned away.
    ASSERT_NE(FileManager::Load(Path(second), true), FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("すでに同名のリソースが登録されています [0000.orp]"));
    // Resources are named after the file without its folder, so a/0000.orp and b/0000.orp collide
    // even though their paths differ.
    EXPECT_EQ(MembersOf("0000.orp"), Members{"x.stx"});
    EXPECT_EQ(Bytes(Path("x.stx")), "x from a");
    EXPECT_FALSE(FileManager::IsExist(Path("y.stx"))) << "the refused pack's own member is given back";

    // Releasing the refused pack's file leaves the first pack alone.
    FileManager::Release(Path(second));
    EXPECT_EQ(MembersOf("0000.orp"), Members{"x.stx"});
    EXPECT_EQ(Bytes(Path("x.stx")), "x from a");

    // Both packs name x.stx, so any reference taken on it while the second was unpacked must have
    // been given back; otherwise it would outlive this release.
    FileManager::Release(Path(first));
    EXPECT_FALSE(ResourceManager::IsExist("0000.orp", TYPE_PACK));
    EXPECT_FALSE(FileManager::IsExist(Path("x.stx"))) << "no reference of the refused pack is left";
}

TEST_F(PackTest, APackHoldingAPackOfItsOwnNameGivesBackAllItRegistered)
{
    const std::string inner = MakePack({{"inner.stx", "inner bytes"}});
    // The outer file and its member both give a resource named same.orp. The member's pack is
    // unpacked while the outer one is still in progress and takes the name first, so it is the
    // outer pack that is refused.
    const std::string path = Make("outer/same.orp", MakePack({{"outer.stx", "outer bytes"}, {"same.orp", inner}}));
    const FileHandle handle = FileManager::Load(Path(path), true);
    ASSERT_NE(handle, FileManager::INVALID_HANDLE);
    EXPECT_TRUE(Logged("すでに同名のリソースが登録されています [same.orp]"));
    EXPECT_FALSE(FileManager::IsExist(Path("outer.stx")));
    EXPECT_FALSE(FileManager::IsExist(Path("same.orp")));
    EXPECT_FALSE(FileManager::IsExist(Path("inner.stx"))) << "the nested pack went with the member that held it";
    // The refusal gives back the member same.orp, and with it the resource that had taken the
    // name, so the name is free again.
    EXPECT_FALSE(ResourceManager::IsExist("same.orp", TYPE_PACK));

    // A pack of that name loaded afterwards is not disturbed by the refused
    // file's release.
    const std::string other = Make("other/same.orp", MakePack({{"kept.stx", "kept bytes"}}));
    ASSERT_NE(FileManager::Load(Path(other), true), FileManager::INVALID_HANDLE);
    // The refused outer file is still registered up to here. Its release must leave alone the pack
    // that has since taken the name same.orp.
    FileManager::ReleaseHandle(handle);
    EXPECT_EQ(MembersOf("same.orp"), Members{"kept.stx"});
    EXPECT_EQ(Bytes(Path("kept.stx")), "kept bytes");
    FileManager::Release(Path(other));
    EXPECT_FALSE(FileManager::IsExist(Path("kept.stx")));
}

// A pack that holds, at any depth, a pack being unpacked would hold a
// reference to itself: that member is skipped, so releasing what was loaded
// releases everything, whether the outer pack came from disk or memory.
TEST_F(PackTest, PacksHoldingThemselvesLeaveNothingRegisteredOnceReleased)
{
    // The innermost pack is an ordinary one; what makes the cases circular is the name it is
    // stored under.
    const std::string inner = MakePack({{"inner.stx", "inner bytes"}});
    const std::string holdsItself = MakePack({{"same.orp", inner}, {"x.stx", "x bytes"}});
    const std::string holdsItsHolder = MakePack({{"a.orp", inner}, {"b.stx", "b bytes"}});
    const struct {
        const char* label;
        const char* path;
        std::string pack;
        // The end of the expected message: the pack being read in brackets, then the member it
        // skips. "[b.orp] a.orp" means that b.orp holds a.orp while a.orp is still being unpacked.
        const char* skipped;
        // From disk the outer pack's path is the full one, which no member names.
        bool outerNamedInside;
    } cases[] = {
        {"same name inside, holding itself", "outer/same.orp",
         MakePack({{"outer.stx", "outer bytes"}, {"same.orp", holdsItself}}), "[same.orp] same.orp", false},
        {"holding its holder", "a.orp", MakePack({{"b.orp", holdsItsHolder}, {"a.stx", "a bytes"}}),
         "[b.orp] a.orp", true},
    };
    for (const auto& c : cases) {
        // The disk round has to come first. The log is not cleared between rounds, and in the
        // second case the message must be absent from disk but present from memory.
        for (const bool onDisk : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (onDisk ? " from disk" : " from memory"));
            // From memory the pack is registered under the bare name a.orp, so the inner a.orp
            // matches it and is skipped. From disk its path is the full one, and the inner a.orp
            // counts as another file.
            const Path path(onDisk ? Make(c.path, c.pack) : c.path);
            const FileHandle handle = onDisk ? FileManager::Load(path, true)
                                             : FileManager::AddFile(path, c.pack.data(), u32(c.pack.size()));
            ASSERT_NE(handle, FileManager::INVALID_HANDLE);
            EXPECT_EQ(Logged(std::string("PackFileReadCallback::OnLoad: 読み込み中のパックを含んでいます") +
                             c.skipped),
                      !onDisk || !c.outerNamedInside);
            // One release must undo everything the load registered, however deep the nesting went.
            FileManager::ReleaseHandle(handle);
            EXPECT_FALSE(FileManager::IsExist(path));
            // The names of both cases are checked each time, as files and as pack resources.
            for (const char* name :
                 {"same.orp", "x.stx", "inner.stx", "outer.stx", "a.orp", "b.orp", "a.stx", "b.stx"}) {
                EXPECT_FALSE(FileManager::IsExist(Path(name))) << name;
                EXPECT_FALSE(ResourceManager::IsExist(name, TYPE_PACK)) << name;
            }
        }
    }
}

TEST_F(PackTest, BrokenPacksAreRefusedOrTheirBadEntriesSkippedWithAWarning)
{
    const std::vector<MemberBytes> members = {{"good.stx", "good bytes"}, {"bad.stx", "bad bytes"}};
    using Edit = std::function<void(std::string&)>;
    // Turns an entry index and a field offset into a position in the pack. In all cases below
    // entry 1, bad.stx, is the damaged one.
    const auto entryField = [](u32 index, u32 field) { return packtest::EntryAt(index) + field; };
    struct Case {
        const char* label;
        Edit edit;
        // Null when no particular message is expected.
        const char* warning;
        bool kept; // the pack resource is registered
        // What the pack resource lists, which can be more than what is registered: a member of
        // size 0 is listed but never becomes a file.
        Members listed;
    };
    // Damage to the header or to the directory's extent refuses the whole pack; damage to one
    // entry costs that entry alone. The data of bad.stx is 9 bytes at the very end, so a size of
    // 10 reaches one byte too far. The name "../." with three zeros covers all 7 characters of
    // bad.stx and leaves nothing once the path is normalised.
    const Case cases[] = {
        {"short header", [](std::string& p) { p.resize(10); }, "ヘッダが足りません[", false, {}},
        {"bad magic", [](std::string& p) { p[3] = '1'; }, "ファイル識別ヘッダがおかしい[", false, {}},
        {"version 2", [](std::string& p) { packtest::PutU32(p, 4, 2); }, "バージョンが最新じゃないです 2 -> 1 [",
         false, {}},
        {"directory past the end", [](std::string& p) { packtest::PutU32(p, 12, 1000); },
         "ディレクトリがファイルの外にあります[", false, {}},
        {"directory size overflows", [](std::string& p) { packtest::PutU32(p, 12, 0x02492493); },
         "ディレクトリがファイルの外にあります[", false, {}},
        {"member past the end",
         [&](std::string& p) { packtest::PutU32(p, entryField(1, Orb::IO::PackFormat::kEntryDataSize), 10); },
         "データがファイルの外にあります[", true, {"good.stx"}},
        {"member offset overflows",
         [&](std::string& p) {
             // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which looks like a place inside the
             // pack. The range check must not add the two that way.
             packtest::PutU32(p, entryField(1, Orb::IO::PackFormat::kEntryDataOffset), 0xFFFFFFF0u);
             packtest::PutU32(p, entryField(1, Orb::IO::PackFormat::kEntryDataSize), 0x20);
         },
         "データがファイルの外にあります[", true, {"good.stx"}},
        {"name without a zero byte",
         [&](std::string& p) { p.replace(packtest::EntryAt(1), Orb::IO::PackFormat::kNameSize, 96, 'n'); },
         "名前が終端していません[", true, {"good.stx"}},
        {"name that names nothing", [&](std::string& p) { p.replace(packtest::EntryAt(1), 7, "../.\0\0\0", 7); },
         "名前が空です[", true, {"good.stx"}},
        {"member of size 0",
         [&](std::string& p) { packtest::PutU32(p, entryField(1, Orb::IO::PackFormat::kEntryDataSize), 0); },
         "ファイルサイズが0です。[bad.stx]", true, {"good.stx", "bad.stx"}},
        {"no entries", [](std::string& p) { packtest::PutU32(p, 12, 0); }, nullptr, true, {}},
    };
    for (const Case& c : cases) {
        std::string pack = MakePack(members);
        c.edit(pack);
        // The pack's block is exactly its size, so a read past it is caught
        // by the address sanitizer.
        const std::string path = Make("broken.orp", pack);
        const FileHandle handle = FileManager::Load(Path(path), true);
        // Even a refused pack stays loaded as a plain file, so there is a handle to release at the
        // end of the round.
        ASSERT_NE(handle, FileManager::INVALID_HANDLE) << c.label;
        if (c.warning) {
            EXPECT_TRUE(Logged(c.warning)) << c.label;
        }
        EXPECT_EQ(ResourceManager::IsExist("broken.orp", TYPE_PACK), c.kept) << c.label;
        if (c.kept) {
            EXPECT_EQ(MembersOf("broken.orp"), c.listed) << c.label;
            // The pack without entries is kept but registers nothing, so good.stx has no bytes
            // there.
            EXPECT_EQ(Bytes(Path("good.stx")), c.listed.empty() ? "" : "good bytes") << c.label;
        } else {
            EXPECT_FALSE(FileManager::IsExist(Path("good.stx"))) << c.label;
        }
        // Holds in every case, the member of size 0 included.
        EXPECT_FALSE(FileManager::IsExist(Path("bad.stx"))) << c.label;
        FileManager::ReleaseHandle(handle);
        EXPECT_FALSE(FileManager::IsExist(Path("good.stx"))) << c.label;
        // Empties the log, because several cases expect the same warning and an earlier one would
        // satisfy the check.
        lvtest::WriteFile(UserFolder() + "/LumiVex.log", "");
    }
}

} // namespace
