// Two doubles per register (SSE2 on x86-64, NEON on arm64), for the library's loops that keep several
// independent sums: the loops are then bound by memory rather than by the latency of one chain of
// additions, and the partial sums round less.
#pragma once

#include <cstring>

namespace doublepairs {

typedef double Pair __attribute__((vector_size(16)));

inline Pair load(const double* p) {
    Pair r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

inline void store(double* p, Pair v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace doublepairs
