// CPUID and the time-stamp counter, where the processor has them.
#include "port/sysinfo.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

bool OS_HasCpuid()
{
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    // Tries to toggle the ID bit of the flags register.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

void OS_Cpuid(DWORD function, DWORD subFunction, DWORD registers[4])
{
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
#if defined(__i386__) || defined(__x86_64__)
    if (!OS_HasCpuid()) {
        return;
    }
    unsigned int a = 0;
    unsigned int b = 0;
    unsigned int c = 0;
    unsigned int d = 0;
    __cpuid_count(function, subFunction, a, b, c, d);
    registers[0] = a;
    registers[1] = b;
    registers[2] = c;
    registers[3] = d;
#else
    (void)function;
    (void)subFunction;
#endif
}

ULONGLONG OS_ReadTimeStampCounter()
{
#if defined(__i386__) || defined(__x86_64__)
    if (!OS_HasCpuid()) {
        return 0;
    }
    // CPUID waits for every earlier instruction, so none runs past the read.
    unsigned int a = 0;
    unsigned int b = 0;
    unsigned int c = 0;
    unsigned int d = 0;
    __cpuid(0, a, b, c, d);
    return __rdtsc();
#else
    return 0;
#endif
}
