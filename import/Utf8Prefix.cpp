// The UTF-8 well-formedness check shared by the delimited-text reader and the side-by-side import.
#include "import/Utf8Prefix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The length of the well-formed UTF-8 sequence at `s`; 0 when the bytes available are a correct but
// incomplete start of one (the rest may come with the next chunk); -1 when they can never form one.
int sequenceLength(const unsigned char* s, std::size_t available) {
    unsigned char b = s[0];
    if (b < 0x80)
        return 1;
    int need;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
    } else if (b == 0xE0) {
        need = 3;
        low = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
        need = 3;
    } else if (b == 0xED) {
        need = 3;
        high = 0x9F;
    } else if (b == 0xF0) {
        need = 4;
        low = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
        need = 4;
    } else if (b == 0xF4) {
        need = 4;
        high = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k < need; ++k) {
        if (static_cast<std::size_t>(k) >= available)
            return 0;
        unsigned char c = s[k];
        if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
            return -1;
    }
    return need;
}

} // namespace

std::size_t validUTF8Prefix(const unsigned char* s, std::size_t n, int* status) {
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Straight to the first byte with its high bit set, 16 at a time.
        while (i + 16 <= n) {
            if (int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)))) {
                i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                break;
            }
            i += 16;
        }
#endif
        while (i < n && s[i] < 0x80)
            ++i;
        if (i >= n)
            break;
        int length = sequenceLength(s + i, n - i);
        if (length <= 0) {
            *status = length;
            return i;
        }
        i += static_cast<std::size_t>(length);
    }
    *status = 1;
    return n;
}
