// The DirectX diagnostics reader: the DirectX version, the processor's name
// and the display memory, read once at start-up for the system report.
#pragma once

#include "Core/OrbTypes.h"

#include <cstddef>

struct IDxDiagProvider;
struct IDxDiagContainer;

namespace Orb {

class DirectXDialog {
public:
    static constexpr u32 TEXT_SIZE = 128;

    DirectXDialog();
    ~DirectXDialog();
    DirectXDialog(const DirectXDialog&) = delete;
    DirectXDialog& operator=(const DirectXDialog&) = delete;

    // The reader lives in the system memory area.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    // Starts COM and the diagnostics provider; a warning and false when the
    // provider cannot be made or started.
    bool Initialize();
    // Reads the texts; nothing unless Initialize succeeded. A container or
    // property that cannot be read leaves its text empty.
    void ReadInfo();

    const char* getDirectXVersion() const { return mDirectXVersion; }
    const char* getDisplayMemory() const { return mDisplayMemory; }
    const char* getProcessor() const { return mProcessor; }

    static DirectXDialog* mpInstance;

private:
    IDxDiagProvider* mpProvider;
    IDxDiagContainer* mpRoot;
    bool mReady;
    char mDisplayMemory[TEXT_SIZE];
    char mDirectXVersion[TEXT_SIZE];
    char mProcessor[TEXT_SIZE];
};

} // namespace Orb
