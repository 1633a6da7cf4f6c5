// Program entry. For now it brings up the engine foundation, logs and exits;
// the game shell grows here.
#include "Core/OrbMemory.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "Utility/OrbMathFunction.h"
#include "port/crash.h"
#include "port/os.h"

#include <cstring>

namespace {

constexpr const char* kProductName = "LumiVex";
constexpr int kVersion = 208;

// Runs from the executable's folder so relative data paths resolve.
void EnterExecutableFolder(char* path, DWORD size)
{
    if (GetModuleFileNameA(nullptr, path, size) == 0) {
        return;
    }
    char* slash = std::strrchr(path, '/');
    if (slash) {
        *slash = '\0';
        SetCurrentDirectoryA(path);
        *slash = '/';
    }
}

LONG CrashFilter(EXCEPTION_POINTERS* exception)
{
    Orb::DebugHelp::HandleException(exception);
}

} // namespace

int main()
{
    char executable[MAX_PATH] = {};
    EnterExecutableFolder(executable, sizeof(executable));
    SetUnhandledExceptionFilter(CrashFilter);
    Orb::DebugHelp::Initialize();
    Orb::Logger::Initialize(kProductName, kProductName);
    Orb::Logger::Log("version : %d", kVersion);
    Orb::Logger::Log("ExecutePath : %s", executable);
    NUM_InitTables();
    for (u32 area = 0; area < Orb::Memory::AREA_TYPE_MAX; ++area) {
        const Orb::Memory::MemoryArea* info = Orb::Memory::Allocater::GetArea(static_cast<Orb::Memory::AREA_TYPE>(area));
        Orb::Logger::Print("%s\n", info->GetUsageText().c_str());
    }
    Orb::Logger::Log("終了");
    Orb::DebugHelp::Finalize();
    Orb::Logger::Disable();
    return 0;
}
