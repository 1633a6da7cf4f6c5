// The process-wide exception filter: fault signals and std::terminate become
// exception records handed to the filter on an alternate stack.
#include "port/crash.h"

#include "crash_state.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "The crash filter reads x86-64 registers and page-fault codes; add this processor's."
#endif

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// The report runs on this stack: symbols, message boxes, the archive and the
// upload all need room.
constexpr std::size_t kCrashStackSize = 2u << 20;
// A fault this far below the lowest stack address is still an overflow (a
// large frame can skip past the guard).
constexpr std::uintptr_t kOverflowReach = 1u << 20;
constexpr greg_t kTrapPageFault = 14;
constexpr greg_t kPageFaultWrite = 0x2;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> s_filter{nullptr};
std::mutex s_installLock;
struct sigaction s_previousActions[std::size(kSignals)];
std::terminate_handler s_previousTerminate = nullptr;
std::size_t s_pageSize = 4096;

// The one exception ever handled: the thread handling it, and its records.
std::atomic<long> s_handlingThread{0};
EXCEPTION_RECORD s_record;
CONTEXT s_context;
EXCEPTION_POINTERS s_pointers{&s_record, &s_context};
char s_terminateReason[512];

// Read by the signal handler, so a plain value that needs no thread-local
// initialisation there.
thread_local std::uintptr_t t_stackLow __attribute__((tls_model("initial-exec"))) = 0;

// The calling thread's alternate stack, unmapped when the thread ends.
struct CrashStack {
    void* mapping = nullptr;
    std::size_t size = 0;
    ~CrashStack();
};
thread_local CrashStack t_crashStack;

CrashStack::~CrashStack()
{
    if (!mapping) {
        return;
    }
    // Someone else may have replaced the stack (a sanitizer's runtime does,
    // and frees it itself); only our own is switched off and unmapped.
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == static_cast<char*>(mapping) + s_pageSize) {
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(mapping, size);
    }
}

