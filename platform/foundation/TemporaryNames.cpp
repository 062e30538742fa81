// Temporary names, the processes that wrote them, and the removal of those a dead process left.
#include "platform/foundation/TemporaryNames.h"

#include "platform/foundation/Log.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string_view>

namespace foundation {

// No separator goes between the prefix and the id, so the prefix brings its own: "p-", 12, 0 and
// ".x" make "p-12-0.x", which temporaryPid reads back as 12.
std::string temporaryName(const std::string& prefix, long pid, unsigned counter, const std::string& suffix) {
    return prefix + std::to_string(pid) + "-" + std::to_string(counter) + suffix;
}

std::optional<long> temporaryPid(const std::string& prefix, const std::string& name) {
    if (!name.starts_with(prefix))
        return std::nullopt;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    // find_first_not_of lands on the dash only when every character before it is a digit. So
    // "12-0.x" passes with the dash at 2, while "-3" (dash at 0), "12" (no dash) and "1a-2" fail.
    // What follows the dash is not checked.
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
        return std::nullopt;
    // stol throws out_of_range for a run of digits too long for a long; such a name counts as
    // foreign, not as one of ours.
    try {
        return std::stol(rest.substr(0, dash));
    } catch (...) {
        return std::nullopt;
    }
}

bool processRuns(long pid) {
    // Zero and negative ids are refused before kill, which would otherwise address a process group
    // rather than one process; signal 0 only asks whether the process exists.
    if (pid <= 0)
        return false;
    // A process of another user answers EPERM: it runs.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The walk ends at the first error in opening or advancing, so a missing folder removes
    // nothing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = temporaryPid(prefix, it->path().filename().string());
        // A name without the prefix and digits-dash pattern gives no id and is left alone.
        if (!pid || processRuns(*pid))
            continue;
        std::error_code removal;
        fs::remove_all(it->path(), removal);
        if (removal)
            log("Unable to delete file: " + it->path().string() + ": " + removal.message());
    }
}

} // namespace foundation
