// Fuzz target: the lean XML scanner against expat on any text. The scanner must send expat's events up to
// where it gives up, and never read whole a text that expat refuses.
#include "tests/import/XmlEvents.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string why = xmlevents::disagreement(text);
    if (!why.empty()) {
        std::fprintf(stderr, "the scanner disagrees with expat: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
