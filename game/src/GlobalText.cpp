#include "GlobalText.h"

#include "Debug/OrbLogger.h"
#include "OrbSystem.h"

namespace {
#include "GlobalTextTable.inc"
static_assert(GTEXT_TABLE_SIZE == GTEXT_COUNT);
} // namespace

const char* GetGText(s32 base, s32 index)
{
    // Summed as unsigned, so a negative id is out of range too.
    const u32 id = static_cast<u32>(base) + static_cast<u32>(index);
    if (id >= GTEXT_COUNT) {
        Orb::Logger::Error("GetGText: 不正なID (%d)", static_cast<int>(id));
        return "";
    }
    const Orb::System* system = Orb::System::mpInstance;
    return system && system->mLanguage ? GTextEnglish[id] : GTextJapanese[id];
}
