// The dump file: our own text format in place of a minidump, written with
// plain system calls from static buffers so that it is safe after a crash.
//
//   OrbCrashDump 1
//   process <pid>
//   thread <tid>
//   exception 0x<code> flags 0x<flags> address 0x<address>
//   parameters <n> 0x<value>...
//   signal <number> code <si_code>            (a signal's exception only)
//   reason <text>                             (std::terminate only)
//   registers
//   <name> 0x<value>                          (one line each)
//   stack <count>
//   #<nn> 0x<address> <module path>+0x<file offset>
//   modules
//   <the file-backed lines of /proc/self/maps>
//   truncated                                 (when the map did not fit)
//   end
#include "port/crash.h"

#include "../os/handle.h"
#include "crash_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Holds the whole module map of any ordinary process.
char s_maps[1u << 20];
// Bytes of s_maps filled by the last ReadModuleMap. ForEachMapping stops here, so zero makes its
// walk empty, and a value equal to the buffer's size is what marks the dump as truncated.
std::size_t s_mapsSize = 0;

// Collects output in a 4096-byte member buffer, so nothing is allocated while a dump is written.
// The descriptor is borrowed: the destructor flushes but does not close it.
class Writer {
public:
    explicit Writer(int fd) : mFd(fd) {}
    ~Writer() { Flush(); }

    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    // A full buffer is flushed when the next byte arrives, so the last bytes stay pending until
    // Flush or the destructor runs.
    void Bytes(const char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (mUsed == sizeof(mBuffer)) {
                Flush();
            }
            mBuffer[mUsed++] = bytes[i];
        }
    }
    // `digits` is a minimum width, filled with zeros, and must not exceed the 24 characters of
    // `text`. Digits come out lowest first and are then sent in reverse: Hex(0x2a, 4) collects a,
    // 2, 0, 0 and writes 0x002a. The loop runs at least once, so zero still gets a digit.
    void Hex(DWORD64 value, int digits)
    {
        char text[24];
        int length = 0;
        do {
            text[length++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0 || length < digits);
        Text("0x");
        while (length > 0) {
            Bytes(&text[--length], 1);
        }
    }
    void Decimal(long long value)
    {
        char text[24];
        int length = 0;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic also works for the smallest long long, which has no
        // positive counterpart. For -5 the cast wraps to 2^64 - 5, and subtracting that from zero
        // gives 5.
        unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        do {
            text[length++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            Text("-");
        }
        while (length > 0) {
            Bytes(&text[--length], 1);
        }
    }
    // write may take fewer bytes than offered, so the loop resumes after those already taken. On a
    // real error the rest of the buffer is dropped, which leaves room for later output, and
    // mFailed stays set for the Writer's lifetime.
    void Flush()
    {
        std::size_t done = 0;
        while (done < mUsed) {
            const ssize_t wrote = write(mFd, mBuffer + done, mUsed - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                mFailed = true;
                break;
            }
            done += static_cast<std::size_t>(wrote);
        }
        mUsed = 0;
    }
    bool Failed() const { return mFailed; }

private:
    int mFd;
    char mBuffer[4096];
    std::size_t mUsed = 0;
    bool mFailed = false;
};

// When the map can't be opened the size stays zero; the dump then goes on with bare frame
// addresses and an empty module list.
void ReadModuleMap()
{
    s_mapsSize = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // The kernel hands this file out in pieces, so one read is not enough; reading ends at end of
    // file, on an error or when the buffer is full.
    while (s_mapsSize < sizeof(s_maps)) {
        const ssize_t got = read(fd, s_maps + s_mapsSize, sizeof(s_maps) - s_mapsSize);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        s_mapsSize += static_cast<std::size_t>(got);
    }
    close(fd);
}

// Moves the cursor past the lower-case hex digits and leaves it on the first other character,
// which the caller checks. From "1f-" it returns 1 * 16 + 15 = 31 with the cursor on the dash.
// Without any digits it returns 0 and the cursor stays put.
DWORD64 ParseHex(const char*& cursor, const char* end)
{
    DWORD64 value = 0;
    while (cursor < end) {
        const char c = *cursor;
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = value * 16 + static_cast<DWORD64>(digit);
        ++cursor;
    }
    return value;
}

// One line of the module map: "start-end perms offset dev inode   path".
struct Mapping {
    DWORD64 start;
    DWORD64 end;
    DWORD64 offset;
    const char* path;
    std::size_t pathLength;
};

// Fails when no dash follows the first number; a line cut short after that still parses, with the
// missing fields zero or empty.
bool ParseMapping(const char* line, const char* end, Mapping* out)
{
    const char* cursor = line;
    out->start = ParseHex(cursor, end);
    if (cursor >= end || *cursor != '-') {
        return false;
    }
    ++cursor;
    out->end = ParseHex(cursor, end);
    // Skip the permissions, then read the offset.
    int field = 0;
    // The cursor starts on the blank after the end address: that blank makes field 1, the
    // permissions are passed over, and the next blank makes field 2, right before the offset.
    while (cursor < end && field < 2) {
        if (*cursor == ' ') {
            ++field;
        }
        ++cursor;
    }
    out->offset = ParseHex(cursor, end);
    // The path is the sixth field; it may hold blanks.
    while (cursor < end && field < 5) {
        // A run of blanks counts as one separator, because the path is padded into a column.
        if (*cursor == ' ') {
            while (cursor < end && *cursor == ' ') {
                ++cursor;
            }
            ++field;
            continue;
        }
        ++cursor;
    }
    // Points into s_maps and has no terminator, so it must be used with pathLength. Anonymous
    // memory gives length zero.
    out->path = cursor;
    out->pathLength = static_cast<std::size_t>(end - cursor);
    return true;
}

// Calls visit with the parsed mapping and the bounds of its line, newline excluded, until visit
// returns false. Lines that don't parse are skipped.
template <typename Visit>
void ForEachMapping(Visit visit)
{
    const char* cursor = s_maps;
    const char* limit = s_maps + s_mapsSize;
    while (cursor < limit) {
        const char* end = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<std::size_t>(limit - cursor)));
        // No newline is left when the buffer filled up in the middle of a line.
        if (!end) {
            end = limit;
        }
        Mapping mapping {};
        if (ParseMapping(cursor, end, &mapping) && !visit(mapping, cursor, end)) {
            return;
        }
        cursor = end + 1;
    }
}

