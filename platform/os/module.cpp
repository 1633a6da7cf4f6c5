// LoadLibraryA and friends over dlopen: Windows library names map to our
// shared objects ("qovorbis.dll" -> "libqovorbis.so").
#include "port/module.h"

#include "os_path.h"
#include "port/os.h"

#include <cctype>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Guards gLibraryFolder, which may be set while another thread is loading a library.
std::mutex gFolderLock;
std::string gLibraryFolder;

// Only text is lowered for the comparison, so suffix must be given in lower case.
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    if (text.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[text.size() - tail.size() + i]);
        if (std::tolower(a) != static_cast<unsigned char>(tail[i])) {
            return false;
        }
    }
    return true;
}

// "Name.dll" -> "libname.so" (Windows names ignore case, ours are lower
// case); other names are kept.
std::string SystemName(const std::string& name)
{
    if (!EndsWithNoCase(name, ".dll")) {
        return name;
    }
    // Drops the four characters of ".dll", so "Codec.DLL" becomes "codec" and then "libcodec.so".
    std::string stem = name.substr(0, name.size() - 4);
    for (char& c : stem) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return "lib" + stem + ".so";
}

std::string ExecutableFolder()
{
    char path[MAX_PATH];
    // Zero also covers a path that does not fit the buffer. The empty result makes LoadLibraryA
    // skip this folder.
    if (GetModuleFileNameA(nullptr, path, MAX_PATH) == 0) {
        return {};
    }
    std::string text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

void* OpenFile(const std::string& path)
{
    // A file that is not there is the usual miss; only try what exists so the
    // search does not stop on dlopen's error state.
    if (access(path.c_str(), F_OK) != 0) {
        return nullptr;
    }
    // RTLD_NOW makes a library with unresolved functions fail here and not at a later call.
    // RTLD_LOCAL keeps its symbols from serving other libraries; they are reached through
    // GetProcAddress.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

void OS_SetLibraryFolder(const char* folder)
{
    std::lock_guard<std::mutex> guard(gFolderLock);
    gLibraryFolder = folder ? os::ToSystemSeparators(folder) : std::string();
}

// A name with a separator is opened exactly as written, without the ".dll" mapping. A bare name is
// mapped and tried in the set folder, then beside the executable, then by the dynamic loader's own
// search.
HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(EINVAL);
        return nullptr;
    }
    const std::string name = os::ToSystemSeparators(fileName);
    void* module = nullptr;
    if (name.find('/') != std::string::npos) {
        module = OpenFile(name);
    } else {
        const std::string systemName = SystemName(name);
        std::string folder;
        {
            std::lock_guard<std::mutex> guard(gFolderLock);
            // Copied so that the lock is free during dlopen, which runs the library's
            // initialisers; one that called OS_SetLibraryFolder would otherwise deadlock.
            folder = gLibraryFolder;
        }
        if (!folder.empty()) {
            module = OpenFile(folder + "/" + systemName);
        }
        if (!module) {
            const std::string exeFolder = ExecutableFolder();
            if (!exeFolder.empty()) {
                module = OpenFile(exeFolder + "/" + systemName);
            }
        }
        if (!module) {
            // Without a slash in the name dlopen searches the system's library paths, so there is
            // no single file to test for beforehand.
            module = dlopen(systemName.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (!module) {
        // Also reported when a file was found but dlopen refused it; dlerror has the details.
        SetLastError(ENOENT);
        return nullptr;
    }
    return static_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module || !procName) {
        SetLastError(EINVAL);
        return nullptr;
    }
    void* symbol = dlsym(module, procName);
    if (!symbol) {
        SetLastError(ENOENT);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module) {
        SetLastError(EINVAL);
        return FALSE;
    }
    // dlclose returns zero on success, the reverse of BOOL. Loads are counted, so each successful
    // LoadLibraryA needs its own FreeLibrary.
    return dlclose(module) == 0 ? TRUE : FALSE;
}
