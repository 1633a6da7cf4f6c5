/*
 * Checks the resource manager with small resources that write their deletion and device notices
 * into a journal, so ownership and order can be read as a list of lines. The fixture keeps the
 * file manager running beside it, because releasing a pack resource releases the files it names
 * and reloading a file releases the resource named after it. Registration hands a resource to the
 * manager; a refused one stays with the caller, who deletes it.
 */
#include "IO/Resource/OrbPackResource.h"
#include "IO/Resource/OrbResouceManager.h"
#include "PackFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Orb::Path;
using Orb::IO::FileManager;
using Orb::IO::Resource::PackResource;
using Orb::IO::Resource::ResourceBase;
using Orb::IO::Resource::ResourceManager;
using Orb::IO::Resource::TYPE;
using Orb::IO::Resource::TYPE_ANY;
using Orb::IO::Resource::TYPE_PACK;
using Orb::IO::Resource::TYPE_TEXTURE_MEMORY;
using packtest::PackTest;

using Journal = std::vector<std::string>;

// Stands in for a real resource. Name and kind are set directly in the base class's fields, so one
// class can play any kind, and the destructor's journal line shows exactly when the manager
// deletes it.
class NoteResource : public ResourceBase {
public:
    NoteResource(std::shared_ptr<Journal> journal, const std::string& name, TYPE type) : mJournal(std::move(journal))
    {
        mName = name;
        mType = type;
    }
    ~NoteResource() override { mJournal->push_back("delete " + mName); }
    void OnLostDevice() override { mJournal->push_back("lost " + mName); }
    void OnResetDevice() override { mJournal->push_back("reset " + mName); }

private:
    // Shared with the fixture, so a resource deleted late, for instance in TearDown, still has a
    // journal to write to.
    std::shared_ptr<Journal> mJournal;
};

class ResourceManagerTest : public PackTest {
protected:
    std::shared_ptr<Journal> mJournal = std::make_shared<Journal>();
};

TEST_F(ResourceManagerTest, NamesAreUniqueAndFoundExactly)
{
    auto* first = new NoteResource(mJournal, "0000.orp", TYPE_PACK);
    auto* second = new NoteResource(mJournal, "0000.orp", TYPE_PACK);
    EXPECT_TRUE(ResourceManager::RegistResource(first));
    EXPECT_FALSE(ResourceManager::RegistResource(second));
    EXPECT_TRUE(Logged("すでに同名のリソースが登録されています [0000.orp]"));
    delete second; // the caller keeps a refused resource

    EXPECT_EQ(ResourceManager::GetResource("0000.orp", TYPE_ANY), first);
    EXPECT_TRUE(ResourceManager::IsExist("0000.orp", TYPE_ANY));
    // Resource names are compared with their case, unlike file paths, which are found in any
    // spelling.
    EXPECT_EQ(ResourceManager::GetResource("0000.ORP", TYPE_ANY), nullptr);
    EXPECT_FALSE(ResourceManager::IsExist("0000.ORP", TYPE_ANY));
    EXPECT_TRUE(Logged("[ResourceManager::GetResource] File not Found!!:0000.ORP"));

    // The typed lookup checks the class and a given kind.
    EXPECT_EQ(ResourceManager::GetResource<NoteResource>("0000.orp", TYPE_PACK), first);
    EXPECT_EQ(ResourceManager::GetResource<NoteResource>("0000.orp", TYPE_ANY), first);
    // The kind matches here but the class does not; in the next check it is the other way round.
    // Either mismatch gives null.
    EXPECT_EQ(ResourceManager::GetResource<PackResource>("0000.orp", TYPE_PACK), nullptr);
    EXPECT_EQ(ResourceManager::GetResource<NoteResource>("0000.orp", TYPE_TEXTURE_MEMORY), nullptr);
    EXPECT_TRUE(Logged("ダウンキャスト失敗[0000.orp]"));

    // Releasing an unknown name is silent: the log must be the same text before and after.
    const std::string before = Log();
    ResourceManager::Release("missing", TYPE_ANY);
    EXPECT_EQ(Log(), before);
    ResourceManager::Release("0000.orp", TYPE_ANY);
    EXPECT_FALSE(ResourceManager::IsExist("0000.orp", TYPE_ANY));
    // The first line comes from the refused resource deleted by the test, the second from the
    // manager's release.
    EXPECT_EQ(*mJournal, (Journal{"delete 0000.orp", "delete 0000.orp"}));
}