void WriteError(const char* text)
{
    ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

long CurrentThread()
{
    return syscall(SYS_gettid);
}

// Lets the first exception through. The handling thread faulting again ends
// the process at once; other threads that fault meanwhile wait for the end.
void Claim()
{
    const long self = CurrentThread();
    long expected = 0;
    if (s_handlingThread.compare_exchange_strong(expected, self)) {
        return;
    }
    if (expected == self) {
        WriteError("A second fault while reporting a crash; ending the process.\n");
        _exit(OS_FATAL_EXIT_CODE);
    }
    for (;;) {
        pause();
    }
}

void FromMachineContext(const mcontext_t& machine, CONTEXT* context)
{
    const greg_t* r = machine.gregs;
    context->Rax = static_cast<DWORD64>(r[REG_RAX]);
    context->Rcx = static_cast<DWORD64>(r[REG_RCX]);
    context->Rdx = static_cast<DWORD64>(r[REG_RDX]);
    context->Rbx = static_cast<DWORD64>(r[REG_RBX]);
    context->Rsp = static_cast<DWORD64>(r[REG_RSP]);
    context->Rbp = static_cast<DWORD64>(r[REG_RBP]);
    context->Rsi = static_cast<DWORD64>(r[REG_RSI]);
    context->Rdi = static_cast<DWORD64>(r[REG_RDI]);
    context->R8 = static_cast<DWORD64>(r[REG_R8]);
    context->R9 = static_cast<DWORD64>(r[REG_R9]);
    context->R10 = static_cast<DWORD64>(r[REG_R10]);
    context->R11 = static_cast<DWORD64>(r[REG_R11]);
    context->R12 = static_cast<DWORD64>(r[REG_R12]);
    context->R13 = static_cast<DWORD64>(r[REG_R13]);
    context->R14 = static_cast<DWORD64>(r[REG_R14]);
    context->R15 = static_cast<DWORD64>(r[REG_R15]);
    context->Rip = static_cast<DWORD64>(r[REG_RIP]);
    context->EFlags = static_cast<DWORD>(r[REG_EFL]);
}

// Walks the current stack and keeps it from the frame whose address is
// `match` outwards, starting with `first`; the frames of the code that
// caught the exception are left out. Caller frames get the address of their
// call (one before the return address), which is where their line is.
void CaptureFrames(CONTEXT* context, DWORD64 match, DWORD64 first)
{
    void* raw[OS_MAX_STACK_FRAMES + 16];
    const int count = backtrace(raw, static_cast<int>(std::size(raw)));
    context->FrameCount = 0;
    context->Frames[context->FrameCount++] = first;
    int index = 0;
    while (index < count && reinterpret_cast<DWORD64>(raw[index]) != match) {
        ++index;
    }
    for (++index; index < count && context->FrameCount < OS_MAX_STACK_FRAMES; ++index) {
        const DWORD64 address = reinterpret_cast<DWORD64>(raw[index]);
        if (address == 0) {
            break;
        }
        context->Frames[context->FrameCount++] = address - 1;
    }
}

bool IsStackOverflow(std::uintptr_t address)
{
    const std::uintptr_t low = t_stackLow;
    return low != 0 && address + kOverflowReach >= low && address < low + s_pageSize;
}

void Classify(int signal, const siginfo_t* info, const ucontext_t* machine, EXCEPTION_RECORD* record)
{
    const int code = info->si_code;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // A signal sent by a process (raise, kill) carries no fault address, and
    // its trap registers are stale.
    const bool pageFault = (code == SEGV_MAPERR || code == SEGV_ACCERR) &&
                           machine->uc_mcontext.gregs[REG_TRAPNO] == kTrapPageFault;
    switch (signal) {
    case SIGSEGV:
        if (pageFault && IsStackOverflow(address)) {
            record->ExceptionCode = EXCEPTION_STACK_OVERFLOW;
            break;
        }
        record->ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        // Only a page fault tells the address and the kind of access; a jump
        // to a bad address counts as reading it.
        if (pageFault) {
            record->NumberParameters = 2;
            record->ExceptionInformation[0] = (machine->uc_mcontext.gregs[REG_ERR] & kPageFaultWrite) ? 1 : 0;
            record->ExceptionInformation[1] = address;
        }
        break;
    case SIGBUS:
        record->ExceptionCode = code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
        break;
    case SIGILL:
        record->ExceptionCode = (code == ILL_PRVOPC || code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                            : EXCEPTION_ILLEGAL_INSTRUCTION;
        break;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            record->ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
            break;
        case FPE_INTOVF:
            record->ExceptionCode = EXCEPTION_INT_OVERFLOW;
            break;
        case FPE_FLTDIV:
            record->ExceptionCode = EXCEPTION_FLT_DIVIDE_BY_ZERO;
            break;
        case FPE_FLTOVF:
            record->ExceptionCode = EXCEPTION_FLT_OVERFLOW;
            break;
        case FPE_FLTUND:
            record->ExceptionCode = EXCEPTION_FLT_UNDERFLOW;
            break;
        case FPE_FLTRES:
            record->ExceptionCode = EXCEPTION_FLT_INEXACT_RESULT;
            break;
        case FPE_FLTINV:
            record->ExceptionCode = EXCEPTION_FLT_INVALID_OPERATION;
            break;
        case FPE_FLTSUB:
            record->ExceptionCode = EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
            break;
        default:
            record->ExceptionCode = OS_EXCEPTION_SIGNAL_BASE + static_cast<DWORD>(signal);
            break;
        }
        break;
    case SIGTRAP:
        record->ExceptionCode = code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
        break;
    default:
        record->ExceptionCode = OS_EXCEPTION_SIGNAL_BASE + static_cast<DWORD>(signal);
        break;
    }
}

// Runs the filter; if it returns, the process ends as the filter asked.
[[noreturn]] void Dispatch(int signal)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = s_filter.load();
    const LONG verdict = filter ? filter(&s_pointers) : EXCEPTION_CONTINUE_SEARCH;
    if (verdict == EXCEPTION_EXECUTE_HANDLER) {
        _exit(OS_FATAL_EXIT_CODE);
    }
    // The system's own handling: die of the signal (a raised exception dies
    // as an abort does).
    const int fatal = signal != 0 ? signal : SIGABRT;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(fatal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, fatal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(fatal);
    _exit(128 + fatal);
}

void OnSignal(int signal, siginfo_t* info, void* machine)
{
    Claim();
    const ucontext_t* context = static_cast<const ucontext_t*>(machine);
    std::memset(&s_record, 0, sizeof(s_record));
    FromMachineContext(context->uc_mcontext, &s_context);
    s_context.Signal = signal;
    s_context.SignalCode = info->si_code;
    s_record.ExceptionAddress = reinterpret_cast<void*>(s_context.Rip);
    Classify(signal, info, context, &s_record);
    CaptureFrames(&s_context, s_context.Rip, s_context.Rip);
    Dispatch(signal);
}

void DescribeCurrentException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        std::snprintf(s_terminateReason, sizeof(s_terminateReason), "std::terminate without an exception");
        return;
    }
    const std::type_info* type = abi::__cxa_current_exception_type();
    int status = 0;
    char* demangled = type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
    const char* name = demangled ? demangled : (type ? type->name() : "unknown");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        std::snprintf(s_terminateReason, sizeof(s_terminateReason), "%s: %s", name, error.what());
    } catch (...) {
        std::snprintf(s_terminateReason, sizeof(s_terminateReason), "%s", name);
    }
    std::free(demangled);
}

