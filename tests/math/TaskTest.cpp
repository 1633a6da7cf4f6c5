/*
 * Tests the byte hash and the layered task list. Tasks hang in one ring, divided into layers by
 * head nodes, and running the ring calls each task's function with a command. The test functions
 * log the name kept in the task's work area, so a test adds tasks, runs or broadcasts, and
 * compares the log with the expected order. TASK_Init has to come before tasks are added, which
 * the fixture takes care of.
 */
#include "Core/OrbMemory.h"
#include "Utility/OrbHash.h"
#include "Utility/OrbTask.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Hash, Fnv1KnownValues)
{
    // Seed 0 stands for the standard FNV start value 0x811C9DC5, which is what an empty input
    // returns. A null pointer gives 0 whatever the length and the seed.
    const u8* abc = reinterpret_cast<const u8*>("abc");
    EXPECT_EQ(HASH_Fnv1(abc, 3, 0), 0x439C2F4Bu);
    EXPECT_EQ(HASH_Fnv1(abc, 0, 0), 0x811C9DC5u);
    EXPECT_EQ(HASH_Fnv1(abc, 0, 1234), 1234u);
    EXPECT_EQ(HASH_Fnv1(nullptr, 3, 0), 0u);
    EXPECT_EQ(HASH_Fnv1(nullptr, 0, 1234), 0u);
    // A seed continues a hash: "ab" then "c" equals "abc".
    EXPECT_EQ(HASH_Fnv1(abc + 2, 1, HASH_Fnv1(abc, 2, 0)), 0x439C2F4Bu);
}

// Each task's work area holds its name; runs are recorded in order.
std::vector<std::string> s_runs;
// Filled together with s_runs, so equal positions belong to the same call.
std::vector<u32> s_commands;

struct Work {
    char name[16];
    u32 received[2];
};

Work* WorkOf(TASK_T* task)
{
    return static_cast<Work*>(TASK_GetWork(task));
}

// The work area begins right behind the node, so stepping back by one TASK_T finds the node again.
TASK_T* NodeOf(void* work)
{
    return static_cast<TASK_T*>(work) - 1;
}

void Record(TASK_T* task, u32 command)
{
    s_runs.push_back(WorkOf(task)->name);
    s_commands.push_back(command);
}

// Recording comes first because the name lies in the memory that is freed, and unlinking precedes
// the release because it reads the node's links. It suits only nodes from the task allocator, not
// ones a caller owns.
void UnlinkSelf(TASK_T* task, u32 command)
{
    Record(task, command);
    TASK_Unlink(task);
    Orb::Memory::Allocater::Free(task, TASK_AREA);
}

// At the front means directly behind the layer's head, so later additions run earlier. Otherwise
// the task goes in front of the head, which is the end of the preceding layer's run. Names are cut
// to 15 characters.
TASK_T* Add(u32 layer, const char* name, bool atFront = true, TASK_FUNC function = Record)
{
    void* work = atFront ? TASK_AddHead(layer, function, 0) : TASK_InsertBeforeHead(layer, function, 0);
    std::snprintf(static_cast<Work*>(work)->name, sizeof(Work::name), "%s", name);
    return NodeOf(work);
}

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TASK_Init();
        s_runs.clear();
        s_commands.clear();
    }
};

// A plain TEST avoids the fixture and its TASK_Init. It holds only while nothing earlier in the
// process has initialised the list.
TEST(TaskBeforeInit, NothingIsAddedAndQueriesAnswerZero)
{
    EXPECT_EQ(TASK_AddHead(0, Record, 0), nullptr);
    EXPECT_EQ(TASK_Count(), 0u);
    EXPECT_FALSE(TASK_IsAnyPaused());
    TASK_ExecAll(false);
}

