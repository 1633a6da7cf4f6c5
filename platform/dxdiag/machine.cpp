// The machine's diagnostics tree: the OpenGL implementation the graphics
// device will run on, the processor from /proc/cpuinfo and the video memory.
#include "dxdiag_internal.h"

#include "../window/window_internal.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace lvdxdiag {
namespace {

// GL_NVX_gpu_memory_info: dedicated video memory in KiB.
constexpr GLenum kGpuMemoryDedicatedNvx = 0x9047;

// What the probe learned. With ok false the texts are empty and videoMegabytes is 0; with ok true
// a 0 still means that the driver did not tell.
struct GlFacts {
    bool ok = false;
    std::string renderer;
    std::string version;
    unsigned long long videoMegabytes = 0;
};

// glGetString gives null on an error, which a std::string must not be built from.
std::string GlText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A hidden window with a context like the game window's; whatever context
// was current is made current again.
GlFacts ProbeGl()
{
    GlFacts facts;
    if (!lvwin::InitVideo()) {
        return facts;
    }
    // Noted before the probe, because SDL_GL_CreateContext makes the new context current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // The attributes are SDL-wide, so values set for another window would otherwise shape this
    // context.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("dxdiag", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) {
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            facts.ok = true;
            facts.renderer = GlText(GL_RENDERER);
            facts.version = GlText(GL_VERSION);
            if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
                GLint kilobytes = 0;
                glGetIntegerv(kGpuMemoryDedicatedNvx, &kilobytes);
                // KiB to MiB: 8388608 becomes 8192. A refused query leaves 0, which sends
                // DisplayMemory to its next source.
                facts.videoMegabytes = kilobytes > 0 ? static_cast<unsigned long long>(kilobytes) / 1024u : 0u;
            }
            glGetError();
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    // Without an earlier context nothing is restored: deleting the probe's context has already
    // left none current.
    if (previousContext) {
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    }
    return facts;
}

// The first card's video memory as the kernel's driver tells it (amdgpu).
unsigned long long KernelVideoMegabytes()
{
    DIR* folder = opendir("/sys/class/drm");
    if (!folder) {
        return 0;
    }
    unsigned long long megabytes = 0;
    while (dirent* entry = readdir(folder)) {
        // Takes "card0" but not a connector such as "card0-HDMI-A-1", which has no memory file of
        // its own.
        if (std::strncmp(entry->d_name, "card", 4) != 0 || std::strchr(entry->d_name, '-')) {
            continue;
        }
        const std::string path = std::string("/sys/class/drm/") + entry->d_name + "/device/mem_info_vram_total";
        // Drivers that lack this file fail to open here, and the search goes on with the next card
        // in directory order.
        if (std::FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long long bytes = 0;
            if (std::fscanf(file, "%llu", &bytes) == 1 && bytes > 0) {
                megabytes = bytes / (1024u * 1024u);
            }
            std::fclose(file);
        }
        if (megabytes) {
            break;
        }
    }
    closedir(folder);
    return megabytes;
}

unsigned long long SystemMegabytes()
{
    unsigned long long megabytes = 0;
    if (std::FILE* file = std::fopen("/proc/meminfo", "r")) {
        unsigned long long kilobytes = 0;
        // The literal has to match at the start of the file, so this relies on MemTotal being the
        // first line. A line with 16384000 kB gives 16000.
        if (std::fscanf(file, "MemTotal: %llu", &kilobytes) == 1) {
            megabytes = kilobytes / 1024u;
        }
        std::fclose(file);
    }
    return megabytes;
}

// Software renderers draw in system memory.
bool IsSoftwareRenderer(const std::string& renderer)
{
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
           renderer.find("swrast") != std::string::npos;
}

// Asks the sources in order of trustworthiness for the running renderer: the driver's extension,
// the kernel, then system memory for software renderers. Each is tried only while the figure is
// still 0.
std::string DisplayMemory(const GlFacts& gl)
{
    unsigned long long megabytes = gl.videoMegabytes;
    if (!megabytes) {
        megabytes = KernelVideoMegabytes();
    }
    if (!megabytes && IsSoftwareRenderer(gl.renderer)) {
        megabytes = SystemMegabytes();
    }
    return megabytes ? std::to_string(megabytes) + " MB" : "n/a";
}

// "model name" of /proc/cpuinfo (x86), else the first of the names other
// architectures use.
std::string ProcessorName()
{
    std::string name;
    std::FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (!file) {
        return name;
    }
    char line[512];
    // Stops at the first line that yields a non-empty value; a matching key with nothing after its
    // colon lets the reading go on.
    while (name.empty() && std::fgets(line, sizeof(line), file)) {
        for (const char* key : {"model name", "Model", "cpu model", "Processor"}) {
            const size_t length = std::strlen(key);
            if (std::strncmp(line, key, length) != 0) {
                continue;
            }
            // Searched from behind the key, as tabs may stand between the two.
            const char* colon = std::strchr(line + length, ':');
            if (!colon) {
                continue;
            }
            const char* value = colon + 1;
            while (*value == ' ' || *value == '\t') {
                ++value;
            }
            // Drops the newline that fgets keeps.
            name.assign(value, std::strcspn(value, "\n"));
            break;
        }
    }
    std::fclose(file);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (processors > 0) {
        // Gives "Name (8 CPUs)", or "(8 CPUs)" alone when no key matched. An unreadable cpuinfo
        // returned earlier with an empty text.
        name += (name.empty() ? "" : " ") + std::string("(") + std::to_string(processors) + " CPUs)";
    }
    return name;
}

Property Text(const wchar_t* name, const std::string& value)
{
    Property property;
    property.name = name;
    property.text = Widen(value);
    return property;
}

} // namespace

// Decodes one sequence per round and steps over a bad one by a single byte, so a broken character
// does not swallow the good one after it: C3 41 gives U+FFFD and then "A".
std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes, from the lead's high bits. A stray continuation byte
        // or a lead of 0xF8 and up gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        char32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29
            // = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            wide.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        // One element holds any code point, since wchar_t has 32 bits on Linux.
        wide.push_back(static_cast<wchar_t>(code));
        i += static_cast<size_t>(extra) + 1;
    }
    return wide;
}

// Both containers are present even when the probe fails; then the version is left out and the
// display container has no children, while the processor is still reported.
Node MachineTree()
{
    const GlFacts gl = ProbeGl();
    Node root;
    Node system;
    system.name = L"DxDiag_SystemInfo";
    if (gl.ok) {
        system.properties.push_back(Text(L"szDirectXVersionLongEnglish", "OpenGL " + gl.version));
    }
    system.properties.push_back(Text(L"szProcessorEnglish", ProcessorName()));
    Node displays;
    displays.name = L"DxDiag_DisplayDevices";
    if (gl.ok) {
        Node device;
        device.name = L"0";
        device.properties.push_back(Text(L"szDescription", gl.renderer));
        device.properties.push_back(Text(L"szDisplayMemoryLocalized", DisplayMemory(gl)));
        displays.children.push_back(std::move(device));
    }
    root.children.push_back(std::move(system));
    root.children.push_back(std::move(displays));
    return root;
}

} // namespace lvdxdiag
