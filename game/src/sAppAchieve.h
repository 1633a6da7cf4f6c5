// The game's achievement table: the engine's achievements and statistics
// with the definitions read from "data/param/Achieve.json".
#pragma once

#include "Core/OrbTypes.h"
#include "Utility/Achieve/sOrbAchieve.h"
#include "port/types.h"

#include <cstddef>

class AppAchieve : public Orb::Achieve {
public:
    // One achievement's name and, once achieved, its unlock time.
    struct OutputSlot {
        char name[32]; // not terminated when all 32 bytes are used
        SYSTEMTIME time;
    };
    static constexpr u32 OUTPUT_SLOTS = 50;

    // Without Steam nothing is sent: every call changes the records only.
    explicit AppAchieve(bool steamOk);
    ~AppAchieve() override;

    // The table lives in the application memory area.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    // The achievements in name order, at most OUTPUT_SLOTS.
    void createOutput(OutputSlot* table) const;
    // Unlocks every achievement named in the table with a time, at that time.
    void restoreOutput(const OutputSlot* table);
    const OutputSlot* getOutput() const { return mOutput; }

    static AppAchieve* mpInstance;

private:
    OutputSlot mOutput[OUTPUT_SLOTS];
};

void AppAchieve_Create(bool steamOk);
// Deletes the table when there is one.
void AppAchieve_Destroy();
AppAchieve* AppAchieve_Get();
// Reads the definitions into the table; malformed entries are skipped with
// a warning.
void AppAchieve_LoadJson();