TEST_F(TaskTest, TasksRunInLayerOrderFrontInsertionsFirst)
{
    TASK_T* a = Add(3, "A");
    Add(3, "B");
    TASK_T* c = Add(4, "C", false); // the end of layer 3's run
    TASK_T* d = Add(0, "D", false); // the end of layer 29's run
    Add(0, "E");
    TASK_ExecAll(false);
    EXPECT_EQ(s_runs, (std::vector<std::string>{"E", "B", "A", "C", "D"}));
    EXPECT_EQ(s_commands, std::vector<u32>(5, 0));
    // A task's layer is the run it ended up in, not the number passed in: in front of head 4 is
    // layer 3, and in front of head 0 the ring closes to layer 29.
    EXPECT_EQ(a->layer, 3u);
    EXPECT_EQ(c->layer, 3u);
    EXPECT_EQ(d->layer, 29u);
    EXPECT_EQ(a->receive.targetId, -1);
    EXPECT_EQ(TASK_Count(), 5u);
    EXPECT_EQ(TASK_GetHead(4)->prev, c);
    EXPECT_EQ(TASK_GetHead(0)->prev, d);

    s_runs.clear();
    TASK_Exec(a);
    // A head can be passed to TASK_Exec too, but it logs nothing.
    TASK_Exec(TASK_GetHead(3));
    EXPECT_EQ(s_runs, std::vector<std::string>{"A"});
}

TEST_F(TaskTest, PausedLayersAndTasksAreSkippedOnlyWhenAsked)
{
    Add(3, "three");
    Add(4, "four");
    Add(4, "four again");
    TASK_T* five = Add(5, "five");
    TASK_SetPause(4, 1);
    // The argument decides whether pauses count: true skips paused layers and tasks, false runs
    // all four.
    TASK_ExecAll(true);
    EXPECT_EQ(s_runs, (std::vector<std::string>{"three", "five"}));
    s_runs.clear();
    TASK_ExecAll(false);
    EXPECT_EQ(s_runs.size(), 4u);

    TASK_SetPause(4, 0);
    five->paused = 1;
    s_runs.clear();
    TASK_ExecAll(true);
    EXPECT_EQ(s_runs, (std::vector<std::string>{"three", "four again", "four"}));
}

TEST_F(TaskTest, PauseQueries)
{
    EXPECT_FALSE(TASK_IsAnyPaused());
    TASK_SetPause(29, 1);
    EXPECT_TRUE(TASK_IsAnyPaused());
    EXPECT_EQ(TASK_IsPaused(29), 1);
    for (u32 layer = 0; layer < TASK_LAYER_MAX; ++layer) {
        TASK_SetPause(layer, 1);
    }
    // Layer numbers beyond the last one answer 0 even while the valid layers are paused.
    EXPECT_EQ(TASK_IsPaused(30), 0);
    EXPECT_EQ(TASK_IsPaused(1000), 0);
}

// The leaver's node is freed inside its own call, so the walk must continue from a link held
// outside that node. It has to reach the rest of the ring in the same pass.
TEST_F(TaskTest, ATaskThatUnlinksItselfDoesNotStopTheWalk)
{
    Add(1, "before");
    Add(2, "leaver", true, UnlinkSelf);
    Add(2, "first of 2");
    Add(7, "after");
    TASK_ExecAll(false);
    EXPECT_EQ(s_runs, (std::vector<std::string>{"before", "first of 2", "leaver", "after"}));
    EXPECT_EQ(TASK_Count(), 3u);
    s_runs.clear();
    TASK_ExecAll(false);
    EXPECT_EQ(s_runs, (std::vector<std::string>{"before", "first of 2", "after"}));
}

TEST_F(TaskTest, LinkingCallerOwnedNodesAndUnlinkEdges)
{
    // Nodes whose work area the caller provides right behind them.
    struct OwnedTask {
        // Work has to follow the node directly, since TASK_GetWork finds it by position.
        TASK_T node;
        Work work;
    };
    OwnedTask owned[2] = {};
    TASK_T* after = &owned[0].node;
    TASK_T* before = &owned[1].node;
    TASK_T* head6 = TASK_GetHead(6);
    std::strcpy(static_cast<Work*>(TASK_LinkAfter(head6, after, Record))->name, "after 6");
    std::strcpy(static_cast<Work*>(TASK_LinkBefore(head6, before, Record))->name, "before 6");
    EXPECT_EQ(after->layer, 6u);
    EXPECT_EQ(before->layer, 5u);
    TASK_ExecAll(false);
    EXPECT_EQ(s_runs, (std::vector<std::string>{"before 6", "after 6"}));

    // Unlinking returns the predecessor and joins the neighbours, while the removed node's own
    // links stay as they were.
    EXPECT_EQ(TASK_Unlink(after), head6);
    EXPECT_EQ(head6->next, TASK_GetHead(7));
    EXPECT_EQ(after->next, TASK_GetHead(7)); // keeps its own links
    EXPECT_EQ(TASK_Count(), 1u);

    EXPECT_EQ(TASK_Unlink(nullptr), nullptr);
    TASK_T loose{};
    // A node with only one link is not in the ring and must leave it untouched. Without a next
    // link the node itself comes back; without a previous link the result is null. The count stays
    // at 1 both times.
    loose.prev = head6;
    EXPECT_EQ(TASK_Unlink(&loose), &loose);
    loose.next = head6;
    loose.prev = nullptr;
    EXPECT_EQ(TASK_Unlink(&loose), nullptr);
    EXPECT_EQ(TASK_Count(), 1u);
    EXPECT_EQ(TASK_Unlink(before), TASK_GetHead(5));
    EXPECT_EQ(TASK_Count(), 0u);
}