void WriteFrame(Writer& out, DWORD index, DWORD64 address)
{
    out.Text("#");
    if (index < 10) {
        out.Text("0");
    }
    out.Decimal(index);
    out.Text(" ");
    out.Hex(address, 16);
    ForEachMapping([&](const Mapping& mapping, const char*, const char*) {
        // The end address is exclusive, so an address on the border belongs to the following
        // mapping.
        if (address < mapping.start || address >= mapping.end) {
            return true;
        }
        if (mapping.pathLength > 0) {
            out.Text(" ");
            out.Bytes(mapping.path, mapping.pathLength);
            out.Text("+");
            // Turns the address into a position in the file. With a mapping at 0x7000 whose offset
            // is 0x2000, address 0x7123 gives 0x123 + 0x2000 = 0x2123.
            out.Hex(address - mapping.start + mapping.offset, 1);
        }
        return false;
    });
    out.Text("\n");
}

void WriteRegisters(Writer& out, const CONTEXT& context)
{
    const struct {
        const char* name;
        DWORD64 value;
    } registers[] = {
        {"rax", context.Rax}, {"rbx", context.Rbx}, {"rcx", context.Rcx}, {"rdx", context.Rdx},
        {"rsi", context.Rsi}, {"rdi", context.Rdi}, {"rbp", context.Rbp}, {"rsp", context.Rsp},
        {"r8", context.R8},   {"r9", context.R9},   {"r10", context.R10}, {"r11", context.R11},
        {"r12", context.R12}, {"r13", context.R13}, {"r14", context.R14}, {"r15", context.R15},
        {"rip", context.Rip}, {"eflags", context.EFlags},
    };
    out.Text("registers\n");
    for (const auto& entry : registers) {
        out.Text(entry.name);
        out.Text(" ");
        out.Hex(entry.value, 16);
        out.Text("\n");
    }
}