[[noreturn]] void OnTerminate()
{
    DescribeCurrentException();
    RaiseException(OS_EXCEPTION_TERMINATE, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

std::uintptr_t LowestStackAddress()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return 0;
    }
    void* low = nullptr;
    std::size_t size = 0;
    const int got = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return got == 0 ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

void PrepareOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0) {
            s_pageSize = static_cast<std::size_t>(page);
        }
        // The first walk loads the unwinder; a crash must not be the first.
        void* frames[2];
        backtrace(frames, 2);
    });
}

} // namespace

namespace os::crash {

const char* TerminateReason()
{
    return s_terminateReason;
}

} // namespace os::crash

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    std::lock_guard<std::mutex> guard(s_installLock);
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = s_filter.exchange(filter);
    if (filter && !previous) {
        PrepareOnce();
        OS_InstallCrashStack();
        struct sigaction action {};
        action.sa_sigaction = OnSignal;
        // No deferral: a fault inside the handler must reach it again to end
        // the process at once.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &action, &s_previousActions[i]);
        }
        s_previousTerminate = std::set_terminate(OnTerminate);
    } else if (!filter && previous) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &s_previousActions[i], nullptr);
        }
        std::set_terminate(s_previousTerminate);
    }
    return previous;
}

__attribute__((noinline)) void RaiseException(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments)
{
    if (!s_filter.load()) {
        std::abort();
    }
    Claim();
    // The exception's address is the call of this function.
    const DWORD64 returnAddress = reinterpret_cast<DWORD64>(__builtin_return_address(0));
    ucontext_t machine;
    getcontext(&machine);
    FromMachineContext(machine.uc_mcontext, &s_context);
    s_context.Rip = returnAddress - 1;
    s_context.Signal = 0;
    s_context.SignalCode = 0;
    CaptureFrames(&s_context, returnAddress, returnAddress - 1);
    std::memset(&s_record, 0, sizeof(s_record));
    s_record.ExceptionCode = code;
    s_record.ExceptionFlags = flags;
    s_record.ExceptionAddress = reinterpret_cast<void*>(s_context.Rip);
    const DWORD kept = count < EXCEPTION_MAXIMUM_PARAMETERS ? count : EXCEPTION_MAXIMUM_PARAMETERS;
    s_record.NumberParameters = arguments ? kept : 0;
    for (DWORD i = 0; i < s_record.NumberParameters; ++i) {
        s_record.ExceptionInformation[i] = arguments[i];
    }
    Dispatch(0);
}

__attribute__((noinline)) void RtlCaptureContext(CONTEXT* context)
{
    const DWORD64 returnAddress = reinterpret_cast<DWORD64>(__builtin_return_address(0));
    ucontext_t machine;
    getcontext(&machine);
    FromMachineContext(machine.uc_mcontext, context);
    context->Rip = returnAddress - 1;
    context->Signal = 0;
    context->SignalCode = 0;
    CaptureFrames(context, returnAddress, returnAddress - 1);
}

BOOL OS_InstallCrashStack()
{
    PrepareOnce();
    CrashStack& stack = t_crashStack;
    if (stack.mapping) {
        return TRUE;
    }
    const std::size_t size = kCrashStackSize + s_pageSize;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                         -1, 0);
    if (mapping == MAP_FAILED) {
        return FALSE;
    }
    // A guard page below, so a report that runs out of room faults instead
    // of writing over other memory.
    mprotect(mapping, s_pageSize, PROT_NONE);
    stack_t alternate {};
    alternate.ss_sp = static_cast<char*>(mapping) + s_pageSize;
    alternate.ss_size = kCrashStackSize;
    if (sigaltstack(&alternate, nullptr) != 0) {
        const int error = errno;
        munmap(mapping, size);
        errno = error;
        return FALSE;
    }
    stack.mapping = mapping;
    stack.size = size;
    t_stackLow = LowestStackAddress();
    return TRUE;
}

void FatalAppExitA(UINT action, LPCSTR message)
{
    (void)action;
    MessageBoxA(nullptr, message ? message : "", program_invocation_short_name, MB_OK | MB_ICONERROR | MB_TOPMOST);
    _exit(OS_FATAL_EXIT_CODE);
}

BOOL OS_LoadDebugHelp()
{
    PrepareOnce();
    void* frames[2];
    return backtrace(frames, 2) > 0 ? TRUE : FALSE;
}
