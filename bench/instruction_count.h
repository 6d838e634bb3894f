#pragma once

// Under callgrind started with --instr-atstart=no, only what runs between these two calls is counted,
// on every thread of the process. A loaded machine changes wall and CPU times but not instruction
// counts, so the same work before and after a change compares by them.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>

inline void count_instructions_from_here()
{
    CALLGRIND_START_INSTRUMENTATION;
}

inline void count_instructions_until_here()
{
    CALLGRIND_STOP_INSTRUMENTATION;
}
#else
inline void count_instructions_from_here() { }
inline void count_instructions_until_here() { }
#endif