TEST_F(TaskTest, BroadcastSetsParametersDeliversTheMessageAndIgnoresPauses)
{
    TASK_T* listener = Add(2, "listener");
    TASK_T* other = Add(2, "other type");
    TASK_T* wrongId = Add(3, "wrong id");
    Work* listenerWork = WorkOf(listener);
    // The fields are the target buffer, its size, a type and an id. The other two tasks each
    // differ from the message in just one of type and id, so both have to match.
    listener->receive = {listenerWork->received, sizeof(listenerWork->received), 7, 42};
    other->receive = {WorkOf(other)->received, sizeof(Work::received), 8, 42};
    wrongId->receive = {WorkOf(wrongId)->received, sizeof(Work::received), 7, 41};
    // The buffers are zeroed here because the checks below take 0 to mean that nothing was
    // delivered.
    std::memset(WorkOf(other)->received, 0, sizeof(Work::received));
    std::memset(WorkOf(wrongId)->received, 0, sizeof(Work::received));
    TASK_SetPause(2, 1);
    TASK_SetCounter(5);
    EXPECT_EQ(TASK_NextCounter(), 6u);

    u32 message[2] = {0xAABBCCDDu, 0x11223344u};
    TASK_SetMessage(message, 7, 42);
    EXPECT_TRUE(TASK_IsMessageFor(listener));
    EXPECT_FALSE(TASK_IsMessageFor(other));
    EXPECT_FALSE(TASK_IsMessageFor(wrongId));
    // Layer 2 is paused, yet three commands are logged, because a broadcast takes no notice of
    // pauses. It also puts the counter back to 0.
    TASK_BroadcastInt(9, 77, 1, -2, 3, -4);
    EXPECT_EQ(TASK_GetCounter(), 0u);
    EXPECT_EQ(s_commands, std::vector<u32>(3, 9));
    EXPECT_EQ(listenerWork->received[0], 0xAABBCCDDu);
    EXPECT_EQ(listenerWork->received[1], 0x11223344u);
    EXPECT_EQ(WorkOf(other)->received[0], 0u);
    EXPECT_EQ(WorkOf(wrongId)->received[0], 0u);
    // Nine words: the first argument after the command, four integers, then four floats. The half
    // that a broadcast doesn't use is zero.
    const u32 ints[9] = {77, 1, static_cast<u32>(-2), 3, static_cast<u32>(-4), 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(wrongId->params, ints, sizeof(ints)), 0);

    // The message went with that broadcast.
    EXPECT_FALSE(TASK_IsMessageFor(listener));
    // With the word cleared, a second delivery of the old message would show.
    listenerWork->received[0] = 0;
    TASK_BroadcastFloat(1, 5, 0.5f, -1.0f, 2.0f, 3.5f);
    EXPECT_EQ(listenerWork->received[0], 0u);
    const u32 floats[9] = {5, 0, 0, 0, 0, std::bit_cast<u32>(0.5f), std::bit_cast<u32>(-1.0f), std::bit_cast<u32>(2.0f),
                           std::bit_cast<u32>(3.5f)};
    EXPECT_EQ(std::memcmp(listener->params, floats, sizeof(floats)), 0);

    // A message for any id reaches every task of its type.
    TASK_SetMessage(message, 7, -1);
    // Null parameters leave zeros behind the first word.
    TASK_Broadcast(2, 3, nullptr);
    EXPECT_EQ(WorkOf(wrongId)->received[1], 0x11223344u);
    const u32 zeros[9] = {3, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(other->params, zeros, sizeof(zeros)), 0);
}

} // namespace
