// The home folder from the environment or the password database.
#include "platform/foundation/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace foundation {

// An empty HOME counts as unset, so the lookup falls through to the password database.
std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    passwd entry{};
    passwd* found = nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give no suggested size (-1); 16384 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    // A failed lookup, no entry for this uid, or an empty home all give the empty string.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace foundation
