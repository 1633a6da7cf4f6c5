// The draw list on its own: order, masks, the full list, and the per-frame
// reset that keeps the entries of paused task layers.
#include "Debug/OrbLogger.h"
#include "Graphics/Renderer/OrbDrawList.h"
#include "TestSupport.h"
#include "Utility/OrbTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Orb::DrawList;

// Record is a plain function that gets nothing but the argument, so the calls are gathered at file
// level; SetUp empties them before each test.
std::vector<DrawList::Argument> s_calls;

void Record(DrawList::Argument argument)
{
    s_calls.push_back(argument);
}

std::vector<DrawList::Argument> Arguments(const DrawList& list)
{
    std::vector<DrawList::Argument> arguments;
    for (s32 i = 0; i < list.getCount(); ++i) {
        arguments.push_back(list.getEntry(i).argument);
    }
    return arguments;
}

class DrawListTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        // The logger starts before the first addList because the full-list test counts the
        // warnings in LumiVex.log.
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        s_calls.clear();
        TASK_Init();
    }
    std::unique_ptr<DrawList> mList = std::make_unique<DrawList>();
};

TEST_F(DrawListTest, SortsStablyByPriorityAndRunsTheEntriesOfTheCamera)
{
    mList->addList(5, 0, 0x1, Record, 1);
    mList->addList(9, 0, 0x1, Record, 2);
    mList->addList(5, 0, 0x3, Record, 3);
    mList->addList(-1, 0, 0x2, Record, 4);
    mList->addList(9, 0, 0x1, Record, 5);
    // Priorities 5, 9, 5, -1, 9 sort downwards to 9, 9, 5, 5, -1, and equal ones keep the order
    // they were added in: 2 before 5, 1 before 3.
    mList->sort();
    EXPECT_EQ(Arguments(*mList), (std::vector<DrawList::Argument>{2, 5, 1, 3, 4}));

    mList->execute(0x1);
    EXPECT_EQ(s_calls, (std::vector<DrawList::Argument>{2, 5, 1, 3}));
    s_calls.clear();
    // An entry runs when its mask shares a bit with the camera's, so entry 3 with 0x3 ran for 0x1
    // and runs again here.
    mList->execute(0x2);
    EXPECT_EQ(s_calls, (std::vector<DrawList::Argument>{3, 4}));
    s_calls.clear();
    // The removal mark is not part of a camera's mask.
    mList->addList(0, 0, 0x100, Record, 6);
    mList->execute(0x100);
    mList->execute(0xFFFFFF00);
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(DrawListTest, AFullListRefusesWithAWarningEachTime)
{
    for (s32 i = 0; i < DrawList::MAX_ENTRY; ++i) {
        ASSERT_TRUE(mList->addList(0, 0, 1, Record, static_cast<DrawList::Argument>(i)));
    }
    EXPECT_FALSE(mList->addList(0, 0, 1, Record, 9999));
    EXPECT_FALSE(mList->addList(0, 0, 1, Record, 9999));
    EXPECT_EQ(mList->getCount(), DrawList::MAX_ENTRY);
    // The last slot still holds 2047, so the refused 9999 overwrote nothing.
    EXPECT_EQ(mList->getEntry(DrawList::MAX_ENTRY - 1).argument, static_cast<DrawList::Argument>(2047));
    const std::string log = lvtest::ReadFile(UserFolder() + "/LumiVex.log");
    std::size_t warnings = 0;
    // The search goes on one byte past each hit, so both refusals must have written a warning of
    // their own.
    for (std::size_t at = log.find("DrawListaddList: リストオーバー"); at != std::string::npos;
         at = log.find("DrawListaddList: リストオーバー", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 2u);
}

TEST_F(DrawListTest, ResetKeepsTheUnmarkedEntriesOfPausedLayers)
{
    mList->addList(0, 3, 0x1, Record, 1);
    mList->addList(0, 0xFFFFFFFF, 0x1, Record, 2);
    mList->addList(0, 3, 0x101, Record, 3);
    mList->addList(0, 4, 0x1, Record, 4);
    mList->addList(0, 3, 0x1, Record, 5);
    TASK_SetPause(3, 1);
    // Entries 1 and 5 are on paused layer 3. Entry 2 goes because its layer is 0xFFFFFFFF, 4
    // because layer 4 is not paused, and 3 because of its 0x100 mark, though its layer is paused.
    mList->reset();
    EXPECT_EQ(Arguments(*mList), (std::vector<DrawList::Argument>{1, 5}));

    mList->addList(0, 3, 0x101, Record, 6);
    mList->addList(0, 0, 0x1, Record, 7);
    // Unlike reset, this goes by the mark alone: 6 goes, while 7 stays although layer 0 is not
    // paused.
    mList->removeMarked();
    EXPECT_EQ(Arguments(*mList), (std::vector<DrawList::Argument>{1, 5, 7}));

    // With no layer paused everything goes, marked or not.
    mList->addList(0, 3, 0x101, Record, 8);
    TASK_SetPause(3, 0);
    mList->reset();
    EXPECT_EQ(mList->getCount(), 0);
}

} // namespace