TEST_F(ResourceManagerTest, NoticesAndFinalizeFollowRegistrationOrder)
{
    ResourceManager::OnLostDevice(); // nothing registered: nothing happens
    for (const char* name : {"b", "a", "c"}) {
        ASSERT_TRUE(ResourceManager::RegistResource(new NoteResource(mJournal, name, TYPE_ANY)));
    }
    // Released by pointer before the notices go out, so it must appear in the journal as deleted
    // and in no notice.
    auto* held = new NoteResource(mJournal, "held", TYPE_ANY);
    ASSERT_TRUE(ResourceManager::RegistResource(held));
    ResourceManager::ReleaseResource(held);
    ResourceManager::OnLostDevice();
    ResourceManager::OnResetDevice();
    // TearDown calls Finalize again, so it has to accept that the manager is already gone.
    ResourceManager::Finalize();
    EXPECT_EQ(ResourceManager::mpInstance, nullptr);
    // The names were registered as b, a, c, so an order by name would show up as a, b, c.
    EXPECT_EQ(*mJournal, (Journal{"delete held", "lost b", "lost a", "lost c", "reset b", "reset a", "reset c",
                                  "delete b", "delete a", "delete c"}));
    // Without a manager a resource is refused and stays the caller's.
    auto* late = new NoteResource(mJournal, "late", TYPE_ANY);
    EXPECT_FALSE(ResourceManager::RegistResource(late));
    delete late;
}

TEST_F(ResourceManagerTest, APackResourceReleasesItsMembersWhileTheFileManagerRuns)
{
    FileManager::AddFile(Path("data/tex/a.png"), "a", 1);
    FileManager::AddFile(Path("data/tex/a.png"), "a", 1); // counted twice
    FileManager::AddFile(Path("data/b.x"), "b", 1);
    ASSERT_TRUE(ResourceManager::RegistResource(new NoteResource(mJournal, "a.png", TYPE_TEXTURE_MEMORY)));
    auto* pack = new PackResource;
    // The resource name is what follows the last separator, and a backslash counts as one. The
    // null data pointer is never read in this test.
    pack->Setup("data\\0001.orp", nullptr, 123);
    // data/never.stx was never registered as a file. Releasing the pack has to pass over it
    // without the log message checked below.
    for (const char* member : {"data\\tex\\a.png", "data/b.x", "data/never.stx"}) {
        pack->AddMember(member);
    }
    EXPECT_EQ(pack->GetName(), "0001.orp");
    EXPECT_EQ(pack->GetType(), TYPE_PACK);
    ASSERT_TRUE(ResourceManager::RegistResource(pack));

    // data/tex/a.png goes from two references to one and stays, while data/b.x goes from one to
    // none.
    ResourceManager::Release("0001.orp", TYPE_PACK);
    EXPECT_TRUE(FileManager::IsExist(Path("data/tex/a.png"))); // one reference left
    EXPECT_FALSE(FileManager::IsExist(Path("data/b.x")));
    // The texture resource named after the member is deleted although its file still has a
    // reference.
    EXPECT_EQ(*mJournal, Journal{"delete a.png"});
    EXPECT_FALSE(Logged("指定名のファイルは存在しません"));

    // After the file manager has stopped, members are left alone.
    auto* late = new PackResource;
    late->Setup("0010.orp", nullptr, 1);
    late->AddMember("data/tex/a.png");
    ASSERT_TRUE(ResourceManager::RegistResource(late));
    // This resource is still registered when the file manager stops, so its members come up for
    // release only in the Finalize below, with no file manager to call. TearDown then repeats both
    // calls.
    FileManager::Finalize();
    ResourceManager::Finalize();
}

TEST_F(ResourceManagerTest, ReloadReleasesTheResourceNamedAfterTheFile)
{
    const std::string path = Make("data/tex/title.png", "new bytes");
    // The name is just the last part of the path, which is how Reload has to find the resource.
    ASSERT_TRUE(ResourceManager::RegistResource(new NoteResource(mJournal, "title.png", TYPE_TEXTURE_MEMORY)));
    // The file was not loaded before, so Reload must also work as a first load and still release
    // the resource of that name.
    EXPECT_NE(FileManager::Reload(Path(path), true), FileManager::INVALID_HANDLE);
    EXPECT_FALSE(ResourceManager::IsExist("title.png", TYPE_ANY));
    EXPECT_EQ(*mJournal, Journal{"delete title.png"});
    EXPECT_EQ(Bytes(Path(path)), "new bytes");
}

} // namespace