void WriteException(Writer& out, const EXCEPTION_POINTERS& pointers)
{
    if (const EXCEPTION_RECORD* record = pointers.ExceptionRecord) {
        out.Text("exception ");
        out.Hex(record->ExceptionCode, 8);
        out.Text(" flags ");
        out.Hex(record->ExceptionFlags, 1);
        out.Text(" address ");
        out.Hex(reinterpret_cast<DWORD64>(record->ExceptionAddress), 16);
        out.Text("\nparameters ");
        // Keeps the loop below inside ExceptionInformation, whatever count the record claims.
        const DWORD count = record->NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? record->NumberParameters
                                                                                    : EXCEPTION_MAXIMUM_PARAMETERS;
        out.Decimal(count);
        for (DWORD i = 0; i < count; ++i) {
            out.Text(" ");
            out.Hex(record->ExceptionInformation[i], 1);
        }
        out.Text("\n");
        // OnTerminate fills the reason before it raises this code; for other codes the text has no
        // bearing.
        if (record->ExceptionCode == OS_EXCEPTION_TERMINATE && os::crash::TerminateReason()[0] != '\0') {
            out.Text("reason ");
            out.Text(os::crash::TerminateReason());
            out.Text("\n");
        }
    }
    const CONTEXT* context = pointers.ContextRecord;
    if (!context) {
        return;
    }
    // RaiseException stores zero here, so raised exceptions get no signal line.
    if (context->Signal != 0) {
        out.Text("signal ");
        out.Decimal(context->Signal);
        out.Text(" code ");
        out.Decimal(context->SignalCode);
        out.Text("\n");
    }
    WriteRegisters(out, *context);
    const DWORD frames = context->FrameCount < OS_MAX_STACK_FRAMES ? context->FrameCount : OS_MAX_STACK_FRAMES;
    out.Text("stack ");
    out.Decimal(frames);
    out.Text("\n");
    for (DWORD i = 0; i < frames; ++i) {
        WriteFrame(out, i, context->Frames[i]);
    }
}

} // namespace

// Describes the calling process, whatever `process` says, and writes at the file's current
// position. Both `exception` and its pointers may be null; the parts that depend on them are then
// left out.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception)
{
    (void)process;
    (void)type;
    os::FileObject* object = (file && file != INVALID_HANDLE_VALUE)
                                 ? os::FindHandle<os::FileObject>(file)
                                 : nullptr;
    if (!object || !object->writable) {
        errno = EBADF;
        return FALSE;
    }
    // Must come before WriteException, since WriteFrame looks addresses up in this map.
    ReadModuleMap();
    Writer out(object->fd);
    out.Text("OrbCrashDump 1\nprocess ");
    out.Decimal(processId);
    out.Text("\n");
    if (exception) {
        out.Text("thread ");
        out.Decimal(exception->ThreadId);
        out.Text("\n");
        if (exception->ExceptionPointers) {
            WriteException(out, *exception->ExceptionPointers);
        }
    }
    out.Text("modules\n");
    ForEachMapping([&](const Mapping& mapping, const char* line, const char* end) {
        // Leaves out anonymous memory and bracketed entries such as [stack], whose names don't
        // start with a slash.
        if (mapping.pathLength > 0 && mapping.path[0] == '/') {
            out.Bytes(line, static_cast<std::size_t>(end - line));
            out.Text("\n");
        }
        return true;
    });
    // A map that fills the buffer exactly is also reported as truncated, as the two cases can't be
    // told apart here.
    if (s_mapsSize == sizeof(s_maps)) {
        out.Text("truncated\n");
    }
    out.Text("end\n");
    // Failed knows only about writes already made, and the destructor's flush would come after the
    // result is chosen.
    out.Flush();
    return out.Failed() ? FALSE : TRUE;
}
