/*
 * Collects draw callbacks in a fixed array and runs them in priority order for a camera mask.
 * Entries are added, sorted, executed any number of times, then dropped by reset or removeMarked,
 * which both filter through Compact.
 */
#include "Graphics/Renderer/OrbDrawList.h"

#include "Debug/OrbLogger.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "Utility/OrbTask.h"

#include <cstring>

namespace Orb {

DrawList::DrawList()
    : mCount(0)
{
    std::memset(mEntries, 0, sizeof(mEntries));
}

bool DrawList::addList(s32 priority, u32 layer, u32 flags, Callback callback, Argument argument)
{
    if (mCount >= MAX_ENTRY) {
        Logger::Warning("DrawListaddList: リストオーバー\n");
        Logger::BreakPoint(__FILE__, __LINE__);
        return false;
    }
    const Renderer* renderer = Renderer::getInstance();
    // The mark is added to the caller's flags and lies outside the camera bits, so it does not
    // affect who draws the entry.
    if (renderer && renderer->isMarkingNewEntries()) {
        flags |= FLAG_MARKED;
    }
    mEntries[mCount] = Entry{priority, layer, flags, callback, argument};
    ++mCount;
    return true;
}

template <class Keep>
void DrawList::Compact(Keep keep)
{
    s32 kept = 0;
    for (s32 i = 0; i < mCount; ++i) {
        if (keep(mEntries[i])) {
            // kept never passes i, so copying forward in place overwrites no entry still to be
            // read.
            mEntries[kept++] = mEntries[i];
        }
    }
    std::memset(&mEntries[kept], 0, sizeof(Entry) * static_cast<std::size_t>(mCount - kept));
    mCount = kept;
}

void DrawList::reset()
{
    if (!TASK_IsAnyPaused()) {
        std::memset(mEntries, 0, sizeof(mEntries));
        mCount = 0;
        return;
    }
    Compact([](const Entry& entry) { return TASK_IsPaused(entry.layer) && !(entry.flags & FLAG_MARKED); });
}

void DrawList::removeMarked()
{
    Compact([](const Entry& entry) { return !(entry.flags & FLAG_MARKED); });
}

void DrawList::sort()
{
    // Insertion sort in place: stable, and nothing to allocate.
    for (s32 i = 1; i < mCount; ++i) {
        const Entry entry = mEntries[i];
        s32 j = i;
        // The strict comparison keeps equal priorities in order of addition: 5a, 9, 5b becomes 9,
        // 5a, 5b.
        while (j > 0 && mEntries[j - 1].priority < entry.priority) {
            mEntries[j] = mEntries[j - 1];
            --j;
        }
        mEntries[j] = entry;
    }
}

void DrawList::execute(u32 mask) const
{
    for (s32 i = 0; i < mCount; ++i) {
        const Entry& entry = mEntries[i];
        // Masking with CAMERA_MASK keeps FLAG_MARKED and higher camera flags from matching by
        // accident.
        if ((entry.flags & mask & CAMERA_MASK) != 0 && entry.callback) {
            entry.callback(entry.argument);
        }
    }
}

} // namespace Orb
