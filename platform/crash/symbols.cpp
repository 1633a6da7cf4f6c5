// Symbols and source lines through libdwfl, and the stack walk over the
// frames a context holds.
#include "port/crash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

namespace {

// Left null, so libdwfl uses its default search path for separate debug files. The callbacks hold
// the address of this pointer, not its value.
char* s_debugInfoPath = nullptr;
const Dwfl_Callbacks s_callbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    &s_debugInfoPath,
};

// One session serves the whole process, from SymInitialize to SymCleanup.
Dwfl* s_session = nullptr;
// True while the session's module list is open for additions. SymInitialize and SymLoadModule64
// open it, and Ready closes it before the first query that follows.
bool s_reporting = false;

BOOL Fail(int error)
{
    errno = error;
    return FALSE;
}

bool IsThisProcess(HANDLE process)
{
    return process == GetCurrentProcess();
}

// Queries need the module list closed.
bool Ready()
{
    if (!s_session) {
        return false;
    }
    if (s_reporting) {
        dwfl_report_end(s_session, nullptr, nullptr);
        s_reporting = false;
    }
    return true;
}

// The readable name is cut to fit MaxNameLen, which includes the terminator: with MaxNameLen 8, a
// name of 12 characters keeps 7, the zero goes to Name[7] and NameLen is 7.
void CopyName(const char* mangled, SYMBOL_INFO* symbol)
{
    int status = 0;
    // Returns null for a name that is not a mangled C++ one, such as a C function; the name is
    // then used as it stands. Otherwise the result is heap memory, freed at the end.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const char* name = demangled ? demangled : mangled;
    const std::size_t length = std::strlen(name);
    const std::size_t room = symbol->MaxNameLen > 0 ? symbol->MaxNameLen - 1 : 0;
    const std::size_t kept = length < room ? length : room;
    char* out = symbol->Name;
    std::memcpy(out, name, kept);
    out[kept] = '\0';
    symbol->NameLen = static_cast<ULONG>(kept);
    std::free(demangled);
}

} // namespace

BOOL SymInitialize(HANDLE process, LPCSTR searchPath, BOOL invadeProcess)
{
    (void)searchPath;
    if (!IsThisProcess(process)) {
        return Fail(EINVAL);
    }
    // A second start is refused with EBUSY until SymCleanup has ended the first session.
    if (s_session) {
        return Fail(EBUSY);
    }
    s_session = dwfl_begin(&s_callbacks);
    if (!s_session) {
        return Fail(ENOMEM);
    }
    dwfl_report_begin(s_session);
    s_reporting = true;
    // With invadeProcess the modules mapped now are listed at once. Without it the list stays
    // empty until SymLoadModule64 adds to it.
    if (invadeProcess && dwfl_linux_proc_report(s_session, getpid()) != 0) {
        dwfl_end(s_session);
        s_session = nullptr;
        return Fail(EIO);
    }
    return TRUE;
}

BOOL SymCleanup(HANDLE process)
{
    if (!IsThisProcess(process) || !s_session) {
        return Fail(EINVAL);
    }
    // This frees everything libdwfl handed out for the session, including the file names that
    // SymGetLineFromAddr64 returned.
    dwfl_end(s_session);
    s_session = nullptr;
    s_reporting = false;
    return TRUE;
}

DWORD64 SymLoadModule64(HANDLE process, HANDLE file, LPCSTR imageName, LPCSTR moduleName, DWORD64 base, DWORD size)
{
    (void)file;
    (void)size;
    if (!IsThisProcess(process) || !s_session || !imageName) {
        errno = EINVAL;
        return 0;
    }
    if (!s_reporting) {
        // The "add" form keeps the modules reported earlier. A plain dwfl_report_begin would mark
        // them for removal, and loading one module after a query would lose the rest.
        dwfl_report_begin_add(s_session);
        s_reporting = true;
    }
    // The base is where the module's first segment lies, as the module
    // snapshot gives it.
    const Dwfl_Module* module =
        dwfl_report_elf(s_session, moduleName ? moduleName : imageName, imageName, -1, base, true);
    if (!module) {
        errno = ENOEXEC;
        return 0;
    }
    return base;
}

// Nothing is unwound here: the addresses were already collected in the context, and frame->Depth
// is the cursor into them. With FrameCount 3 and Depth starting at 0, three calls give frames 0, 1
// and 2, the last with return address 0, and a fourth fails with ENOENT.
BOOL StackWalk64(DWORD machineType, HANDLE process, HANDLE thread, STACKFRAME64* frame, CONTEXT* context)
{
    (void)process;
    (void)thread;
    if (machineType != IMAGE_FILE_MACHINE_AMD64 || !frame || !context) {
        return Fail(EINVAL);
    }
    // The count is limited to the fixed maximum so that a larger FrameCount cannot lead past the
    // frames.
    const DWORD count = context->FrameCount < OS_MAX_STACK_FRAMES ? context->FrameCount : OS_MAX_STACK_FRAMES;
    const DWORD depth = frame->Depth;
    if (depth >= count) {
        return Fail(ENOENT);
    }
    frame->AddrPC = ADDRESS64{context->Frames[depth], 0, AddrModeFlat};
    frame->AddrReturn = ADDRESS64{depth + 1 < count ? context->Frames[depth + 1] : 0, 0, AddrModeFlat};
    frame->Depth = depth + 1;
    return TRUE;
}

BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol)
{
    if (!IsThisProcess(process) || !symbol || !Ready()) {
        return Fail(EINVAL);
    }
    const char* name = nullptr;
    DWORD64 start = 0;
    if (Dwfl_Module* module = dwfl_addrmodule(s_session, address)) {
        GElf_Off offset = 0;
        GElf_Sym entry {};
        name = dwfl_module_addrinfo(module, address, &offset, &entry, nullptr, nullptr, nullptr);
        // The offset counts from the symbol's start: address 0x401236 with offset 0x16 gives
        // 0x401220.
        start = address - offset;
    }
    // A module that could not be read still has its exported names.
    Dl_info info {};
    // dladdr can succeed with a null dli_sname, when it finds the object but no symbol near the
    // address.
    if (!name && dladdr(reinterpret_cast<void*>(address), &info) && info.dli_sname) {
        name = info.dli_sname;
        start = reinterpret_cast<DWORD64>(info.dli_saddr);
    }
    if (!name) {
        return Fail(ENOENT);
    }
    CopyName(name, symbol);
    symbol->Address = start;
    if (displacement) {
        *displacement = address - start;
    }
    return TRUE;
}

BOOL SymGetLineFromAddr64(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE64* line)
{
    if (!IsThisProcess(process) || !line || !Ready()) {
        return Fail(EINVAL);
    }
    Dwfl_Module* module = dwfl_addrmodule(s_session, address);
    Dwfl_Line* source = module ? dwfl_module_getsrc(module, address) : nullptr;
    if (!source) {
        return Fail(ENOENT);
    }
    Dwarf_Addr lineAddress = 0;
    int number = 0;
    const char* fileName = dwfl_lineinfo(source, &lineAddress, &number, nullptr, nullptr, nullptr);
    if (!fileName) {
        return Fail(ENOENT);
    }
    // The string is libdwfl's and is not copied, so the caller must be done with it before
    // SymCleanup.
    line->FileName = fileName;
    line->LineNumber = static_cast<DWORD>(number);
    line->Address = lineAddress;
    if (displacement) {
        *displacement = static_cast<DWORD>(address - lineAddress);
    }
    return TRUE;
}
